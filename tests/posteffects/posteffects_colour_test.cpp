#include "posteffects/stages/posteffects_stages.h"

#include "posteffects/posteffects.h"
#include "posteffects/posteffects_colour.h"
#include "posteffects/stage_rig.h"
#include "support/isa_levels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <omp.h>
#include <functional>

namespace {

uint32_t px(uint32_t r, uint32_t g, uint32_t b, uint32_t a = 0)
{
    return a << 24 | r << 16 | g << 8 | b;
}

uint32_t byte_of(uint32_t p, int i)
{
    return p >> (8 * i) & 255;
}

// One stage over a 4 x 4 frame of the given pixels (repeated), slot 0.
std::vector<uint32_t> run_on(const std::vector<uint32_t> &pixels, const posteffect_set &given,
                             void (*stage)(source_ctx *))
{
    stage_rig rig(4, 4, 1);
    std::vector<uint32_t> in((size_t)16);
    for (size_t i = 0; i < in.size(); i++)
        in[i] = pixels[i % pixels.size()];
    rig.show(in);
    posteffect_set set = given;
    source_ctx c = rig.ctx(set);
    stage(&c);
    return rig.shown();
}

struct colour_case {
    const char *name;
    std::function<void(posteffect_set &)> setup;
    void (*stage)(source_ctx *);
    uint32_t in, out;
};

posteffect_set colour_defaults()
{
    posteffect_set s{};
    s.trashhold_level = 128;
    s.high_red = s.high_green = s.high_blue = 255;
    s.posterize_level = 64;
    s.saturation_level = 64;
    s.red_level = s.green_level = s.blue_level = 255;
    s.gamma_level = 128;
    return s;
}

// Expected bytes straight from the formulas.
uint32_t saturate(uint32_t p, int32_t s)
{
    const int32_t y = ((28 * (int32_t)byte_of(p, 0) + 151 * (int32_t)byte_of(p, 1)) >> 8) +
                      ((76 * (int32_t)byte_of(p, 2)) >> 8);
    uint32_t out = 0;
    for (int i = 0; i < 4; i++)
        out |= (uint32_t)std::clamp(y + ((((int32_t)byte_of(p, i) - y) * s) >> 6), 0, 255) << (8 * i);
    return out;
}

TEST(posteffects_colour, pixel_cases_from_the_formulas)
{
    const uint32_t grey_y = ((28 * 10 + 151 * 200) >> 8) + ((76 * 90) >> 8);
    const colour_case cases[] = {
        {"threshold luma 0 white", [](posteffect_set &s) { s.trashhold_level = 0; }, posteffects_stage_threshold,
         px(255, 255, 255, 9), px(255, 255, 255)},
        {"threshold luma 0 near white", [](posteffect_set &s) { s.trashhold_level = 0; },
         posteffects_stage_threshold, px(255, 254, 255, 9), 0},
        {"threshold luma 255 one byte", [](posteffect_set &s) { s.trashhold_level = 255; },
         posteffects_stage_threshold, px(0, 0, 1), px(255, 255, 255)},
        {"threshold luma 255 black", [](posteffect_set &s) { s.trashhold_level = 255; },
         posteffects_stage_threshold, px(0, 0, 0, 7), 0},
        {"threshold rgb 128",
         [](posteffect_set &s) {
             s.trashhold_mix = 1;
             s.low_red = 5;
         },
         posteffects_stage_threshold, px(128, 127, 200, 50), px(255, 0, 255)},
        {"posterize 1", [](posteffect_set &s) { s.posterize_level = 1; }, posteffects_stage_posterize,
         px(1, 128, 254, 3), px(1, 128, 254, 3)},
        {"posterize 255", [](posteffect_set &s) { s.posterize_level = 255; }, posteffects_stage_posterize,
         px(255, 254, 1, 3), px(255, 0, 0, 3)},
        {"posterize 64", [](posteffect_set &s) { s.posterize_level = 64; }, posteffects_stage_posterize,
         px(63, 64, 200), px(0, 64, 192)},
        {"hue 128", [](posteffect_set &s) { s.hue_level = 128; }, posteffects_stage_hue, px(10, 20, 30, 40),
         px(20, 30, 10, 40)},
        {"hue 256", [](posteffect_set &s) { s.hue_level = 256; }, posteffects_stage_hue, px(10, 20, 30, 40),
         px(30, 10, 20, 40)},
        {"saturation 0", [](posteffect_set &s) { s.saturation_level = 0; }, posteffects_stage_saturation,
         px(90, 200, 10, 33), grey_y * 0x01010101u},
        {"saturation 127", [](posteffect_set &s) { s.saturation_level = 127; }, posteffects_stage_saturation,
         px(90, 200, 10, 33), saturate(px(90, 200, 10, 33), 127)},
        {"levels red 254", [](posteffect_set &s) { s.red_level = 254; }, posteffects_stage_levels,
         px(255, 255, 255, 255), px(253, 254, 254, 254)},
        {"levels blue 0", [](posteffect_set &s) { s.blue_level = 0; }, posteffects_stage_levels,
         px(100, 100, 100, 0), px(99, 99, 0, 0)},
        {"gamma 128", [](posteffect_set &s) { s.gamma_level = 128; }, posteffects_stage_gamma,
         px(1, 127, 254, 9), px(1, 127, 254, 9)},
        {"gamma 0", [](posteffect_set &s) { s.gamma_level = 0; }, posteffects_stage_gamma, px(255, 254, 1, 9),
         px(255, 0, 0, 9)},
        {"gray", [](posteffect_set &s) { s.gray = 1; }, posteffects_stage_gray, px(90, 200, 10, 33),
         grey_y * 0x01010101u},
        {"nega", [](posteffect_set &s) { s.nega = 1; }, posteffects_stage_nega, px(0, 255, 10, 33),
         px(255, 0, 245, 33)},
    };
    for (const auto &c : cases) {
        posteffect_set set = colour_defaults();
        c.setup(set);
        const auto out = run_on({c.in}, set, c.stage);
        for (uint32_t p : out)
            EXPECT_EQ(p, c.out) << c.name << std::hex << " got " << p << " want " << c.out;
    }
}

TEST(posteffects_colour, gamma_table_matches_the_power_law)
{
    uint8_t t[256];
    for (int32_t level : {1, 64, 127, 129, 200, 255}) {
        posteffects_gamma_table(level, t);
        float g = 1.0f + (float)(level - 128) / 128.0f;
        if (level > 128)
            g += (float)(level - 128) / 128.0f;
        for (int i = 0; i < 256; i++)
            ASSERT_EQ(t[i], (uint8_t)std::trunc(255.0 * std::pow(i / 255.0, 1.0 / (double)g))) << level;
    }
}

namespace {

// The hue turn's byte rule: out = a[x] + b[y] of two colour bytes (a the
// table row 127 - k, b row k, wrapping), the fourth byte kept.
::testing::AssertionResult hue_follows_rows(const std::vector<uint32_t> &in, const std::vector<uint32_t> &out,
                                            int32_t level, const uint8_t *t)
{
    const int32_t third = level / 128, k = level % 128;
    const uint8_t *a = t + (size_t)(127 - k) * 256, *b = t + (size_t)k * 256;
    for (size_t i = 0; i < in.size(); i++) {
        const uint32_t B = byte_of(in[i], 0), G = byte_of(in[i], 1), R = byte_of(in[i], 2);
        const int32_t pairs[3][3] = {{a[R] + b[G], a[G] + b[B], a[B] + b[R]},
                                      {a[G] + b[B], a[B] + b[R], a[R] + b[G]},
                                      {b[R] + a[B], a[R] + b[G], b[B] + a[G]}};
        const int32_t *want = pairs[third];
        if (out[i] != px(want[0] & 255, want[1] & 255, want[2] & 255, byte_of(in[i], 3)))
            return ::testing::AssertionFailure() << "level " << level << " pixel " << i;
    }
    return ::testing::AssertionSuccess();
}

std::vector<uint32_t> hue_turned(stage_rig &rig, const std::vector<uint32_t> &in, int32_t level)
{
    rig.show(in);
    posteffect_set set = colour_defaults();
    set.hue_level = level;
    source_ctx c = rig.ctx(set);
    posteffects_stage_hue(&c);
    return rig.shown();
}

}

// The hue turn against its byte rule at levels in all three thirds, over a
// frame of random bytes. Every clone the processor has, on rows a whole
// number of vector steps long and rows with a tail (13 pixels, 1 pixel,
// 37 pixels).
TEST(posteffects_colour, hue_turn_follows_the_table_rule_in_every_third)
{
    isa_cap_guard guard;
    const int32_t sizes[][2] = {{64, 32}, {13, 5}, {1, 7}, {37, 3}};
    for (int32_t isa : isa_cap_guard::levels())
        for (const auto &size : sizes) {
            guard.cap(isa);
            stage_rig rig(size[0], size[1], 1);
            std::vector<uint32_t> in((size_t)size[0] * size[1]);
            uint32_t seed = 12345;
            for (uint32_t &p : in) {
                seed = seed * 1103515245u + 12345u;
                p = seed;
            }
            for (int32_t level : {1, 64, 127, 128, 129, 200, 255, 256, 300, 383})
                ASSERT_TRUE(hue_follows_rows(in, hue_turned(rig, in, level), level, coltab))
                    << "isa " << isa << " width " << size[0];
        }
}

// Every level, each colour byte taking every value: where the rows follow
// the data file's rule the wide loops work the bytes out without the table,
// so every row pair and byte is held to it; then the same with rows that
// depart from the rule (a file of other rows), which go through the table.
// One thread: a 16 x 16 frame is one row block, and waking a team for
// each of the many small turns is the whole cost.
TEST(posteffects_colour, hue_turn_at_every_level_with_rule_rows_and_other_rows)
{
    const int team = omp_get_max_threads();
    omp_set_num_threads(1);
    isa_cap_guard guard;
    std::vector<uint32_t> in(256);
    for (uint32_t i = 0; i < 256; i++)
        in[i] = px((i * 13 + 5) & 255, (i * 7 + 3) & 255, i, i ^ 0x5A);
    for (bool rule : {true, false})
        for (int32_t isa : isa_cap_guard::levels()) {
            guard.cap(isa);
            stage_rig rig(16, 16, 1);
            if (!rule)
                for (int32_t k = 0; k < 128; k++)
                    coltab[k * 256 + (k * 5 & 255)] ^= 0x21;
            for (int32_t level = 1; level < 384; level++)
                ASSERT_TRUE(hue_follows_rows(in, hue_turned(rig, in, level), level, coltab))
                    << "isa " << isa << (rule ? " rule rows" : " other rows");
        }
    omp_set_num_threads(team);
}

TEST(posteffects_colour, levels_and_saturation_at_rest_leave_the_frame)
{
    posteffect_set set = colour_defaults();
    EXPECT_TRUE(stage_leaves_frame(6, 4, set, posteffects_stage_levels));
    EXPECT_TRUE(stage_leaves_frame(6, 4, set, posteffects_stage_saturation));
    set.posterize_level = 0;
    EXPECT_TRUE(stage_leaves_frame(6, 4, set, posteffects_stage_posterize));
    EXPECT_TRUE(stage_leaves_frame(6, 4, set, posteffects_stage_hue));
}

TEST(posteffects_colour, threshold_fade_back_blends_toward_the_input)
{
    posteffect_set set = colour_defaults();
    set.trashhold_level = 255;
    set.threshold_xfade_mode = 1;
    set.flag_xfade_level = 128;
    // High is white; input 100 in each byte, fourth 0: the result white
    // (fourth 0) blended halfway back toward 100.
    const auto out = run_on({px(100, 100, 100)}, set, posteffects_stage_threshold);
    EXPECT_EQ(out[0], px(100 + 77, 100 + 77, 100 + 77));
    set.threshold_xfade_mode = 2;
    set.flag_xfade_level = 255;
    EXPECT_EQ(run_on({px(100, 100, 100)}, set, posteffects_stage_threshold)[0], px(255, 255, 255));
}

TEST(posteffects_colour, modulo_type_0_on_ones_and_zero_bytes)
{
    posteffect_set set = colour_defaults();
    set.modulo = 1;
    for (uint32_t p : run_on({px(1, 1, 1, 1)}, set, posteffects_stage_modulo))
        EXPECT_EQ(p, px(0, 0, 0, 1));
    for (uint32_t p : run_on({px(0, 0, 0, 5)}, set, posteffects_stage_modulo))
        EXPECT_EQ(p, px(0, 0, 0, 5));
}

TEST(posteffects_colour, modulo_tables_follow_rows_and_columns)
{
    // 8 x 6, type 1: K[j] = 255 * (7 - j) / 7; R a tent over 6 rows
    // (h = 3): 0, 127, 255, 255, 127, 0.
    stage_rig rig(8, 6, 1);
    rig.show(stage_rig::filled(px(200, 100, 251)));
    posteffect_set set = colour_defaults();
    set.modulo = 1;
    set.modulo_type = 1;
    source_ctx c = rig.ctx(set);
    posteffects_stage_modulo(&c);
    const auto out = rig.shown();
    const uint32_t r[6] = {0, 127, 255, 255, 127, 0};
    for (int y = 0; y < 6; y++)
        for (int x = 0; x < 8; x++) {
            const uint32_t k = 255 * (7 - x) / 7;
            EXPECT_EQ(out[(size_t)y * 8 + x], px((r[y] + k) % 200, k % 100, r[y] % 251)) << x << "," << y;
        }
    // Frames under 4 pixels either way are left.
    EXPECT_TRUE(stage_leaves_frame(4, 3, set, posteffects_stage_modulo));
    EXPECT_TRUE(stage_leaves_frame(2, 8, set, posteffects_stage_modulo));
}

TEST(posteffects_colour, difference_on_a_still_picture)
{
    for (uint8_t type : {0, 2}) {
        stage_rig rig(6, 4, 1);
        const auto picture = rig.shown();
        posteffect_set set = colour_defaults();
        set.difference = 1;
        set.difference_type = type;
        source_ctx c = rig.ctx(set);
        posteffects_stage_difference(&c);
        for (int frame = 0; frame < 2; frame++) {
            rig.show(picture);
            posteffects_stage_difference(&c);
            const auto out = rig.shown();
            for (size_t i = 0; i < out.size(); i++)
                ASSERT_EQ(out[i], type == 0 ? 0u : picture[i]) << (int)type;
        }
    }
}

// DIFFERENCE at every instruction set against its byte rule, every pair
// of a current and a previous byte (the fourth byte too), on rows with a
// tail past the vector steps.
TEST(posteffects_colour, difference_follows_the_byte_rule_for_every_pair)
{
    const int32_t w = 257, h = 64; // 16,448 pixels: the 65,536 pairs and a few more
    stage_rig rig(w, h, 1);
    std::vector<uint32_t> store((size_t)w * h), frame(store.size());
    for (size_t i = 0; i < store.size() * 4; i++) {
        reinterpret_cast<uint8_t *>(frame.data())[i] = (uint8_t)(i & 255);
        reinterpret_cast<uint8_t *>(store.data())[i] = (uint8_t)(i >> 8 & 255);
    }
    isa_cap_guard guard;
    for (int32_t isa : isa_cap_guard::levels())
        for (int32_t type = 0; type < 3; type++) {
            guard.cap(isa);
            std::vector<uint32_t> s = store, f = frame;
            posteffects_difference(s.data(), type, f.data());
            ASSERT_EQ(s, frame) << "isa " << isa << " type " << type;
            for (size_t i = 0; i < f.size() * 4; i++) {
                const int32_t cur = reinterpret_cast<const uint8_t *>(frame.data())[i];
                const int32_t d = std::max(cur - reinterpret_cast<const uint8_t *>(store.data())[i], 0);
                const int32_t want = type == 0 ? d : type == 1 ? std::min(cur + d, 255) : cur - d;
                ASSERT_EQ(reinterpret_cast<const uint8_t *>(f.data())[i], want) << "isa " << isa << " type " << type
                                                                                << " byte " << i;
            }
        }
}

TEST(posteffects_colour, difference_types_per_byte)
{
    std::vector<uint32_t> store = {px(10, 200, 0, 50)}, frame = {px(30, 100, 255, 40)};
    stage_rig rig(2, 1, 1); // a frame size of 2 pixels for the loops
    std::vector<uint32_t> s2 = {store[0], store[0]}, f2 = {frame[0], frame[0]};
    posteffects_difference(s2.data(), 1, f2.data());
    EXPECT_EQ(f2[0], px(50, 100, 255, 40));
    EXPECT_EQ(s2[0], frame[0]);
    s2 = {store[0], store[0]};
    f2 = {frame[0], frame[0]};
    posteffects_difference(s2.data(), 3, f2.data());
    EXPECT_EQ(f2[0], frame[0]);
    EXPECT_EQ(s2[0], store[0]);
}

TEST(posteffects_colour, strobo_hard_alternates_halves_of_the_period)
{
    // A thousand frames of two pixels: one thread, so the test does not
    // wait on a team's start-up every frame on a busy machine.
    const int team = omp_get_max_threads();
    omp_set_num_threads(1);
    for (int32_t delay : {0, 200, 255}) {
        stage_rig rig(2, 1, 1);
        posteffect_set set = colour_defaults();
        set.strobo = 1;
        set.strobo_delay = delay;
        source_ctx c = rig.ctx(set);
        const int32_t run = delay + 1;
        for (int32_t frame = 0; frame < 4 * run; frame++) {
            rig.show({px(0, 255, 0, 9), px(0, 255, 0, 9)});
            posteffects_stage_strobo(&c);
            // The first frame counts 1: with delay 0 it is inverted.
            const bool inverted = ((frame + 1) % (2 * run)) > delay;
            ASSERT_EQ(rig.shown()[0], inverted ? px(254, 0, 254, 9) : px(0, 255, 0, 9))
                << delay << " frame " << frame;
        }
    }
    omp_set_num_threads(team);
}

TEST(posteffects_colour, strobo_soft_switched_off_fades_back_in_ten_frames)
{
    stage_rig rig(2, 1, 1);
    posteffect_set set = colour_defaults();
    set.strobo_xfd = 1;
    set.strobo_delay = 10; // P = 22
    set.strobo_phase = 10;
    source_ctx c = rig.ctx(set);
    const posteffect_stage *row = &posteffect_stages_builtin()[posteffects_stage_find("strobo")];
    for (int32_t frame = 0; frame < 10; frame++) {
        ASSERT_TRUE(row->enabled(&set));
        rig.show({0, 0});
        posteffects_stage_strobo(&c);
        const int32_t p = 9 - frame, w = p * 255 / 22;
        EXPECT_EQ(set.strobo_phase, p);
        EXPECT_EQ(rig.shown()[0], (uint32_t)((255 * w) >> 8) * 0x010101u) << frame;
    }
    EXPECT_FALSE(row->enabled(&set));
}

TEST(posteffects_colour, histo_dist_rotates_rows_by_the_running_value)
{
    // 16 x 256: rows 2, 4, .. 254 and columns 2..15 are sampled. Blue and
    // red are flat 0, green is the column. Blue's only entry is 0: M =
    // 1778 / 2, entry 0 = L = 32, so blue's running value ends at 0 after
    // halving down the rows; green's entries 1 and 15 are 32 * 63 / 127 =
    // 15, entries 2..14 are 32, so green's value runs 0, 7, 19, 25, 28.
    stage_rig rig(16, 256, 1);
    std::vector<uint32_t> in((size_t)16 * 256);
    for (int y = 0; y < 256; y++)
        for (int x = 0; x < 16; x++)
            in[(size_t)y * 16 + x] = px(0, (uint32_t)x, 0, 0);
    rig.show(in);
    posteffect_set set = colour_defaults();
    set.histodistort = 1;
    set.histodistort_level = 32;
    source_ctx c = rig.ctx(set);
    posteffects_stage_histo_dist(&c);
    const auto out = rig.shown();
    const int32_t d[5] = {0, 7, 19, 25, 28};
    for (int y = 0; y < 5; y++)
        for (int x = 0; x < 16; x++) {
            const uint32_t p = out[(size_t)y * 16 + x];
            EXPECT_EQ(byte_of(p, 1), (uint32_t)((x + d[y]) % 16)) << y;
            EXPECT_EQ(byte_of(p, 0), 0u);
            EXPECT_EQ(byte_of(p, 2), 0u);
        }
    set.histodistort_level = 0;
    EXPECT_TRUE(stage_leaves_frame(16, 8, set, posteffects_stage_histo_dist));
}

} // namespace

