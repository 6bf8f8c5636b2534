#include "posteffects/stages/posteffects_stages.h"
#include "posteffects/stages/posteffects_luma_blur_rows.h"

#include "posteffects/posteffects.h"
#include "posteffects/posteffects_blur.h"
#include "posteffects/stage_rig.h"
#include "support/isa_levels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <random>

namespace {

uint32_t at(const std::vector<uint32_t> &f, int32_t x, int32_t y)
{
    return f[(size_t)y * x_res + x];
}

TEST(posteffects_blur, blur_size_1_leans_downward)
{
    stage_rig rig(24, 20, 1);
    auto in = stage_rig::filled(0);
    in[(size_t)10 * 24 + 10] = 0x00FFFFFF;
    rig.show(in);
    posteffect_set set{};
    set.blur = 1;
    set.blur_size = 1;
    source_ctx c = rig.ctx(set);
    posteffects_stage_blur(&c);
    const auto out = rig.shown();
    for (int y = 1; y < 19; y++)
        for (int x = 1; x < 23; x++) {
            uint32_t want = 0;
            if ((x == 9 || x == 11) && y == 10)
                want = 0x003F3F3F;
            if (x == 10 && y == 9)
                want = 0x007F7F7F;
            EXPECT_EQ(at(out, x, y), want) << x << "," << y;
        }
}

TEST(posteffects_blur, blur_kernels_keep_flat_frames_and_small_frames)
{
    for (int32_t size = 1; size <= 6; size++) {
        stage_rig rig(20, 16, 1);
        rig.show(stage_rig::filled(0x40808080));
        posteffect_set set{};
        set.blur = 1;
        set.blur_size = size;
        source_ctx c = rig.ctx(set);
        posteffects_stage_blur(&c);
        for (uint32_t p : rig.shown())
            ASSERT_EQ(p, 0x40808080u) << size;
        // Too small for the border's reflection: left alone.
        EXPECT_TRUE(stage_leaves_frame(3 * (size < 3 ? 1 : size < 5 ? 2 : size - 2) - 1, 16, set, posteffects_stage_blur)) << size;
    }
}

TEST(posteffects_blur, gausian_window_1_copies_and_mirrors_the_last_column)
{
    stage_rig rig(8, 4, 1);
    const auto in = rig.shown();
    posteffect_set set{};
    set.gausian = 1;
    set.gausian_size = 1;
    source_ctx c = rig.ctx(set);
    posteffects_stage_gausian(&c);
    const auto out = rig.shown();
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 8; x++)
            EXPECT_EQ(at(out, x, y) & 0xFFFFFF, at(in, x == 7 ? 6 : x, y) & 0xFFFFFF) << x;
}

TEST(posteffects_blur, gausian_window_2_on_stripes_gives_mid_grey)
{
    for (uint8_t type : {0, 1, 2}) {
        stage_rig rig(10, 8, 1);
        std::vector<uint32_t> in((size_t)80);
        for (int y = 0; y < 8; y++)
            for (int x = 0; x < 10; x++)
                in[(size_t)y * 10 + x] = ((type == 1 ? y : x) & 1) ? 0xFFFFFF : 0;
        rig.show(in);
        posteffect_set set{};
        set.gausian = 1;
        set.gausian_size = 2;
        set.gausian_type = type;
        source_ctx c = rig.ctx(set);
        posteffects_stage_gausian(&c);
        for (uint32_t p : rig.shown())
            ASSERT_EQ(p & 0xFFFFFF, 0x7F7F7Fu) << (int)type;
    }
}

TEST(posteffects_blur, box_passes_match_plain_means_inside)
{
    stage_rig rig(40, 30, 1);
    const auto in = stage_rig::random(7);
    for (int32_t window : {3, 8, 25}) {
        rig.show(in);
        posteffects_blur_horizontal(&rig.frame_ptr[0], window, 0);
        auto out = rig.shown();
        // An even window's right end mirror also takes the last computed
        // column.
        const int32_t h = window / 2, last = 40 - window + h - (window % 2 == 0);
        for (int y = 0; y < 30; y++)
            for (int x = h; x < last; x++)
                for (int b = 0; b < 3; b++) {
                    int32_t s = 0;
                    for (int k = 0; k < window; k++)
                        s += at(in, x - h + k, y) >> (8 * b) & 255;
                    ASSERT_EQ(at(out, x, y) >> (8 * b) & 255, (uint32_t)(s / window)) << window;
                }
        rig.show(in);
        posteffect_set set{};
        set.gausian = 1;
        set.gausian_size = window;
        set.gausian_type = 1;
        source_ctx c = rig.ctx(set);
        posteffects_stage_gausian(&c);
        out = rig.shown();
        for (int y = h; y < 30 - window + h; y++)
            for (int x = 0; x < 40; x++)
                for (int b = 0; b < 3; b++) {
                    int32_t s = 0;
                    for (int k = 0; k < window; k++)
                        s += at(in, x, y - h + k) >> (8 * b) & 255;
                    ASSERT_EQ(at(out, x, y) >> (8 * b) & 255, (uint32_t)(s / window)) << window;
                }
    }
}

