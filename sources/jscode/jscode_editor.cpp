// The code editor's grids, keys and drawing (see jscode_editor.h).
#include "sources/jscode/jscode_editor.h"

#include "core/core_state.h"
#include "core/engine_clock.h"
#include "core/input_event.h"
#include "core/key_hook.h"
#include "core/log.h"
#include "gfxlib/gfx_text.h"
#include "sources/jscode/jscode.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>

// Turns script text into character cells and back, applies keystrokes to the cells and paints them
// over a frame. Each public operation on a grid finds it by instance, gives up when there is none,
// and holds that grid's lock while it touches cells or cursor. The static helpers that edit cells
// take no lock themselves: their caller holds it already, and a std::mutex must not be locked
// twice by one thread. Drawing works on a snapshot instead of the live grid.
// jscode_alloc_editor_grids has to run first, since until then every lookup gives null.
jscode_editor_grid *jscode_editor_grids[4];
// One lock per grid, apart from the grid so the grid keeps its layout.
static std::mutex jscode_editor_locks[4];

// Flips the three colour bytes and leaves the top byte alone: black turns into 0xA0FFA0, white
// into 0x5F005F.
static constexpr int jscode_cursor_xor = 0xA0FFA0;

// Null for an instance outside 0..3 as well as for a grid that was not allocated, so callers need
// one test before they index the locks.
static jscode_editor_grid *grid_of(int32_t instance)
{
    return instance >= 0 && instance < 4 ? jscode_editor_grids[instance] : nullptr;
}

// The stride is 30, not 25: column 2, row 3 is cells[63]. The indices are not checked.
static uint8_t &cell(jscode_editor_grid &g, int i, int r)
{
    return g.cells[i * jscode_editor_col_cells + r];
}

static void clear_row(jscode_editor_grid &g, int r, int from = 0)
{
    for (int i = from; i < jscode_editor_cols; i++)
        cell(g, i, r) = 0;
}

// Rows from..23 take the row below; row 24 empties.
static void remove_row(jscode_editor_grid &g, int from)
{
    // Runs top down so that each row is read before it is overwritten. With `from` 24 nothing
    // moves and the last row is just emptied.
    for (int r = from; r < jscode_editor_rows - 1; r++)
        for (int i = 0; i < jscode_editor_cols; i++)
            cell(g, i, r) = cell(g, i, r + 1);
    clear_row(g, jscode_editor_rows - 1);
}

void jscode_alloc_editor_grids()
{
    for (int k = 0; k < 4; k++) {
        std::lock_guard<std::mutex> hold(jscode_editor_locks[k]);
        if (!jscode_editor_grids[k]) {
            // Plain allocation, not counted: the grids live as long as the
            // program.
            jscode_editor_grids[k] = new (std::nothrow) jscode_editor_grid;
            if (!jscode_editor_grids[k]) {
                // A failed grid raises the global flag and is skipped; the other grids are still
                // made.
                alloc_mem_error = 1;
                engine_log("ALLOC_MEM ERROR [size:%d]", (int)sizeof(jscode_editor_grid));
                continue;
            }
        }
        // Also runs for a grid that already exists, so a second call wipes its text and puts the
        // cursor back at (0, 0).
        std::memset(jscode_editor_grids[k], 0, sizeof(jscode_editor_grid));
    }
}

void jscode_editor_set_text(int32_t instance, const char *text)
{
    jscode_editor_grid *g = grid_of(instance);
    if (!g)
        return;
    std::lock_guard<std::mutex> hold(jscode_editor_locks[instance]);
    // Emptied before the null test, so a null text gives a blank grid. The cursor and the
    // overwrite flag stay as they were.
    std::memset(g->cells, 0, sizeof g->cells);
    if (!text)
        return;
    int i = 0, r = 0;
    for (const char *c = text; *c; c++) {
        bool next_row = false;
        if (*c == '\n') {
            clear_row(*g, r, i);
            next_row = true;
        } else {
            cell(*g, i, r) = (uint8_t)*c;
            // A line longer than 80 characters continues on the next row: 100 characters fill row
            // 0 and the first 20 cells of row 1.
            next_row = ++i == jscode_editor_cols;
        }
        if (next_row) {
            // Stops before r could reach 25; text past the last row is dropped.
            if (!c[1] || r + 1 == jscode_editor_rows)
                return;
            r++, i = 0;
        }
    }
}

