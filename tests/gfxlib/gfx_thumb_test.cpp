/*
 * Tests the routines that shrink pictures to previews and thumbnails and the one that fits a
 * picture to the frame width. Sources are filled with values computed from their coordinates or
 * with flat colours, so the expected output can be worked out by hand, rounding included. The
 * fixture notes alloc_mem_total before each test and compares it afterwards, so every test has to
 * release the pictures it fills. Empty, one-pixel and short sources are included to show that
 * sampling stays inside the buffer.
 */
#include "gfxlib/gfx_thumb.h"

#include "core/core_state.h"
#include "core/log.h"
#include "support/frame_size.h"

#include "support/test_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// The picture must be 32-bit. Blue is the lowest byte of the value, and the fourth byte is the top
// one.
uint32_t px32(const picture &p, int x, int y)
{
    return reinterpret_cast<const uint32_t *>(p.pixels)[y * p.width + x];
}

// Pixel (x, y) holds x in blue, y in green and x + y in red.
void fill_numbered(picture &p)
{
    // Values wrap at 256, so in the 641-pixel picture column 256 has blue 0 again. The top byte
    // stays 0.
    for (int y = 0; y < p.height; y++)
        for (int x = 0; x < p.width; x++)
            reinterpret_cast<uint32_t *>(p.pixels)[y * p.width + x] =
                (uint32_t)((x + y) & 255) << 16 | (uint32_t)(y & 255) << 8 | (uint32_t)(x & 255);
}

class gfx_thumb_test : public ::testing::Test {
protected:
    void SetUp() override { start = alloc_mem_total; }
    // Runs after the test body, so a preview that failed to release the record's earlier pixels
    // would be noticed here.
    void TearDown() override { EXPECT_EQ(alloc_mem_total, start); }
    frame_size_guard size{x_res, y_res};
    int64_t start = 0;
};

}  // namespace

// Steps below one pixel: the first preview pixel averages source (0, 0)
// four times, the last samples row 22 and column 30.
TEST_F(gfx_thumb_test, preview_of_a_32x24_picture)
{
    picture src{}, pre{};
    gfx_picture_alloc32(&src, 32, 24);
    fill_numbered(src);
    gfx_preview_32x24(&src, &pre);
    ASSERT_EQ(pre.kind, gfx_kind_32bit);
    ASSERT_EQ(pre.width, 32);
    ASSERT_EQ(pre.height, 24);
    EXPECT_EQ(px32(pre, 0, 0), 0u);
    // The column step is 31 / 64 of a pixel. Output column 31 takes steps 62 and 63, at 30.03 and
    // 30.5, both in column 30; rows step by 23 / 48 and end at 22.04 and 22.5.
    EXPECT_EQ(px32(pre, 31, 23), px32(src, 30, 22) & 0xFFFFFF);

    picture grey{}, gpre{};
    gfx_picture_alloc8(&grey, 32, 24);
    for (int i = 0; i < 32 * 24; i++)
        grey.pixels[i] = (uint8_t)i;
    gfx_preview_32x24(&grey, &gpre);
    EXPECT_EQ(gpre.kind, gfx_kind_8bit);
    EXPECT_EQ(gpre.pixels[0], grey.pixels[0]);
    EXPECT_EQ(gpre.pixels[32 * 24 - 1], grey.pixels[22 * 32 + 30]);

    // A second preview into the same record releases the first.
    gfx_preview_32x24(&grey, &pre);
    EXPECT_EQ(pre.kind, gfx_kind_8bit);
    for (picture *p : {&src, &pre, &grey, &gpre})
        gfx_picture_release(p);
}

TEST_F(gfx_thumb_test, preview_of_a_large_picture_averages_four_samples)
{
    picture src{}, pre{};
    gfx_picture_alloc32(&src, 641, 481);
    fill_numbered(src);
    gfx_preview_32x24(&src, &pre);
    // dx = 640/64 = 10 pixels, dy = 480/48 = 10 rows: output (i, j) averages
    // columns 20i and 20i + 10 of rows 20j and 20j + 10.
    const int i = 3, j = 2;
    // Columns 60 and 70 of rows 40 and 50. Blue is (60 + 70 + 60 + 70) >> 2 = 65, green (40 + 40 +
    // 50 + 50) >> 2 = 45 and red (100 + 110 + 110 + 120) >> 2 = 110.
    uint32_t a = px32(src, 20 * i, 20 * j), b = px32(src, 20 * i + 10, 20 * j);
    uint32_t c = px32(src, 20 * i, 20 * j + 10), d = px32(src, 20 * i + 10, 20 * j + 10);
    for (int k = 0; k < 3; k++) {
        int sum = (a >> 8 * k & 255) + (b >> 8 * k & 255) + (c >> 8 * k & 255) + (d >> 8 * k & 255);
        EXPECT_EQ(px32(pre, i, j) >> 8 * k & 255, (uint32_t)sum >> 2) << "byte " << k;
    }
    EXPECT_EQ(px32(pre, i, j) >> 24, 0u);
    gfx_picture_release(&src);
    gfx_picture_release(&pre);
}

