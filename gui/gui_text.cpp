/*
 * Keeps a grid of character cells in byte planes and turns it into 8 x 8 pixel blocks in a 32-bit
 * frame. Printing decodes the markup and writes the glyph, colour and flags planes;
 * gui_refresh_cells later compares glyph and colour with the shown planes, gives changed cells a
 * repaint counter and renders cells whose counter is above zero. gui_text_alloc has to succeed
 * first: while glyph is null, printing, filling and refreshing do nothing. Filled and rendered
 * areas are reported in pixels to gui_dirty_list.
 */
#include "gui/gui_text.h"

#include "core/core_state.h"
#include "core/engine_clock.h"
#include "core/log.h"
#include "gui/gui.h"
#include "gui/gui_font.h"
#include "mixer/mixer.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

// A colour byte indexes both tables, the low four bits this one and the high four bits the
// background: 0x1F is foreground 15 (0x808080) on background 1 (0xC08000).
static constexpr std::array<uint32_t, 16> initial_foreground = {
    0xFFFFFF, 0xFFA000, 0xA0E0FF, 0xA0FFCD, 0xCFE477, 0xD0D0D0, 0xFFECAB, 0x000000,
    0xD1FDFB, 0xFF0BC8, 0xF1C44B, 0xBAFF00, 0x729370, 0xFFFFFF, 0xFFE0E0, 0x808080};
static constexpr std::array<uint32_t, 16> initial_background = {
    0x000000, 0xC08000, 0x808080, 0xFFA000, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF,
    0xC00000, 0x008000, 0x0000C0, 0x00A0FF, 0xC600FF, 0x000000, 0xC0C0C0, 0xE8E8E8};

// Threads: the thread that owns the screen. Before set-up the screen reads
// 128 x 96 cells and has no planes.
gui_text_screen_record gui_text_screen = {
    128, 96, 0, 0, 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr,
    initial_foreground, initial_background};
gui_dirty_list_record gui_dirty_list;

// Hands cell_count to mem_free as the size of each plane, so it must run before cell_count
// changes.
static void planes_free()
{
    gui_text_screen_record &s = gui_text_screen;
    for (uint8_t **plane : {&s.glyph, &s.colour, &s.shown_glyph, &s.shown_colour, &s.flags}) {
        mem_free(*plane, (size_t)s.cell_count);
        *plane = nullptr;
    }
}

void gui_text_reset()
{
    // Freed before the record is wiped, or the plane pointers and their size would be lost.
    planes_free();
    gui_text_screen_record &s = gui_text_screen;
    s = {};
    s.columns = 128;
    s.rows = 96;
    s.foreground = initial_foreground;
    s.background = initial_background;
    gui_dirty_list.count = 0;
    gui_dirty_list.full_present = 0;
    gui_dirty_list.recording = 0;
}

bool gui_text_alloc(int32_t columns, int32_t rows)
{
    planes_free();
    gui_text_screen_record &s = gui_text_screen;
    s.columns = std::max(columns, 0);
    s.rows = std::max(rows, 0);
    s.cell_count = s.columns * s.rows;
    bool ok = true;
    for (uint8_t **plane : {&s.glyph, &s.colour, &s.shown_glyph, &s.shown_colour, &s.flags}) {
        *plane = static_cast<uint8_t *>(mem_alloc((size_t)s.cell_count));
        // The loop goes on after a failure, so each pointer has been assigned by the time
        // planes_free walks over them.
        ok = ok && *plane;
    }
    if (!ok) {
        planes_free();
        return false;
    }
    // Both glyph planes start equal, so an untouched cell shows no glyph difference at the first
    // refresh.
    memset(s.glyph, gui_glyph_empty, (size_t)s.cell_count);
    memset(s.shown_glyph, gui_glyph_empty, (size_t)s.cell_count);
    return true;
}

// Rectangles are collected only while recording is on and no full present is set.
static bool dirty_open()
{
    return gui_dirty_list.recording && !gui_dirty_list.full_present;
}

