// Bitmap-font text.
#include "gfxlib/gfx_text.h"

#include "frame_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>

namespace {

// One row per font, in the order of gfx_fonts. The code range is inclusive at both ends, so the
// first font covers 128 codes.
TEST(gfx_fonts, cells_ranges_and_glyph_data)
{
    struct font_case {
        uint8_t width, height, row_bytes, proportional, first, last;
    } cases[gfx_font_count] = {
        {6, 6, 1, 1, 0, 127}, {6, 6, 1, 0, 32, 127}, {8, 8, 1, 0, 0, 255}, {16, 16, 2, 0, 32, 127},
        {8, 16, 1, 0, 0, 255}, {8, 14, 1, 0, 0, 255}, {8, 8, 1, 0, 0, 255},
    };
    for (int i = 0; i < gfx_font_count; i++) {
        const gfx_font &f = gfx_fonts[i];
        const font_case &c = cases[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(f.width, c.width);
        EXPECT_EQ(f.height, c.height);
        EXPECT_EQ(f.row_bytes, c.row_bytes);
        EXPECT_EQ(f.proportional, c.proportional);
        EXPECT_EQ(f.first_char, c.first);
        EXPECT_EQ(f.last_char, c.last);
        // Every font has ink for a letter and a digit.
        for (uint8_t code : {'A', '7'}) {
            // Glyphs lie one after another from first_char on, height x row_bytes bytes each. For
            // 'A' in the 16 x 16 font that is (65 - 32) x 16 x 2 = byte 1056, and the 32 bytes
            // from there must hold some ink.
            size_t start = (size_t)(code - f.first_char) * f.height * f.row_bytes, ink = 0;
            for (size_t k = 0; k < (size_t)f.height * f.row_bytes; k++)
                ink += f.glyphs[start + k] != 0;
            EXPECT_GT(ink, 0u) << code;
        }
    }
    // 768 is 128 codes x 6 rows of one byte, the size of this font's glyph data.
    EXPECT_EQ(gfx_fonts[0].widths_offset, 768);
}

TEST(gfx_fonts, proportional_widths)
{
    // Each digit is the advance of one code, sixteen to a string, from code 32 on. The third
    // string starts at 64, so its second digit gives 'A' an advance of 5.
    const char *lines[] = {
        "4 2 4 6 6 6 6 2 3 3 6 6 3 5 2 6", "5 4 5 5 4 5 5 5 5 5 2 3 4 5 4 4",
        "6 5 5 5 5 5 5 5 5 4 5 5 5 6 5 5", "5 5 5 5 6 5 5 6 5 6 5 3 6 3 6 7",
        "4 5 5 5 5 5 4 5 5 2 4 4 2 6 5 5", "5 5 5 5 4 5 5 6 5 5 5 3 2 3 5 6",
    };
    int code = 32;
    for (const char *line : lines)
        for (const char *p = line; *p; p++) {
            // Only a digit moves the code on, so a digit left out would shift the check of every
            // code after it.
            if (*p != ' ') {
                EXPECT_EQ(gfx_text_advance(0, (uint8_t)code), *p - '0') << code;
                code++;
            }
        }
    for (int c = 0; c < 32; c++)
        EXPECT_EQ(gfx_text_advance(0, (uint8_t)c), c >= 1 && c <= 4 ? 6 : c == 7 ? 1 : 0) << c;
}

// The pixels one text leaves on a fresh frame.
// The small fonts are the GUI's too: five rows of ink over an empty row,
// ink only within the advance, and the fixed font's glyphs one pixel right
// of the proportional ones.
TEST(gfx_fonts, small_fonts_draw_five_rows_and_the_fixed_one_sits_a_pixel_right)
{
    const gfx_font &prop = gfx_fonts[0], &fixed = gfx_fonts[1];
    for (int code = 0; code <= 127; code++) {
        // The proportional font starts at code 0 and the fixed one at 32, hence the different
        // index for the same character.
        const uint8_t *g = prop.glyphs + code * 6;
        EXPECT_EQ(g[5], 0) << "code " << code << ": the sixth row stays empty";
        const int width = gfx_text_advance(0, (uint8_t)code);
        // The top bit is the leftmost pixel, so the mask keeps what lies right of the advance: 4
        // gives 0x0F. An advance of 0 gives 0xFF, which means the glyph must be blank.
        for (int r = 0; r < 6; r++)
            EXPECT_EQ(g[r] & (0xFF >> std::min(width, 8)), 0) << "code " << code << " row " << r;
        if (code < 32)
            continue;
        const uint8_t *f = fixed.glyphs + (code - 32) * 6;
        for (int r = 0; r < 6; r++)
            EXPECT_EQ(f[r], g[r] >> 1) << "code " << code << " row " << r;
    }
}

std::vector<uint32_t> render(int32_t w, int32_t h, int32_t x, int32_t y, uint8_t font, const std::string &text)
{
    test_frame f(w, h);
    gfx_text_draw(f.data(), x, y, font, text, 0xABCDEF);
    return f.pixels;
}

// Zero counts as background, so the ink of b wins and the rest of a stays. This equals drawing
// both texts on one frame as long as the colour isn't 0.
std::vector<uint32_t> overlay(std::vector<uint32_t> a, const std::vector<uint32_t> &b)
{
    for (size_t i = 0; i < a.size(); i++)
        if (b[i])
            a[i] = b[i];
    return a;
}

TEST(gfx_text_draw, newline_returns_to_x_one_height_down)
{
    // Font 2 is 8 rows high, so the second line belongs at 20 + 8 = 28.
    auto both = render(64, 64, 10, 20, 2, "A\nB");
    auto apart = overlay(render(64, 64, 10, 20, 2, "A"), render(64, 64, 10, 28, 2, "B"));
    EXPECT_EQ(both, apart);
    // Two blank frames would be equal too, so some ink is required.
    EXPECT_NE(std::count(both.begin(), both.end(), 0xABCDEFu), 0);
}

TEST(gfx_text_draw, pen_advance_proportional_and_fixed)
{
    EXPECT_EQ(gfx_text_advance(0, 'i') + gfx_text_advance(0, 'l'), 4);
    EXPECT_EQ(gfx_text_advance(1, 'i') + gfx_text_advance(1, 'l'), 12);
    // 'i' and 'l' advance 2 pixels each, which puts the H at x 4.
    auto il = render(40, 10, 0, 0, 0, "ilH");
    auto h = overlay(render(40, 10, 0, 0, 0, "il"), render(40, 10, 4, 0, 0, "H"));
    EXPECT_EQ(il, h);
}

TEST(gfx_text_draw, left_of_frame_is_not_drawn_right_edge_is_cut)
{
    test_frame f(32, 16);
    // A negative x or y drops the whole glyph, although five columns or seven rows of it would
    // fall inside the frame.
    gfx_text_draw(f.data(), -3, 2, 2, "H", 0xFFFFFF);
    gfx_text_draw(f.data(), 4, -1, 2, "H", 0xFFFFFF);
    EXPECT_EQ(f.changed(), 0u);
    auto full = render(32, 16, 10, 2, 2, "H");
    // From x 29 only columns 29 to 31 are left, and they must match the first three columns of the
    // uncut H.
    auto cut = render(32, 16, 29, 2, 2, "H");
    for (int y = 0; y < 16; y++)
        for (int x = 0; x < 3; x++)
            EXPECT_EQ(cut[(size_t)(y * 32 + 29 + x)], full[(size_t)(y * 32 + 10 + x)]);
}

TEST(gfx_text_draw, codes_outside_the_font_draw_nothing)
{
    // These fonts end at 127, so 0x80 and 0xFF lie outside them. Code 5 is below the first code of
    // fonts 1 and 3; font 0 has it, but with no advance and no ink.
    for (uint8_t font : {0, 1, 3}) {
        test_frame f(64, 32);
        gfx_text_draw(f.data(), 0, 0, font, "\x80\xff\x05", 0xFFFFFF);
        EXPECT_EQ(f.changed(), 0u);
        EXPECT_EQ(gfx_text_advance(font, 0xFF), gfx_fonts[font].width);
    }
    test_frame f(8, 8);
    gfx_text_draw(f.data(), 0, 0, 7, "A", 0xFFFFFF);     // no such font
    EXPECT_EQ(f.changed(), 0u);
}

TEST(gfx_text_printf, formats_in_the_thread_colour_and_cuts_at_255)
{
    // All 300 characters would need 1800 pixels, so at this width a shorter result comes from the
    // text limit and not from the frame's edge.
    test_frame f(2000, 8);
    gfx_text_colour = 0x123456;
    gfx_text_printf(f.data(), 0, 0, 1, "%s", std::string(300, '#').c_str());
    gfx_text_colour = 0x00FFFFFF;
    int last = -1;
    for (int x = 0; x < 2000; x++)
        for (int y = 0; y < 8; y++)
            if (f.at(x, y)) {
                EXPECT_EQ(f.at(x, y), 0x123456u);
                last = x;
            }
    // The last ink must lie in the 255th cell, columns 1524 to 1529.
    EXPECT_GE(last, 254 * 6);
    EXPECT_LT(last, 255 * 6);
    uint32_t seen = 0;
    std::thread([&] { seen = gfx_text_colour; }).join();
    EXPECT_EQ(seen, 0x00FFFFFFu);
}

TEST(gfx_text_draw, every_glyph_on_a_uhd_frame_corner)
{
    // The text starts 140 columns from the right edge and 10 rows above the bottom, so glyphs run
    // into both. Code 10 acts as a newline and sends the rest one font height down.
    test_frame f(3840, 2160);
    std::string all;
    for (int c = 1; c < 256; c++)
        all += (char)c;
    for (uint8_t font = 0; font < gfx_font_count; font++)
        gfx_text_draw(f.data(), 3700, 2150, font, all, 0xFFFFFF);
    EXPECT_GT(f.changed(), 0u);
}

}    // namespace