// STROBO's soft fade over a period of 512 frames, at `phase` going up;
// the stage takes one step before it draws.
static void strobo_soft(posteffect_set &s, int32_t phase)
{
    s.strobo = 1, s.strobo_xfd = 1, s.strobo_delay = 255, s.strobo_phase = phase, s.strobo_dir = 1;
}

// The per-pixel colour stages with wide clones give the portable loop's
// bytes at every instruction set the processor has, over frames whose
// bytes take every value, on rows a whole number of vector steps long and
// rows with a tail.
// The first AVX2 table lookup measures the two ways and keeps one; the
// bytes it gives meanwhile are the portable loop's.
TEST(posteffects_colour, avx2_table_lookup_measures_its_way_on_first_use)
{
    isa_cap_guard guard;
    if (isa_cap_guard::levels().back() < gfx_isa_avx2)
        GTEST_SKIP() << "no AVX2 here";
    const int saved_way = gfx_avx2_table_way;
    stage_rig rig(37, 3, 1);
    std::vector<uint32_t> in(37 * 3);
    for (size_t i = 0; i < in.size(); i++)
        in[i] = (uint32_t)(i * 2654435761u);
    std::vector<uint32_t> shown[2];
    for (int32_t isa : {gfx_isa_portable, gfx_isa_avx2}) {
        guard.cap(isa);
        gfx_avx2_table_way = gfx_avx2_table_unmeasured;
        rig.show(in);
        posteffect_set set = colour_defaults();
        set.gamma_level = 40;
        source_ctx c = rig.ctx(set);
        posteffects_stage_gamma(&c);
        shown[isa == gfx_isa_avx2] = rig.shown();
    }
    EXPECT_EQ(shown[1], shown[0]);
    EXPECT_NE(gfx_avx2_table_way, gfx_avx2_table_unmeasured);
    gfx_avx2_table_way = saved_way;
}

