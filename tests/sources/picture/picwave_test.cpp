// The picwave source: cross-faded strips of two pictures and the lines
// that follow them.
#include "walk_fixture.h"

#include "gfxlib/gfx_blit.h"
#include "sources/picture/picwave.h"
#include "support/teams.h"

#include <algorithm>
#include <cmath>

namespace {

class picwave_test : public walk_test {
protected:
    void SetUp() override
    {
        walk_test::SetUp();
        first = &add_picture(64, 48, pattern, "first");
        second = &add_picture(64, 48, [](int x, int y) { return 0xFF000000u | (uint32_t)(y * 64 + x) << 4; },
                              "second");
        start();
    }
    void start()
    {
        collect(picwave_handler, "picwave");
        reset(picwave_handler);
        line(picwave_handler, "pic2,1");
    }
    picwave_params &p() { return rec<picwave_params>(); }
    // Still strips: no sway, no length wave, an advance of v5 / 2.
    void still(int32_t v5)
    {
        p().keep_bg = 0;
        p().v4 = 0, p().v9 = 0, p().v5 = v5;
    }
    bool row_untouched(int y, int from, int to) const
    {
        for (int x = from; x <= to; x++)
            if (frame_pixels()[y * x_res + x] != sentinel)
                return false;
        return true;
    }
    const picture *first = nullptr, *second = nullptr;
};

}  // namespace

// With an advance of 16 on a 64-pixel picture the segments of a row end at
// 16, 32 and 48 and start 20 pixels before the previous end; the step into
// the next row keeps the old start and draws nothing, so 49..63 of every
// row stay as they were. The level of row m follows a = 100 (v1 = 0),
// b = sin(3m + 2 pi (t mod 100 + 3m) / 100).
TEST_F(picwave_test, segments_and_levels_follow_the_formulas)
{
    still(32);
    p().v1 = 0, p().level_base = 10;
    const int32_t t = 1234;
    fill(mix_frame, sentinel);
    render(picwave_handler, t);

    std::vector<uint32_t> expected((size_t)x_res * y_res, sentinel);
    for (int m = 0; m < y_res; m++) {
        const double b = std::sin(3.0 * m + 6.283185306 * (double)(t % 100 + 3 * m) / 100.0);
        const int q = std::clamp((int)(127.0 + 27.0 * b) + 10, 0, 255);
        const int starts[3] = {0, 0, 12}, ends[3] = {16, 32, 48};
        for (int k = 0; k < 3; k++) {
            gfx_blit(expected.data(), starts[k], m, ends[k] - starts[k] + 1, 1, second, starts[k], m, 1, 0, (uint8_t)q);
            gfx_blit(expected.data(), starts[k], m, ends[k] - starts[k] + 1, 1, first, starts[k], m, 1, 0,
                     (uint8_t)(255 - q));
        }
    }
    for (int i = 0; i < x_res * y_res; i++)
        ASSERT_EQ(frame_pixels()[i], expected[(size_t)i]) << i % x_res << "," << i / x_res;
    for (int m = 0; m < y_res; m++)
        EXPECT_TRUE(row_untouched(m, 49, 63)) << m;
    // The running mean of each row's segment starts: ((0 + 0) / 2 + 12) / 2.
    // Row 0: ((0 + 0) / 2 + 0) / 2 then (0 + 12) / 2. Later rows start with
    // the wrapping step's start 28, which draws nothing: 14, 7, 3, then 7.
    EXPECT_EQ(p().row_x[0], 6);
    EXPECT_EQ(p().row_x[1], 7);
    EXPECT_EQ(p().row_x[47], 7);
}

// A second picture no taller than the frame has no vertical wave: every
// row reads its own row. A taller one reads below it.
TEST_F(picwave_test, a_short_second_picture_reads_its_own_rows)
{
    still(32);
    p().level_base = 255;   // the second picture alone
    for (int32_t t : {0, 2000, 5000}) {
        fill(mix_frame, sentinel);
        render(picwave_handler, t);
        for (int m = 0; m < y_res; m++)
            ASSERT_EQ(frame_pixels()[m * x_res + 5] & 0xFFFFFF, (uint32_t)(m * 64 + 5) << 4 & 0xFFFFFF) << t;
    }
    add_picture(64, 48 + 40, [](int x, int y) { return 0xFF000000u | (uint32_t)(y * 64 + x) << 4; }, "tall");
    start();
    line(picwave_handler, "pic2,tall");
    still(32);
    p().level_base = 255;
    p().v2 = p().v3 = 0;    // every segment at the same phase
    fill(mix_frame, sentinel);
    render(picwave_handler, 0);
    // l = 40 / 4 = 10 and both waves are at their middle: rows m + 20.
    EXPECT_EQ(frame_pixels()[5] & 0xFFFFFF, (uint32_t)(20 * 64 + 5) << 4 & 0xFFFFFF);
}

