/*
 * Checks the GUI's text output from the font bytes up to finished pixels. The fixture runs the
 * setup on a bitmap of a given size, and the tests then read the global state it leaves: the cell
 * screen, the clip, the font bytes and one outlined picture per glyph. The small-font tests need
 * no setup; they print into pictures they allocate and release themselves. The production font is
 * read from disk as plain bytes, without the GUI.
 */
#include "gui/gui_font.h"

#include "core/log.h"
#include "gfxlib/gfx_text.h"
#include "gui/gui_small_font.h"
#include "gui_fixture.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(gui_font, setup_sizes_the_screen_and_resets_the_state)
{
    // Set to a nonzero value beforehand, so the 0 expected below can only come from the setup's
    // reset.
    gui_capture = 1;
    // Cells are 8 x 8 pixels, so 80 x 40 gives 10 columns and 5 rows, and the clip's last pixel is
    // (79, 39).
    gui_fixture gui(80, 40);
    ASSERT_TRUE(gui.setup_ok);
    EXPECT_EQ(gui_text_screen.columns, 10);
    EXPECT_EQ(gui_text_screen.rows, 5);
    EXPECT_EQ(gui_capture, 0);
    EXPECT_EQ(gui_repaint_count, 2);
    EXPECT_EQ(gui_extent.x, 10);
    EXPECT_EQ(gui_clip.x1, 79);
    EXPECT_EQ(gui_clip.y1, 39);
    EXPECT_EQ(gui_pointer.x, 512);
    EXPECT_TRUE(gui_dirty_list.recording);
    EXPECT_EQ(memcmp(gui_font.data(), test_font_bytes().data(), gui_font_bytes), 0);
    // An empty screen: nothing to render.
    gui_refresh_cells(gui_bitmap, gui_width * 4);
    EXPECT_EQ(gui_dirty_list.count, 0);
}

TEST(gui_font, a_missing_or_short_font_fails_the_setup_with_a_log_line)
{
    // A font is 256 glyphs of 8 row bytes, 2048 in all. 2047 is the longest size that is still
    // short, and size 0 hands over an empty vector.
    for (size_t size : {(size_t)0, (size_t)2047}) {
        log_capture log;
        gui_fixture gui(64, 32, size ? test_font_bytes(size) : std::vector<uint8_t>{});
        EXPECT_FALSE(gui.setup_ok) << size;
        EXPECT_TRUE(log.contains_text("guidev7.fnt")) << size;
        // The screen is still there, with blank glyphs.
        EXPECT_EQ(gui_text_screen.columns, 8);
        EXPECT_EQ(gui_font[8 * 'A'], 0);
    }
}

TEST(gui_font, glyph_pictures_carry_the_glyph_and_its_outline)
{
    std::vector<uint8_t> font(2048, 0);
    // The picture is the 8 x 8 glyph with a one-pixel margin on each side, hence 10 x 10. The
    // glyph's pixel (0, 0) therefore lands at (1, 1), where even a corner pixel has room for its
    // outline.
    font[7 * 8 + 0] = 0x80;     // glyph 7: the top-left pixel alone
    gui_fixture gui(64, 32, font);
    const picture &p = gui_glyph_pictures[7];
    ASSERT_EQ(p.kind, gfx_kind_8bit);
    ASSERT_EQ(p.width, 10);
    ASSERT_EQ(p.height, 10);
    auto at = [&](int x, int y) { return p.pixels[y * 10 + x]; };
    // Three values occur in a glyph picture: 255 for the glyph, 1 for its outline and 0 for the
    // rest.
    EXPECT_EQ(at(1, 1), 255);
    // Up, left, up-left, right, down, down-right; never up-right or down-left.
    for (auto [x, y] : {std::pair{1, 0}, {0, 1}, {0, 0}, {2, 1}, {1, 2}, {2, 2}})
        EXPECT_EQ(at(x, y), 1) << x << "," << y;
    EXPECT_EQ(at(2, 0), 0);
    EXPECT_EQ(at(0, 2), 0);
    const picture &empty = gui_glyph_pictures[32];
    for (int i = 0; i < 100; i++)
        ASSERT_EQ(empty.pixels[i], 0);
}

TEST(gui_small_font, measures_lines_by_their_advances)
{
    int32_t w = 0, h = 0;
    // An empty text still measures one line of 6 pixels.
    gui_text_measure(&w, &h, "%s", "");
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 6);
    gui_text_measure(&w, &h, "AA\ni0");     // 10 wide, then 2 + 5
    EXPECT_EQ(w, 10);
    EXPECT_EQ(h, 12);
    // The newline opens a second line even with nothing after it, so the height is 2 * 6 = 12.
    gui_text_measure(&w, &h, "A\n");
    EXPECT_EQ(w, 5);
    EXPECT_EQ(h, 12);
}

