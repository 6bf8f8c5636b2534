// The mk-schm source: scrolls, zooming windows and tiles of a scheme
// picture, and the window kept inside the picture it draws.
#include "cut_source_fixture.h"

#include "sources/picture/mkschm.h"

namespace {

class mkschm_test : public cut_source_test {
protected:
    void start()
    {
        collect(mkschm_handler, "mk-schm");
        reset(mkschm_handler);
    }
    mkschm_params &p() { return rec<mkschm_params>(); }
    void lines(std::initializer_list<const char *> texts)
    {
        for (const char *t : texts)
            line(mkschm_handler, t);
    }
    size_t count(uint32_t v)
    {
        size_t n = 0;
        for (int k = 0; k < x_res * y_res; k++)
            n += frame_pixels()[k] == v;
        return n;
    }
};

}  // namespace

TEST_F(mkschm_test, type_keys_wrap_and_scheme_lines_clamp)
{
    add_picture(8, 8, pattern, "a", "mk-schm");     // collected too: only "mkscheme" is left out
    add_picture(8, 8, pattern, "b");
    start();
    key('Z');
    send(mkschm_handler, msg_input);
    EXPECT_EQ(p().type, 6);
    key('X');
    send(mkschm_handler, msg_input);
    EXPECT_EQ(p().type, 0);
    lines({"scheme,-7"});
    EXPECT_EQ(p().scheme, -4);
    lines({"scheme,9"});
    EXPECT_EQ(p().scheme, 1);
    lines({"type,9"});
    fill(mix_frame, 0x55);
    render(mkschm_handler, 0);
    EXPECT_EQ(count(0x55), (size_t)(64 * 48));
}

TEST_F(mkschm_test, type_0_with_a_short_picture_leaves_the_rows_below_it)
{
    const picture &pic = add_picture(64, 16, pattern);
    start();
    lines({"v1,0", "v4,0", "v5,0"});
    p().win_x = 5;
    tick(mkschm_handler, 100);
    EXPECT_EQ(p().win_x, 5);
    fill(mix_frame, 0xAB);
    render(mkschm_handler, 100);
    const uint32_t *src = reinterpret_cast<const uint32_t *>(pic.pixels);
    EXPECT_EQ(frame_pixels()[0], src[5 * 64]);          // scrolled up by 5 rows
    EXPECT_EQ(frame_pixels()[11 * 64], src[0]);         // the wrap
    EXPECT_EQ(frame_pixels()[26 * 64 + 3], src[15 * 64 + 3]);
    EXPECT_EQ(frame_pixels()[27 * 64], 0xABu);          // below 2 x 16 - 5
    // Scroll with a zero speed denominator and a long elapsed time.
    lines({"v2,0", "v1,100000"});
    tick(mkschm_handler, 2000000000);
    EXPECT_GE(p().win_x, 0);
    EXPECT_LT(p().win_x, 16);
}

TEST_F(mkschm_test, type_5_keeps_its_window_in_the_picture)
{
    add_picture(64, 48, pattern);
    start();
    lines({"type,5"});
    for (int32_t t = 0; t < 1300; t += 7) {
        tick(mkschm_handler, t);
        ASSERT_GE(p().win_x, 0);
        ASSERT_GE(p().win_y, 0);
        ASSERT_LE(p().win_x + p().win_w, 64);
        ASSERT_LE(p().win_y + p().win_h, 48);
        render(mkschm_handler, t);
    }
}

TEST_F(mkschm_test, type_6_tiles_pulse_between_a_pixel_and_a_cell)
{
    add_picture(64, 48, [](int, int) { return 0xFF808080u; });
    start();
    lines({"type,6", "v1,256", "v2,4", "v3,3", "v7,0"});
    fill(mix_frame, 0);
    render(mkschm_handler, 750);    // sine -1: tiles of one pixel at the twelve cell centres
    EXPECT_EQ(count(0), (size_t)(64 * 48 - 12));
    EXPECT_NE(frame_pixels()[8 * 64 + 8], 0u);
    render(mkschm_handler, 250);    // sine 1: each tile as large as its cell, the frame covered
    EXPECT_EQ(count(0), 0u);
}

TEST_F(mkschm_test, a_scheme_switch_between_tick_and_render_stays_in_the_picture)
{
    add_picture(256, 256, pattern, "big");
    add_picture(16, 8, pattern, "small");
    start();
    for (const char *type : {"type,0", "type,1", "type,3", "type,4", "type,5", "type,6"}) {
        lines({type, "scheme,0", "v2,1000", "v4,640"});
        tick(mkschm_handler, 333);
        lines({"scheme,small"});
        render(mkschm_handler, 333);
        lines({"scheme,0"});
        tick(mkschm_handler, 333);
        lines({"scheme,-2"});               // a channel frame through the big picture's window
        render(mkschm_handler, 333);
    }
}

TEST_F(mkschm_test, extreme_lines_end)
{
    add_picture(64, 48, pattern);
    start();
    lines({"type,6", "v1,100000", "v2,100000", "v3,100000", "v6,3", "v7,100000"});
    render(mkschm_handler, 1);
    lines({"v2,0", "v3,0", "v4,0", "v6,0", "v7,0", "v8,0", "v9,0"});
    for (const char *type : {"type,0", "type,1", "type,3", "type,4", "type,5", "type,6"}) {
        lines({type});
        tick(mkschm_handler, 5);
        render(mkschm_handler, 5);
    }
}
