// The luma-key and luma-cut modes: the ramps at their edge levels, which
// passes run for each text and mix switch, and the cuts with outlines.
#include "mixer/fader_mode_fixture.h"
#include "mixer/faders/fader_ramps.h"
#include "support/isa_levels.h"

#include <string>
#include <vector>

namespace {

uint32_t grey(int32_t b, int32_t g, int32_t r, int32_t a = 0)
{
    return (uint32_t)a << 24 | (uint32_t)r << 16 | (uint32_t)g << 8 | (uint32_t)b;
}

TEST(fader_ramps, edge_levels_match_their_segments)
{
    fader_ramps r;
    fader_ramps_build(r, 0);
    for (int s = 0; s <= 765; s++) {
        EXPECT_EQ(r.fine_blend[768 + s], 255 * (s / 3) / 256) << s;
        EXPECT_EQ(r.fine_table[768 + s], 127 * (s / 3) / 256) << s;
    }
    EXPECT_EQ(r.fine_blend[767], 0);
    EXPECT_EQ(r.fine_blend[1536], 255);
    EXPECT_EQ(r.coarse_table[256 + 100], 127 * 100 / 256);
    EXPECT_EQ(r.coarse_table[512], 127);

    fader_ramps_build(r, 127);
    for (int s = 0; s <= 765; s++) {
        int want = s <= 383 ? 0 : s <= 386 ? 127 : 255;
        EXPECT_EQ(r.fine_blend[768 + s], want) << s;
    }
    EXPECT_EQ(r.coarse_table[383], 0);
    EXPECT_EQ(r.coarse_table[384], 63);
    EXPECT_EQ(r.coarse_table[385], 127);

    fader_ramps_build(r, 500);  // clamped to 127
    EXPECT_EQ(r.fine_blend[768 + 387], 255);
}

class fader_luma_test : public fader_mode_fixture {};

TEST_F(fader_luma_test, lumakey_blends_by_the_right_inputs_brightness)
{
    resize(8, 4);
    mixer_state.fader[0].key_level = 0;
    for (int i = 0; i < 32; i++) {
        in.left[i] = grey(0, 0, 0, 0);
        in.right[i] = grey(8 * i, 8 * i, 8 * i + 7, 255);
    }
    render("lumakey", 128, 1, "luma");
    for (int i = 0; i < 32; i++) {
        int s = 24 * i + 7, a = 255 * (s / 3) / 256;
        for (int b = 0; b < 4; b++)
            EXPECT_EQ(byte_of(in.left[i], b), (byte_of(in.right[i], b) * a) >> 8) << i << " byte " << b;
    }
}

// lumakey's luma blend against its byte rule at every instruction set (AVX2
// looking its weights up both ways), on frames that are and are not whole
// vector steps: every byte (the fourth too) is l + ((r - l) * w >> 8) in
// 16 bits, w the fine blend ramp at 6v plus the right pixel's colour sum
// (values 1..254: 0 and 255 show one input whole).
TEST_F(fader_luma_test, lumakey_follows_the_byte_rule_at_every_width)
{
    isa_cap_guard guard;
    // The pass cuts the frame into 32 slices: 300 x 2 gives slices long
    // enough for whole 8-pixel AVX2 steps and a tail, 1300 x 2 slices of 81
    // pixels for 32-pixel steps, 8-pixel steps and a tail.
    const int32_t sizes[][2] = {{1, 1}, {5, 3}, {16, 2}, {37, 1}, {300, 2}, {1300, 2}};
    for (int32_t isa : isa_cap_guard::levels())
        for (const auto &size : sizes)
            for (int32_t level : {0, 40, 127})
                for (int32_t v : {1, 128, 254}) with_each_table_way([&](int way) {
                    guard.cap(isa);
                    resize(size[0], size[1]);
                    mixer_state.fader[0].key_level = level;
                    fill_noise((uint32_t)(v + level));
                    const std::vector<uint32_t> l = in.left, r = in.right;
                    render("lumakey", v, 1, "luma");
                    fader_ramps ramps;
                    fader_ramps_build(ramps, level);
                    for (size_t i = 0; i < l.size(); i++) {
                        const int32_t sum = (int32_t)(byte_of(r[i], 0) + byte_of(r[i], 1) + byte_of(r[i], 2));
                        const uint32_t w = ramps.fine_blend[6 * v + sum];
                        for (int b = 0; b < 4; b++) {
                            const uint32_t lb = byte_of(l[i], b), rb = byte_of(r[i], b);
                            const uint32_t want = (lb + ((uint16_t)((rb - lb) * w) >> 8)) & 255;
                            ASSERT_EQ(byte_of(in.left[i], b), want)
                                << "isa " << isa << " way " << way << " width " << size[0] << " level " << level
                                << " v " << v << " pixel " << i;
                        }
                    }
                });
}

TEST_F(fader_luma_test, rgb_variants_key_each_byte_and_keep_the_fourth)
{
    mixer_state.fader[0].key_level = 32;
    fader_ramps r;
    fader_ramps_build(r, 32);
    fill(grey(200, 100, 50, 9), grey(10, 128, 250, 77));
    render("lumakey", 100, 1, "rgb");
    const int lb[3] = {200, 100, 50}, rb[3] = {10, 128, 250};
    for (int b = 0; b < 3; b++) {
        int k = r.coarse_table[200 + rb[b]];
        EXPECT_EQ(byte_of(in.left[5], b), (uint8_t)(table(k, rb[b]) + table(127 - k, lb[b]))) << b;
    }
    EXPECT_EQ(byte_of(in.left[5], 3), 9);

    fill(grey(0, 0, 0), grey(255, 255, 255));
    render("keyindark", 1, 1, "luma");
    EXPECT_EQ(in.left[0], 0u) << "at v = 1 black takes nothing of R yet";
    fill(grey(0, 0, 0), grey(255, 255, 255));
    mixer_state.fader[0].key_level = 0;
    render("keyindark", 128, 1, "luma");
    EXPECT_EQ(byte_of(in.left[0], 0), table(126, 255) + table(1, 0)) << "index 1535, weight 126";
}

TEST_F(fader_luma_test, a_text_the_key_modes_do_not_know_renders_nothing)
{
    for (const char *mode : {"lumakey", "keyindark", "keyinlite"})
        for (const char *text : {"RGB", "Luma", "x"}) {
            fill(0x11, 0xFFFFFF);
            reset_calls();
            render(mode, 128, 1, text);
            EXPECT_EQ(in.left_calls + in.right_calls, 0) << mode << " " << text;
            EXPECT_EQ(in.left[0], 0x11u);
        }
}

// Which passes ran: the hooks count them; pixel 0 tells the luma pass (it
// copies the fourth byte of a bright grey pixel, or darkens blue), pixel 1
// the rgb pass (it cuts or darkens only the red byte of a pure red pixel).
struct pass_case {
    const char *mode;
    int32_t mix;
    const char *param;
    bool luma, rgb;
};

TEST_F(fader_luma_test, fader_mix_and_text_choose_the_passes)
{
    const pass_case cases[] = {
        {"lumashade", 0, "luma", true, false},     {"lumashade", 0, "", true, false},
        {"lumashade", 0, "rgb", true, true},       {"lumashade", 0, "foo", true, false},
        {"lumashade", 1, "luma", true, true},      {"lumashade", 1, "", true, true},
        {"lumashade", 1, "rgb", false, true},      {"lumashade", 1, "foo", false, true},
        {"lumacut", 0, "luma", true, false},       {"lumacut", 0, "rgb", true, true},
        {"lumacut", 0, "lumacut", true, false},    {"lumacut", 1, "lumacut", true, true},
        {"lumacut", 1, "", true, true},            {"lumacut", 1, "rgb", false, true},
        {"lumacut", 1, "foo", false, true},        {"lumacutinv", 0, "lumacut", true, false},
        {"lumacutinv", 0, "rgb", true, true},      {"lumacutinv", 1, "luma", true, true},
        {"lumacutinv", 1, "lumacut", false, true}, {"lumacutinv", 1, "rgb", false, true},
    };
    for (const pass_case &c : cases) {
        const bool inverse = std::string(c.mode) == "lumacutinv";
        resize(8, 4);
        reset_calls();
        mixer_state.fader[0].mix = c.mix;
        mixer_state.fader[0].key_level = 0;
        mixer_state.fader[0].outline = 0;
        const bool shade = std::string(c.mode) == "lumashade";
        uint32_t l = shade ? grey(200, 200, 200) : inverse ? grey(255, 255, 255) : 0;
        fill(l, l);
        // lumacut at 128: sums above 381 and bytes above 127 pass;
        // lumacutinv: sums below 384 and bytes below 128.
        in.right[0] = inverse ? grey(120, 120, 120, 0xAA) : grey(130, 130, 130, 0xAA);
        in.right[1] = inverse ? grey(255, 255, 0) : grey(0, 0, 255);
        if (shade)
            in.right[0] = in.right[1] = grey(0, 0, 255);
        render(c.mode, 128, 1, c.param);
        const int passes = c.luma + c.rgb;
        EXPECT_EQ(in.left_calls, passes) << c.mode << " mix " << c.mix << " '" << c.param << "'";
        EXPECT_EQ(in.right_calls, passes);
        bool luma_ran, rgb_ran;
        if (shade) {
            luma_ran = byte_of(in.left[0], 0) != 200;
            rgb_ran = byte_of(in.left[0], 2) != byte_of(in.left[0], 1);
        } else {
            luma_ran = byte_of(in.left[0], 3) == 0xAA;
            rgb_ran = inverse ? byte_of(in.left[1], 2) == 0 : byte_of(in.left[1], 2) == 255;
        }
        EXPECT_EQ(luma_ran, c.luma) << c.mode << " mix " << c.mix << " '" << c.param << "'";
        EXPECT_EQ(rgb_ran, c.rgb) << c.mode << " mix " << c.mix << " '" << c.param << "'";
    }
}

TEST_F(fader_luma_test, level_keys_set_fader_1s_key_level_and_keep_the_text)
{
    mixer_state.fader[0].key_level = 5;
    mixer_state.fader[1].key_level = 6;
    const struct {
        uint8_t key;
        int32_t level;
    } levels[] = {{'A', 0}, {'S', 16}, {'D', 32}, {'F', 48}, {'G', 64}, {'H', 80}, {'J', 96}, {'K', 112}, {'L', 127}};
    for (const char *mode : {"lumakey", "lumashade"})
        for (auto l : levels) {
            EXPECT_EQ(key(mode, l.key, "rgb"), "rgb");
            EXPECT_EQ(mixer_state.fader[0].key_level, l.level) << mode << " " << l.key;
        }
    EXPECT_EQ(mixer_state.fader[1].key_level, 6);
    mixer_state.fader[0].key_level = 5;
    for (const char *mode : {"keyindark", "keyinlite", "lumacut", "lumacutinv"}) {
        EXPECT_EQ(key(mode, 'L', "luma"), "luma");
        EXPECT_EQ(mixer_state.fader[0].key_level, 5) << mode;
        EXPECT_EQ(key(mode, 'X', "luma"), "rgb") << mode;
        EXPECT_EQ(key(mode, 'Z', "rgb"), "luma") << mode;
        EXPECT_EQ(key(mode, 'X', "luma", 0), "luma") << mode << " without Ctrl";
    }
}

TEST_F(fader_luma_test, key_loops_cover_frames_whose_rows_do_not_split_in_four)
{
    resize(4, 7);
    mixer_state.fader[0].key_level = 0;
    for (const char *mode : {"lumakey", "lumashade", "keyindark", "keyinlite", "lumacut", "lumacutinv"}) {
        fill(grey(40, 40, 40), grey(250, 250, 250, 250));
        if (std::string(mode) == "lumacutinv")
            fill(grey(250, 250, 250), grey(1, 1, 1, 1));
        uint32_t before = in.left[0];
        render(mode, 200, 1, "luma");
        for (size_t i = 0; i < in.left.size(); i++)
            EXPECT_NE(in.left[i], before) << mode << " pixel " << i;
    }
}

// The outline pass then the cut pass, written out over the whole frame.
std::vector<uint32_t> cut_reference(std::vector<uint32_t> l, const std::vector<uint32_t> &r, int w, int h, int t,
                                    uint32_t word)
{
    auto sum = [&](int p) { return (int)(r[p] & 255) + (int)(r[p] >> 8 & 255) + (int)(r[p] >> 16 & 255); };
    for (int p = w + 1; p <= w * (h - 1) - 2; p++)
        if (sum(p - 1) > t || sum(p + 1) > t || sum(p - w) > t || sum(p + w) > t)
            l[p] = word;
    for (int p = 0; p < w * h; p++)
        if (sum(p) > t)
            l[p] = r[p];
    return l;
}

TEST_F(fader_luma_test, lumacut_outlines_before_it_cuts_and_never_on_the_edge_rows)
{
    for (int32_t v : {1, 128, 254}) {
        resize(10, 6);
        fill_noise(7 + v);
        // A bright block touching the first row, and white in the last.
        for (int y = 0; y < 3; y++)
            for (int x = 2; x < 5; x++)
                in.right[y * 10 + x] = 0xFFFFFFu;
        in.right[55] = 0xFFFFFF;
        mixer_state.fader[0].mix = 0;
        mixer_state.fader[0].outline = 1;
        const uint8_t rgb[3] = {0xC0, 0, 0};
        memcpy(mixer_state.fader[0].outline_color, rgb, 3);
        std::vector<uint32_t> want = cut_reference(in.left, in.right, 10, 6, 765 - 3 * v, 0xC00000);
        render("lumacut", v, 1, "luma");
        EXPECT_EQ(in.left, want) << v;
    }
    resize(4, 2);
    fill(0, grey(1, 1, 0));
    render("lumacutinv", 1, 1, "luma");
    EXPECT_EQ(in.left[0], grey(1, 1, 0)) << "sum 2 < 3 is cut in";
    fill(0, grey(1, 1, 1));
    render("lumacutinv", 1, 1, "luma");
    EXPECT_EQ(in.left[0], 0u) << "sum 3 is not";
    fill(0x123456, 0xFFFFFF);
    render("lumacut", 1, 1, "luma");
    EXPECT_EQ(in.left[0], 0xFFFFFFu) << "white passes at every value";
}

// The cut and its outline drawn from the slices' pass flags, whole vector
// steps and the pixels either side, at every instruction set: frames whose
// slices hold steps and tails, with the outline on and off, and regions
// (the noise's bright pixels) scattered through the interior and its ends.
TEST_F(fader_luma_test, lumacut_matches_the_reference_at_every_instruction_set)
{
    isa_cap_guard guard;
    const int32_t sizes[][2] = {{7, 5}, {61, 23}, {300, 9}};
    for (int32_t isa : isa_cap_guard::levels())
        for (const auto &size : sizes)
            for (int outline : {0, 1})
                for (int32_t v : {60, 128}) {
                    guard.cap(isa);
                    resize(size[0], size[1]);
                    fill_noise((uint32_t)(v + outline + size[0]));
                    mixer_state.fader[0].mix = 0;
                    mixer_state.fader[0].outline = outline;
                    const uint8_t rgb[3] = {0x12, 0x34, 0x56};
                    memcpy(mixer_state.fader[0].outline_color, rgb, 3);
                    std::vector<uint32_t> want = cut_reference(in.left, in.right, size[0], size[1], 765 - 3 * v,
                                                               0x123456);
                    if (!outline) {
                        want = in.left;
                        for (size_t p = 0; p < want.size(); p++)
                            if ((int)(in.right[p] & 255) + (int)(in.right[p] >> 8 & 255) +
                                    (int)(in.right[p] >> 16 & 255) > 765 - 3 * v)
                                want[p] = in.right[p];
                    }
                    render("lumacut", v, 1, "luma");
                    EXPECT_EQ(in.left, want) << "isa " << isa << " " << size[0] << "x" << size[1] << " outline "
                                             << outline << " v " << v;
                }
}

}  // namespace