TEST(posteffects_blur, sixteen_bit_divide_is_the_plain_quotient)
{
    for (int32_t n = 1; n < 256; n++)
        for (uint32_t sum = 0; sum < 65536; sum++)
            ASSERT_EQ(posteffects_blur_divide(sum, n), sum / (uint32_t)n) << sum << " / " << n;
}

// The vector rows of BLUR against the pixel-by-pixel kernel (the portable
// level) over random frames, every size: widths that are and are not a
// whole number of vector steps inside the border, all four bytes busy.
TEST(posteffects_blur, blur_vector_rows_match_the_pixel_kernel)
{
    const int32_t widths[] = {12, 23, 40, 57, 130};
    isa_cap_guard guard;
    for (int32_t width : widths)
        for (int32_t size = 1; size <= 6; size++) {
            std::vector<uint32_t> portable;
            for (int32_t isa : isa_cap_guard::levels()) {
                guard.cap(isa);
                stage_rig rig(width, 19, 1);
                rig.show(stage_rig::random((uint32_t)(width * 7 + size)));
                posteffect_set set{};
                set.blur = 1;
                set.blur_size = size;
                source_ctx c = rig.ctx(set);
                posteffects_stage_blur(&c);
                if (isa == gfx_isa_portable)
                    portable = rig.shown();
                else
                    ASSERT_EQ(rig.shown(), portable) << "isa " << isa << " width " << width << " size " << size;
            }
        }
}

// The pass across against the plain mean of every window, at every
// instruction set: rows that are and are not a whole number of vector
// steps past the window, a single step, windows whose sums reach 255 x 255.
// Computed pixels keep the work frame's fourth byte; the mirrored ends are
// the same at every instruction set.
TEST(posteffects_blur, pass_across_matches_plain_means_at_every_width)
{
    struct across_case {
        int32_t width, window;
        uint32_t fill; // 0: random pixels
    };
    const across_case cases[] = {{3, 1, 0},   {7, 5, 0},   {8, 5, 0},      {9, 5, 0},
                                 {10, 5, 0},  {13, 4, 0},  {12, 9, 0},     {41, 8, 0},
                                 {41, 25, 0}, {64, 3, 0},  {300, 255, ~0u}, {300, 254, 0},
                                 {258, 255, 0xFF00FF80u}};
    isa_cap_guard guard;
    std::vector<std::vector<uint32_t>> portable;
    for (int32_t isa : isa_cap_guard::levels())
        for (size_t ci = 0; ci < std::size(cases); ci++) {
            const across_case &c = cases[ci];
            guard.cap(isa);
            stage_rig rig(c.width, 3, 1);
            const auto in = c.fill ? stage_rig::filled(c.fill) : stage_rig::random(c.width);
            const auto kept = stage_rig::pattern(9);
            rig.show(in);
            memcpy(frame_pool[pool_scratch], kept.data(), kept.size() * 4);
            posteffects_blur_horizontal(&rig.frame_ptr[0], c.window, 0);
            const auto out = rig.shown();
            const int32_t h = c.window / 2;
            for (int y = 0; y < 3; y++)
                for (int32_t j = 0; j + c.window <= c.width - 1; j++) {
                    uint32_t want = at(kept, h + j, y) & 0xFF000000u;
                    for (int b = 0; b < 3; b++) {
                        int32_t s = 0;
                        for (int k = 0; k < c.window; k++)
                            s += at(in, j + k, y) >> (8 * b) & 255;
                        want |= (uint32_t)(s / c.window) << (8 * b);
                    }
                    // The right end mirror overwrites the last computed
                    // column of an even window.
                    if (h + j < c.width - h - 1 || c.window % 2 == 1) {
                        ASSERT_EQ(at(out, h + j, y), want)
                            << "isa " << isa << " width " << c.width << " window " << c.window << " x " << h + j;
                    }
                }
            if (isa == gfx_isa_portable) {
                portable.push_back(out);
            } else {
                EXPECT_EQ(out, portable[ci]) << "isa " << isa << " width " << c.width;
            }
        }
}