TEST(posteffects_colour, per_pixel_clones_give_the_portable_bytes)
{
    struct clone_case {
        const char *name;
        std::function<void(posteffect_set &)> setup;
        void (*stage)(source_ctx *);
    };
    const clone_case cases[] = {
        {"gray", [](posteffect_set &s) { s.gray = 1; }, posteffects_stage_gray},
        {"nega", [](posteffect_set &s) { s.nega = 1; }, posteffects_stage_nega},
        {"gamma 40", [](posteffect_set &s) { s.gamma_level = 40; }, posteffects_stage_gamma},
        {"gamma 230", [](posteffect_set &s) { s.gamma_level = 230; }, posteffects_stage_gamma},
        {"posterize 2", [](posteffect_set &s) { s.posterize_level = 2; }, posteffects_stage_posterize},
        {"posterize 48", [](posteffect_set &s) { s.posterize_level = 48; }, posteffects_stage_posterize},
        {"posterize 171", [](posteffect_set &s) { s.posterize_level = 171; }, posteffects_stage_posterize},
        {"strobo inverted", [](posteffect_set &s) { s.strobo = 1, s.strobo_delay = 0; }, posteffects_stage_strobo},
        // Soft strobes part way (a period of 512 frames): weights 50 and
        // 203 of 255 (256 - 2w above and below zero).
        {"strobo soft 50", [](posteffect_set &s) { strobo_soft(s, 100); }, posteffects_stage_strobo},
        {"strobo soft 203", [](posteffect_set &s) { strobo_soft(s, 407); }, posteffects_stage_strobo},
        {"levels", [](posteffect_set &s) { s.red_level = 200, s.green_level = 7, s.blue_level = 128; },
         posteffects_stage_levels},
        {"saturation 0", [](posteffect_set &s) { s.saturation_level = 0; }, posteffects_stage_saturation},
        {"saturation 127", [](posteffect_set &s) { s.saturation_level = 127; }, posteffects_stage_saturation},
        {"saturation 30", [](posteffect_set &s) { s.saturation_level = 30; }, posteffects_stage_saturation},
    };
    // Widths a whole number of 16- and 8-pixel steps, and widths with
    // every tail length's kind (odd, 1..7 and 9..15 over a step).
    const int32_t sizes[][2] = {{48, 6}, {37, 3}, {67, 5}, {5, 3}, {263, 2}};
    isa_cap_guard guard;
    for (const auto &size : sizes) {
        stage_rig rig(size[0], size[1], 1);
        std::vector<uint32_t> in((size_t)size[0] * size[1]);
        uint32_t seed = 777;
        for (uint32_t &p : in) {
            seed = seed * 1103515245u + 12345u;
            p = seed ^ seed >> 16;
        }
        // Where the frame holds 256 pixels, each byte takes every value.
        for (uint32_t v = 0; v < 256 && v < in.size(); v++)
            in[v] = v | (255 - v) << 8 | (v * 7 & 255) << 16 | (v * 13 & 255) << 24;
        for (const clone_case &cc : cases) {
            std::vector<uint32_t> want;
            for (int32_t isa : isa_cap_guard::levels())
                with_each_table_way([&](int way) {
                    guard.cap(isa);
                    rig.show(in);
                    posteffect_set set = colour_defaults();
                    cc.setup(set);
                    source_ctx c = rig.ctx(set);
                    cc.stage(&c);
                    if (isa == gfx_isa_portable)
                        want = rig.shown();
                    else
                        ASSERT_EQ(rig.shown(), want) << cc.name << " isa " << isa << " way " << way << " width " << size[0];
                });
        }
    }
}
