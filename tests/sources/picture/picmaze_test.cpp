// The picmaze source: slides on runs, their strips, lines and circles.
#include "walk_fixture.h"

#include "sources/generative/gfx_circle_aa.h"
#include "sources/picture/picmaze.h"

#include <vector>

namespace {

using picmaze_slide_record = picmaze_slide;
using picmaze_record = picmaze_params;

class picmaze_test : public walk_test {
protected:
    void SetUp() override
    {
        walk_test::SetUp();
        first = &add_picture(64, 48, pattern, "first");
        second = &add_picture(64, 48, [](int x, int y) { return 0xFF000000u | (uint32_t)(y * 64 + x) << 4; },
                              "second");
        collect(picmaze_handler, "picmaze");
        reset(picmaze_handler);
        line(picmaze_handler, "pic2,second");
    }
    picmaze_record &p() { return rec<picmaze_record>(); }
    picmaze_slide_record &slide(int i) { return p().slide[i]; }
    void place(int i, int32_t x, int32_t y, int32_t dir)
    {
        slide(i) = {x, y, x, y, dir, 0, 1, 20, 0};
    }
    // The first seed whose first draw gives `offset` as the turn's
    // remainder by 3.
    static uint32_t seed_for(int offset)
    {
        for (uint32_t s = 1;; s++) {
            csrand(s);
            if (crand() % 3 == offset)
                return s;
        }
    }
    static uint32_t at(const picture *pic, int x, int y)
    {
        return reinterpret_cast<const uint32_t *>(pic->pixels)[y * pic->width + x] & 0xFFFFFF;
    }
    uint32_t shown(int x, int y) const { return frame_pixels()[y * x_res + x] & 0xFFFFFF; }
    int changed() const
    {
        int n = 0;
        for (int i = 0; i < x_res * y_res; i++)
            n += frame_pixels()[i] != sentinel;
        return n;
    }
    const picture *first = nullptr, *second = nullptr;
};

}  // namespace

// A slide whose run is over turns where it stands: the candidate is its
// direction plus a draw mod 3; at an edge a candidate out through it turns
// back, any other candidate is taken.
TEST_F(picmaze_test, a_turn_never_leaves_through_the_edge_it_stands_on)
{
    struct turn_case {
        int32_t x, y, dir, offset, expected;
    } const cases[] = {
        {63, 20, 0, 0, 1},     // right edge, candidate right: left
        {63, 20, 0, 2, 2},     // right edge, candidate down: taken
        {0, 20, 1, 0, 0},      // left edge, candidate left: right
        {30, 0, 3, 0, 2},      // top, candidate up: down
        {30, 47, 2, 0, 3},     // bottom, candidate down: up
        {30, 47, 1, 1, 3},     // bottom, candidate down (1 + 1): up
        {30, 20, 0, 1, 1},     // inside: the candidate as drawn
    };
    for (const turn_case &c : cases) {
        place(0, c.x, c.y, c.dir);
        csrand(seed_for(c.offset));
        tick(picmaze_handler, 1000);
        EXPECT_EQ(slide(0).dir, c.expected) << c.x << "," << c.y << " dir " << c.dir << " +" << c.offset;
        EXPECT_EQ(slide(0).start, 1000);
        EXPECT_EQ(slide(0).x0, c.x);
        EXPECT_EQ(slide(0).y0, c.y);
        EXPECT_GE(slide(0).run, p().v3);
        EXPECT_LT(slide(0).run, p().v3 + p().v4);
    }
}

// The left and top edges are met at 0, the right and bottom ones only
// past the frame: a slide running down x = 0 turns on every tick, one
// running down x = 63 runs on.
TEST_F(picmaze_test, runs_along_the_left_edge_turn_every_tick)
{
    place(0, 0, 10, 2);
    place(1, 63, 10, 2);
    slide(0).run = slide(1).run = 100;
    tick(picmaze_handler, 40);
    EXPECT_EQ(slide(0).start, 40);
    EXPECT_EQ(slide(1).start, 0);
    EXPECT_EQ(slide(1).y, 12);
}