// The pass down against the plain mean of every window, at every
// instruction set: frames of whole 32-pixel column blocks, a block and a
// remainder, less than a block; windows from 1 to 255 (sums reaching
// 255 x 255), and the mixer's longer windows that the wide clones leave to
// the portable loop. Computed pixels keep the work frame's fourth byte.
TEST(posteffects_blur, pass_down_matches_plain_means_at_every_width)
{
    struct down_case {
        int32_t width, height, window;
        uint32_t fill; // 0: random pixels
    };
    const down_case cases[] = {{32, 9, 1, 0},  {64, 12, 5, 0},     {45, 20, 8, 0},        {20, 11, 3, 0},
                               {96, 40, 25, 0}, {33, 258, 255, ~0u}, {40, 262, 254, 0},      {64, 300, 260, 0},
                               {70, 280, 255, 0xFF00FF80u}};
    isa_cap_guard guard;
    std::vector<std::vector<uint32_t>> portable;
    for (int32_t isa : isa_cap_guard::levels())
        for (size_t ci = 0; ci < std::size(cases); ci++) {
            const down_case &c = cases[ci];
            guard.cap(isa);
            stage_rig rig(c.width, c.height, 1);
            const auto in = c.fill ? stage_rig::filled(c.fill) : stage_rig::random(c.width + c.window);
            const auto kept = stage_rig::pattern(5);
            rig.show(in);
            memcpy(frame_pool[pool_scratch], kept.data(), kept.size() * 4);
            posteffects_blur_columns(&rig.frame_ptr[0], c.window, 0);
            const auto out = rig.shown();
            const int32_t h = c.window / 2;
            for (int32_t i = 0; i + c.window <= c.height - 1; i++)
                for (int x = 0; x < c.width; x++) {
                    uint32_t want = at(kept, x, h + i) & 0xFF000000u;
                    for (int b = 0; b < 3; b++) {
                        int32_t s = 0;
                        for (int k = 0; k < c.window; k++)
                            s += at(in, x, i + k) >> (8 * b) & 255;
                        want |= (uint32_t)(s / c.window) << (8 * b);
                    }
                    // The bottom mirror overwrites the last computed row of
                    // an even window.
                    if (h + i < c.height - h - 1 || c.window % 2 == 1) {
                        ASSERT_EQ(at(out, x, h + i), want)
                            << "isa " << isa << " width " << c.width << " window " << c.window << " row " << h + i;
                    }
                }
            if (isa == gfx_isa_portable) {
                portable.push_back(out);
            } else {
                EXPECT_EQ(out, portable[ci]) << "isa " << isa << " width " << c.width << " window " << c.window;
            }
        }
}

TEST(posteffects_blur, windows_reaching_the_frame_stay_inside_it)
{
    // Under the sanitizers a read off the rows fails the test.
    stage_rig rig(8, 6, 1);
    for (uint8_t type : {0, 1, 2})
        for (int32_t window : {5, 6, 7, 8, 200, 255}) {
            posteffect_set set{};
            set.gausian = 1;
            set.gausian_size = window;
            set.gausian_type = type;
            source_ctx c = rig.ctx(set);
            posteffects_stage_gausian(&c);
        }
    const auto before = rig.shown();
    posteffects_blur_horizontal(&rig.frame_ptr[0], 256, 0);
    EXPECT_EQ(rig.shown(), before);
}

TEST(posteffects_blur, luma_blur_white_and_emboss_blur_flat_areas)
{
    for (uint8_t type : {0, 2}) {
        stage_rig rig(8, 6, 1);
        rig.show(stage_rig::filled(0x00FFFFFF));
        posteffect_set set{};
        set.luma_blur = 1;
        set.luma_blur_size = 100;
        set.luma_blur_type = type;
        source_ctx c = rig.ctx(set);
        posteffects_stage_luma_blur(&c);
        for (uint32_t p : rig.shown())
            ASSERT_EQ(p & 0xFFFFFF, 0xF8F8F8u) << (int)type;
    }
    stage_rig rig(8, 6, 1);
    rig.show(stage_rig::filled(0x00644B07));
    posteffect_set set{};
    set.emboss_blur = 1;
    set.emboss_blur_size = 255;
    source_ctx c = rig.ctx(set);
    posteffects_stage_emboss_blur(&c);
    const auto out = rig.shown();
    for (int y = 1; y < 5; y++)
        for (int x = 1; x < 7; x++)
            ASSERT_EQ(at(out, x, y) & 0xFFFFFF, 0x604800u);
}

