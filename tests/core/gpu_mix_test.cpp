// The shader pass's mixing modes on small frames, byte for byte against the
// worked cases: roles and the flipped level for direction down, the level
// switches of add, dif, colorize and addsatur, the displacement of offset
// and the luma tables of the key, shade and cut modes; on a frame of
// several blocks, the same frame outside and inside a render part.
#include "core/frame_pool.h"
#include "core/gpu_pass.h"
#include "gfxlib/gfx_tables.h"
#include "support/frame_size.h"
#include "support/rows_part.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {
enum : int { cross, lumakey, lumashade, colorize, add, addsatur, dif, offset, lumacut, lumacutinv };

class gpu_mix : public ::testing::Test {
protected:
    frame_size_guard size{4, 2};
    std::vector<uint8_t> table = std::vector<uint8_t>(384 * 256);
    std::vector<uint8_t> scratch = std::vector<uint8_t>(4 * 8 * 6);
    void *saved_coltab = frame_pool[pool_coltab];
    void *saved_scratch = frame_pool[pool_scratch];

    void SetUp() override
    {
        for (int k = 0; k < 256; k++)
            for (int v = 0; v < 256; v++)
                table[k * 256 + v] = gfx_coltab_value(k, v);
        frame_pool[pool_coltab] = table.data();
        frame_pool[pool_scratch] = scratch.data();
        gpu_luma_tables_build();
    }
    void TearDown() override
    {
        frame_pool[pool_coltab] = saved_coltab;
        frame_pool[pool_scratch] = saved_scratch;
    }

    static std::vector<uint8_t> filled(uint8_t value, int pixels = 8)
    {
        return std::vector<uint8_t>((size_t)pixels * 4, value);
    }
};

struct byte_case {
    int mode, level, direction;
    uint8_t a, b, want;
};

TEST_F(gpu_mix, worked_cases_byte_for_byte)
{
    const byte_case cases[] = {
        {cross, 128, 0, 100, 200, 150},
        {cross, 255, 0, 10, 200, 199},      // one short of B where B > A
        {cross, 255, 0, 200, 10, 10},       // exactly B where B <= A
        {cross, 0, 0, 10, 200, 10},
        {cross, 128, 1, 100, 200, 150},     // down: A and B change places, 255 - L
        {add, 100, 0, 200, 200, 155},       // 356 folds to 511 - 356
        {add, 127, 0, 10, 20, 20 + ((10 * 128) >> 7)},
        {addsatur, 100, 0, 200, 200, 255},
        {addsatur, 127, 0, 10, 20, 10 + ((20 * 127) >> 7)},
        {dif, 126, 0, 10, 128, 115},        // -116 becomes -t - 1
        {dif, 127, 0, 100, 10, (uint8_t)(((100 * 128) >> 7) - 10)},
        {colorize, 64, 0, 200, 100, (uint8_t)(200 + (((78 - 200) * 128) >> 8))},
        {colorize, 192, 0, 200, 100, (uint8_t)(78 + (((100 - 78) * 128) >> 8))},
        {lumakey, 0, 0, 50, 255, 50},       // 0 + 765 < 768: weight 0
        {lumakey, 255, 0, 50, 255, 50 + (((255 - 50) * 255) >> 8)},
        {lumacut, 0, 0, 9, 255, 9},
        {lumacut, 255, 0, 9, 1, 1},         // every pixel of B above 0
        {lumacutinv, 0, 0, 9, 0, 9},
        {lumacutinv, 255, 0, 9, 200, 200},  // 600 < 765
    };
    for (const byte_case &c : cases) {
        std::vector<uint8_t> a = filled(c.a), b = filled(c.b);
        complex_crossfade(a.data(), b.data(), c.level, c.mode, (uint8_t)c.direction);
        EXPECT_EQ(a[0], c.want) << "mode " << c.mode << " level " << c.level << " dir " << c.direction;
        EXPECT_EQ(a[31], c.want) << "mode " << c.mode << " level " << c.level << " dir " << c.direction;
    }
}

