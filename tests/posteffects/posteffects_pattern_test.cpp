/*
 * Runs the dither, font, luma pixelate, interpolating pixelate and pixel sort stages on small
 * frames and checks the pixels they leave. A stage test builds a stage_rig of a chosen size, sets
 * a few fields of a zeroed posteffect_set and passes both with an input frame to stage_run, which
 * hands back the result. Expected values are literals or come from a plain per-pixel form of the
 * rule. The fourth byte needs care: plain dither and font clear it, the interpolating pixelate
 * keeps it, and the gray sorts store the luma there. The font tests replace global font data, so
 * their fixture puts it back.
 */
#include "posteffects/stages/posteffects_stages.h"

#include "core/crand.h"
#include "gfxlib/gfx_blit.h"
#include "posteffects/posteffects.h"
#include "posteffects/posteffects_colour.h"
#include "posteffects/posteffects_look.h"
#include "posteffects/posteffects_resources.h"
#include "posteffects/stage_rig.h"
#include "posteffects/stage_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

namespace {

// Blue sits in the low byte, then green and red, so the product copies v into all three: grey(100,
// 9) is 0x09646464. A v above 255 would carry into the next byte.
uint32_t grey(uint32_t v, uint32_t a = 0)
{
    return a << 24 | v * 0x010101u;
}

// The low colour stays black from the zeroed set and the high one is white, so a dithered pixel is
// 0 or 0xFFFFFF. Level 0 uses the matrix at full strength; at 128 each cell has become 128 and the
// pattern is gone.
posteffect_set dither_set(uint8_t type, int32_t level)
{
    posteffect_set s{};
    s.dither = 1;
    s.dither_type = type;
    s.dither_level = level;
    s.high_red = s.high_green = s.high_blue = 255;
    return s;
}

// The comparison is strict: a mean of 128 stays black and 129 turns white.
TEST(posteffects_dither, level_128_is_a_plain_threshold)
{
    stage_rig rig(8, 4, 1);
    posteffect_set set = dither_set(0, 128);
    // The third pixel adds 130 + 126 + 128 = 384, a mean of 128, so it is black although its red
    // alone is above the threshold. Pure red has a mean of 85 and is black; red with green has 170
    // and is white.
    std::vector<uint32_t> in = {grey(128, 7), grey(129, 7), 0x00827E80u /* mean 128 */, 0x00FF0000u,
                                0x00FFFF00u, grey(0), grey(255), 0x00818181u};
    // The 8 x 4 rig needs 32 pixels; these are filler, and only the first row is checked.
    in.resize(32, grey(200));
    const auto out = stage_run(rig, set, posteffects_stage_dither, in);
    // The first two inputs carry a fourth byte of 7, which the two-colour output does not keep.
    const uint32_t want[8] = {0, 0xFFFFFFu, 0, 0, 0xFFFFFFu, 0, 0xFFFFFFu, 0xFFFFFFu};
    for (int i = 0; i < 8; i++)
        EXPECT_EQ(out[(size_t)i], want[i]) << i;
}

TEST(posteffects_dither, level_0_on_mid_grey_is_the_bayer_checker)
{
    stage_rig rig(8, 8, 1);
    posteffect_set set = dither_set(0, 0);
    const auto out = stage_run(rig, set, posteffects_stage_dither, stage_rig::filled(grey(128)));
    // Grey 128 passes a cell only when the cell is below 128. Eight pixels each way cover the 4 x
    // 4 matrix twice, so its repeat is checked too.
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 8; x++)
            EXPECT_EQ(out[(size_t)y * 8 + x], posteffects_dither_bayer4[(y % 4) * 4 + x % 4] < 128 ? 0xFFFFFFu : 0u)
                << x << "," << y;
}

TEST(posteffects_dither, rgb_mix_works_per_byte_and_keeps_the_fourth)
{
    stage_rig rig(4, 4, 1);
    posteffect_set set = dither_set(0, 128);
    set.dither_mix = 1;
    // Three different low colours show whether a byte took the one of its own channel: green falls
    // to 20 (0x14) and blue to 30 (0x1E), while red takes the high value.
    set.low_red = 10, set.low_green = 20, set.low_blue = 30;
    const auto out = stage_run(rig, set, posteffects_stage_dither, stage_rig::filled(0x5A81807Fu));
    EXPECT_EQ(out[0], 0x5AFF141Eu);    // red 129 above, green 128 and blue 127 not
}