TEST_F(gfx_thumb_test, preview_of_an_empty_picture_is_black)
{
    picture empty{}, pre{};
    gfx_preview_32x24(&empty, &pre);
    // A source without pixels still yields a full 32x24 picture of 32-bit pixels, so callers can
    // draw the result without a special case.
    ASSERT_NE(pre.pixels, nullptr);
    EXPECT_TRUE(std::all_of(pre.pixels, pre.pixels + 32 * 24 * 4, [](uint8_t v) { return v == 0; }));
    gfx_picture_release(&pre);
}

TEST_F(gfx_thumb_test, thumb_36x27_samples_bilinear_and_flips)
{
    std::vector<uint32_t> src(72 * 54);
    for (int y = 0; y < 54; y++)
        for (int x = 0; x < 72; x++)
            src[y * 72 + x] = (uint32_t)(y * 4) << 8 | 100;
    picture t{}, f{};
    gfx_thumb_36x27(src.data(), 72, 54, &t, 0);
    gfx_thumb_36x27(src.data(), 72, 54, &f, 1);
    ASSERT_EQ(t.width, 36);
    ASSERT_EQ(t.height, 27);
    EXPECT_EQ(t.kind, gfx_kind_32bit);
    // The largest weight is 255 and the shift divides by 256, so even an exact hit loses a little:
    // 100 * 255 >> 8 = 99. Green is 0 in row 0, and the top byte is set to 255.
    EXPECT_EQ(px32(t, 0, 0), 0xFF000000u | 100 * 255 >> 8) << "weights {255, 0, 0, 0} at (0, 0)";
    for (int y = 0; y < 27; y++)
        for (int x = 0; x < 36; x++) {
            ASSERT_EQ(px32(t, x, y) >> 24, 255u);
            // The last argument mirrors the rows only: row 0 of the flipped picture is row 26 of
            // the other.
            ASSERT_EQ(px32(f, x, y), px32(t, x, 26 - y));
        }
    EXPECT_LT(px32(t, 5, 3) >> 8 & 255, px32(t, 5, 20) >> 8 & 255) << "green grows downwards";

    // One-pixel sources read nothing outside their buffer.
    uint32_t dot = 0x00102030;
    gfx_thumb_36x27(&dot, 1, 1, &t, 0);
    // The single pixel supplies all the samples. With the weight of 255 its bytes 0x10, 0x20 and
    // 0x30 become 15, 31 and 47.
    EXPECT_EQ(px32(t, 35, 26) & 0xFFFFFF, (0x10 * 255 >> 8) << 16 | (0x20 * 255 >> 8) << 8 | (0x30 * 255 >> 8));
    gfx_picture_release(&t);
    gfx_picture_release(&f);
}

TEST_F(gfx_thumb_test, thumb_128_averages_and_walks_either_way)
{
    const int w = 256, h = 64, rows = 8;
    std::vector<uint32_t> src(w * h);
    // The upper half is red and the lower half blue, so the first and last output pixels tell
    // which way the rows were walked.
    for (int y = 0; y < h; y++)
        std::fill_n(src.begin() + y * w, w, y < h / 2 ? 0x00C00000u : 0x000000C0u);
    std::vector<uint32_t> down(128 * rows), up(128 * rows);
    gfx_thumb_128(down.data(), 128, rows, src.data(), w, h, 0);
    // For a negative stride the caller passes the start of the last row, and each step of -w goes
    // one row up. The stride of 0 above walks down from the first row.
    gfx_thumb_128(up.data(), 128, rows, src.data() + (h - 1) * w, w, h, -w);
    EXPECT_EQ(down[0], 0xFFC00000u) << "a flat area averages to itself";
    EXPECT_EQ(down[128 * rows - 1], 0xFF0000C0u);
    EXPECT_EQ(up[0], 0xFF0000C0u) << "a negative stride starts at the last row";
    EXPECT_EQ(up[128 * rows - 1], 0xFFC00000u);

    // Tiny sources and no rows are safe.
    uint32_t one = 0x123456;
    std::vector<uint32_t> tiny(128 * 2, 7);
    gfx_thumb_128(tiny.data(), 128, 2, &one, 1, 1, 0);
    // The last of 2 * 128 pixels no longer holds the filler 7, so both rows were written. Plain
    // averaging keeps 0x123456 exact, unlike the weighted thumbnail.
    EXPECT_EQ(tiny[255], 0xFF123456u);
    gfx_thumb_128(tiny.data(), 128, 0, &one, 1, 1, 0);
}

