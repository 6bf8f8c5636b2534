/*
 * Checks the text cell grid in two stages: marked-up strings become glyphs, colours and flags in
 * cells, then gui_refresh_cells turns changed cells into bitmap pixels and dirty rectangles. The
 * first stage is read back through the fixture's glyph_at, colour_at and flags_at, the second
 * through its pixel method and gui_dirty_list. Grid, dirty list, origin and output frame are
 * globals, so several tests set the rectangle count to 0 right before the step they measure. A
 * changed cell is rendered on two refreshes, so a test that needs a quiet grid refreshes twice
 * first.
 */
#include "gui/gui_text.h"

#include "gui_fixture.h"
#include "mixer/mixer.h"
#include "support/frame_size.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A row may list one cell more than the print fills. That last 255 shows the print stopped there,
// since 255 is what an unwritten or cleared cell holds. "ab" advances 2 and lists 'a', 'b', 255.
struct markup_case {
    const char *name;
    std::string text;
    int32_t advanced;
    std::vector<uint8_t> glyphs;    // cells 0.. after the print
    // Must be at least as long as glyphs, because the test walks glyphs and uses the same index
    // here.
    std::vector<uint8_t> colours;
};

// Every case prints at cell (0, 0) after "#0a#" set nothing: each call
// starts in colour 0.
const markup_case markup_cases[] = {
    {"plain", "ab", 2, {'a', 'b', 255}, {0, 0, 0}},
    {"colour code", "#0a#X", 1, {'X', 255}, {0x0A, 0}},
    {"long colour code uses its first two digits", "#1234567#X", 1, {'X', 255}, {0x12, 0}},
    {"colour code of one digit changes nothing", "#5#X", 1, {'X'}, {0x00}},
    {"bad first digit keeps the foreground as background", "#0a#A#z3#B", 2, {'A', 'B'}, {0x0A, 0xA3}},
    {"bad second digit gives foreground 0", "#1z#X", 1, {'X'}, {0x10}},
    {"doubled marks print themselves", "##~~^^", 3, {'#', '~', '^'}, {0, 0, 0}},
    {"glyph code", "~196~", 1, {196, 255}, {0, 0}},
    {"glyph codes in colour", "#20#~196~~196~", 2, {196, 196}, {0x20, 0x20}},
    {"glyph code modulo 256", "~300~", 1, {44}, {0}},
    {"glyph code with blanks and sign", "~ -1~", 1, {255}, {0}},
    {"unclosed glyph code writes glyph 1, resumes after ten characters", "~123456789AB", 3,
     {1, 'A', 'B'}, {0, 0, 0}},
    {"unclosed glyph code at the end", "ab~12", 3, {'a', 'b', 1, 255}, {0, 0, 0, 0}},
    {"unclosed colour code at the end", "ab#0a", 2, {'a', 'b', 255}, {0, 0, 0}},
    {"capitals", "^Aab^acd", 4, {'A', 'B', 'c', 'd'}, {0, 0, 0, 0}},
    {"font digits", "^O12^o3", 3, {1, 2, '3'}, {0, 0, 0}},
    {"unknown code is skipped", "a^xb", 2, {'a', 'b'}, {0, 0}},
    {"trailing caret takes a cell", "ab^", 3, {'a', 'b', 255}, {0, 0, 0}},
};

class markup : public testing::TestWithParam<markup_case> {};

TEST_P(markup, writes_the_cells)
{
    gui_fixture gui;
    const markup_case &c = GetParam();
    EXPECT_EQ(gui_print_text(0, 0, c.text.c_str()), c.advanced);
    for (size_t i = 0; i < c.glyphs.size(); i++) {
        EXPECT_EQ(gui.glyph_at((int32_t)i, 0), c.glyphs[i]) << "cell " << i;
        EXPECT_EQ(gui.colour_at((int32_t)i, 0), c.colours[i]) << "cell " << i;
    }
}

// gtest takes letters, digits and underscores in a test name, so the readable row names with their
// blanks go through case_name.
INSTANTIATE_TEST_SUITE_P(gui_text, markup, testing::ValuesIn(markup_cases),
                         case_name<testing::TestParamInfo<markup_case>>);

// Both literals hold a zero in the middle, which ends the text for the printer, with "YY" lying
// behind it as bait. An open glyph code resumes ten characters on, which here would be past the
// zero, so a 'Y' in a cell proves an overrun.
TEST(gui_text, an_open_code_never_reads_past_the_end_of_the_text)
{
    gui_fixture gui;
    for (const char *text : {"X~12\0YY", "X#0\0YY"}) {
        // Both strings print at the same cells, so the grid is made anew and the second check
        // cannot see what the first one left.
        gui_text_reset();
        ASSERT_TRUE(gui_text_alloc(16, 2));
        gui_print_text(0, 0, text);
        EXPECT_NE(gui.glyph_at(2, 0), 'Y');
        EXPECT_NE(gui.glyph_at(1, 0), 'Y');
    }
}