TEST(gui_small_font, prints_whole_glyphs_only)
{
    picture p{};
    // Each 'A' advances 5 pixels, so two fill columns 0 to 9 and leave 2 of the 12 columns, too
    // few for a third.
    gfx_picture_alloc8(&p, 12, 6);
    // The colour is wider than a pixel of this picture; only its low byte, 0xFF, may arrive.
    gui_picture_printf(&p, 0x1FF, 0, 0, "%s", "AAA");     // the third 'A' (x 10..14) does not fit
    int set_left = 0, set_right = 0;
    for (int y = 0; y < 6; y++)
        for (int x = 0; x < 12; x++) {
            uint8_t v = p.pixels[y * 12 + x];
            ASSERT_TRUE(v == 0 || v == 0xFF);
            (x < 10 ? set_left : set_right) += v != 0;
        }
    EXPECT_GT(set_left, 0);
    EXPECT_EQ(set_right, 0);
    gfx_picture_release(&p);
}

// The GUI prints with the graphics library's two small fonts, not a copy
// of its own: every glyph comes out as the font records hold it.
TEST(gui_small_font, glyphs_are_the_graphics_library_small_fonts)
{
    struct {
        const char *name;
        void (*draw)(picture *, uint32_t, int32_t, int32_t, uint8_t);
        const gfx_font &font;
    } printers[] = {{"proportional", gui_picture_glyph, gfx_fonts[0]}, {"mono", gui_bitmap_glyph, gfx_fonts[1]}};
    for (const auto &pr : printers) {
        for (int code = pr.font.first_char; code <= 127; code++) {
            picture p{};
            gfx_picture_alloc8(&p, 8, 6);
            pr.draw(&p, 255, 0, 0, (uint8_t)code);
            // A proportional font keeps its widths in the same byte array as its rows. They are
            // indexed by the full character code, whereas the rows below count from first_char.
            const int width = pr.font.proportional ? pr.font.glyphs[pr.font.widths_offset + code] : pr.font.width;
            const uint8_t *rows = pr.font.glyphs + (code - pr.font.first_char) * 6;
            for (int y = 0; y < 6; y++)
                for (int x = 0; x < 8; x++) {
                    // The top bit of a row byte is the leftmost pixel. Bits at or beyond the
                    // glyph's width must not be drawn.
                    const bool ink = x < width && (rows[y] & (0x80 >> x));
                    ASSERT_EQ(p.pixels[y * 8 + x], ink ? 255 : 0)
                        << pr.name << " code " << code << " at " << x << "," << y;
                }
            gfx_picture_release(&p);
        }
    }
}

TEST(gui_small_font, the_mono_font_sits_one_pixel_right_and_prints_32_bit_colours)
{
    picture p{};
    gfx_picture_alloc32(&p, 12, 6);
    gui_bitmap_printf(&p, 0x00ABCDEF, 0, 0, "|");
    uint32_t px[12 * 6];
    // The picture holds its pixels as bytes, so they are copied out to be compared as 32-bit
    // values.
    memcpy(px, p.pixels, sizeof px);
    EXPECT_EQ(px[0], 0u);
    EXPECT_EQ(px[1], 0x00ABCDEFu);
    gfx_picture_release(&p);
}

}  // namespace

namespace {

TEST(gui_font, the_production_font_draws_ascii_and_every_glyph_the_pages_use)
{
    std::vector<uint8_t> font = read_file(std::string(MORPHOTRACK_GUIDATA_DIR) + "/morphotrack/gui/guidev7.fnt");
    ASSERT_EQ(font.size(), 2048u);
    // Tells whether a glyph has at least one pixel set: its 8 rows start at code * 8.
    auto drawn = [&](int code) {
        for (int r = 0; r < 8; r++)
            if (font[(size_t)code * 8 + (size_t)r])
                return true;
        return false;
    };
    for (int c = 33; c < 127; c++)
        EXPECT_TRUE(drawn(c)) << c;
    for (int c = 0; c < 10; c++)
        EXPECT_TRUE(drawn(c)) << c;
    for (int c : {1, 14, 16, 17, 26, 29, 129, 130, 132, 133, 134, 135, 144, 147, 148, 151, 152, 155, 159,
                  160, 161, 162, 163, 165, 166, 169, 170, 174, 175, 181, 182, 196, 203, 207, 208, 209, 250})
        EXPECT_TRUE(drawn(c)) << c;
    // Space and 255 must stay blank, as 255 is what an empty cell of the text screen holds.
    EXPECT_FALSE(drawn(' '));
    EXPECT_FALSE(drawn(255));
}

}  // namespace

namespace {

TEST(gui_small_font, a_combo_name_picture_is_as_wide_as_its_name)
{
    picture p{};
    gfx_picture_alloc8(&p, 50, 50);
    int64_t before = alloc_mem_total;
    gui_combo_name_picture(&p, "Ai");
    // The advances of 'A' and 'i' are 5 and 2, which makes 7.
    EXPECT_EQ(p.width, 7);
    EXPECT_EQ(p.height, 7);
    // The total must fall by 2500 - 49 = 2451 bytes: the old 50 x 50 buffer is given back when the
    // new one is made.
    EXPECT_EQ(alloc_mem_total - before, 7 * 7 - 50 * 50);
    int lit = 0;
    for (int i = 0; i < 49; i++)
        lit += p.pixels[i] == 255;
    EXPECT_GT(lit, 0);
    gui_combo_name_picture(&p, "");
    EXPECT_EQ(p.pixels, nullptr);
}

}  // namespace