// v11 lines, one polyline each, down the frame; none for v11 = 0.
TEST_F(picwave_test, the_overlay_draws_v11_lines)
{
    line(picwave_handler, "pic1,-1");      // the own channel: refused, nothing painted
    line(picwave_handler, "overlay,1");
    line(picwave_handler, "keep_bg,0");
    line(picwave_handler, "v10,2");
    line(picwave_handler, "v13,8");
    for (int32_t n : {0, 1, 3, 6}) {
        p().v11 = n;
        fill(mix_frame, 0);
        render(picwave_handler, 0);
        int runs = 0;
        bool lit_before = false;
        for (int x = 0; x < x_res; x++) {
            bool lit = false;
            for (int y = 0; y < y_res; y++)
                lit |= (frame_pixels()[y * x_res + x] & 0xFFFFFF) != 0;
            runs += lit && !lit_before;
            lit_before = lit;
        }
        EXPECT_EQ(runs, n) << n;
    }
}

// The lines are drawn a band of rows per thread: any team leaves the frame
// one thread leaves, where the swaying lines cross and blend at half
// level.
TEST_F(picwave_test, the_overlay_is_the_same_on_any_team)
{
    auto paint = [&](bool overlay) {
        start();
        p().overlay = overlay, p().keep_bg = 0;
        p().v11 = 5, p().v10 = 3, p().v13 = 4, p().v12 = 128, p().v9 = 30;
        fill(mix_frame, 0x00204060u);
        render(picwave_handler, 321);
        return std::vector<uint32_t>(frame_pixels(), frame_pixels() + x_res * y_res);
    };
    const auto frames = frames_of_one_and_four([&] { return paint(true); });
    EXPECT_EQ(frames[0] == frames[1], true);
    EXPECT_NE(frames[0] == paint(false), true) << "the lines are drawn";
}

// Advances that truncate to 0 with nothing to move them: the frame ends.
TEST_F(picwave_test, frames_whose_segments_cannot_advance_end)
{
    still(1);
    fill(mix_frame, sentinel);
    render(picwave_handler, 0);
    EXPECT_TRUE(row_untouched(0, 0, 63));

    // v2 = 0 at the trough of the length wave (t = 3/4 of v4): every
    // segment would repeat the same phase.
    still(32);
    p().v4 = 1000, p().v2 = 0;
    fill(mix_frame, sentinel);
    render(picwave_handler, 750);
    EXPECT_TRUE(row_untouched(0, 0, 63));
    // Elsewhere on the wave the same lines paint.
    render(picwave_handler, 250);
    EXPECT_FALSE(row_untouched(47, 0, 48));
}

// Rows past the 2,048 that the block records are painted too.
TEST_F(picwave_test, a_2160_row_frame_paints_every_row)
{
    resize(8, 2160);
    gfx_cache_clear();
    add_picture(8, 2160, pattern, "a");
    start();
    line(picwave_handler, "pic2,0");
    still(4);
    // The pool's mixing buffer is made for frames no taller than wide.
    std::vector<uint32_t> tall((size_t)x_res * y_res, sentinel);
    void *pool_mix = mix_frame;
    mix_frame = tall.data();
    render(picwave_handler, 0);
    mix_frame = pool_mix;
    for (int y = 0; y < y_res; y++)
        ASSERT_NE(tall[(size_t)y * x_res], sentinel) << y;
}

TEST_F(picwave_test, lines_keys_and_saves)
{
    line(picwave_handler, "pic1,first");
    line(picwave_handler, "pic2,-3");
    line(picwave_handler, "pic1,gone");
    EXPECT_TRUE(log.contains_text("Picwave: image gone not found"));
    line(picwave_handler, "v10,-9999");
    line(picwave_handler, "v11,65");
    const std::vector<std::string> lines = save(picwave_handler);
    ASSERT_EQ(lines.size(), 20u);
    EXPECT_EQ(lines[0], "pic1,first");
    EXPECT_EQ(lines[1], "pic2,-3");
    EXPECT_EQ(lines[11], "v10,-2000");
    EXPECT_EQ(lines[12], "v11,64");
    EXPECT_EQ(lines[15], "keep_bg,1");
    EXPECT_EQ(lines[19], "col_b,255");
    key('X');
    send(picwave_handler, msg_input);
    EXPECT_EQ(p().pic1, 1);
    EXPECT_EQ(p().pic2, 1);
    key('S');
    send(picwave_handler, msg_input);
    EXPECT_EQ(p().pic2, -4);
}
