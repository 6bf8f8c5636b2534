#include "posteffects/stages/posteffects_stages.h"

#include "gfxlib/gfx_picture.h"
#include "posteffects/posteffects.h"
#include "posteffects/posteffects_outline.h"
#include "posteffects/countour_reference.h"
#include "posteffects/stage_rig.h"
#include "support/isa_levels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <random>

namespace {

uint8_t byte_at(const std::vector<uint32_t> &f, int32_t x, int32_t y, int b)
{
    return f[(size_t)y * x_res + x] >> (8 * b) & 255;
}

// ---- SHARPEN ----

// (16 c - the eight neighbours) / 8 by the book: edge pixels stand in for
// the outside, the quotient rounded by the FPU's default (ties to even).
std::vector<uint32_t> sharpen_reference(const std::vector<uint32_t> &in, int32_t *ties)
{
    std::vector<uint32_t> out(in.size());
    for (int32_t y = 0; y < y_res; y++)
        for (int32_t x = 0; x < x_res; x++) {
            uint32_t p = 0;
            for (int b = 0; b < 4; b++) {
                int32_t s = 0;
                for (int32_t dy = -1; dy <= 1; dy++)
                    for (int32_t dx = -1; dx <= 1; dx++)
                        if (dx || dy)
                            s += byte_at(in, std::clamp(x + dx, 0, x_res - 1), std::clamp(y + dy, 0, y_res - 1), b);
                const int32_t v = 16 * byte_at(in, x, y, b) - s;
                *ties += (v & 7) == 4;
                p |= (uint32_t)std::clamp((int32_t)std::nearbyint(v / 8.0), 0, 255) << (8 * b);
            }
            out[(size_t)y * x_res + x] = p;
        }
    return out;
}

TEST(posteffects_neighbour, sharpen_matches_the_reference_with_ties_and_edges)
{
    ASSERT_EQ(std::fegetround(), FE_TONEAREST);
    // Every instruction level, on rows of part of a step and of several
    // wide steps with a remainder.
    isa_cap_guard guard;
    for (int32_t isa : isa_cap_guard::levels())
        for (const auto &[w, h] : {std::pair{2, 1}, std::pair{2, 3}, std::pair{38, 21}, std::pair{83, 5}}) {
            guard.cap(isa);
            stage_rig rig(w, h, 1);
            // Bytes of 0..15 around 8 keep many sums in range of a tie;
            // random bytes reach both saturations.
            for (uint32_t seed : {1u, 2u}) {
                auto in = stage_rig::random(seed);
                if (seed == 2)
                    for (auto &p : in)
                        p &= 0x0F0F0F0F;
                rig.show(in);
                posteffect_set set{};
                set.sharpen = 1;
                int32_t ties = 0;
                const auto want = sharpen_reference(in, &ties);
                EXPECT_EQ(rig.run(set, posteffects_stage_sharpen), want)
                    << "isa " << isa << " " << w << "x" << h << " seed " << seed;
                if (w * h > 100) {
                    EXPECT_GT(ties, 50);
                }
            }
        }
}

TEST(posteffects_neighbour, sharpen_keeps_a_flat_frame)
{
    posteffect_set set{};
    set.sharpen = 1;
    stage_rig rig(10, 6, 1);
    rig.show(stage_rig::filled(0x7F01FF80));
    EXPECT_EQ(rig.run(set, posteffects_stage_sharpen), stage_rig::filled(0x7F01FF80));
}

// ---- MEDIAN ----

// The median along lines of n positions with 0 outside the region L ..
// n - L - 2, then the region's ends mirrored as the stage does: written as
// plain sorts over each window.
std::vector<uint32_t> median_reference(const std::vector<uint32_t> &in, int32_t L, bool across)
{
    std::vector<uint32_t> out(in.size(), 0u);
    const int32_t n = across ? x_res : y_res, lines = across ? y_res : x_res;
    auto index = [&](int32_t line, int32_t pos) {
        return across ? (size_t)line * x_res + pos : (size_t)pos * x_res + line;
    };
    for (int32_t k = 0; k < lines; k++)
        for (int32_t i = L; i <= n - L - 2; i++) {
            uint32_t p = 0;
            for (int b = 0; b < 4; b++) {
                std::vector<int32_t> window;
                for (int32_t j = i - L; j <= i + L; j++)
                    window.push_back(j >= L && j <= n - L - 2 ? (int32_t)(in[index(k, j)] >> (8 * b) & 255) : 0);
                std::nth_element(window.begin(), window.begin() + L, window.end());
                p |= (uint32_t)window[L] << (8 * b);
            }
            out[index(k, i)] = p;
        }
    for (int32_t k = 0; k < lines; k++) {
        for (int32_t j = 0; j < L; j++)
            out[index(k, across ? L - 1 - j : j)] = out[index(k, across ? L + j : 2 * L - j)];
        for (int32_t j = 0; j <= L; j++)
            out[index(k, across ? n - L - 1 + j : n - 1 - j)] = out[index(k, across ? n - L - 2 - j : n - 2 * L - 2 + j)];
    }
    return out;
}

TEST(posteffects_neighbour, median_matches_the_reference_across_and_down)
{
    struct median_case {
        int32_t w, h, level;
        uint8_t type;
    } cases[] = {
        {24, 6, 1, 0}, {40, 7, 4, 0}, {520, 3, 127, 0}, {6, 24, 1, 1}, {5, 40, 4, 1}, {2, 520, 127, 1},
        {40, 40, 7, 0}, {40, 40, 7, 1}, {100, 4, 20, 0}, {4, 100, 20, 1}, {60, 3, 12, 0}, {3, 70, 15, 1}, {80, 2, 16, 0},
        {150, 5, 2, 0}, {70, 30, 3, 1}, {90, 9, 5, 0}, {53, 33, 6, 1},
        // The narrowest rows a window fits (x_res = 4L + 3).
        {11, 4, 2, 0}, {31, 3, 7, 0}, {7, 5, 1, 0},
        // Long windows over few distinct values: many equal counts.
        {130, 4, 21, 0}, {4, 130, 21, 1},
        // Long windows over flat stretches, as a drawn picture's fills.
        {200, 3, 30, 0}, {3, 200, 30, 1},
        // Long windows down more columns than a group takes, and some.
        {37, 60, 9, 1},
        // Long windows over a few values far apart: the median crosses
        // long runs of empty bins, to the ends of the byte's range.
        {170, 3, 40, 0}, {3, 170, 40, 1},
        {0, 0, 0, 0},
    };
    // The short windows' networks run in registers as wide as the
    // processor has: every level gives the reference's bytes.
    isa_cap_guard guard;
    for (int32_t isa : isa_cap_guard::levels())
        for (const median_case *c = cases; c->w; c++) {
            // Longer windows slide a histogram, the same at every level.
            if (isa != gfx_isa_portable && c->level > 7)
                continue;
            guard.cap(isa);
            stage_rig rig(c->w, c->h, 1);
            // Few distinct values give many equal bytes in a window.
            auto in = stage_rig::random((uint32_t)c->level);
            if (c->level == 4 || c->level == 21)
                for (auto &p : in)
                    p &= 0x03030303;
            if (c->level == 30) // runs of 150 pixels of one value along the line, longer than the window
                for (int32_t y = 0; y < c->h; y++)
                    for (int32_t x = 0; x < c->w; x++) {
                        const int32_t from_x = c->type == 0 ? x / 150 * 150 : x;
                        const int32_t from_y = c->type == 0 ? y : y / 150 * 150;
                        in[(size_t)y * c->w + x] = in[(size_t)from_y * c->w + from_x];
                    }
            if (c->level == 40) {
                static constexpr uint8_t far_apart[4] = {1, 37, 200, 255};
                for (auto &p : in) {
                    uint32_t q = 0;
                    for (int b = 0; b < 4; b++)
                        q |= (uint32_t)far_apart[p >> (8 * b) & 3] << (8 * b);
                    p = q;
                }
            }
            rig.show(in);
            posteffect_set set{};
            set.median = 1;
            set.median_type = c->type;
            set.median_level = c->level;
            EXPECT_EQ(rig.run(set, posteffects_stage_median), median_reference(in, c->level, c->type == 0))
                << "isa " << isa << " " << c->w << "x" << c->h << " level " << c->level << " type " << (int)c->type;
        }
}

TEST(posteffects_neighbour, median_windows_too_long_for_the_frame_leave_it)
{
    for (uint8_t type : {0, 1}) {
        posteffect_set set{};
        set.median = 1;
        set.median_type = type;
        set.median_level = 5; // m = 11: region of 21 - 11 = 10 positions is not longer
        EXPECT_TRUE(stage_leaves_frame(type ? 8 : 21, type ? 21 : 8, set, posteffects_stage_median));
        set.median_level = 0;
        EXPECT_TRUE(stage_leaves_frame(30, 30, set, posteffects_stage_median));
    }
}

// ---- EMBOSS ----

// A rig with slot 0's light map and a 256 x 256 grey light picture whose
// row r, column j holds (r * 3 + j * 5) & 255, except the given value at
// `at` (row, column).
struct emboss_rig {
    emboss_rig(int32_t w, int32_t h, int32_t value_at_r, int32_t value_at_c, uint8_t value) : rig(w, h, 1)
    {
        pixels.resize(256 * 256);
        for (int32_t r = 0; r < 256; r++)
            for (int32_t j = 0; j < 256; j++)
                pixels[(size_t)r * 256 + j] = (uint8_t)(r * 3 + j * 5);
        pixels[(size_t)value_at_r * 256 + value_at_c] = value;
        light.kind = gfx_kind_8bit;
        light.width = light.height = 256;
        light.pixels = pixels.data();
        rig.give(&frame_pool[pool_emboss_map], 512 * 512);
        rig.point(&frame_pool[pool_emboss_light], &light);
    }
    stage_rig rig;
    std::vector<uint8_t> pixels;
    picture light{};
};

posteffect_set emboss_set(uint8_t type, int32_t level, int32_t ex, int32_t ey)
{
    posteffect_set s{};
    s.emboss = 1;
    s.emboss_type = type;
    s.emboss_level = level;
    s.emboss_x = ex;
    s.emboss_y = ey;
    s.emboss_cache_level = s.emboss_cache_x = s.emboss_cache_y = -1;
    return s;
}

TEST(posteffects_neighbour, emboss_on_a_flat_frame_reads_the_light_at_its_centre)
{
    // Light added to black shows the map byte itself: picture row
    // 127 - ey, column 127 - ex, through the level's curve (64 none, 127
    // the bright curve: 128 -> 206, 0 the dark curve: 128 -> 45).
    struct emboss_case {
        int32_t level, ex, ey;
        uint8_t light, want;
    } cases[] = {{64, 5, -3, 77, 77}, {127, -32, 32, 128, 206}, {0, 0, 0, 128, 45}, {63, 1, 1, 200, 200}};
    for (const auto &c : cases) {
        emboss_rig e(12, 8, 127 - c.ey, 127 - c.ex, c.light);
        e.rig.show(stage_rig::filled(0));
        posteffect_set set = emboss_set(1, c.level, c.ex, c.ey);
        const uint32_t want = (uint32_t)c.want * 0x010101u;
        EXPECT_EQ(e.rig.run(set, posteffects_stage_emboss), stage_rig::filled(want)) << c.level;
        EXPECT_EQ(set.emboss_cache_level, c.level);
    }
}

TEST(posteffects_neighbour, emboss_rebuilds_its_map_only_when_the_light_moves)
{
    emboss_rig e(12, 8, 127, 127, 100);
    e.pixels[126 * 256 + 127] = 150; // the centre once the light moves down by one
    posteffect_set set = emboss_set(1, 64, 0, 0);
    e.rig.show(stage_rig::filled(0));
    EXPECT_EQ(e.rig.run(set, posteffects_stage_emboss)[20], 100u * 0x010101u);
    // The picture changes but the light does not: the map stays.
    e.pixels[127 * 256 + 127] = 10;
    e.rig.show(stage_rig::filled(0));
    EXPECT_EQ(e.rig.run(set, posteffects_stage_emboss)[20], 100u * 0x010101u);
    set.emboss_y = 1;
    e.rig.show(stage_rig::filled(0));
    EXPECT_EQ(e.rig.run(set, posteffects_stage_emboss)[20], 150u * 0x010101u);
}

TEST(posteffects_neighbour, emboss_normal_at_level_0_only_fills_the_border)
{
    emboss_rig e(10, 7, 127, 127, 0);
    const auto in = stage_rig::random(5);
    e.rig.show(in);
    posteffect_set set = emboss_set(0, 0, 0, 0);
    const auto out = e.rig.run(set, posteffects_stage_emboss);
    for (int32_t y = 0; y < 7; y++)
        for (int32_t x = 0; x < 10; x++) {
            const int32_t sx = std::clamp(x, 1, 8), sy = std::clamp(y, 1, 5);
            EXPECT_EQ(out[(size_t)y * 10 + x], in[(size_t)sy * 10 + sx]) << x << "," << y;
        }
}

TEST(posteffects_neighbour, emboss_without_a_usable_light_picture_carries_on)
{
    // A 200 x 130 light reaches the map with its own rows and columns only
    // (ASan sees a read past them); a missing picture leaves the map dark.
    emboss_rig e(12, 8, 0, 0, 0);
    std::vector<uint8_t> small(200 * 130, 90);
    e.light.width = 200, e.light.height = 130, e.light.pixels = small.data();
    e.rig.show(stage_rig::filled(0));
    posteffect_set lit = emboss_set(1, 64, 0, 0);
    EXPECT_EQ(e.rig.run(lit, posteffects_stage_emboss)[20], 90u * 0x010101u);
    emboss_rig missing(12, 8, 0, 0, 0);
    missing.light.pixels = nullptr;
    posteffect_set set = emboss_set(1, 100, 3, 3);
    missing.rig.show(stage_rig::filled(0x00102030));
    EXPECT_EQ(missing.rig.run(set, posteffects_stage_emboss)[20], 0x00102030u);
}

// EMBOSS by the book on random frames: the relief of every inner pixel's
// colour bytes (the light map's centre row at left - right) into a black
// work frame, then mixed into the whole frame (blend at level * 255 / 127,
// added or taken off, saturated), then the outer rows and columns copied
// from inside. The work frame keeps the relief (a later stage keeps its
// fourth bytes).
TEST(posteffects_neighbour, emboss_matches_the_reference_for_every_type)
{
    struct emboss_case {
        uint8_t type;
        int32_t level, width, height;
    } cases[] = {{0, 100, 37, 9}, {0, 127, 16, 5}, {1, 90, 33, 7}, {2, 40, 20, 6}, {0, 3, 3, 3}};
    isa_cap_guard guard;
    for (const auto &c : cases)
        for (int32_t isa : isa_cap_guard::levels()) {
            guard.cap(isa);
            emboss_rig e(c.width, c.height, 40, 60, 0);
            const int32_t w = c.width, h = c.height;
            const auto in = stage_rig::random((uint32_t)(w * 3 + c.type));
            e.rig.show(in);
            posteffect_set set = emboss_set(c.type, c.level, 2, -1);
            const auto out = e.rig.run(set, posteffects_stage_emboss);
            const auto *lit = static_cast<const uint8_t *>(frame_pool[pool_emboss_map]) + 255 * 512 + 255;
            std::vector<uint32_t> relief((size_t)w * h, 0), want = in;
            for (int32_t y = 1; y < h - 1; y++)
                for (int32_t x = 1; x < w - 1; x++)
                    for (int b = 0; b < 3; b++) {
                        const int32_t d = byte_at(in, x - 1, y, b) - byte_at(in, x + 1, y, b);
                        relief[(size_t)y * w + x] |= (uint32_t)lit[d] << (8 * b);
                    }
            const int32_t mix = c.level * 255 / 127;
            for (size_t p = 0; p < want.size(); p++) {
                uint32_t v = 0;
                for (int b = 0; b < 4; b++) {
                    const int32_t f = want[p] >> (8 * b) & 255, r = relief[p] >> (8 * b) & 255;
                    const int32_t m = c.type == 1   ? std::min(f + r, 255)
                                      : c.type == 2 ? std::max(f - r, 0)
                                                    : (f * (256 - mix) + r * mix) >> 8 & 255;
                    v |= (uint32_t)m << (8 * b);
                }
                want[p] = v;
            }
            for (int32_t x = 1; x < w - 1; x++) {
                want[x] = want[(size_t)w + x];
                want[(size_t)(h - 1) * w + x] = want[(size_t)(h - 2) * w + x];
            }
            for (int32_t y = 0; y < h; y++) {
                want[(size_t)y * w] = want[(size_t)y * w + 1];
                want[(size_t)y * w + w - 1] = want[(size_t)y * w + w - 2];
            }
            EXPECT_EQ(out, want) << "type " << (int)c.type << " width " << w << " isa " << isa;
            EXPECT_EQ(stage_rig::read(frame_pool[pool_scratch]), relief) << "type " << (int)c.type << " isa " << isa;
        }
}

// ---- COUNTOUR ----

TEST(posteffects_neighbour, countour_matches_the_reference_for_every_type)
{
    for (int32_t type = 0; type < 6; type++)
        for (int32_t step : {16, 64, 200}) {
            stage_rig rig(18, 11, 1);
            const auto in = stage_rig::random((uint32_t)(type * 7 + step));
            rig.show(in);
            posteffect_set set{};
            set.countour = 1;
            set.countour_type = (uint8_t)type;
            set.countour_step = step;
            EXPECT_EQ(rig.run(set, posteffects_stage_countour), countour_reference(in, step, type))
                << "type " << type << " step " << step;
        }
}

TEST(posteffects_neighbour, countour_luma_meets_every_sum_at_its_thresholds)
{
    // Pixel p sums to p mod 766 (blue filled first), in a shuffled order:
    // every sum lies beside sums at, just below and just above thresholds.
    stage_rig rig(40, 22, 1);
    std::vector<uint32_t> in((size_t)40 * 22);
    for (size_t p = 0; p < in.size(); p++) {
        const uint32_t v = (uint32_t)((p * 337) % 766), b = std::min(v, 255u), g = std::min(v - b, 255u);
        in[p] = (v - b - g) << 16 | g << 8 | b;
    }
    for (int32_t step : {16, 17, 85, 255}) {
        rig.show(in);
        posteffect_set set{};
        set.countour = 1;
        set.countour_step = step;
        EXPECT_EQ(rig.run(set, posteffects_stage_countour), countour_reference(in, step, 0)) << step;
    }
}

TEST(posteffects_neighbour, countour_step_255_draws_nothing)
{
    // cntr_rgb: no byte is above 255. cntr_luma: the one threshold 765 is
    // never exceeded, not even by white beside black.
    for (uint8_t type : {0, 3}) {
        stage_rig rig(8, 6, 1);
        auto in = stage_rig::filled(0);
        for (size_t p = 0; p < in.size(); p += 3)
            in[p] = 0xFFFFFFFF;
        rig.show(in);
        posteffect_set set{};
        set.countour = 1;
        set.countour_type = type;
        set.countour_step = 255;
        EXPECT_EQ(rig.run(set, posteffects_stage_countour), stage_rig::filled(0)) << (int)type;
    }
}

TEST(posteffects_neighbour, outline_rgb_clamps_its_step_and_leaves_tiny_frames)
{
    stage_rig rig(8, 6, 1);
    const auto in = stage_rig::random(9);
    rig.show(in);
    posteffects_outline_rgb(&rig.frame_ptr[0], 0, 0, 1); // step 1: every threshold
    EXPECT_EQ(rig.shown(), countour_reference(in, 1, 4));
    stage_rig tiny(2, 2, 1);
    const auto before = tiny.shown();
    posteffects_outline_rgb(&tiny.frame_ptr[0], 0, 16, 0);
    EXPECT_EQ(tiny.shown(), before);
}

} // namespace
