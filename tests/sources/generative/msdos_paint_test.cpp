// The ms-dos source's paint: text cells with their colours and the cursor
// bar, the monochrome graphics from their tables, clipping of a picture
// larger than the frame, and the way back to text.
#include "tests/sources/generative/msdos_fixture.h"

#include "core/source.h"
#include "gfxlib/gfx_text.h"
#include "sources/generative/generative_sources.h"
#include "sources/generative/msdos_host.h"
#include "support/frame_size.h"

using namespace msdos_test;

namespace {

class msdos_paint : public machine {
protected:
    void SetUp() override
    {
        machine::SetUp();
        std::memset(msdos_mem + linear(code_cs, 0), 0x90, 0x10000);
        msdos_screen = {};
    }
    uint32_t at(int x, int y) const { return frame[(size_t)y * 32 + x] & 0xFFFFFF; }
    void paint(int32_t budget = 0)
    {
        source_ctx ctx;
        void *f = frame.data();
        ctx.frame = &f;
        ctx.params = &budget;
        msdos_handler(msg_render, &ctx);
    }
    frame_size_guard size{32, 56};
    std::vector<uint32_t> frame = std::vector<uint32_t>(32 * 56, 0xFFFFFFFFu);
};

}  // namespace

TEST_F(msdos_paint, text_cells_take_their_colours_and_the_cursor_bar)
{
    // '_' (its bottom rows lit in the 8 x 14 font) yellow on blue in cell
    // (1, 0); a space on red at (0, 1); the cursor at (1, 1).
    msdos_mem[0xB8000 + 2] = '_';
    msdos_mem[0xB8000 + 3] = 0x1E;
    msdos_mem[0xB8000 + 160] = ' ';
    msdos_mem[0xB8000 + 161] = 0xC0;  // bit 7 is ignored: red, not grey
    msdos_screen.cursor_col = 1;
    msdos_screen.cursor_row = 1;
    paint();
    EXPECT_EQ(at(16, 0), 0x0000AAu);
    int lit = 0;
    for (int y = 0; y < 28; y++)
        for (int x = 16; x < 32; x++)
            lit += at(x, y) == 0xFFFF55u;
    EXPECT_GT(lit, 0) << "the glyph in yellow";
    EXPECT_EQ(lit % 4, 0) << "pixels doubled";
    EXPECT_EQ(at(5, 40), 0xAA0000u);
    EXPECT_EQ(at(18, 28 + 26), 0xC0C0C0u);
    EXPECT_EQ(at(30, 28 + 26), 0xC0C0C0u);
    EXPECT_EQ(at(17, 28 + 26), 0x000000u);
    EXPECT_EQ(at(18, 28 + 25), 0x000000u);
}

TEST_F(msdos_paint, monochrome_graphics_follow_the_tables_and_go_back_to_text)
{
    frame_size_guard small{32, 8};
    msdos_ports[0x3B8] = 2;
    msdos_gfx_width = 16;
    msdos_gfx_height = 4;
    msdos_mem[0xB0000] = 0xA0;  // group 0: the high nibble 1010
    msdos_mem[0xB0000 + 0x2000] = 0x09;  // row 1's first pair: group 5 takes the low nibble
    paint();
    ASSERT_TRUE(msdos_screen.graphics_active);
    // The picture is centred: it starts at (8, 2).
    const uint32_t lit = 0xE0E0C0u;
    EXPECT_EQ(at(8, 2), lit);
    EXPECT_EQ(at(9, 2), 0u);
    EXPECT_EQ(at(10, 2), lit);
    EXPECT_EQ(at(11, 2), 0u);
    EXPECT_EQ(at(7, 2), 0u);
    // Row 1 reads interleave 1 (0x2000): groups 4 and 5 share byte 0x2000.
    EXPECT_EQ(at(12, 3), lit);
    EXPECT_EQ(at(15, 3), lit);
    // Bit 1 off: text again on the next frame.
    msdos_ports[0x3B8] = 0;
    paint();
    EXPECT_FALSE(msdos_screen.graphics_active);
}

TEST_F(msdos_paint, a_picture_larger_than_the_frame_and_the_table_is_clipped)
{
    frame_size_guard small{32, 8};
    msdos_ports[0x3B8] = 2;
    msdos_mem[0x4AC] = 1;  // colour
    msdos_gfx_width = 255 * 16;
    msdos_gfx_height = 255 * 4;
    std::memset(msdos_mem + 0xB8000, 0xFF, 0x8000);
    paint();
    EXPECT_TRUE(msdos_screen.graphics_active);
    // Changing the size while graphics are active rebuilds the tables.
    msdos_gfx_width = 16;
    msdos_gfx_height = 4;
    std::fill(frame.begin(), frame.end(), 0);
    paint();
    EXPECT_EQ(at(8, 2), 0xE0E0C0u);
    EXPECT_EQ(at(7, 2), 0u);
}

// ---- whole small frames worked from the paint's rules ----------------------