TEST(posteffects_dither, fade_back_blends_toward_the_frame_before)
{
    stage_rig rig(4, 4, 1);
    posteffect_set set = dither_set(0, 128);
    // The weight toward the input is 64 of 256 in mode 1 and 255 - 64 = 191 of 256 in mode 2. From
    // black that gives 100 * 64 / 256 = 25 and 100 * 191 / 256 = 74, fractions dropped.
    set.flag_xfade_level = 64;
    // Grey 100 thresholds to black; the fade-back takes it back a quarter
    // (mode 1) or three quarters (mode 2) of the way.
    set.dither_xfade_mode = 1;
    EXPECT_EQ(stage_run(rig, set, posteffects_stage_dither, stage_rig::filled(grey(100)))[0], grey(25));
    set.dither_xfade_mode = 2;
    EXPECT_EQ(stage_run(rig, set, posteffects_stage_dither, stage_rig::filled(grey(100)))[0], grey(74));
}

TEST(posteffects_dither, matrices_flatten_and_the_random_one_is_a_fresh_permutation)
{
    // Room for the largest matrix, 16 x 16; the return value is the side length, and the cells lie
    // row after row at that stride.
    uint8_t m[256];
    EXPECT_EQ(posteffects_dither_matrix(2, 0, m), 8);
    // Types 2 and 3 have their lowest cell at (side / 2, side / 2), one past the true middle of an
    // even side, so the rows are not symmetric about their centre.
    EXPECT_EQ(m[4 * 8 + 4], 0);
    EXPECT_EQ(m[0], 255);
    EXPECT_EQ(posteffects_dither_matrix(3, 0, m), 16);
    EXPECT_EQ(m[8 * 16 + 8], 0);
    // These bytes are pinned as they are: cells equally far from the zero can differ by one, as
    // 111 and 110 do at five cells, so one half cannot be derived from the other.
    const uint8_t row8[16] = {189, 165, 137, 111, 84, 57, 34, 14, 0, 14, 34, 57, 84, 110, 138, 165};
    EXPECT_TRUE(std::equal(row8, row8 + 16, m + 8 * 16));
    // Half way: 128 + trunc((m - 128) / 2).
    EXPECT_EQ(posteffects_dither_matrix(2, 64, m), 8);
    // 255 gives 128 + 127 / 2 = 191 with the fraction dropped, and 0 gives 128 - 64 = 64.
    EXPECT_EQ(m[0], 191);
    EXPECT_EQ(m[4 * 8 + 4], 64);
    EXPECT_EQ(posteffects_dither_matrix(1, 128, m), 4);
    EXPECT_TRUE(std::all_of(m, m + 16, [](uint8_t v) { return v == 128; }));
    // A type without a matrix reports side 0.
    EXPECT_EQ(posteffects_dither_matrix(5, 0, m), 0);

    // A fixed seed makes the two draws below the same on each run of the test.
    csrand(7);
    uint8_t a[256], b[256];
    ASSERT_EQ(posteffects_dither_matrix(4, 0, a), 16);
    // No new seed in between: the second matrix has to come from the generator's advanced state.
    posteffects_dither_matrix(4, 0, b);
    // Sorted, the cells must be exactly 0 to 255, so each threshold occurs once and no grey level
    // is favoured.
    std::vector<int> sorted(a, a + 256);
    std::sort(sorted.begin(), sorted.end());
    std::vector<int> all(256);
    std::iota(all.begin(), all.end(), 0);
    EXPECT_EQ(sorted, all);
    EXPECT_FALSE(std::equal(a, a + 256, b));
}

// A glyph set of three 8 x 8 glyphs: empty, columns 0, 2, 4, 6 lit, full.
class font_fixture : public ::testing::Test {
protected:
    // Builds the test glyphs into global font slot 0, after saving what was there.
    void SetUp() override
    {
        saved = posteffects_fonts[0];
        saved_count = posteffects_font_count;
        // One byte per glyph row, eight rows per glyph. In 0xAA the bits alternate from the
        // highest, which is the leftmost column, so columns 0, 2, 4 and 6 are lit.
        std::vector<uint8_t> bytes(24, 0);
        std::fill(bytes.begin() + 8, bytes.begin() + 16, 0xAA);
        std::fill(bytes.begin() + 16, bytes.end(), 0xFF);
        ASSERT_TRUE(posteffects_font_build(posteffects_fonts[0], bytes, "8x8"));
        posteffects_font_count = 1;
    }
    // GoogleTest calls this even when the assertion in SetUp fails, so the slot and the count are
    // restored in that case too.
    void TearDown() override
    {
        posteffects_fonts[0] = saved;
        posteffects_font_count = saved_count;
    }
    posteffects_font saved;
    // Lets a test change posteffects_font_count freely, since TearDown puts this value back.
    int32_t saved_count = 0;
};