TEST_F(gfx_thumb_test, fit_width_keeps_the_aspect_between_bars)
{
    size.set(64, 36);
    struct {
        const char *label;
        int w, h;
        int out_h, bar;
    } cases[] = {
        {"two_to_one", 32, 16, 36, 2},      // f = 32 rows between bars of 2
        {"four_to_three", 40, 30, 48, 0},   // f = 48: taller than the frame, no bars
        {"odd_gap", 64, 35, 36, 0},         // f = 35: bar of 0 above, one black row below
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        picture p{};
        gfx_picture_alloc32(&p, c.w, c.h);
        std::fill_n(reinterpret_cast<uint32_t *>(p.pixels), c.w * c.h, 0xFFFFFFFFu);
        // Set to a non-zero value so that the reset to 0 checked below can be seen.
        p.alpha = 2;
        gfx_picture_fit_width(&p);
        ASSERT_EQ(p.width, 64);
        ASSERT_EQ(p.height, c.out_h);
        EXPECT_EQ(p.alpha, 0);
        // The height that keeps the aspect at a width of 64: 64 * 16 / 32 = 32 rows, or 64 * 30 /
        // 40 = 48.
        const int f = 64 * c.h / c.w;
        for (int y = 0; y < p.height; y++) {
            // Rows outside this span must be black. Inside it, white comes out between 255 * 252
            // >> 8 = 251 and 255 * 255 >> 8 = 254, hence the limit of 250.
            bool image = y >= c.bar && y < c.bar + f;
            uint32_t v = px32(p, 10, y);
            // White through weights summing to 252..255 stays near white.
            for (int k = 0; k < 3; k++)
                ASSERT_EQ((v >> 8 * k & 255) >= 250, image) << "row " << y;
            ASSERT_EQ(v >> 24, 0u);
        }
        gfx_picture_release(&p);
    }
}

TEST_F(gfx_thumb_test, fit_width_of_grey_and_empty_pictures)
{
    size.set(16, 8);
    picture g{};
    gfx_picture_alloc8(&g, 8, 2);
    std::fill_n(g.pixels, 16, 200);
    gfx_picture_fit_width(&g);
    EXPECT_EQ(g.kind, gfx_kind_8bit);
    EXPECT_EQ(g.width, 16);
    EXPECT_EQ(g.height, 8);
    EXPECT_EQ(g.pixels[0], 0) << "bar";
    // The picture becomes 16 * 2 / 8 = 4 rows high between bars of (8 - 4) / 2 = 2, so row 3 lies
    // inside the image.
    EXPECT_NE(g.pixels[3 * 16 + 5], 0);
    gfx_picture_release(&g);

    log_capture log;
    picture empty{};
    // A width of 0 gives no aspect to keep, so the call reports it and leaves the record without
    // pixels.
    gfx_picture_fit_width(&empty);
    EXPECT_EQ(empty.pixels, nullptr);
    EXPECT_TRUE(log.contains_text("can't fit"));
}

TEST_F(gfx_thumb_test, grey_thumbnail_of_a_short_picture_stays_inside)
{
    picture pic{};
    gfx_picture_alloc8(&pic, 64, 100);
    for (int row = 0; row < 100; row++)
        for (int col = 0; col < 64; col++)
            pic.pixels[row * 64 + col] = (uint8_t)row;
    picture thumb{};
    gfx_thumb_grey_32x24(&pic, &thumb);
    ASSERT_EQ(thumb.width, 32);
    ASSERT_EQ(thumb.height, 24);
    // Rows 5 apart; the rows past the picture show its last row.
    for (int r = 0; r < 24; r++)
        EXPECT_EQ(thumb.pixels[r * 32 + 31], r * 5 < 100 ? r * 5 : 99) << r;
    gfx_picture_release(&thumb);
    gfx_picture_release(&pic);
}