namespace {

// The text colours by attribute nibble, as (red, green, blue).
constexpr uint8_t text_rgb[16][3] = {
    {0, 0, 0},     {0, 0, 170},   {0, 170, 0},    {0, 170, 170},  {170, 0, 0},    {170, 0, 170},
    {170, 85, 0},  {170, 170, 170}, {85, 85, 85}, {85, 85, 255},  {85, 255, 85},  {85, 255, 255},
    {255, 85, 85}, {255, 85, 255}, {255, 255, 85}, {255, 255, 255},
};
uint32_t text_colour(int n) { return (uint32_t)text_rgb[n][0] << 16 | text_rgb[n][1] << 8 | text_rgb[n][2]; }

// A frame compared pixel by pixel; the first difference is reported.
::testing::AssertionResult same_frame(const std::vector<uint32_t> &got, const std::vector<uint32_t> &want)
{
    for (size_t i = 0; i < want.size(); i++)
        if (got[i] != want[i])
            return ::testing::AssertionFailure() << "pixel (" << i % x_res << ", " << i / x_res << "): " << std::hex
                                                 << got[i] << ", not " << want[i];
    return ::testing::AssertionSuccess();
}

}  // namespace

// Sixteen by sixteen cells carry the 256 attributes (bit 7 ignored: the
// background takes bits 4-6), each a different glyph doubled to 16 x 28;
// the cursor bar on the bottom row is cut by the frame's last row.
TEST_F(msdos_paint, a_text_screen_with_every_attribute_and_the_cursor)
{
    frame_size_guard cells{16 * 16, 28 * 16};
    frame.assign((size_t)x_res * y_res, 0xFFFFFFFFu);
    for (int n = 0; n < 80 * 25; n++) {
        const int r = n / 80, c = n % 80;
        msdos_mem[0xB8000 + 2 * n] = (uint8_t)(0x21 + (r * 16 + c) % 94);
        msdos_mem[0xB8001 + 2 * n] = (uint8_t)(r * 16 + c);
    }
    msdos_screen.cursor_col = 5;
    msdos_screen.cursor_row = 15;
    paint();
    const gfx_font &font = gfx_fonts[gfx_font_text_mode];
    std::vector<uint32_t> want((size_t)x_res * y_res);
    for (int r = 0; r < 16; r++)
        for (int c = 0; c < 16; c++) {
            const int attr = r * 16 + c, ch = 0x21 + attr % 94;
            const uint8_t *glyph = font.glyphs + (size_t)(ch - font.first_char) * font.height * font.row_bytes;
            for (int y = 0; y < 28; y++)
                for (int x = 0; x < 16; x++) {
                    const bool lit = glyph[(y / 2) * font.row_bytes] & (0x80 >> (x / 2));
                    want[(size_t)(28 * r + y) * x_res + 16 * c + x] = text_colour(lit ? attr & 15 : (attr >> 4) & 7);
                }
        }
    // Columns 16 x 5 + 2 to + 14, rows 28 x 15 + 26 to + 28 (the last one
    // is past the frame).
    for (int y = 446; y < 448; y++)
        for (int x = 82; x <= 94; x++)
            want[(size_t)y * x_res + x] = 0xC0C0C0;
    EXPECT_TRUE(same_frame(frame, want));
}

// The graphics output of a 16 x 4 picture centred in a 32 x 8 frame, from
// the nibble tables and group addresses: monochrome at B000:0000, at
// B800:0000 with port 0x3B8 bit 7, and colour (always B800:0000).
TEST_F(msdos_paint, graphics_pixels_from_the_tables_and_addresses)
{
    frame_size_guard small{32, 8};
    constexpr int X = 16, Y = 4;
    constexpr uint16_t words[4] = {0x0000, 0x1F1F, 0xE3E3, 0xFFFF};
    const struct {
        const char *what;
        bool colour;
        uint8_t port;
        uint32_t base;
    } cases[] = {
        {"monochrome", false, 0x02, 0xB0000},
        {"monochrome, bit 7", false, 0x82, 0xB8000},
        {"colour", true, 0x02, 0xB8000},
    };
    for (uint32_t i = 0xB0000; i < 0xC0000; i++)
        msdos_mem[i] = (uint8_t)(i * 37 + 11 + i / 0x2000);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        msdos_screen = {};
        msdos_ports[0x3B8] = c.port;
        msdos_mem[0x4AC] = c.colour;
        msdos_gfx_width = X;
        msdos_gfx_height = Y;
        std::fill(frame.begin(), frame.end(), 0xFFFFFFFFu);
        paint();
        std::vector<uint32_t> want((size_t)x_res * y_res, 0);
        const int first = ((y_res - Y) * x_res + x_res - X) / 2;
        for (int g = 0; g < X * Y / 4; g++) {
            const int band = c.colour ? (2 * g / X) & 1 : (4 * g / X) & 3;
            const int address = (g / X) * (X / 8) + band * 0x2000 + (g / 2) % (X / 8);
            const uint8_t byte = msdos_mem[c.base + address];
            const int k = g & 1 ? byte & 15 : byte >> 4;
            for (int p = 0; p < 4; p++) {
                uint8_t v;
                if (c.colour)
                    v = (uint8_t)(words[p < 2 ? k >> 2 : k & 3] >> (8 * (p & 1)));
                else
                    v = (k >> (3 - p)) & 1 ? 0xFF : 0;
                const uint32_t blue = (v * 64) & 0xFF, green = (v & 0x1C) * 8, red = v & 0xE0;
                want[(size_t)first + (size_t)(g / (X / 4)) * x_res + (g % (X / 4)) * 4 + p] = red << 16 | green << 8 | blue;
            }
        }
        EXPECT_TRUE(same_frame(frame, want));
    }
}