TEST_F(font_fixture, cells_take_their_average_through_the_glyph)
{
    // Only two whole 8 x 8 cells fit in 20 x 10; the four columns on the right and the two rows at
    // the bottom belong to no cell.
    stage_rig rig(20, 10, 1);
    posteffect_set set{};
    set.font = 1;
    // Black stays black whatever glyph the brightness picks.
    EXPECT_EQ(stage_run(rig, set, posteffects_stage_font, stage_rig::filled(grey(0))), stage_rig::filled(0));

    const auto out = stage_run(rig, set, posteffects_stage_font, stage_rig::filled(grey(100, 9)));
    for (int y = 0; y < 10; y++)
        for (int x = 0; x < 20; x++) {
            // Grey 100 picks the middle glyph. Its lit columns show the cell's average with a
            // fourth byte of 0, and its unlit ones are black.
            uint32_t want = x % 2 == 0 ? grey(100) : 0;
            if (x >= 16 || y >= 8)
                want = grey(100, 9);    // past the last whole cell
            ASSERT_EQ(out[(size_t)y * 20 + x], want) << x << "," << y;
        }

    // "rgb": each byte its own glyph; the fourth byte stays.
    set.font_mix = 1;
    // Red 255 picks the full glyph, green 100 the ridged one, and blue 0 stays 0. Column 0 is lit
    // in both glyphs, so the pixel there is unchanged; column 1 loses its green only.
    const auto rgb = stage_run(rig, set, posteffects_stage_font, stage_rig::filled(0x09FF6400u));
    EXPECT_EQ(rgb[0], 0x09FF6400u);
    EXPECT_EQ(rgb[1], 0x09FF0000u);    // full glyph for red, ridged for green
}

TEST_F(font_fixture, a_face_past_the_loaded_ones_does_nothing)
{
    posteffect_set set{};
    set.font = 1;
    set.font_face = 1;
    // One face is loaded, so index 1 is the first one out of range. With the count at 0 below,
    // even face 0 is, although the slot still holds glyphs.
    EXPECT_TRUE(stage_leaves_frame(16, 8, set, posteffects_stage_font));
    posteffects_font_count = 0;
    set.font_face = 0;
    EXPECT_TRUE(stage_leaves_frame(16, 8, set, posteffects_stage_font));
}

TEST(posteffects_luma_pixel, dark_keeps_black_and_light_takes_256_blocks)
{
    stage_rig rig(300, 2, 1);
    // Two rows of 300: wide enough for a full block of 256 and the start of a second one.
    std::vector<uint32_t> in((size_t)600);
    for (size_t i = 0; i < in.size(); i++)
        in[i] = (uint32_t)(i % 300 / 2) << 24;    // black, told apart by the fourth byte
    in[5] = grey(200);
    posteffect_set set{};
    set.luma_pixel = 1;
    set.luma_pixel_type = 1;
    // Type 1 takes a block side of size * sum / 767 + 1, where sum adds the three colours. Black
    // has sum 0 and so side 1, which means it reads itself.
    set.luma_pixel_size = 255;
    auto out = stage_run(rig, set, posteffects_stage_luma_pixel, in);
    for (size_t i = 0; i < in.size(); i++)
        if (i != 5) {
            ASSERT_EQ(out[i], in[i]) << i;
        }

    // Type 0 turns the scale round: black gets 255 * 767 / 767 + 1 = 256. Columns 0 to 255 then
    // read column 0 and the rest read column 256, whose fourth byte is 128; both rows read row 0.
    set.luma_pixel_type = 0;
    out = stage_run(rig, set, posteffects_stage_luma_pixel, in);
    for (int y = 0; y < 2; y++)
        for (int x = 0; x < 300; x++)
            if (x != 5) {
                ASSERT_EQ(out[(size_t)y * 300 + x], in[x < 256 ? 0 : 256]) << x;
            }
}