// Zero spread and speed: runs of v3 that end at once. Long slow runs are
// timed in 64 bits: 200,000 pixels at 100,000 ms each still run.
TEST_F(picmaze_test, zero_spreads_and_long_runs)
{
    line(picmaze_handler, "v4,0");
    line(picmaze_handler, "v5,0");
    place(0, 30, 20, 0);
    tick(picmaze_handler, 500);
    EXPECT_EQ(slide(0).run, 7);
    EXPECT_EQ(slide(0).ms_per_pixel, 0);
    tick(picmaze_handler, 520);
    EXPECT_EQ(slide(0).start, 520);

    place(0, 30, 20, 0);
    slide(0).run = 200000, slide(0).ms_per_pixel = 100000;
    tick(picmaze_handler, 5000);
    EXPECT_EQ(slide(0).start, 0);
    EXPECT_EQ(slide(0).x, 30);
}

// q = 0: slides on horizontal runs paint a column of the first picture
// (from one row below), vertical runs a row of the second; mid centres the
// strip on the slide.
TEST_F(picmaze_test, strips_take_the_first_picture_across_horizontal_runs)
{
    line(picmaze_handler, "slides,2");
    line(picmaze_handler, "keep_bg,0");
    line(picmaze_handler, "v6,4");
    for (int mid : {0, 1}) {
        p().mid = (uint8_t)mid;
        place(0, 10, 5, 0);
        place(1, 30, 20, 2);
        fill(mix_frame, sentinel);
        render(picmaze_handler, 0);
        const int o = mid ? 2 : 0;
        for (int k = 0; k < 4; k++) {
            EXPECT_EQ(shown(10, 5 + k - o), at(first, 10, 6 + k)) << mid << " " << k;
            EXPECT_EQ(shown(30 + k - o, 20), at(second, 30 + k, 21)) << mid << " " << k;
        }
        EXPECT_EQ(changed(), 8);
        EXPECT_EQ(slide(0).size, 4);
    }
}

// levels below 255 dim the whole frame, and what goes back into the keep
// frame is the dimmed one: 128 -> 127 -> 126 over two frames at 254.
TEST_F(picmaze_test, levels_fade_through_the_keep_frame)
{
    line(picmaze_handler, "pic1,-1");       // the own channel: nothing painted
    line(picmaze_handler, "levels,254");
    fill(slot_work_a[0], 0x80808080u);
    render(picmaze_handler, 0);
    EXPECT_EQ(frame_pixels()[0], 0x7F7F7F7Fu);
    render(picmaze_handler, 20);
    EXPECT_EQ(frame_pixels()[100], 0x7E7E7E7Eu);
    EXPECT_EQ(static_cast<uint32_t *>(slot_work_a[0])[100], 0x7E7E7E7Eu);
}

// Two slides 60 apart get a circle of radius 11 between them while v13 is
// above 60, and none at 60.
TEST_F(picmaze_test, circles_mark_only_pairs_closer_than_v13)
{
    line(picmaze_handler, "pic1,-1");
    line(picmaze_handler, "keep_bg,0");
    line(picmaze_handler, "overlay,1");
    line(picmaze_handler, "slides,2");
    for (int32_t v13 : {61, 60}) {
        p().v13 = v13;
        place(0, 2, 20, 0);
        place(1, 62, 20, 0);
        fill(mix_frame, 0);
        render(picmaze_handler, 0);
        EXPECT_EQ(shown(32 + 11, 20) != 0, v13 == 61) << v13;
        EXPECT_EQ(shown(32, 20 - 11) != 0, v13 == 61) << v13;
        EXPECT_EQ(shown(32, 20), 0u);
    }
}