// Takes pixels. Only the newest rectangle is tried for a merge, and it must truly overlap: {0, 0,
// 16, 8} and {8, 0, 16, 8} become {0, 0, 24, 8}, while rectangles that merely touch stay separate.
void gui_dirty_add(int32_t x, int32_t y, int32_t width, int32_t height)
{
    if (!dirty_open() || width <= 0 || height <= 0)
        return;
    gui_dirty_list_record &d = gui_dirty_list;
    if (d.count > 0) {
        gui_dirty_rect &last = d.rects[(size_t)d.count - 1];
        // The far edges are taken first because they depend on last.x and last.y, which the merge
        // then moves.
        int32_t x1 = std::max(last.x + last.width, x + width);
        int32_t y1 = std::max(last.y + last.height, y + height);
        bool overlaps = x < last.x + last.width && last.x < x + width && y < last.y + last.height &&
                        last.y < y + height;
        if (overlaps) {
            last.x = std::min(last.x, x);
            last.y = std::min(last.y, y);
            last.width = x1 - last.x;
            last.height = y1 - last.y;
            return;
        }
    }
    if (d.count < gui_dirty_max)
        d.rects[(size_t)d.count++] = {x, y, width, height};
}

// A rendered cell: adjacent cells of one row grow the last rectangle.
static void dirty_add_cell(int32_t x, int32_t y)
{
    if (!dirty_open())
        return;
    gui_dirty_list_record &d = gui_dirty_list;
    if (d.count > 0) {
        gui_dirty_rect &last = d.rects[(size_t)d.count - 1];
        // Neighbouring cells touch without overlapping, so gui_dirty_add would not join them.
        // Columns 3, 4 and 5 of a row end up as one rectangle at x = 24, 24 pixels wide.
        if (last.y == y && last.height == 8 && last.x + last.width == x) {
            last.width += 8;
            return;
        }
    }
    gui_dirty_add(x, y, 8, 8);
}

