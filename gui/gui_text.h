// The 8 x 8-cell text screen: marked-up printing into the cell planes, the
// once-a-frame refresh that renders only changed cells, the blinking text
// cursor and the dirty-rectangle list every GUI drawing feeds.
//
// Mark-up of printed text: "#bf#" sets the colour (background and
// foreground palette index in hex), "~nnn~" writes glyph nnn, "^+"/"^-"
// repaint on/off, "^0"/"^1" transparent on/off, "^A"/"^a" capitals on/off,
// "^O"/"^o" digits as glyphs 0..9 on/off; "##", "~~", "^^" write the mark.
//
// Threads: the thread that owns the screen; nothing is locked.
#pragma once

#include <array>
#include <cstdint>

inline constexpr uint8_t gui_glyph_empty = 255;
inline constexpr uint8_t gui_flag_transparent = 0x80;
inline constexpr uint8_t gui_flag_dimmed = 0x40;
inline constexpr uint8_t gui_flag_counter = 0x3F;

struct gui_text_screen_record {
    int32_t columns, rows;
    int32_t cursor_column, cursor_row;
    int32_t prev_cursor_column, prev_cursor_row;
    int32_t cursor_state;       // 0 not drawn, 1 drawn, 2 erase requested
    int32_t cursor_on;
    int32_t cell_count;
    // Cell (column, row) at row x columns + column; null before set-up.
    uint8_t *glyph, *colour, *shown_glyph, *shown_colour, *flags;
    std::array<uint32_t, 16> foreground;    // low nibble of a colour byte
    std::array<uint32_t, 16> background;    // high nibble
};
extern gui_text_screen_record gui_text_screen;

inline constexpr int32_t gui_dirty_max = 16384;
struct gui_dirty_rect {
    int32_t x, y, width, height;
};
struct gui_dirty_list_record {
    std::array<gui_dirty_rect, gui_dirty_max> rects;
    int32_t count;
    uint8_t full_present;   // the owner presents the whole bitmap; nothing is recorded
    uint8_t recording;      // set by gui_setup
};
extern gui_dirty_list_record gui_dirty_list;

// Back to the state before set-up: no planes, 128 x 96 cells, the initial
// palettes, an empty list that does not record.
void gui_text_reset();
// Sizes the screen and allocates its five planes (counted), all empty.
// False when a plane could not be allocated (the screen then has none).
bool gui_text_alloc(int32_t columns, int32_t rows);

// Appends a pixel rectangle when recording is on, the full-present flag is
// clear and the list has room. A rectangle inside the last one adds
// nothing; one overlapping the last one widens it to their bounding box.
void gui_dirty_add(int32_t x, int32_t y, int32_t width, int32_t height);

// Prints formatted, marked-up text at an absolute cell; the cells advanced.
int32_t gui_print(int32_t column, int32_t row, const char *format, ...)
    __attribute__((format(printf, 3, 4)));
// The same at gui_origin + (dx, dy).
int32_t gui_printf(int32_t dx, int32_t dy, const char *format, ...)
    __attribute__((format(printf, 3, 4)));
// Marked-up text that is not a format: "%%" prints one '%', any other '%'
// prints as it is. Labels of widgets go through here.
int32_t gui_print_label(int32_t dx, int32_t dy, const char *label);
// Marked-up text exactly as given, at an absolute cell.
int32_t gui_print_text(int32_t column, int32_t row, const char *text);

// The cells a marked-up label takes.
int32_t gui_text_cells(const char *text);

// Empties a rectangle of cells (clipped to the screen) without scheduling
// a render: pixel drawing is meant to cover it.
void gui_clear_cells(int32_t column, int32_t row, int32_t width, int32_t height);
// Fills a rectangle of cells (clipped) with a glyph and colour and makes
// the next refresh render them.
void gui_fill_cells(int32_t column, int32_t row, int32_t width, int32_t height, uint8_t glyph,
                    uint8_t colour);

// Renders the changed cells into a 32-bit buffer of `pitch` bytes a row and
// blinks the cursor.
void gui_refresh_cells(uint32_t *pixels, int32_t pitch);