TEST(posteffects_luma_pixel, every_type_reads_the_top_left_of_its_block)
{
    const int w = 300, h = 40;
    stage_rig rig(w, h, 1);
    const auto in = stage_rig::pattern(6);
    for (uint8_t type = 0; type < 4; type++) {
        posteffect_set set{};
        set.luma_pixel = 1;
        set.luma_pixel_type = type;
        set.luma_pixel_size = 200;
        // A pixel's own brightness sets its block side, so neighbours may read from different
        // corners. The expected values come from the untouched input, so a stage that read pixels
        // it had already overwritten would fail.
        const auto out = stage_run(rig, set, posteffects_stage_luma_pixel, in);
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++) {
                const uint32_t p = in[(size_t)y * w + x], got = out[(size_t)y * w + x];
                // Byte c of the top left pixel of the n x n block around (x, y), with the blocks
                // counted from the frame's corner.
                auto from = [&](int n, int c) { return in[(size_t)(y - y % n) * w + (x - x % n)] >> (8 * c) & 255; };
                if (type < 2) {
                    const int s = (int)((p & 255) + (p >> 8 & 255) + (p >> 16 & 255));
                    // With sum 300, type 0 gives 200 * 467 / 767 + 1 = 122, so column 130 reads
                    // column 122. The + 1 keeps the side from being 0, which the remainder in from
                    // could not take.
                    const int n = (type == 0 ? 200 * (767 - s) : 200 * s) / 767 + 1;
                    for (int c = 0; c < 4; c++)
                        ASSERT_EQ(got >> (8 * c) & 255, from(n, c)) << (int)type << " " << x << "," << y;
                } else {
                    // Types 2 and 3 pick a side for each colour byte by itself, so one output
                    // pixel can mix three source pixels. The fourth byte is not checked for them.
                    for (int c = 0; c < 3; c++) {
                        const int v = (int)(p >> (8 * c) & 255);
                        const int n = (type == 2 ? 200 * (255 - v) : 200 * v) / 255 + 1;
                        ASSERT_EQ(got >> (8 * c) & 255, from(n, c)) << (int)type << " " << x << "," << y;
                    }
                }
            }
    }
}

TEST(posteffects_pixelate_interpol, level_255_gives_block_means)
{
    stage_rig rig(16, 8, 1);
    const auto in = stage_rig::pattern(4);
    posteffect_set set{};
    set.pixelate_interpol = 1;
    set.pixelate_interpol_size = 255;
    const auto out = stage_run(rig, set, posteffects_stage_pixelate_interpol, in);
    // The 16 x 8 frame divides into 4 x 4 blocks, each 4 pixels wide and 2 high.
    for (int by = 0; by < 4; by++)
        for (int bx = 0; bx < 4; bx++)
            for (int c = 0; c < 4; c++) {
                uint32_t sum = 0;
                for (int y = 0; y < 2; y++)
                    for (int x = 0; x < 4; x++)
                        sum += in[(size_t)(by * 2 + y) * 16 + bx * 4 + x] >> (8 * c) & 255;
                for (int y = 0; y < 2; y++)
                    for (int x = 0; x < 4; x++) {
                        const size_t i = (size_t)(by * 2 + y) * 16 + bx * 4 + x;
                        // The mean of the eight pixels is rounded down; the fourth byte is not
                        // averaged.
                        const uint32_t want = c == 3 ? in[i] >> 24 : sum / 8;
                        ASSERT_EQ(out[i] >> (8 * c) & 255, want) << bx << "," << by << " byte " << c;
                    }
            }
}

TEST(posteffects_pixelate_interpol, wide_flat_frames_halve_to_empty_regions_safely)
{
    // Quarters of 64 x 3 halve to 32 x 1 and then to regions of no rows:
    // every byte of the pattern differs from its neighbours, so each
    // region splits until nothing is left to fill and the frame stays.
    stage_rig rig(512, 24, 1);
    posteffect_set set{};
    set.pixelate_interpol = 1;
    set.pixelate_interpol_size = 1;
    const auto in = stage_rig::pattern(9);
    EXPECT_EQ(stage_run(rig, set, posteffects_stage_pixelate_interpol, in), in);
    // A flat frame fills its blocks at the first level.
    EXPECT_EQ(stage_run(rig, set, posteffects_stage_pixelate_interpol, stage_rig::filled(0x11223344u)),
              stage_rig::filled(0x11223344u));
}