namespace {

// Lives for one print call, so colour and modes start afresh with each text. pos is the screen
// column and may be negative.
struct markup_state {
    int32_t pos;
    uint8_t colour = 0;
    bool repaint = false, transparent = false, capitals = false, digits = false;
};

int hex_digit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The characters after a '#' or '~' up to the closing mark, the end of the
// text or 8 characters.
size_t code_length(const char *text, char mark)
{
    size_t k = 0;
    while (k < 8 && text[k] && text[k] != mark)
        k++;
    return k;
}

// Where reading resumes after a code of k collected characters: one more
// character is taken, but never the end of the text.
size_t code_end(const char *text, size_t at, size_t k)
{
    // For "#1F#x" at 0 with k = 2, next is 3, the closing mark, and reading resumes at 4. After a
    // full 8 characters the ninth is taken whatever it is.
    size_t next = at + 1 + k;
    return text[next] ? next + 1 : next;
}

// The glyph of a closed "~nnn~": leading blanks and a sign, digits up to the
// first non-digit, low 8 bits.
uint8_t glyph_code(const char *text, size_t k)
{
    size_t i = 0;
    while (i < k && (text[i] == ' ' || text[i] == '\t'))
        i++;
    bool negative = false;
    if (i < k && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    // Unsigned, so long digit strings wrap without overflow: "~300~" gives glyph 44 and "~-1~"
    // gives 255.
    uint32_t v = 0;
    for (; i < k && text[i] >= '0' && text[i] <= '9'; i++)
        v = v * 10 + (uint32_t)(text[i] - '0');
    return (uint8_t)(negative ? 0u - v : v);
}

void write_cell(int32_t row, markup_state &m, uint8_t glyph)
{
    gui_text_screen_record &s = gui_text_screen;
    // Cells left of the screen are counted but not stored. The right edge is guarded by the loop
    // in gui_print_text, which writes at most one cell per pass.
    if (m.pos >= 0) {
        size_t i = (size_t)row * (size_t)s.columns + (size_t)m.pos;
        s.glyph[i] = glyph;
        s.colour[i] = m.colour;
        // The transparent bit follows the markup on each write, while the other flags are kept.
        // Setting counter bits here gets a cell rendered even when its glyph and colour equal the
        // shown ones.
        s.flags[i] = (uint8_t)((s.flags[i] & ~gui_flag_transparent) |
                               (m.transparent ? gui_flag_transparent : 0) |
                               (m.repaint ? gui_repaint_count & gui_flag_counter : 0));
    }
    m.pos++;
}

void write_char(int32_t row, markup_state &m, char c)
{
    // In digits mode '0' to '9' select glyphs 0 to 9 instead of their character codes.
    uint8_t g = (uint8_t)c;
    if (m.digits && c >= '0' && c <= '9')
        g = (uint8_t)(c - '0');
    else if (m.capitals && c >= 'a' && c <= 'z')
        g = (uint8_t)(c - 'a' + 'A');
    write_cell(row, m, g);
}

}  // namespace

// Returns the columns advanced, including those left of the screen; text reaching the right edge
// is cut there.
int32_t gui_print_text(int32_t column, int32_t row, const char *text)
{
    gui_text_screen_record &s = gui_text_screen;
    if (!text || !s.glyph || row < 0 || row >= s.rows)
        return 0;
    markup_state m{column};
    size_t i = 0;
    while (text[i] && m.pos < s.columns) {
        char c = text[i];
        if (c == '#' || c == '~') {
            // A doubled mark prints the mark itself, so this test must come before the code is
            // parsed.
            if (text[i + 1] == c) {
                write_char(row, m, c);
                i += 2;
                continue;
            }
            const char *code = text + i + 1;
            size_t k = code_length(code, c);
            if (c == '#') {
                // Fewer than two characters leave the colour as it is. In "#1F#" the 1 selects the
                // background and the F the foreground.
                if (k >= 2) {
                    int hi = hex_digit(code[0]), lo = hex_digit(code[1]);
                    if (hi < 0)
                        hi = m.colour & 0x0F;
                    m.colour = (uint8_t)(hi << 4 | (lo < 0 ? 0 : lo));
                }
            } else {
                // A '~' code with no closing mark still takes one cell and shows glyph 1.
                write_cell(row, m, code[k] == '~' ? glyph_code(code, k) : 1);
            }
            i = code_end(text, i, k);
            continue;
        }
        if (c == '^') {
            char code = text[i + 1];
            // A lone '^' at the end advances one column without writing; stopping here keeps i +=
            // 2 from stepping past the terminator.
            if (!code) {
                m.pos++;
                break;
            }
            switch (code) {
            case '^': write_char(row, m, '^'); break;
            case '+': m.repaint = true; break;
            case '-': m.repaint = false; break;
            case '0': m.transparent = true; break;
            case '1': m.transparent = false; break;
            case 'A': m.capitals = true; break;
            case 'a': m.capitals = false; break;
            case 'O': m.digits = true; break;
            case 'o': m.digits = false; break;
            default: break;
            }
            i += 2;
            continue;
        }
        write_char(row, m, c);
        i++;
    }
    return m.pos - column;
}

// Colour codes take no cell and a '~' code takes one: "#1F#Play ~5~" gives 5 + 1 = 6. The screen
// width plays no part.
int32_t gui_text_cells(const char *text)
{
    if (!text)
        return 0;
    int32_t cells = 0;
    size_t i = 0;
    while (text[i]) {
        char c = text[i];
        if ((c == '#' || c == '~') && text[i + 1] != c) {
            size_t k = code_length(text + i + 1, c);
            cells += c == '~';
            i = code_end(text, i, k);
            continue;
        }
        cells++;
        i += (c == '#' || c == '~') ? 2 : 1;
    }
    return cells;
}

// Output beyond 1023 characters is cut before the markup is read, so a code at the cut may lose
// its closing mark.
static int32_t vprint(int32_t column, int32_t row, const char *format, va_list ap)
{
    char buffer[1024];
    vsnprintf(buffer, sizeof buffer, format ? format : "", ap);
    return gui_print_text(column, row, buffer);
}

int32_t gui_print(int32_t column, int32_t row, const char *format, ...)
{
    va_list ap;
    va_start(ap, format);
    int32_t n = vprint(column, row, format, ap);
    va_end(ap);
    return n;
}

int32_t gui_printf(int32_t dx, int32_t dy, const char *format, ...)
{
    va_list ap;
    va_start(ap, format);
    int32_t n = vprint(gui_origin.x + dx, gui_origin.y + dy, format, ap);
    va_end(ap);
    return n;
}

// The label is never used as a format: "%%" becomes "%", and a single '%' is copied as it stands.
int32_t gui_print_label(int32_t dx, int32_t dy, const char *label)
{
    char buffer[1024];
    size_t n = 0;
    for (size_t i = 0; label && label[i] && n + 1 < sizeof buffer; i++) {
        buffer[n++] = label[i];
        if (label[i] == '%' && label[i + 1] == '%')
            i++;
    }
    buffer[n] = 0;
    return gui_print_text(gui_origin.x + dx, gui_origin.y + dy, buffer);
}

// The part of a cell rectangle inside the screen; false when none is.
static bool clip_cells(int32_t &column, int32_t &row, int32_t &width, int32_t &height)
{
    const gui_text_screen_record &s = gui_text_screen;
    // Column -2 with width 5 becomes column 0 with width 3: the far edge is computed from the
    // unclipped start.
    int32_t x0 = std::max(column, 0), y0 = std::max(row, 0);
    int32_t x1 = std::min(column + width, s.columns), y1 = std::min(row + height, s.rows);
    if (!s.glyph || x1 <= x0 || y1 <= y0)
        return false;
    column = x0;
    row = y0;
    width = x1 - x0;
    height = y1 - y0;
    return true;
}

template <typename F>
static void for_cells(int32_t column, int32_t row, int32_t width, int32_t height, F set)
{
    if (!clip_cells(column, row, width, height))
        return;
    for (int32_t y = row; y < row + height; y++)
        for (int32_t x = column; x < column + width; x++)
            set((size_t)y * (size_t)gui_text_screen.columns + (size_t)x);
    gui_dirty_add(column * 8, row * 8, width * 8, height * 8);
}

void gui_clear_cells(int32_t column, int32_t row, int32_t width, int32_t height)
{
    gui_text_screen_record &s = gui_text_screen;
    for_cells(column, row, width, height, [&](size_t i) {
        // Writing the shown planes as well makes the cells look up to date, so clearing by itself
        // causes no rendering and leaves the frame's pixels alone.
        s.glyph[i] = s.shown_glyph[i] = gui_glyph_empty;
        s.colour[i] = s.shown_colour[i] = 0;
    });
}

void gui_fill_cells(int32_t column, int32_t row, int32_t width, int32_t height, uint8_t glyph,
                    uint8_t colour)
{
    gui_text_screen_record &s = gui_text_screen;
    for_cells(column, row, width, height, [&](size_t i) {
        s.glyph[i] = glyph;
        s.colour[i] = colour;
        s.flags[i] = 0;
        // A complement can never equal its original, so the next refresh sees a difference and
        // renders the cell even if the same glyph and colour were there before.
        s.shown_glyph[i] = (uint8_t)~glyph;
        s.shown_colour[i] = (uint8_t)~colour;
    });
}

// Queues a cell for rendering without changing its content, which is how a cursor line gets wiped.
// The bounds test matters because the cursor may stand off the screen.
static void set_counter(int32_t column, int32_t row)
{
    gui_text_screen_record &s = gui_text_screen;
    if (column < 0 || row < 0 || column >= s.columns || row >= s.rows)
        return;
    uint8_t &f = s.flags[(size_t)row * (size_t)s.columns + (size_t)column];
    f = (uint8_t)((f & ~gui_flag_counter) | (gui_repaint_count & gui_flag_counter));
}

// The output frame's pixel behind a dimmed cell; black where there is none.
static uint32_t frame_behind(int32_t x, int32_t y)
{
    if (!out_frame || x >= x_res || y >= y_res)
        return 0;
    return static_cast<const uint32_t *>(out_frame)[(size_t)y * (size_t)x_res + (size_t)x];
}

static void render_cell(uint8_t *base, int32_t pitch, int32_t column, int32_t row, size_t i)
{
    const gui_text_screen_record &s = gui_text_screen;
    uint8_t colour = s.colour[i], flags = s.flags[i];
    uint32_t fg = s.foreground[colour & 0x0F], bg = s.background[colour >> 4];
    // Eight bytes per glyph, one per pixel row, with the top bit leftmost.
    const uint8_t *glyph = gui_font.data() + (size_t)s.glyph[i] * 8;
    int32_t x0 = column * 8, y0 = row * 8;
    int32_t tint = 0;
    if (flags & gui_flag_dimmed) {
        uint32_t r = bg >> 16 & 0xFF, g = bg >> 8 & 0xFF, b = bg & 0xFF;
        tint = (int32_t)((r * 192) << 16 | (g * 192) << 8 | (b * 192)) >> 8;
    }
    for (int32_t r = 0; r < 8; r++) {
        // pitch counts bytes, so the row offset is added to the byte pointer before x0 is added in
        // pixels.
        uint32_t *line = reinterpret_cast<uint32_t *>(base + (size_t)(y0 + r) * (size_t)pitch) + x0;
        for (int32_t k = 0; k < 8; k++) {
            bool set = glyph[r] & (0x80 >> k);
            // Set bits take the foreground. Clear bits take the background, or stay untouched in a
            // transparent cell; if that cell is also dimmed, they get a quarter of the output
            // frame's pixel plus the tint. The mask 0x3F3F3F drops bits shifted in from the
            // neighbouring channel.
            if (set)
                line[k] = fg;
            else if (!(flags & gui_flag_transparent))
                line[k] = bg;
            else if (flags & gui_flag_dimmed)
                line[k] = ((frame_behind(x0 + k, y0 + r) >> 2) & 0x3F3F3F) + (uint32_t)tint;
        }
    }
}

// The frame must hold columns * 8 by rows * 8 pixels, as no clipping happens here. Comparing comes
// first, then the cursor's old cell, then rendering, so both kinds of change appear in this same
// call.
void gui_refresh_cells(uint32_t *pixels, int32_t pitch)
{
    gui_text_screen_record &s = gui_text_screen;
    if (!s.glyph || !pixels)
        return;
    for (size_t i = 0; i < (size_t)s.cell_count; i++) {
        if (s.glyph[i] != s.shown_glyph[i] || s.colour[i] != s.shown_colour[i]) {
            s.flags[i] = (uint8_t)((s.flags[i] & ~gui_flag_counter) | (gui_repaint_count & gui_flag_counter));
            s.shown_glyph[i] = s.glyph[i];
            s.shown_colour[i] = s.colour[i];
        }
    }
    // State 2 repaints the previous cursor cell even with the cursor off or unmoved; otherwise
    // only a move does.
    if (s.cursor_state == 2)
        set_counter(s.prev_cursor_column, s.prev_cursor_row);
    else if (s.cursor_on &&
             (s.cursor_column != s.prev_cursor_column || s.cursor_row != s.prev_cursor_row))
        set_counter(s.prev_cursor_column, s.prev_cursor_row);

    uint8_t *base = reinterpret_cast<uint8_t *>(pixels);
    for (int32_t row = 0; row < s.rows; row++) {
        for (int32_t column = 0; column < s.columns; column++) {
            size_t i = (size_t)row * (size_t)s.columns + (size_t)column;
            if (!(s.flags[i] & gui_flag_counter))
                continue;
            dirty_add_cell(column * 8, row * 8);
            // The counter must occupy the lowest bits of the flags. It is above zero here, so the
            // decrement cannot borrow from other flags, and the cell is rendered again on later
            // refreshes until it reaches zero.
            s.flags[i]--;
            render_cell(base, pitch, column, row, i);
        }
    }

    if (s.cursor_on) {
        int32_t phase = engine_time % 500;
        // Rendering is already over, so the line disappears at the next refresh, when the queued
        // cell is drawn anew.
        if (phase > 250 && s.cursor_state != 0) {
            set_counter(s.prev_cursor_column, s.prev_cursor_row);
            s.cursor_state = 0;
        } else if (phase < 250 && s.cursor_state == 0 && s.cursor_column >= 0 &&
                   s.cursor_row >= 0 && s.cursor_column < s.columns && s.cursor_row < s.rows) {
            // The cursor is the cell's bottom pixel row without its outer pixels: in column 2 that
            // is x = 17 to 22. Inverting twice would erase it, so it is drawn only from state 0.
            int32_t x = s.cursor_column * 8, y = s.cursor_row * 8 + 7;
            uint32_t *line = reinterpret_cast<uint32_t *>(base + (size_t)y * (size_t)pitch);
            for (int32_t k = x + 1; k <= x + 6; k++)
                line[k] ^= 0xFFFFFF;
            gui_dirty_add(x, y, 8, 1);
            s.cursor_state = 1;
        }
    }
    // Saved last, since the steps above still need the position of the previous refresh.
    s.prev_cursor_column = s.cursor_column;
    s.prev_cursor_row = s.cursor_row;
}