TEST_F(gpu_mix, level_0_up_leaves_the_frame_and_down_leaves_both_images_equal)
{
    for (int mode = 0; mode <= 9; mode++) {
        std::vector<uint8_t> a = filled(90), b = filled(170);
        for (size_t i = 0; i < a.size(); i++)
            b[i] = (uint8_t)(i * 7);
        std::vector<uint8_t> before = a;
        complex_crossfade(a.data(), b.data(), 0, mode, 0);
        EXPECT_EQ(a, before) << "mode " << mode;
        if (mode == offset)
            continue;
        for (int level : {0, 77, 200, 255}) {
            std::vector<uint8_t> f = filled(90), s = b;
            complex_crossfade(f.data(), s.data(), level, mode, 1);
            EXPECT_EQ(f, s) << "mode " << mode << " level " << level;
        }
    }
}

TEST_F(gpu_mix, lumashade_keeps_under_black_and_blackens_under_white)
{
    std::vector<uint8_t> a = filled(180), black = filled(0), white = filled(255);
    complex_crossfade(a.data(), black.data(), 100, lumashade, 0);
    EXPECT_EQ(a[0], 180);
    complex_crossfade(a.data(), white.data(), 255, lumashade, 0);
    EXPECT_EQ(a[0], 0);
    EXPECT_EQ(a[3], 180) << "the fourth byte stays";
    // Down keeps the level as it is for lumashade alone: at 100 the black
    // first image leaves the second as it is (255 - 100 would shade it).
    std::vector<uint8_t> f = filled(0), s = filled(180);
    complex_crossfade(f.data(), s.data(), 100, lumashade, 1);
    EXPECT_EQ(f[0], 180) << "A is the second image, shaded by a black first image";
}

TEST_F(gpu_mix, offset_displaces_by_the_second_image_into_it)
{
    std::vector<uint8_t> a(32), b = filled(0);
    for (int p = 0; p < 8; p++)
        for (int c = 0; c < 4; c++)
            a[4 * p + c] = (uint8_t)(10 * p + c);
    // Level 0: no displacement, the second image becomes a copy of A.
    std::vector<uint8_t> s = b, f = a;
    complex_crossfade(f.data(), s.data(), 0, offset, 0);
    EXPECT_EQ(s, a);
    EXPECT_EQ(f, a);
    // Level 127: factor 128; b + g = 8 moves x by 2, g + r = 4 moves y by 1,
    // held at the last column and row; no fade.
    s = filled(0);
    for (int p = 0; p < 8; p++) {
        s[4 * p] = 4;
        s[4 * p + 1] = 4;
    }
    std::vector<uint8_t> image = s;
    f = a;
    complex_crossfade(f.data(), image.data(), 127, offset, 0);
    auto at = [&](int x, int y) { return a[4 * (y * 4 + x)]; };
    EXPECT_EQ(image[0], at(2, 1));
    EXPECT_EQ(image[4 * 3], at(3, 1)) << "past the right edge takes the last column";
    EXPECT_EQ(image[4 * 4], at(2, 1)) << "past the bottom takes the last row";
    // Level 128: factor 127 (b + g = 8 moves 1), fade weight 0.
    image = s;
    complex_crossfade(f.data(), image.data(), 128, offset, 0);
    EXPECT_EQ(image[0], at(1, 0));
}

TEST_F(gpu_mix, banded_modes_cover_every_row_of_a_height_not_divisible_by_4)
{
    size.set(2, 7);
    std::vector<uint8_t> b(2 * 7 * 4);
    for (size_t i = 0; i < b.size(); i++)
        b[i] = (uint8_t)(37 * i + 11);
    for (int mode : {lumashade, lumacut, lumacutinv}) {
        std::vector<uint8_t> a(b.size(), 120), want = a;
        for (int p = 0; p < 14; p++) {
            const uint8_t *q = &b[4 * p];
            int s = q[0] + q[1] + q[2];
            if (mode == lumashade) {
                int j = (int)(lumashade_row[6 * 200 + s] >> 8);
                for (int c = 0; c < 3; c++)
                    want[4 * p + c] = table[(127 - j) * 256 + want[4 * p + c]];
            } else if (mode == lumacut ? s > 765 - 600 : s < 600) {
                std::copy(q, q + 4, &want[4 * p]);
            }
        }
        complex_crossfade(a.data(), b.data(), 200, mode, 0);
        EXPECT_EQ(a, want) << "mode " << mode;
    }
}