TEST(posteffects_pixel_sort, rgb_orders_by_red_green_blue_and_gray_keeps_whole_pixels)
{
    stage_rig rig(6, 2, 1);
    // Shuffled so that red, green and blue each decide some pair. With the fourth byte at 0,
    // comparing whole words orders by red, then green, then blue.
    const std::vector<uint32_t> row = {0x00010203u, 0x00010103u, 0x00000509u, 0x00020000u, 0x00010102u, 0x00000000u};
    std::vector<uint32_t> in = row;
    in.insert(in.end(), row.begin(), row.end());
    posteffect_set set{};
    set.pixel_sort = 1;
    auto out = stage_run(rig, set, posteffects_stage_pixel_sort, in);
    const std::vector<uint32_t> asc = {0x00000000u, 0x00000509u, 0x00010102u, 0x00010103u, 0x00010203u, 0x00020000u};
    EXPECT_EQ(std::vector<uint32_t>(out.begin(), out.begin() + 6), asc);
    // The second row holds the same pixels, which shows that each row is sorted by itself.
    EXPECT_EQ(std::vector<uint32_t>(out.begin() + 6, out.end()), asc);
    set.pixel_sort_type = 1;
    out = stage_run(rig, set, posteffects_stage_pixel_sort, in);
    EXPECT_EQ(out[0], 0x00020000u);
    // Signed: a fourth byte of 0x80 or more sorts first.
    in[1] = 0x80000000u;
    set.pixel_sort_type = 0;
    out = stage_run(rig, set, posteffects_stage_pixel_sort, in);
    EXPECT_EQ(out[0], 0x80000000u);

    // The gray sort writes each pixel's luma into its fourth byte and orders the row by it.
    set.pixel_sort_type = 2;
    const std::vector<uint32_t> colours = {grey(200), 0x00FF0000u, grey(10), 0x0000FF00u, 0x000000FFu, grey(90)};
    in = colours;
    in.insert(in.end(), colours.begin(), colours.end());
    out = stage_run(rig, set, posteffects_stage_pixel_sort, in);
    for (int i = 0; i < 6; i++) {
        EXPECT_EQ(out[(size_t)i] >> 24, gfx_pixel_luma(out[(size_t)i])) << i;
        if (i > 0) {
            EXPECT_LE(out[(size_t)i - 1] >> 24, out[(size_t)i] >> 24) << i;
        }
    }
    // With the luma masked off, the colours must be the six that went in: pixels may only move.
    // The inputs have a fourth byte of 0 and compare directly.
    std::vector<uint32_t> kept(out.begin(), out.begin() + 6), want = colours;
    for (auto &p : kept)
        p &= 0xFFFFFFu;
    std::sort(kept.begin(), kept.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(kept, want);
}

// Rows of several widths (the sort works a row's quarters side by side;
// widths short of four, and ones the quarters do not divide, leave a rest)
// with runs of equal pixels, some rows with a fourth byte shared by all (a
// pass left out) and some with every byte mixed.
TEST(posteffects_pixel_sort, rows_come_out_as_a_comparison_sort_orders_them)
{
    // 67 and 130 leave rests of 3 and 2 after four equal quarters, 64 leaves none, and 3 and 1 are
    // too short for quarters.
    for (int32_t w : {64, 67, 3, 1, 130}) {
        stage_rig rig(w, 4, 1);
        csrand(11);
        std::vector<uint32_t> in((size_t)w * 4);
        // Index 0 copies itself and so stays 0; later multiples of 7 repeat an earlier pixel.
        for (size_t i = 0; i < in.size(); i++)
            in[i] = i % 7 == 0 ? in[i / 2] : (uint32_t)crand() << 17 ^ (uint32_t)crand() << 3 ^ (uint32_t)(crand() & 7);
        for (size_t i = 0; i < in.size(); i++) {
            // Makes neighbouring pixels equal. Index 0 never gets here, so i - 1 stays in range.
            if (i % 5 == 1)
                in[i] = in[i - 1];
            if (i / w == 1)
                in[i] = (in[i] & 0x00FFFFFFu) | 0x5A000000u;
        }
        for (uint8_t type = 0; type < 4; type++) {
            posteffect_set set{};
            set.pixel_sort = 1;
            set.pixel_sort_type = type;
            const auto out = stage_run(rig, set, posteffects_stage_pixel_sort, in);
            for (int y = 0; y < 4; y++) {
                std::vector<uint32_t> want(in.begin() + y * w, in.begin() + (y + 1) * w);
                // The expected pixels get their luma before sorting, because it is the top part of
                // the key; the colours break ties between equal lumas.
                if (type >= 2)
                    for (auto &p : want)
                        p = (p & 0xFFFFFFu) | gfx_pixel_luma(p) << 24;
                if (type < 2) {
                    // Types 0 and 1 compare as signed words. Equal keys are identical pixels, so
                    // the order among ties cannot show and reversing is a valid descending sort.
                    std::vector<int32_t> s(want.begin(), want.end());
                    std::sort(s.begin(), s.end());
                    if (type == 1)
                        std::reverse(s.begin(), s.end());
                    want.assign(s.begin(), s.end());
                } else {
                    // Unsigned here: a luma of 128 or more sets the top bit and would sort first
                    // as a signed word.
                    std::sort(want.begin(), want.end());
                    if (type == 3)
                        std::reverse(want.begin(), want.end());
                }
                EXPECT_EQ(std::vector<uint32_t>(out.begin() + y * w, out.begin() + (y + 1) * w), want)
                    << "width " << w << " type " << (int)type << " row " << y;
            }
        }
    }
}

} // namespace