// The switches work in pairs: ^+ sets flag 2 until ^- takes it away, and ^0 sets the transparent
// flag until ^1 does. The codes take no cell themselves, so a, b, c and d land in columns 0 to 3.
TEST(gui_text, switches_set_the_cell_flags)
{
    gui_fixture gui;
    gui_print_text(0, 0, "^+a^-b^0c^1d");
    EXPECT_EQ(gui.flags_at(0, 0), 2);
    EXPECT_EQ(gui.flags_at(1, 0), 0);
    EXPECT_EQ(gui.flags_at(2, 0), gui_flag_transparent);
    EXPECT_EQ(gui.flags_at(3, 0), 0);
}

TEST(gui_text, printing_stops_at_the_right_edge_and_outside_rows)
{
    gui_fixture gui(32, 16);    // 4 x 2 cells
    // Column 2 of 4 leaves room for two characters, so the result is 2 and not 6. Cell (0, 1)
    // staying 255 shows that the rest is dropped, not wrapped.
    EXPECT_EQ(gui_print_text(2, 0, "abcdef"), 2);
    EXPECT_EQ(gui.glyph_at(3, 0), 'b');
    EXPECT_EQ(gui.glyph_at(0, 1), 255);
    EXPECT_EQ(gui_print_text(0, 2, "x"), 0);
    EXPECT_EQ(gui_print_text(0, -1, "x"), 0);
}

TEST(gui_text, printf_formats_once_at_the_origin)
{
    gui_fixture gui;
    gui_origin = {3, 1};
    // The origin is added to the cell: (3, 1) + (1, 1) = (4, 2). The '%' that comes from the
    // argument must survive, which fails if the finished text goes through formatting a second
    // time.
    EXPECT_EQ(gui_printf(1, 1, "%s", "5%"), 2);
    EXPECT_EQ(gui.glyph_at(4, 2), '5');
    EXPECT_EQ(gui.glyph_at(5, 2), '%');
    // A label takes no arguments, yet "%%" still folds to one '%' and a lone one at the end prints
    // itself: "a%b%", 4 cells from column 3 to 6.
    EXPECT_EQ(gui_print_label(0, 0, "a%%b%"), 4);
    EXPECT_EQ(gui.glyph_at(4, 1), '%');
    EXPECT_EQ(gui.glyph_at(6, 1), '%');
}

// Counts the cells a label takes without printing it: a glyph code is one cell, a colour code
// none, a doubled mark one. "#0b#~133~WATCH~134~" gives 1 + 5 + 1 = 7, and the open "#0" at the
// end of "ab#0" adds nothing.
TEST(gui_text, cells_of_marked_up_labels)
{
    EXPECT_EQ(gui_text_cells("#0b#~133~WATCH~134~"), 7);
    EXPECT_EQ(gui_text_cells("##~~"), 2);
    EXPECT_EQ(gui_text_cells("#0a#~17~~181~#00#ab#0a#~181~~16~"), 6);
    EXPECT_EQ(gui_text_cells("ab#0"), 2);
    EXPECT_EQ(gui_text_cells(""), 0);
}

TEST(gui_text, a_changed_cell_is_rendered_on_exactly_two_refreshes)
{
    gui_fixture gui;
    gui_print_text(1, 0, "#27#A");
    // A glyph is 8 bytes, one per pixel row from the top, with the highest bit as the leftmost
    // pixel.
    const uint8_t *glyph = gui_font.data() + 'A' * 8;
    // In the code 27 the first digit is the background and the second the foreground.
    uint32_t fg = gui_text_screen.foreground[7], bg = gui_text_screen.background[2];
    for (int pass = 0; pass < 3; pass++) {
        // Wiping the bitmap before each pass tells a fresh rendering from pixels left by the pass
        // before.
        gui.bitmap.assign(gui.bitmap.size(), bitmap_blank);
        gui_dirty_list.count = 0;
        gui_refresh_cells(gui_bitmap, gui_width * 4);
        bool rendered = pass < 2;
        ASSERT_EQ(gui_dirty_list.count, rendered ? 1 : 0) << "pass " << pass;
        for (int r = 0; r < 8; r++)
            for (int k = 0; k < 8; k++) {
                uint32_t want = !rendered ? bitmap_blank : (glyph[r] & (0x80 >> k)) ? fg : bg;
                ASSERT_EQ(gui.pixel(8 + k, r), want) << "pass " << pass << " at " << k << "," << r;
            }
    }
    EXPECT_EQ(gui.pixel(0, 0), bitmap_blank);
}