void jscode_editor_get_text(int32_t instance, char *out)
{
    out[0] = 0;
    jscode_editor_grid *g = grid_of(instance);
    if (!g)
        return;
    std::lock_guard<std::mutex> hold(jscode_editor_locks[instance]);
    char *o = out;
    for (int r = 0; r < jscode_editor_rows; r++) {
        int n = jscode_editor_cols;
        // Only trailing empty cells are cut. An empty cell between characters becomes a space
        // below, so the columns after it keep their place.
        while (n > 0 && cell(*g, n - 1, r) == 0)
            n--;
        for (int i = 0; i < n; i++) {
            uint8_t b = cell(*g, i, r);
            *o++ = (char)(b < 32 ? ' ' : b);
        }
        *o++ = '\n';
    }
    *o = 0;
}

std::string jscode_editor_text(int32_t instance)
{
    char out[jscode_editor_text_bytes];
    jscode_editor_get_text(instance, out);
    return out;
}

static void backspace(jscode_editor_grid &g, int i, int r)
{
    if (i > 0) {
        // Moves the rest of the row one cell left over the deleted character: "abc" with the
        // cursor at column 2 becomes "ac", cursor at 1.
        for (int c = i; c < jscode_editor_cols; c++)
            cell(g, c - 1, r) = cell(g, c, r);
        cell(g, jscode_editor_cols - 1, r) = 0;
        g.cursor_col = i - 1, g.cursor_row = r;
        return;
    }
    cell(g, jscode_editor_cols - 1, r) = 0;
    if (r > 0)
        g.cursor_col = jscode_editor_cols - 1, g.cursor_row = r - 1;
    else
        g.cursor_col = 0, g.cursor_row = 0;
    // The row after the cursor's new row goes: on rows 1..24 the current
    // row, on row 0 row 1.
    remove_row(g, g.cursor_row + 1);
}

// Splits the row at column i. With "abcdef" on row 5 and i = 3, row 5 keeps "abc", row 6 gets
// "def" and the old row 6 moves to row 7. What stood on row 24 is lost.
static void enter(jscode_editor_grid &g, int i, int r)
{
    constexpr int last = jscode_editor_rows - 1;
    if (r < last - 1) {
        // Bottom up, so each row is copied down before the row above replaces it.
        for (int row = last; row > r + 1; row--)
            for (int c = 0; c < jscode_editor_cols; c++)
                cell(g, c, row) = cell(g, c, row - 1);
        clear_row(g, r + 1);
    } else if (r == last - 1) {
        clear_row(g, last);
    }
    if (r < last) {
        for (int c = i; c < jscode_editor_cols; c++) {
            cell(g, c - i, r + 1) = cell(g, c, r);
            cell(g, c, r) = 0;
        }
    } else {
        // There is no row below the last one, so the text from the cursor on is dropped and the
        // cursor returns to column 0 of row 24.
        clear_row(g, last, i);
    }
    g.cursor_col = 0, g.cursor_row = r + 1 < last ? r + 1 : last;
}

