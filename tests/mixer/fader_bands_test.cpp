// The band, box, shift, strobe and flash modes against the classic
// generator's sequence and the row arithmetic of each mode.
#include "mixer/fader_mode_fixture.h"

#include "core/crand.h"

#include <string>
#include <vector>

namespace {

// Fixes the seeds of the drawn modes: 5000 / 256 = 19 for those that keep a seed for 256 ms, and
// 5000 / 32 = 156 for those that keep it for 32 ms.
constexpr int32_t clock_ms = 5000;

class fader_bands_test : public fader_mode_fixture {
protected:
    // Rows of the right input carry their number + 1, the left input is 0,
    // so a row of the result says where it came from.
    void rows(int32_t height, int32_t width = 2)
    {
        resize(width, height);
        // The row number starts at 1 so that row 0 of R differs from L's 0. The column goes into
        // the top byte, where only its low eight bits fit: columns 0 and 256 carry the same mark.
        for (int32_t y = 0; y < height; y++)
            for (int32_t x = 0; x < width; x++)
                in.right[(size_t)y * width + x] = (uint32_t)(y + 1) | (uint32_t)x << 24;
        engine_time = clock_ms;
        // The seed periods of 256 and 32 ms that the tests count on go with this setting.
        mixer_state.fader[0].rotate_add = 32;
        // Every call switches the outline off again, so a test that wants one must set it after
        // rows().
        mixer_state.fader[0].outline = 0;
    }

    // 1 where row y of the result came from R, 0 where it kept L.
    std::vector<int> copied_rows() const
    {
        std::vector<int> got(y_res);
        // Looks at column 0 only, whose top byte is 0, so the bare row number is enough.
        for (int32_t y = 0; y < y_res; y++)
            got[y] = in.left[(size_t)y * x_res] == (uint32_t)(y + 1);
        return got;
    }