TEST(gui_text, the_same_glyph_again_is_not_rendered_unless_repaint_is_on)
{
    gui_fixture gui;
    gui_print_text(0, 0, "A");
    gui_refresh_cells(gui_bitmap, gui_width * 4);
    gui_refresh_cells(gui_bitmap, gui_width * 4);
    gui_dirty_list.count = 0;
    // Same glyph, colour and flags as the cell already holds, so nothing is marked. The later
    // "^+A" prints the same picture too, but its flag forces the rendering.
    gui_print_text(0, 0, "A");
    gui_refresh_cells(gui_bitmap, gui_width * 4);
    EXPECT_EQ(gui_dirty_list.count, 0);
    gui_print_text(0, 0, "^+A");
    gui_refresh_cells(gui_bitmap, gui_width * 4);
    EXPECT_EQ(gui_dirty_list.count, 1);
}

TEST(gui_text, adjacent_cells_merge_into_one_rectangle_per_row)
{
    gui_fixture gui;
    gui_print_text(2, 0, "abc");
    gui_print_text(0, 1, "d");
    gui_print_text(3, 1, "e");
    gui_refresh_cells(gui_bitmap, gui_width * 4);
    // Row 0 gives cells 2 to 4 as x 16, width 24. In row 1 the gap between cells 0 and 3 keeps two
    // rectangles. The one at x 24 touches the row 0 rectangle along y = 8, and touching is not
    // overlapping.
    ASSERT_EQ(gui_dirty_list.count, 3);
    const auto &r = gui_dirty_list.rects;
    EXPECT_EQ((std::vector<int32_t>{r[0].x, r[0].y, r[0].width, r[0].height}), (std::vector<int32_t>{16, 0, 24, 8}));
    EXPECT_EQ((std::vector<int32_t>{r[1].x, r[1].y, r[1].width}), (std::vector<int32_t>{0, 8, 8}));
    EXPECT_EQ((std::vector<int32_t>{r[2].x, r[2].y, r[2].width}), (std::vector<int32_t>{24, 8, 8}));
}

TEST(gui_text, overlapping_dirty_rectangles_merge)
{
    gui_fixture gui;
    gui_dirty_add(10, 10, 20, 20);
    gui_dirty_add(15, 15, 5, 5);        // inside: nothing new
    ASSERT_EQ(gui_dirty_list.count, 1);
    // The first spans x 10..30 and y 10..30, this one x 25..45 and y 20..40, so the box is 10..45
    // by 10..40: 35 x 30.
    gui_dirty_add(25, 20, 20, 20);      // overlapping: the bounding box
    ASSERT_EQ(gui_dirty_list.count, 1);
    const gui_dirty_rect &r = gui_dirty_list.rects[0];
    EXPECT_EQ((std::vector<int32_t>{r.x, r.y, r.width, r.height}), (std::vector<int32_t>{10, 10, 35, 30}));
    gui_dirty_add(100, 0, 4, 4);        // apart: a second rectangle
    EXPECT_EQ(gui_dirty_list.count, 2);
}

TEST(gui_text, the_dirty_list_records_only_when_open_and_has_a_limit)
{
    gui_fixture gui;
    gui_dirty_list.full_present = 1;
    gui_dirty_add(0, 0, 8, 8);
    EXPECT_EQ(gui_dirty_list.count, 0);
    gui_dirty_list.full_present = 0;
    gui_dirty_list.recording = 0;
    gui_dirty_add(0, 0, 8, 8);
    EXPECT_EQ(gui_dirty_list.count, 0);
    gui_dirty_list.recording = 1;
    // Rectangles 1 wide at every second pixel leave gaps, so none merge and the list really fills.
    // The five beyond gui_dirty_max are dropped.
    for (int i = 0; i < gui_dirty_max + 5; i++)
        gui_dirty_add(i * 2, 0, 1, 1);
    EXPECT_EQ(gui_dirty_list.count, gui_dirty_max);
}