void jscode_editor_key(int32_t instance, int8_t ch)
{
    jscode_editor_grid *g = grid_of(instance);
    if (!g)
        return;
    std::lock_guard<std::mutex> hold(jscode_editor_locks[instance]);
    // Remainders, as the pointer may have put the cursor past the grid.
    int i = ((g->cursor_col % jscode_editor_cols) + jscode_editor_cols) % jscode_editor_cols;
    // The second remainder is for negative values, where C++ gives a negative result: -1 becomes
    // 24, and 25 becomes 0.
    int r = ((g->cursor_row % jscode_editor_rows) + jscode_editor_rows) % jscode_editor_rows;
    if (ch == 27)
        return;
    if (ch == 8) {
        backspace(*g, i, r);
        return;
    }
    if (ch == 13) {
        enter(*g, i, r);
        return;
    }
    // Insert mode shifts the tail right, starting from the end so nothing is copied twice; the
    // character in column 79 falls off.
    if (!g->overwrite && i < jscode_editor_cols - 1)
        for (int c = jscode_editor_cols - 1; c > i; c--)
            cell(*g, c, r) = cell(*g, c - 1, r);
    cell(*g, i, r) = (uint8_t)ch;
    if (i == jscode_editor_cols - 1)
        g->cursor_col = 0, g->cursor_row = r + 1;   // row 25: the next key wraps to row 0
    else
        g->cursor_col = i + 1, g->cursor_row = r;
}

void jscode_editor_key_hook(int32_t ch, int32_t scan, int32_t context)
{
    if (context == input_selection && scan < 59)
        jscode_editor_key(context, (int8_t)ch);
}

void jscode_editor_hook_install(int32_t instance)
{
    // There is one hook and one context for all channels, so installing for an instance replaces
    // whichever was there.
    key_hook_context = instance;
    key_hook = jscode_editor_key_hook;
}

void jscode_editor_hook_remove(int32_t instance)
{
    if (key_hook == jscode_editor_key_hook && key_hook_context == instance)
        key_hook = nullptr;
}

// Not a remainder: any overshoot lands on the opposite edge. For 80 columns, 79 + 1 gives 0 and 0
// - 1 gives 79, but 90 also gives 0, not 10.
static int32_t wrap(int32_t v, int32_t n)
{
    return v < 0 ? n - 1 : v >= n ? 0 : v;
}

void jscode_editor_cursor_move(int32_t instance, int32_t dcol, int32_t drow)
{
    jscode_editor_grid *g = grid_of(instance);
    if (!g)
        return;
    std::lock_guard<std::mutex> hold(jscode_editor_locks[instance]);
    g->cursor_col = wrap(g->cursor_col + dcol, jscode_editor_cols);
    g->cursor_row = wrap(g->cursor_row + drow, jscode_editor_rows);
}

void jscode_editor_cursor_set(int32_t instance, int32_t col, int32_t row)
{
    jscode_editor_grid *g = grid_of(instance);
    if (!g)
        return;
    std::lock_guard<std::mutex> hold(jscode_editor_locks[instance]);
    // Stored without a range check; jscode_editor_key and jscode_editor_delete_row reduce it
    // before indexing, and the drawing clips the cursor block.
    g->cursor_col = col, g->cursor_row = row;
}

void jscode_editor_toggle_overwrite(int32_t instance)
{
    jscode_editor_grid *g = grid_of(instance);
    if (!g)
        return;
    std::lock_guard<std::mutex> hold(jscode_editor_locks[instance]);
    g->overwrite = g->overwrite ? 0 : 1;
}

void jscode_editor_delete_row(int32_t instance)
{
    jscode_editor_grid *g = grid_of(instance);
    if (!g)
        return;
    std::lock_guard<std::mutex> hold(jscode_editor_locks[instance]);
    int r = ((g->cursor_row % jscode_editor_rows) + jscode_editor_rows) % jscode_editor_rows;
    remove_row(*g, r);
}

bool jscode_editor_snapshot(int32_t instance, jscode_editor_grid &out)
{
    jscode_editor_grid *g = grid_of(instance);
    if (!g)
        return false;
    std::lock_guard<std::mutex> hold(jscode_editor_locks[instance]);
    // Copies the whole grid, so the lock is held for the copy and not for the much longer drawing.
    out = *g;
    return true;
}

static void put(uint32_t *frame, int32_t x, int32_t y, uint32_t colour)
{
    if (x >= 0 && y >= 0 && x < x_res && y < y_res)
        frame[(size_t)y * (size_t)x_res + (size_t)x] = colour;
}