// Every mode but offset works pixel by pixel, so the frame mixed a row at a
// time (one short loop per row, on one thread) is the reference for the
// whole frame: in blocks over the team, over a part of three, and on a
// part's leader alone.
TEST_F(gpu_mix, a_frame_of_several_blocks_mixes_alike_outside_and_inside_a_render_part)
{
    constexpr int32_t w = 150, h = 40;     // 24000 bytes: a whole block and a short one
    const size_t bytes = (size_t)w * h * 4;
    std::vector<uint8_t> first(bytes), second(bytes), big_scratch(bytes);
    for (size_t i = 0; i < bytes; i++) {
        first[i] = (uint8_t)(i * 7 + i / 13);
        second[i] = (uint8_t)(i * 11 + i / 97 + 40);
    }
    frame_pool[pool_scratch] = big_scratch.data();
    // Up and down in turn (the roles change outside the loops), at levels
    // on both sides of the middle; offset down at 60 displaces and fades.
    for (int mode = 0; mode <= 9; mode++) {
        const int direction = mode & 1;
        const int level = mode == offset ? 60 : (mode * 53 + 40) & 255;
        auto mix = [&](auto run) {
            std::vector<uint8_t> a = first, b = second;
            size.set(w, h);
            run([&] { complex_crossfade(a.data(), b.data(), level, mode, (uint8_t)direction); });
            a.insert(a.end(), b.begin(), b.end());
            return a;
        };
        const std::vector<uint8_t> whole = mix([](auto f) { f(); });
        if (mode != offset) {
            std::vector<uint8_t> a = first, b = second;
            size.set(w, 1);
            rows_in_part(1, [&] {
                for (int32_t y = 0; y < h; y++)
                    complex_crossfade(&a[(size_t)y * w * 4], &b[(size_t)y * w * 4], level, mode,
                                      (uint8_t)direction);
            });
            a.insert(a.end(), b.begin(), b.end());
            EXPECT_EQ(whole, a) << "mode " << mode << " direction " << direction;
        }
        EXPECT_EQ(mix([](auto f) { rows_in_part(3, f); }), whole) << "mode " << mode << " direction " << direction;
        EXPECT_EQ(mix([](auto f) { rows_in_part(1, f); }), whole) << "mode " << mode << " direction " << direction;
    }
}

TEST_F(gpu_mix, out_of_range_level_and_mode_are_held)
{
    std::vector<uint8_t> a = filled(100), b = filled(200);
    complex_crossfade(a.data(), b.data(), 900, cross, 0);
    EXPECT_EQ(a[0], 100 + ((100 * 255) >> 8)) << "a level above 255 counts as 255";
    std::vector<uint8_t> before = a;
    complex_crossfade(a.data(), b.data(), 128, 10, 0);
    complex_crossfade(a.data(), b.data(), 128, -1, 0);
    EXPECT_EQ(a, before) << "a mode outside 0..9 leaves the frame";
}

TEST(gpu_luma_tables, ramps_between_768_and_1535)
{
    gpu_luma_tables_build();
    EXPECT_EQ(lumakey_weight[767], 0u);
    EXPECT_EQ(lumakey_weight[768 + 3 * 255] & 0xFFFF, 254u);
    EXPECT_EQ(lumakey_weight[768 + 3 * 255] >> 16, 254u);
    EXPECT_EQ(lumakey_weight[1536], 255u | (255u << 16));
    EXPECT_EQ(lumashade_row[768 + 3 * 128], 256u * (127 * 128 / 256));
    EXPECT_EQ(lumashade_row[2303], 256u * 127);
}
}