TEST(gui_text, clearing_and_filling_are_cut_to_the_screen)
{
    gui_fixture gui(32, 16);    // 4 x 2 cells
    gui_print_text(0, 0, "abcd");
    // Two refreshes use up the pending rendering of "abcd", so cells 'c' and 'd' add no rectangle
    // later on.
    for (int pass = 0; pass < 2; pass++)
        gui_refresh_cells(gui_bitmap, gui_width * 4);
    gui_dirty_list.count = 0;
    // Columns -3..1 and rows -3..0 are asked for, and the part on the grid is 2 x 1 cells. The
    // clear records its own 16 x 8 rectangle, without waiting for a refresh.
    gui_clear_cells(-3, -3, 5, 4);      // cells (0..1, 0)
    EXPECT_EQ(gui.glyph_at(0, 0), 255);
    EXPECT_EQ(gui.glyph_at(1, 0), 255);
    EXPECT_EQ(gui.glyph_at(2, 0), 'c');
    ASSERT_EQ(gui_dirty_list.count, 1);
    EXPECT_EQ(gui_dirty_list.rects[0].width, 16);
    EXPECT_EQ(gui_dirty_list.rects[0].height, 8);

    gui_fill_cells(2, 1, 100, 100, 'z', 0x15);
    EXPECT_EQ(gui.glyph_at(3, 1), 'z');
    EXPECT_EQ(gui.colour_at(2, 1), 0x15);
    gui_dirty_list.count = 0;
    gui_refresh_cells(gui_bitmap, gui_width * 4);
    EXPECT_EQ(gui_dirty_list.count, 1);     // the filled cells render
}

TEST(gui_text, cleared_cells_are_not_rendered)
{
    gui_fixture gui;
    gui_print_text(0, 0, "ab");
    // Clearing also cancels the rendering the print had pending. The count is zeroed after it
    // because a clear may record a rectangle of its own.
    gui_clear_cells(0, 0, 2, 1);
    gui_dirty_list.count = 0;
    gui_refresh_cells(gui_bitmap, gui_width * 4);
    EXPECT_EQ(gui_dirty_list.count, 0);
}

TEST(gui_text, the_cursor_blinks_in_the_bottom_row_of_its_cell)
{
    gui_fixture gui;
    gui_text_screen.cursor_on = 1;
    gui_text_screen.cursor_column = 2;
    gui_text_screen.cursor_row = 1;
    // Column 2, row 1 covers x 16..23 and y 8..15. The cursor inverts the bottom row at y 15 but
    // leaves the outer pixels 16 and 23 alone.
    gui_refresh_cells(gui_bitmap, gui_width * 4);   // engine_time 0: drawn
    EXPECT_EQ(gui_text_screen.cursor_state, 1);
    EXPECT_EQ(gui.pixel(16, 15), bitmap_blank);
    EXPECT_EQ(gui.pixel(17, 15), bitmap_blank ^ 0xFFFFFFu);
    EXPECT_EQ(gui.pixel(22, 15), bitmap_blank ^ 0xFFFFFFu);
    EXPECT_EQ(gui.pixel(23, 15), bitmap_blank);
}

}  // namespace

namespace {

TEST(gui_text, transparent_and_dimmed_cells_show_what_lies_behind)
{
    gui_fixture gui;
    frame_size_guard size(16, 8);
    std::vector<uint32_t> frame(16 * 8, 0x00FF8040);
    // Points into a local vector, so it goes back to nullptr before the vector dies.
    out_frame = frame.data();
    gui_print_text(0, 0, "^0#15#A");
    size_t dimmed_cell = 1;
    gui_print_text(1, 0, "^0#15#A");
    // Flags are indexed by cell, row after row, so 1 is cell (1, 0). The first cell stays
    // transparent without dimming and leaves its unset pixels untouched.
    gui_text_screen.flags[dimmed_cell] |= gui_flag_dimmed;
    gui_refresh_cells(gui_bitmap, gui_width * 4);
    out_frame = nullptr;
    const uint8_t *glyph = gui_font.data() + 'A' * 8;
    uint32_t fg = gui_text_screen.foreground[5];
    // Background 1 is 0xC08000: tint (0xC0 x 192 << 16 | 0x80 x 192 << 8) >> 8.
    uint32_t tint = (uint32_t)((int32_t)((0xC0u * 192) << 16 | (0x80u * 192) << 8) >> 8);
    // The mask drops bits shifted in from the neighbouring channel: 0x00FF8040 becomes 0x3F2010.
    // The tint is 0xFF906000, its top byte set by the signed shift, so the sum is 0xFFCF8010.
    uint32_t behind = ((0x00FF8040u >> 2) & 0x3F3F3F) + tint;
    for (int r = 0; r < 8; r++)
        for (int k = 0; k < 8; k++) {
            bool set = glyph[r] & (0x80 >> k);
            EXPECT_EQ(gui.pixel(k, r), set ? fg : bitmap_blank);
            EXPECT_EQ(gui.pixel(8 + k, r), set ? fg : behind);
        }
}

}  // namespace