TEST(posteffects_blur, light_luma_blurs_dark_pixels_by_their_distance)
{
    // A black pixel at level 7 on a 16 x 16 frame: distance 7, eight
    // eighths of the samples at (x +- 7, y +- 7).
    stage_rig rig(16, 16, 1);
    auto in = stage_rig::filled(0x00F8F8F8);
    in[(size_t)8 * 16 + 8] = 0;
    rig.show(in);
    posteffects_luma_blur(&rig.frame_ptr[0], 0, 7);
    // Samples left (1, 8), right (15, 8), up-left, up, up-right at row 1,
    // down-* at row 15: all 248 -> 31 each, 8 of them: 248.
    EXPECT_EQ(at(rig.shown(), 8, 8) & 0xFFFFFF, 0xF8F8F8u);
    // A white frame pixel's neighbours (distance of 248 * 3 = 744: 7 * 23 /
    // 767 = 0) keep 248.
    EXPECT_EQ(at(rig.shown(), 3, 3) & 0xFFFFFF, 0xF8F8F8u);
}

// LUMA BLUR's rows for one distance a pixel, by the rule at every
// instruction set: scattered pixels (so neighbours' distances differ
// widely), both types, levels up to past the frame's sides (every fallback
// to the pixel's own row or column), widths with and without a part short
// of a vector step; the fourth bytes of the output stay. The last frame
// holds every sum of the colour bytes once in a row, in scattered order,
// and goes through every level: each distance the integer division gives.
TEST(posteffects_blur, luma_rows_by_the_rule_at_every_instruction_set)
{
    std::vector<int32_t> some_levels = {1, 9, 40, 255}, every_level;
    for (int32_t level = 1; level < 256; level++)
        every_level.push_back(level);
    for (auto [w, h] : {std::pair{61, 37}, std::pair{64, 9}, std::pair{7, 40}, std::pair{766, 3}}) {
        std::vector<uint32_t> in((size_t)w * h);
        uint32_t seed = 41u * (uint32_t)w;
        for (uint32_t &p : in)
            p = seed = seed * 1103515245u + 12345u;
        if (w == 766)
            for (int32_t j = 0; j < w; j++) {
                const uint32_t s = (uint32_t)(j * 337 % 766), b = std::min(s, 255u), g = std::min(s - b, 255u);
                in[(size_t)j] = (s - b - g) << 16 | g << 8 | b;
            }
        for (bool light : {true, false})
            for (int32_t level : w == 766 ? every_level : some_levels) {
                std::vector<uint32_t> want((size_t)w * h);
                auto px = [&](int32_t y, int32_t x) { return in[(size_t)y * w + x] >> 3 & 0x1F1F1Fu; };
                for (int32_t i = 0; i < h; i++)
                    for (int32_t j = 0; j < w; j++) {
                        const uint32_t p = in[(size_t)i * w + j];
                        const int32_t s = (int32_t)((p & 255) + (p >> 8 & 255) + (p >> 16 & 255));
                        const int32_t r = level * (light ? 767 - s : s) / 767;
                        const int32_t l = j - r < 0 ? j : j - r, rt = j + r >= w ? j : j + r;
                        const int32_t u = i - r < 0 ? i : i - r, dn = i + r >= h ? i : i + r;
                        want[(size_t)i * w + j] = 0x5A000000u | (px(i, l) + px(i, rt) + px(u, l) + px(u, j) +
                                                                 px(u, rt) + px(dn, l) + px(dn, rt) + px(dn, j));
                    }
                isa_cap_guard guard;
                for (int32_t isa : isa_cap_guard::levels()) {
                    guard.cap(isa);
                    std::vector<uint32_t> out((size_t)w * h, 0x5A123456u);
                    for (int32_t i = 0; i < h; i++)
                        posteffects_luma_blur_row(in.data(), w, h, i, out.data() + (size_t)i * w, {level, light});
                    for (size_t k = 0; k < out.size(); k++)
                        ASSERT_EQ(out[k], want[k]) << w << "x" << h << " light " << light << " level " << level
                                                   << " isa " << isa << " at " << k % w << "," << k / w;
                }
            }
    }
}