// Type 1 joins slides 0 and 1 by a line of picture pixels under it (the
// pan is 0 for a picture of the frame's size); at q = 0 the second
// picture's line lies over the first's.
TEST_F(picmaze_test, type_1_draws_picture_lines_between_pairs)
{
    line(picmaze_handler, "type,1");
    line(picmaze_handler, "keep_bg,0");
    line(picmaze_handler, "slides,2");
    place(0, 5, 5, 0);
    place(1, 15, 5, 0);
    fill(mix_frame, sentinel);
    render(picmaze_handler, 0);
    for (int x = 5; x <= 15; x++)
        EXPECT_EQ(shown(x, 5), at(second, x, 5)) << x;
    EXPECT_EQ(changed(), 11);
}

TEST_F(picmaze_test, lines_and_saves)
{
    line(picmaze_handler, "pic1,nowhere");
    EXPECT_TRUE(log.contains_text("Picmaze: image nowhere not found"));
    line(picmaze_handler, "slides,300");
    line(picmaze_handler, "levels,-4");
    const std::vector<std::string> lines = save(picmaze_handler);
    ASSERT_EQ(lines.size(), 2u + 1 + 16 + 9);
    EXPECT_EQ(lines[0], "pic1,first");
    EXPECT_EQ(lines[1], "pic2,second");
    EXPECT_EQ(lines[2], "slides,255");
    EXPECT_EQ(lines[19], "mid,0");
    EXPECT_EQ(lines[22], "keep_bg,1");
    EXPECT_EQ(lines[23], "levels,0");
}

// Four channels at once draw what each draws alone, random strip lengths
// included: each thread draws from its own generator.
TEST_F(picmaze_test, four_channels_at_once_draw_what_each_draws_alone)
{
    std::vector<std::vector<uint8_t>> blocks;
    for (int k = 0; k < 4; k++) {
        reset(picmaze_handler);
        line(picmaze_handler, "pic2,second");
        line(picmaze_handler, "keep_bg,0");
        line(picmaze_handler, "overlay,1");
        p().size_jitter = 9;
        for (int i = 0; i < 80; i++)
            place(i, (i * 13 + k) % 64, (i * 7) % 48, i % 4);
        blocks.emplace_back(block.begin(), block.end());
    }
    std::vector<std::vector<uint8_t>> alone_blocks = blocks;
    engine_time = 4242;
    const auto together = render_channels(picmaze_handler, blocks, true);
    const auto alone = render_channels(picmaze_handler, alone_blocks, false);
    EXPECT_EQ(together, alone);
    EXPECT_EQ(blocks, alone_blocks);
}

// A close pair's circle is drawn once from each side at opacity
// (2 x d x v16) >> 8 in the marks' colour: slides 60 apart at v16 128 give
// 60, at 300 give 140, at 50 give 23.
TEST_F(picmaze_test, circle_opacity_grows_with_distance_and_v16)
{
    line(picmaze_handler, "pic1,-1");
    line(picmaze_handler, "keep_bg,0");
    line(picmaze_handler, "overlay,1");
    line(picmaze_handler, "slides,2");
    for (const char *l : {"col_r,200", "col_g,90", "col_b,30"})
        line(picmaze_handler, l);
    static const struct {
        int32_t v16, opacity;
    } cases[] = {{128, 60}, {300, 140}, {50, 23}, {1, 0}};
    const uint8_t rgb[3] = {200, 90, 30};
    for (const auto &c : cases) {
        p().v13 = 70;
        p().v16 = c.v16;
        place(0, 2, 20, 0);
        place(1, 62, 20, 0);
        fill(mix_frame, 0);
        render(picmaze_handler, 0);
        std::vector<uint32_t> want((size_t)x_res * y_res, 0);
        gfx_circle_aa(want.data(), 32, 20, 11, rgb, c.opacity);
        gfx_circle_aa(want.data(), 32, 20, 11, rgb, c.opacity);
        for (int y = 6; y <= 34; y++)
            for (int x = 18; x <= 46; x++)
                ASSERT_EQ(shown(x, y), want[(size_t)y * x_res + x] & 0xFFFFFF) << "v16 " << c.v16 << " at " << x << ","
                                                                                << y;
    }
}
