/*
 * Checks the lookup tables that gfxlib_init builds: brightness rows, bilinear weights, dot
 * sprites, sampling grids, factorials and row offsets. One test looks at the shipped coltab file
 * alone; the others build tables, either through gfxlib_init with a pack opened first or by
 * calling a single init function that needs no data. The results land in globals, so the fixture
 * frees them after each test. The fixture also sets a 1920x1080 frame, from which the expected
 * grid and row offsets are worked out.
 */
#include "gfxlib/gfx_tables.h"

#include "core/core_state.h"
#include "core/log.h"
#include "mixer/mixer.h"
#include "support/frame_size.h"
#include "support/test_fixtures.h"
#include "support/picture_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

// A file that cannot be opened gives an empty vector instead of an error; the size check in the
// coltab data test is what turns that into a failure.
std::vector<uint8_t> generated(const char *name)
{
    std::ifstream in(std::string(MORPHOTRACK_GFXDATA_DIR) + "/morphotrack/" + name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Row k, value v of the table in memory. coltab must be built already, and k may reach 383 because
// the table goes on for 128 rows after the 256 that come from the file.
uint8_t T(int k, int v)
{
    return coltab[k * 256 + v];
}

// The production's own data, packed as the build packs it.
class gfx_tables_init : public ::testing::Test {
protected:
    void TearDown() override { gfxlib_free(); }
    frame_size_guard size{1920, 1080};
};

}  // namespace

// What the blends rely on, checked on the file the build ships.
TEST(gfx_coltab_data, scale_rows_never_overflow_a_blend)
{
    std::vector<uint8_t> t = generated("coltab.dat");
    ASSERT_EQ(t.size(), (size_t)coltab_file_bytes);
    // Row 127 is full weight and returns v unchanged; row 0 is weight zero and returns black.
    for (int v = 0; v < 256; v++) {
        EXPECT_EQ(t[127 * 256 + v], v);
        EXPECT_EQ(t[v], 0);
    }
    // A blend takes one pixel through row k and the other through row 127 - k, then adds the two
    // bytes.
    for (int k = 0; k < 128; k++) {
        const uint8_t *a = &t[k * 256], *b = &t[(127 - k) * 256];
        // Rows rise with v, so the largest sum is at a = b = 255.
        for (int v = 1; v < 256; v++)
            ASSERT_LE(a[v - 1], a[v]) << "row " << k;
        // The rounding matters here. For k = 64 the exact values are 128.5 and 126.5; rounding
        // both up would give 129 + 127 = 256, which wraps to 0 in a byte.
        ASSERT_LE(a[255] + b[255], 255) << "weight " << k;
        for (int v = 0; v < 256; v++)
            ASSERT_LE(std::abs(a[v] - v * k / 127.0), 1.0) << "row " << k << " is v * k / 127";
    }
    // Rows 128..255 go on brightening and saturate.
    for (int k = 128; k < 256; k++)
        for (int v = 0; v < 256; v++)
            ASSERT_EQ(t[k * 256 + v], std::min(255, (v * k + 63) / 127));
}

TEST_F(gfx_tables_init, builds_every_table_from_the_shipped_data)
{
    // The pack must be open before gfxlib_init, which takes coltab.dat and dotcol.tga from it. The
    // log capture also has to exist by then to catch the init lines.
    pack_fixture pack(members_of_dir(MORPHOTRACK_GFXDATA_DIR));
    log_capture log;
    gfxlib_init(true);
    EXPECT_TRUE(log.contains("> gfxlib < init"));
    EXPECT_FALSE(log.contains_text("missing rows computed"));
    ASSERT_NE(coltab, nullptr);
    // The pool slot and the named pointer must share one address, since code may reach the table
    // through either.
    EXPECT_EQ(frame_pool[6], coltab);
    std::vector<uint8_t> file = generated("coltab.dat");
    // The comparison runs over the file's length only, which covers rows 0 to 255; the rows after
    // them are checked next.
    EXPECT_TRUE(std::equal(file.begin(), file.end(), coltab));
    // Rows 256 to 383 mirror rows 127 to 0: row 256 equals row 127 (unchanged) and row 383 equals
    // row 0 (black). The partner of weight row i is therefore found at 256 + i.
    for (int i = 0; i < 128; i++)
        for (int v = 0; v < 256; v++)
            ASSERT_EQ(T(256 + i, v), T(127 - i, v));

    // The dots take the file's colours.
    std::vector<uint8_t> dot = generated("dotcol.tga");
    ASSERT_EQ(gfx_dotcol.width * gfx_dotcol.height, 32);
    for (int n = 0; n < gfx_dot_colours; n++) {
        // The pixels start after the 18-byte TGA header, three bytes each in the order blue,
        // green, red, so c[2] moves up to bits 16 to 23.
        const uint8_t *c = dot.data() + 18 + n * 3;
        uint32_t want = (uint32_t)c[2] << 16 | (uint32_t)c[1] << 8 | c[0];
        const picture &s = gfx_dot_sprites[n][5];
        // Pixel 0 is a corner of the sprite. The colour has to be there whatever the coverage,
        // which sits in the top byte and is masked off.
        ASSERT_EQ(reinterpret_cast<const uint32_t *>(s.pixels)[0] & 0xFFFFFF, want) << "colour " << n;
    }
    EXPECT_EQ(frame_pool[62], gfx_grid_36x27);
    EXPECT_EQ(frame_pool[123], gfx_grid_frame_down);
}

TEST_F(gfx_tables_init, bilinear_weights)
{
    // Weights are ordered (x0, y0), (x1, y0), (x0, y1), (x1, y1), as shares of 255 cut to whole
    // numbers. For fy = 0, fx = 1 that is 255 * 15 / 16 = 239.06, so 239, and 255 / 16 = 15.9, so
    // 15. For 15, 15 the last is 255 * 225 / 256 = 224.1, so 224.
    struct {
        int fy, fx;
        uint8_t w[4];
    } cases[] = {
        {0, 0, {255, 0, 0, 0}},
        {0, 1, {239, 15, 0, 0}},
        {8, 8, {63, 63, 63, 63}},
        {15, 15, {0, 14, 14, 224}},
    };
    // These two need neither a pack nor gfxlib_init, as the weights are pure arithmetic.
    gfx_init_bilinear();
    gfx_init_bilinear2();
    for (const auto &c : cases)
        for (int k = 0; k < 4; k++) {
            EXPECT_EQ(gfx_bilinear[c.fy][c.fx][k], c.w[k]) << c.fy << "," << c.fx;
            EXPECT_EQ(gfx_bilinear2[c.fy][c.fx][k], c.w[k]) << c.fy << "," << c.fx;
        }
    for (int fy = 0; fy < 16; fy++)
        for (int fx = 0; fx < 16; fx++) {
            const auto &w = gfx_bilinear[fy][fx];
            int sum = w[0] + w[1] + w[2] + w[3];
            // Each of the four weights loses less than 1 when cut, so the sum stays above 251. It
            // never passes 255, so a weighted sum of bytes shifted right by 8 still fits in a
            // byte.
            EXPECT_GE(sum, 252);
            EXPECT_LE(sum, 255);
        }
}

TEST_F(gfx_tables_init, dot_sprites_are_discs_of_coverage)
{
    pack_fixture pack(members_of_dir(MORPHOTRACK_GFXDATA_DIR));
    // Dot sprites are built even when the argument is false, unlike the grids.
    gfxlib_init(false);
    auto alpha = [](const picture &s, int x, int y) {
        return reinterpret_cast<const uint32_t *>(s.pixels)[y * s.width + x] >> 24;
    };
    // Sizes grow by 3 pixels from 8. The smallest sprite has an even width and so four middle
    // pixels, of which (3, 3) is one.
    const picture &small = gfx_dot_sprites[3][0];
    ASSERT_EQ(small.width, 8);
    ASSERT_EQ(small.height, 8);
    EXPECT_EQ(small.kind, gfx_kind_32bit);
    EXPECT_EQ(alpha(small, 3, 3), 52u);
    for (auto [x, y] : {std::pair{0, 0}, {7, 0}, {0, 7}, {7, 7}})
        EXPECT_EQ(alpha(small, x, y), 0u);
    const picture &large = gfx_dot_sprites[31][39];
    // The last size is 3 * 39 + 8 = 125, an odd width whose single middle pixel is 62.
    ASSERT_EQ(large.width, 125);
    EXPECT_EQ(alpha(large, 62, 62), 128u);
    EXPECT_EQ(alpha(large, 62 + 22, 62), 128u) << "inside the solid core";
    EXPECT_EQ(alpha(large, 0, 0), 0u);
    for (int j = 0; j < gfx_dot_sizes; j++)
        EXPECT_EQ(gfx_dot_sprites[0][j].width, 3 * j + 8);
}

TEST_F(gfx_tables_init, grids_sample_the_frame_corners_only_with_a_visible_gui)
{
    pack_fixture pack(members_of_dir(MORPHOTRACK_GFXDATA_DIR));
    gfxlib_init(true);
    ASSERT_NE(gfx_grid_frame_down, nullptr);
    EXPECT_EQ(gfx_grid_frame_down[0], 0);
    // Entry 26 * 36 + 35 = 971 is the last of the 36x27 grid and must reach the last pixel of the
    // frame, row 1079, column 1919. The up grid swaps the rows but not the columns.
    EXPECT_EQ(gfx_grid_frame_down[26 * 36 + 35], 1079 * 1920 + 1919);
    EXPECT_EQ(gfx_grid_frame_up[0], 1079 * 1920);
    EXPECT_EQ(gfx_grid_frame_up[26 * 36 + 35], 1919);
    EXPECT_TRUE(std::all_of(gfx_grid_zero, gfx_grid_zero + gfx_grid_entries, [](int32_t v) { return v == 0; }));
    // This grid indexes a picture 80 wide and 60 high, so its last entry is 4799, whatever the
    // frame size.
    EXPECT_EQ(gfx_grid_36x27[26 * 36 + 35], 59 * 80 + 79);
    // A second init without a free in between has to drop the grids of the first one and leave
    // null pointers, not stale ones.
    gfxlib_init(false);
    EXPECT_EQ(gfx_grid_frame_down, nullptr);
    EXPECT_EQ(gfx_grid_36x27, nullptr);
}

TEST_F(gfx_tables_init, factorials_and_row_offsets)
{
    gfx_init_factorials();
    EXPECT_EQ(gfx_factorials[0], 1.0);
    EXPECT_EQ(gfx_factorials[10], 3628800.0);
    // 32! has more significant bits than a double holds, so it is compared by ratio; 10! is exact.
    EXPECT_NEAR(gfx_factorials[32] / 2.6313083693369353e35, 1.0, 1e-15);
    gfx_init_row_offsets();
    // The table keeps at least 2048 rows although this frame has only 1080.
    EXPECT_EQ(gfx_row_offsets.size(), 2048u);
    EXPECT_EQ(gfx_row_offsets[1079], 1079 * 1920);
    // 4K frames have more rows than the classic 2,048.
    size.set(4096, 2160);
    // The offsets depend on the frame width, so they have to be rebuilt after a size change: row 1
    // moves from 1920 to 4096.
    gfx_init_row_offsets();
    ASSERT_GE(gfx_row_offsets.size(), 2160u);
    EXPECT_EQ(gfx_row_offsets[2159], 2159 * 4096);
}

// A missing or short coltab is reported and its rows still hold the scale
// rule, so no blend reads undefined bytes; missing dot colours become white.
TEST_F(gfx_tables_init, missing_or_short_data_is_reported_and_filled)
{
    std::vector<uint8_t> file = generated("coltab.dat");
    struct {
        const char *label;
        std::vector<pack_member> members;
        const char *line;
    } cases[] = {
        {"missing", {}, "> gfxlib < morphotrack\\coltab.dat holds 0 of 65536 bytes: missing rows computed"},
        {"short",
         {{"morphotrack\\coltab.dat", std::vector<uint8_t>(file.begin(), file.begin() + 1000)},
          {"morphotrack\\dotcol.tga", tga_file(2, 24, 2, 1, {1, 2, 3, 4, 5, 6})}},
         "> gfxlib < morphotrack\\coltab.dat holds 1000 of 65536 bytes: missing rows computed"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        pack_fixture pack(c.members);
        log_capture log;
        gfxlib_init(false);
        EXPECT_TRUE(log.contains(c.line));
        EXPECT_TRUE(log.contains("> gfxlib < morphotrack\\dotcol.tga holds fewer than 32 colours: white dots stand in"));
        ASSERT_NE(coltab, nullptr);
        // In the short case 1000 bytes cover rows 0 to 2 and 232 entries of row 3. All the rest is
        // computed and must match the shipped file byte for byte.
        EXPECT_TRUE(std::equal(file.begin(), file.end(), coltab));
        // Row 383 mirrors row 0, so the mirrored rows must be filled on this path as well.
        EXPECT_EQ(T(383, 200), 0);
        // Colour 31 is beyond what either case supplies, so it must be white.
        EXPECT_EQ(reinterpret_cast<const uint32_t *>(gfx_dot_sprites[31][0].pixels)[0] & 0xFFFFFF, 0xFFFFFFu);
        if (c.members.size() > 1) {
            // Only the short case has a dotcol.tga. Its second pixel is the bytes 4, 5, 6 in blue,
            // green, red order, hence 0x060504.
            EXPECT_EQ(reinterpret_cast<const uint32_t *>(gfx_dot_sprites[1][0].pixels)[0] & 0xFFFFFF, 0x060504u);
        }
    }
}
