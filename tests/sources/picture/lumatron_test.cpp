// The lumatron source: two layers keyed by the first picture's luma.
#include "walk_fixture.h"

#include "sources/picture/lumatron.h"

namespace {

using lumatron_record = lumatron_params;

// Columns of black (luma 0), white (253) and grey 100 (98) in turn.
uint32_t stripes(int x, int)
{
    static const uint32_t colours[3] = {0xFF000000u, 0xFFFFFFFFu, 0xFF646464u};
    return colours[x % 3];
}

class lumatron_test : public walk_test {
protected:
    void SetUp() override
    {
        walk_test::SetUp();
        add_picture(64, 48, stripes, "first");
        add_picture(64, 48, [](int, int) { return 0x00123456u; }, "second");
        collect(lumatron_handler, "lumatron");
        reset(lumatron_handler);
        line(lumatron_handler, "pic2,second");
        line(lumatron_handler, "keep_bg,0");
    }
    lumatron_record &p() { return rec<lumatron_record>(); }
    // Which columns of row 0 a layer laid down: its pixels' fourth byte
    // becomes 255, keyed-out pixels leave the cleared frame at 0.
    std::string laid() const
    {
        std::string s;
        for (int x = 0; x < 9; x++)
            s += frame_pixels()[x] >> 24 == 255 ? ((frame_pixels()[x] & 0xFFFFFF) == 0x123456 ? '2' : '1') : '.';
        return s;
    }
};

}  // namespace

TEST_F(lumatron_test, the_ranges_key_by_the_first_pictures_luma)
{
    struct range_case {
        uint32_t min1, max1, min2, max2;
        const char *laid;
    } const cases[] = {
        {0, 0, 1, 0, "1..1..1.."},              // the default first range: black only
        {0x100, 0x200, 1, 0, "1..1..1.."},      // only the low bytes count
        {254, 255, 254, 255, "........."},      // white's luma is 253
        {253, 253, 98, 98, ".12.12.12"},
        {98, 98, 0, 0, "2.12.12.1"},            // the second layer over the first
        {100, 0, 253, 0, "........."},          // min above max keeps nothing
    };
    for (const range_case &c : cases) {
        p().key1_min = c.min1, p().key1_max = c.max1, p().key2_min = c.min2, p().key2_max = c.max2;
        fill(mix_frame, sentinel);
        render(lumatron_handler, 0);
        EXPECT_EQ(laid(), c.laid) << c.min1 << ".." << c.max1;
    }
}

// A layer at (x_res - 1, 0) shows the first column of its picture at the
// right edge.
TEST_F(lumatron_test, a_layer_at_the_right_edge_shows_one_column)
{
    p().key1_min = 0, p().key1_max = 255;
    p().key2_min = 1, p().key2_max = 0;
    p().layer1_x = x_res - 1;
    render(lumatron_handler, 0);
    for (int y = 0; y < y_res; y++) {
        EXPECT_EQ(frame_pixels()[y * x_res + x_res - 1], 0xFF000000u) << y;
        for (int x = 0; x < x_res - 1; x++)
            ASSERT_EQ(frame_pixels()[y * x_res + x], 0u) << x << "," << y;
    }
}

TEST_F(lumatron_test, ticks_drift_the_layers_and_wrap_once)
{
    p().layer1_dx = 20, p().layer1_dy = -3, p().layer2_dx = -1;
    source_ctx ctx;
    ctx.params = block.data();
    ctx.step = 4;
    lumatron_handler(msg_tick, &ctx);
    EXPECT_EQ(p().layer1_x, 80 - 64);
    EXPECT_EQ(p().layer1_y, 48 - 12);
    EXPECT_EQ(p().layer2_x, 64 - 4);
}

// A refused choice clears nothing: the kept frame shows.
TEST_F(lumatron_test, a_refused_choice_shows_the_kept_frame)
{
    line(lumatron_handler, "keep_bg,1");
    line(lumatron_handler, "pic1,-1");
    fill(slot_work_a[0], 0x00ABCDEFu);
    render(lumatron_handler, 0);
    EXPECT_EQ(frame_pixels()[5], 0x00ABCDEFu);
}

TEST_F(lumatron_test, lines_and_saves)
{
    line(lumatron_handler, "overlay,3");
    line(lumatron_handler, "col_g,300");
    line(lumatron_handler, "pic1,missing");
    EXPECT_TRUE(log.contains_text("lumatron: image missing not found"));
    EXPECT_EQ(save(lumatron_handler), (std::vector<std::string>{"pic1,first", "pic2,second", "keep_bg,0", "overlay,1",
                                                                 "col_r,255", "col_g,255", "col_b,255"}));
}