// Doubles each font pixel into a 2 x 2 block, with d counting its four pixels. Only the first byte
// of a glyph row is read, highest bit leftmost, so a glyph is 16 pixels wide, as wide as a cell.
static void draw_glyph(uint32_t *frame, int32_t x, int32_t y, uint8_t code, uint32_t colour)
{
    const gfx_font &f = gfx_fonts[gfx_font_tall];
    if (code < f.first_char || code > f.last_char)
        return;
    const uint8_t *rows = f.glyphs + (size_t)(code - f.first_char) * f.height * f.row_bytes;
    for (int gy = 0; gy < f.height; gy++)
        for (int gx = 0; gx < 8; gx++)
            if (rows[gy * f.row_bytes] & (0x80 >> gx))
                for (int d = 0; d < 4; d++)
                    put(frame, x + 2 * gx + (d & 1), y + 2 * gy + (d >> 1), colour);
}

void jscode_draw_editor(int32_t instance, uint32_t *frame, int32_t x0, int32_t y0, uint32_t colour, bool numbers)
{
    jscode_editor_grid g;
    if (!frame || !jscode_editor_snapshot(instance, g))
        return;
    for (int r = 0; r < jscode_editor_rows; r++)
        for (int i = 0; i < jscode_editor_cols; i++) {
            uint8_t b = cell(g, i, r);
            if (b >= 32 && b <= 127)
                draw_glyph(frame, x0 + jscode_editor_cell_w * i, y0 + jscode_editor_cell_h * r, b, colour);
        }
    // Blinks twice a second; XOR shows over any picture.
    if (((engine_time % 500) + 500) % 500 < 250) {
        // In 64 bits, because the cursor can hold any 32-bit value and the product could overflow.
        int64_t x = (int64_t)x0 + (int64_t)jscode_editor_cell_w * g.cursor_col;
        int64_t y = (int64_t)y0 + (int64_t)jscode_editor_cell_h * g.cursor_row;
        if (x <= x_res && y <= y_res) {
            // Overwrite mode shows a full 28-row block, insert mode a bar on the cell's bottom 8
            // rows.
            int top = g.overwrite ? 0 : 20;
            for (int dy = top; dy < jscode_editor_cell_h; dy++)
                for (int dx = 0; dx < jscode_editor_cell_w; dx++) {
                    int64_t px = x + dx, py = y + dy;
                    if (px >= 0 && py >= 0 && px < x_res && py < y_res)
                        frame[py * x_res + px] ^= jscode_cursor_xor;
                }
        }
    }
    if (numbers)
        for (int i = 0; i < jscode_editor_rows; i++) {
            char label[8];
            // Labels are the row index plus 2: row 0 reads 2, row 24 reads 26.
            std::snprintf(label, sizeof label, "%d", i + 2);
            gfx_text_draw(frame, x0 + 2, y0 + 12 + jscode_editor_cell_h * i, gfx_font_small_prop, label, 0xFFFFFF);
        }
}

void jscode_draw_overlay(const jscode_params &p, uint32_t *frame, int32_t instance)
{
    if (!frame || instance < 0 || instance >= 4)
        return;
    bool failed = p.error_text[0] != 0;
    if (p.code_edit) {
        // The triple is stored blue first, so {16, 32, 48} packs to 0x302010.
        uint32_t colour = (uint32_t)(p.editor_colour[2] & 255) << 16 | (uint32_t)(p.editor_colour[1] & 255) << 8 |
                          (uint32_t)(p.editor_colour[0] & 255);
        // Row numbers appear only while there is an error to locate.
        jscode_draw_editor(instance, frame, p.editor_x, p.editor_y, colour, failed);
    }
    // The error is text, never a format: a script error may quote '%'.
    if (failed)
        gfx_text_draw(frame, 0, y_res - 64, gfx_font_large,
                      std::string_view(p.error_text, strnlen(p.error_text, sizeof p.error_text)), 0xFF0000);
}