// The types by colour byte and EMBOSS BLUR, by their rules at every
// instruction set, as above: scattered frames at a few levels, and a row
// holding every byte value in every colour, in scattered order, at every
// level. EMBOSS BLUR writes columns and rows 1 .. side - 2 only.
TEST(posteffects_blur, colour_byte_rows_by_the_rule_at_every_instruction_set)
{
    std::vector<int32_t> some_levels = {1, 9, 40, 255}, every_level;
    for (int32_t level = 1; level < 256; level++)
        every_level.push_back(level);
    for (auto [w, h] : {std::pair{61, 37}, std::pair{66, 9}, std::pair{7, 40}, std::pair{258, 3}}) {
        std::vector<uint32_t> in((size_t)w * h);
        uint32_t seed = 43u * (uint32_t)w;
        for (uint32_t &p : in)
            p = seed = seed * 1103515245u + 12345u;
        if (w == 258)
            for (int32_t i = 0; i < h; i++)
                for (int32_t j = 0; j < w; j++) {
                    const uint32_t v = (uint32_t)((j + 85 * i) * 77 % 256);
                    in[(size_t)i * w + j] = (v * 7 + 3) % 256 << 16 | (v * 5 + 1) % 256 << 8 | v;
                }
        auto byte = [&](int32_t y, int32_t x, int c) { return (int32_t)(in[(size_t)y * w + x] >> (8 * c) & 255); };
        auto sum = [&](int32_t i, int32_t j, int32_t r, int c) {
            const int32_t l = j - r < 0 ? j : j - r, rt = j + r >= w ? j : j + r;
            const int32_t u = i - r < 0 ? i : i - r, dn = i + r >= h ? i : i + r;
            auto e = [&](int32_t y, int32_t x) { return (uint32_t)(byte(y, x, c) >> 3); };
            return e(i, l) + e(i, rt) + e(u, j) + 2 * e(u, l) + e(u, rt) + e(dn, j) + e(dn, rt);
        };
        for (int kind = 0; kind < 3; kind++)  // light_rgb, dark_rgb, emboss
            for (int32_t level : w == 258 ? every_level : some_levels) {
                std::vector<uint32_t> want((size_t)w * h, 0x5A123456u);
                for (int32_t i = kind == 2 ? 1 : 0; i < (kind == 2 ? h - 1 : h); i++)
                    for (int32_t j = kind == 2 ? 1 : 0; j < (kind == 2 ? w - 1 : w); j++) {
                        uint32_t o = 0x5A000000u;
                        for (int c = 0; c < 3; c++) {
                            const int32_t v = byte(i, j, c);
                            auto d = [&](int32_t e) { return (e >= 0 ? level * e : level * (-e - 1)) / 255; };
                            const int32_t r =
                                kind == 0   ? level * (255 - v) / 255
                                : kind == 1 ? level * v / 255
                                            : (d(byte(i, j - 1, c) - byte(i, j + 1, c)) >> 1) +
                                                  (d(byte(i - 1, j, c) - byte(i + 1, j, c)) >> 1);
                            o |= sum(i, j, r, c) << (8 * c);
                        }
                        want[(size_t)i * w + j] = o;
                    }
                isa_cap_guard guard;
                for (int32_t isa : isa_cap_guard::levels()) {
                    guard.cap(isa);
                    std::vector<uint32_t> out((size_t)w * h, 0x5A123456u);
                    for (int32_t i = kind == 2 ? 1 : 0; i < (kind == 2 ? h - 1 : h); i++) {
                        uint32_t *row = out.data() + (size_t)i * w;
                        if (kind == 2)
                            posteffects_emboss_blur_row(in.data(), w, h, i, row, level);
                        else
                            posteffects_luma_blur_rgb_row(in.data(), w, h, i, row, {level, kind == 0});
                    }
                    for (size_t k = 0; k < out.size(); k++)
                        ASSERT_EQ(out[k], want[k]) << w << "x" << h << " kind " << kind << " level " << level
                                                   << " isa " << isa << " at " << k % w << "," << k / w;
                }
            }
    }
}

} // namespace