    std::vector<int> copied_columns() const
    {
        std::vector<int> got(x_res);
        // Looks at row 0 only, which carries the number 1; the column mark is built by the same
        // shift as in rows(), so it also agrees beyond column 255.
        for (int32_t x = 0; x < x_res; x++)
            got[x] = in.left[x] == ((uint32_t)1 | (uint32_t)x << 24);
        return got;
    }
};

TEST_F(fader_bands_test, stripe_copies_one_draw_per_band_from_the_clock_seed)
{
    rows(1080);
    render("stripe", 128, 1, "16");
    // The expected frame is replayed from a second generator with the same seed, one draw per band
    // from the top down; one draw more or less in the mode would shift all bands after it.
    classic_rand g(clock_ms / (32 * 8));
    std::vector<int> want(1080);
    int bands = 0;
    for (int u = 0; u < 1080; u += 16, bands++) {
        // The comparison includes the value itself: at 128 the low bytes 0 to 128 copy, 129 out of
        // 256.
        bool copy = (g.next() & 255) <= 128;
        for (int y = u; y < std::min(u + 16, 1080); y++)
            want[y] = copy;
    }
    // 1080 / 16 is 67.5, so there is a 68th band of only 8 rows, and it takes a draw of its own.
    EXPECT_EQ(bands, 68);
    EXPECT_EQ(copied_rows(), want);
}

TEST_F(fader_bands_test, two_renders_in_one_seed_period_give_the_same_frame)
{
    for (const char *mode : {"stripe", "fatstripe", "1hstripe", "1vstripe", "hstripes", "vstripes"}) {
        rows(64, 16);
        render(mode, 100, 1, "4");
        std::vector<uint32_t> first = in.left;
        // The first render wrote into the left input; it is cleared so that the second starts from
        // the same frame.
        std::fill(in.left.begin(), in.left.end(), 0);
        engine_time = clock_ms + 20;  // 5020 / 32 and 5020 / 256 as for 5000
        render(mode, 100, 1, "4");
        EXPECT_EQ(in.left, first) << mode;
        // Two frames without any copied band would also be equal, so the first must contain
        // something.
        EXPECT_NE(first, std::vector<uint32_t>(first.size(), 0)) << mode;
    }
}

TEST_F(fader_bands_test, stripe_outlines_only_the_borders_of_copied_runs)
{
    rows(64, 4);
    mixer_state.fader[0].outline = 1;
    mixer_state.fader[0].outline_color[0] = 0x12;
    mixer_state.fader[0].outline_color[1] = 0x34;
    mixer_state.fader[0].outline_color[2] = 0x56;
    render("stripe", 128, 1, "8");
    classic_rand g(clock_ms / 256);
    std::vector<uint32_t> want(64);
    bool previous = false;
    for (int u = 0; u < 64; u += 8) {
        bool copy = (g.next() & 255) <= 128;
        if (copy) {
            // Only the row number is entered here; the column mark in the top byte is masked off
            // in the comparison.
            for (int y = u; y < u + 8; y++)
                want[y] = (uint32_t)(y + 1);
            // The row above gets the outline only where a copied run begins. Inside a run it
            // belongs to the copied band before and must keep its pixels.
            if (!previous && u > 0)
                want[u - 1] = 0x123456;
            // The row below is always marked; if the next band is copied too, the next turn of the
            // loop writes its rows over the mark.
            if (u + 8 < 64)
                want[u + 8] = 0x123456;
        }
        previous = copy;
    }
    for (int y = 0; y < 64; y++)
        EXPECT_EQ(in.left[(size_t)y * 4 + 1] & 0xFFFFFF, want[y]) << "row " << y;
}

TEST_F(fader_bands_test, stripe_height_reads_the_text_and_never_walks_upward)
{
    struct height_case {
        const char *param;
        int32_t height;
    };
    // Leading blanks and trailing text are skipped, so " 3x" is 3, and anything that does not come
    // to at least 1 counts as 1. With a height of 0 or below, the step down the frame would stand
    // still or turn back.
    const height_case cases[] = {{"", 1}, {"0", 1}, {" 3x", 3}, {"-16", 1}, {"-2147483648", 1}, {"abc", 1}};
    for (const height_case &c : cases) {
        rows(40);
        render("stripe", 128, 1, c.param);
        classic_rand g(clock_ms / 256);
        std::vector<int> want(40);
        for (int u = 0; u < 40; u += c.height) {
            bool copy = (g.next() & 255) <= 128;
            for (int y = u; y < std::min(u + c.height, 40); y++)
                want[y] = copy;
        }
        EXPECT_EQ(copied_rows(), want) << "'" << c.param << "'";
    }
}

TEST_F(fader_bands_test, stripe_keys_write_heights)
{
    // The frame height matters to the L cases: 1079 is one less than the 1080 rows, and there the
    // key no longer counts up.
    rows(1080);
    struct key_case {
        uint8_t key;
        const char *before, *after;
    };
    // Most keys write a fixed height whatever stood there before. L adds one to the present
    // number, giving 1 for text or a negative number, and Q leaves the text alone.
    const key_case cases[] = {{'Z', "7", "1"},   {'X', "", "2"},        {'C', "", "4"},      {'V', "", "8"},
                              {'B', "", "16"},   {'N', "", "32"},       {'M', "", "48"},     {'L', "16", "17"},
                              {'L', "1079", "1079"}, {'L', "abc", "1"}, {'L', "-9", "1"},    {'Q', "5", "5"}};
    for (const key_case &c : cases)
        EXPECT_EQ(key("stripe", c.key, c.before), c.after) << c.key << " on '" << c.before << "'";
    EXPECT_EQ(key("stripe", 'B', "5", 0), "5") << "without the left Ctrl key";
    EXPECT_EQ(key("stripe", 'B', "5", 1, 1), "5") << "a key-up";
}

TEST_F(fader_bands_test, fatstripe_never_copies_the_rows_past_the_last_eight)
{
    // 1082 rows are 135 whole bands of 8 and two rows over. At 254 only a low byte of 255 leaves a
    // band out, so nearly everything else is copied and the two rows stand out.
    rows(1082);
    render("fatstripe", 254);
    classic_rand g(clock_ms / 256);
    std::vector<int> want(1082);
    for (int i = 0; i < 1082 / 8; i++) {
        bool copy = (g.next() & 255) <= 254;
        for (int y = 8 * i; y < 8 * i + 8; y++)
            want[y] = copy;
    }
    EXPECT_EQ(copied_rows(), want);
    EXPECT_EQ(want[1080] + want[1081], 0);
}

TEST_F(fader_bands_test, one_band_modes_copy_their_size_at_a_drawn_place)
{
    rows(1080);
    mixer_state.fader[0].outline = 1;
    const uint8_t rgb[3] = {1, 2, 3};
    memcpy(mixer_state.fader[0].outline_color, rgb, 3);
    render("1hstripe", 1);
    classic_rand g(clock_ms / 32);
    // The band is 1079 / 255 = 4 rows high and its top is drawn from 0 to 1074. It therefore ends
    // at row 1078 at the latest, with a row always left below it.
    const int b = 1079 * 1 / 255, t = g.next() % (1080 - b - 1);
    EXPECT_EQ(b, 4);
    std::vector<int> got = copied_rows();
    for (int y = 0; y < 1080; y++)
        EXPECT_EQ(got[y], y >= t && y < t + b) << y;
    // The top may be drawn as 0, and then there is no row above to carry an outline. The row below
    // needs no such check.
    if (t > 0) {
        EXPECT_EQ(in.left[(size_t)(t - 1) * 2], 0x010203u) << "outline above";
    }
    EXPECT_EQ(in.left[(size_t)(t + b) * 2], 0x010203u) << "outline below";

    // This also switches the outline off again, so the column test sees only copied and kept
    // pixels.
    rows(6, 600);
    render("1vstripe", 200);
    classic_rand h(clock_ms / 32);
    // 599 * 200 / 255 = 469 columns, with the left edge drawn from 0 to 129.
    const int bw = 599 * 200 / 255, left = h.next() % (600 - bw - 1);
    std::vector<int> cols = copied_columns();
    for (int x = 0; x < 600; x++)
        EXPECT_EQ(cols[x], x >= left && x < left + bw) << x;
}

TEST_F(fader_bands_test, hstripes_spends_its_budget_exactly)
{
    rows(1080);
    render("hstripes", 254);
    classic_rand g(clock_ms / 256);
    std::vector<int> want(1080);
    // The budget of rows to hand out: 1079 * 254 / 255 = 1074.
    int n = 1079 * 254 / 255, total = 0;
    EXPECT_EQ(n, 1074);
    while (true) {
        // The size is drawn before the place, and the order counts because both come from one
        // sequence. A size lies between 1 and what is left of the budget, so the remainder never
        // reaches 0 inside the loop, and it ends when a band takes all that is left.
        int b = g.next() % n + 1;
        int t = g.next() % (1080 - b - 1);
        for (int y = t; y < t + b; y++)
            want[y] = 1;
        // The sizes add up to the budget, but bands may overlap, so fewer rows than that can end
        // up copied.
        total += b;
        if (b == n)
            break;
        n -= b;
    }
    EXPECT_EQ(total, 1074);
    EXPECT_EQ(copied_rows(), want);

    rows(200);
    render("hstripes", 1);      // 199 / 255 = 0: nothing
    EXPECT_EQ(copied_rows(), std::vector<int>(200));
}

TEST_F(fader_bands_test, movebox_cuts_the_box_around_the_mouse)
{
    rows(30, 40);
    mixer_state.fader[0].outline = 1;
    // With the mouse in the corner, the upper and left halves of the box fall outside the frame;
    // columns 0 to 38 and rows 0 to 28 remain.
    input_current.x = 0;
    input_current.y = 0;
    render("movebox", 254);
    // Half sizes 254 * 39 / 255 = 38 and 254 * 29 / 255 = 28.
    for (int y = 0; y < 30; y++)
        for (int x = 0; x < 40; x++) {
            uint32_t px = in.left[(size_t)y * 40 + x];
            if (x <= 38 && y <= 28) {
                EXPECT_EQ(px, in.right[(size_t)y * 40 + x]) << x << "," << y;
            } else {
                // The box leaves just column 39 and row 29 free, and both carry the outline, their
                // common corner included.
                EXPECT_EQ(px, fader_outline_word()) << x << "," << y;
            }
        }
}

TEST_F(fader_bands_test, shift1_slides_left_up_and_right_in_from_below)
{
    rows(1080);
    fill(0, 0);
    // The two bases tell the inputs apart and the low bits hold the row, which at most 1079 cannot
    // run into them.
    for (int y = 0; y < 1080; y++) {
        in.left[(size_t)y * 2] = in.left[(size_t)y * 2 + 1] = 0x10000u + y;
        in.right[(size_t)y * 2] = in.right[(size_t)y * 2 + 1] = 0x20000u + y;
    }
    void *scratch = frame_pool[pool_scratch], *mix = mix_frame;
    render("shift1", 64);
    ASSERT_EQ(mix_frame, scratch) << "the result is exchanged into the mix frame";
    EXPECT_EQ(frame_pool[pool_scratch], mix);
    const uint32_t *out = static_cast<const uint32_t *>(mix_frame);
    // L has moved up by 544 rows: row 0 shows L's row 544 and row 535 its last, 1079. R's row 0
    // follows directly at row 536.
    for (int y = 0; y < 1080; y++)
        ASSERT_EQ(out[(size_t)y * 2], y < 536 ? 0x10000u + 544 + y : 0x20000u + (y - 536)) << y;
}

TEST_F(fader_bands_test, shifts_meet_their_ends)
{
    struct shift_case {
        const char *mode;
        int32_t value;
        int32_t right_rows_on_top, right_rows_below;   // rows of R at the top / bottom
    };
    // shift1 runs through twice: at 127 R fills the frame, at 128 it is gone again, and by 255 it
    // has come in from the top. shift2 makes a single pass over the whole range.
    const shift_case cases[] = {
        {"shift1", 0, 0, 0},   {"shift1", 64, 0, 4},  {"shift1", 127, 8, 0}, {"shift1", 128, 0, 0},
        {"shift1", 255, 8, 0}, {"shift1", 192, 5, 0}, {"shift2", 0, 0, 0},
        {"shift2", 255, 8, 0}, {"shift2", 128, 4, 0},
    };
    for (const shift_case &c : cases) {
        rows(8);
        fill(0xAA, 0xBB);
        render(c.mode, c.value);
        const uint32_t *out = static_cast<const uint32_t *>(mix_frame);
        int top = 0, below = 0;
        for (int y = 0; y < 8 && out[(size_t)y * 2] == 0xBB; y++)
            top++;
        // If R already fills the frame from the top, nothing is counted from below; otherwise the
        // same 8 rows would be counted twice.
        for (int y = 7; y >= 0 && out[(size_t)y * 2] == 0xBB && top < 8; y--)
            below++;
        EXPECT_EQ(top, c.right_rows_on_top) << c.mode << " " << c.value;
        EXPECT_EQ(below, c.right_rows_below) << c.mode << " " << c.value;
        EXPECT_EQ(in.left_calls, in.right_calls) << "both inputs always";
    }
}

TEST_F(fader_bands_test, flash_alternates_with_one_toggle_for_faders_1_and_2)
{
    fill(0x11, 0x22);
    // Brings both toggles to a known state, as earlier renders may have left them either way.
    render("flash", 0, 1);   // clears kind 1's toggle
    render("flash", 255, 2); // sets kind 2's
    std::vector<int> shown;
    for (int i = 0; i < 4; i++) {
        // Cleared before every turn, so that a 0x22 found there comes from this render and not
        // from the one before.
        std::fill(own[1].begin(), own[1].end(), 0);
        reset_calls();
        render("flash", 100, 1);
        // 2 stands for R called and its pixel present, 1 for L called, and 0 for neither, which
        // would break the expected sequence.
        shown.push_back(in.right_calls == 1 && own[1][0] == 0x22 ? 2 : in.left_calls == 1 ? 1 : 0);
    }
    EXPECT_EQ(shown, (std::vector<int>{1, 2, 1, 2})) << "fader 1 then fader 2 calls share the toggle";
    reset_calls();
    // Four renders of kind 1 lie between this and the 255 given to kind 2; R still comes first, so
    // they have not touched its toggle.
    render("flash", 100, 2);
    EXPECT_EQ(in.right_calls, 1) << "the master fader's toggle is its own, set by 255";
    render("flash", 255, 1);
    reset_calls();
    render("flash", 100, 1);
    EXPECT_EQ(in.right_calls, 1) << "after a 255 the next value starts with R";
}

TEST_F(fader_bands_test, strobo_picks_one_input_from_the_running_generator)
{
    fill(0x11, 0x22);
    // The mode draws from the shared running generator, seeded once here, while g follows with the
    // same seed. Each render must take exactly one draw, or the two drift apart within the 16
    // turns.
    csrand(99);
    classic_rand g(99);
    for (int i = 0; i < 16; i++) {
        reset_calls();
        render("strobo", 128);
        // R is shown for low bytes from 0 up to and including 128, L for the rest. Exactly one
        // input is called, never both.
        bool right = !(128 < (g.next() & 255));
        EXPECT_EQ(in.right_calls, right ? 1 : 0);
        EXPECT_EQ(in.left_calls, right ? 0 : 1);
        if (right) {
            EXPECT_EQ(own[1][3], 0x22u);
        }
    }
}

}  // namespace
