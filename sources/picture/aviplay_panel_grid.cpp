// Aviplay's key grid: 3 rows of 10 cells laid out like the letter keys of
// a keyboard, each showing the thumbnail of the bank's clip on that key,
// and the live cell, where the current clip's cell shows the channel.
//
// Threads: the thread that owns the screen.
#include "sources/picture/aviplay_panel_parts.h"

#include "core/engine_clock.h"
#include "gui/gui.h"
#include "gui/gui_canvas.h"
#include "gui/gui_icons.h"
#include "sources/picture/panel_cells.h"
#include "sources/picture/source_panel.h"

#include <algorithm>
#include <cstring>

namespace {

// Maps the clips of the selected bank to 30 key cells and lets the operator pick one by clicking.
// bank_grid keeps the side's cell table and current cell up to date, and the paint and click
// callbacks read clips through that table. A click only selects the clip in the block; the next
// run of bank_grid notices and moves the current cell. cell_paint leaves that cell out, and
// live_cell draws it from the side's live thumbnail instead.
aviplay_params &block = aviplay_default_params();

// Ten characters per row, indexed by cell number; a question mark stands where the row has no
// letter.
constexpr const char *cell_keys = "QWERTYUIOPASDFGHJKL?ZXCVBNM???";
constexpr int32_t row_indent[3] = {0, 7, 28};
constexpr panel_cells_grid layout = {cell_keys, row_indent, 3};

// The cell of a key of the clip lists (Q..P row 0, A..L row 1, Z..M row 2).
int32_t cell_of_key(char key)
{
    // The test for 0 is needed because strchr finds the string's terminator, which would pass for
    // a key.
    const char *at = key ? std::strchr(aviplay_keys, key) : nullptr;
    if (!at)
        return -1;
    const int32_t k = (int32_t)(at - aviplay_keys);
    // The middle row has only nine letters, so cell 19 stays empty and later keys move up by one:
    // list index 18 is cell 18, but index 19 is cell 20.
    return k < 10 ? k : k < 19 ? 10 + (k - 10) : 20 + (k - 19);
}

// The clip a cell holds on the current side; -1 none.
int32_t cell_clip(int32_t cell)
{
    const aviplay_panel_side *side = aviplay_panel_side_now();
    if (!side || cell < 0 || cell >= aviplay_panel_cells)
        return -1;
    const int32_t n = side->cells[cell];
    // Checked again on reading, since the clip table may have become shorter after the cells were
    // filled.
    return n >= 0 && n < aviplay_clip_count ? n : -1;
}

void redraw_all()
{
    aviplay_panel_grid.hovered = aviplay_panel_grid.previous = gui_grid_all;
    aviplay_panel_grid.repaint = gui_repaint_count;
}

void mark_current(aviplay_panel_side &side, int32_t cell)
{
    side.current_cell = cell;
    // The time of the change goes to the key drawing along with its blink flag.
    side.cell_time = engine_time;
}

void bank_grid(uint8_t, gui_rec_callback *)
{
    aviplay_panel_side *side = aviplay_panel_side_now();
    if (!side)
        return;
    // Remembered before the refill, so the checks below can tell whether the current cell really
    // moved.
    const int32_t before = side->current_cell;
    if (side->shown_bank == -1 || side->shown_bank != block.bank) {
        std::fill(std::begin(side->cells), std::end(side->cells), -1);
        for (int32_t i = 0; i < aviplay_clip_count; i++) {
            if (aviplay_clips[i].bank != block.bank)
                continue;
            const int32_t cell = cell_of_key(aviplay_clips[i].key);
            if (cell < 0)
                continue;
            side->cells[cell] = i;      // a later clip on the same key wins
            if (i == block.clip)
                mark_current(*side, cell);
        }
        side->shown_bank = block.bank;
        redraw_all();
    }
    const aviplay_clip *clip = aviplay_panel_clip();
    if (!clip) {
        side->current_cell = -1;
    } else if (before == -1 || cell_clip(before) != block.clip) {
        int32_t found = -1;
        for (int32_t i = 0; i < aviplay_panel_cells && found < 0; i++)
            if (side->cells[i] == block.clip)
                found = i;
        if (found >= 0)
            mark_current(*side, found);
        else
            side->current_cell = -1;
    }
    // The cell left behind needs its still thumbnail back, because cell_paint skipped it while it
    // was current.
    if (side->current_cell != before)
        redraw_all();
}

int32_t cell_used(int32_t cell)
{
    return cell_clip(cell) >= 0;
}

int32_t cell_hover(int32_t cell, int32_t x, int32_t y)
{
    return panel_cells_hover(layout, cell, x, y);
}

void cell_click(int32_t cell, int32_t, int32_t kind)
{
    const int32_t n = cell_clip(cell);
    if (kind == 0 && n >= 0)
        aviplay_select_clip(block, n);
}

// The marks of a clip: group, next link, previous link, sound.
void cell_marks(const aviplay_clip &c, int32_t x, int32_t y)
{
    const aviplay_panel_side *side = aviplay_panel_side_now();
    if (!side)
        return;
    // Each mark has a fixed place 6 pixels from the next, in the icon strip and on the cell alike.
    // A clip with sound alone shows its mark at x + 19, with the first three places blank.
    const bool marks[4] = {c.group[0] != 0, c.next[0] != 0, c.prev[0] != 0, c.has_sound != 0};
    for (int32_t k = 0; k < 4; k++)
        if (marks[k])
            panel_cells_glyph(side->icons, 6 * k, 0, 5, 5, x + 1 + 6 * k, y + 21);
}

void cell_key(int32_t cell, int32_t x, int32_t y, bool blink)
{
    const aviplay_panel_side *side = aviplay_panel_side_now();
    const int32_t n = cell_clip(cell);
    if (!side || n < 0)
        return;
    const aviplay_clip &c = aviplay_clips[n];
    // A bad clip gets its marks but no key letter.
    if (!c.bad)
        panel_cells_key(cell_keys[cell], x, y, source_panel_side_channel(), blink, side->cell_time);
    cell_marks(c, x, y);
}

void cell_paint(int32_t cell, int32_t used, int32_t x, int32_t y, int32_t hovered)
{
    // The current cell belongs to live_cell; painting it here would cover the live picture.
    const aviplay_panel_side *side = aviplay_panel_side_now();
    if (!side || cell < 0 || cell >= aviplay_panel_cells || cell == side->current_cell ||
        source_panel_side_channel() < 0)
        return;
    x += panel_cells_indent(layout, cell);
    const int32_t n = used ? cell_clip(cell) : -1;
    if (n < 0) {
        panel_cells_empty(layout, cell, x, y);
        return;
    }
    // After a click the chosen clip's cell may not be current yet, so no still thumbnail is drawn
    // for it.
    if (n != block.clip) {
        const picture &thumb = aviplay_clips[n].thumbnail;
        panel_cells_copy(thumb.pixels ? thumb : side->info, x, y);
    }
    if (hovered)
        panel_cells_outline(x, y);
    cell_key(cell, x, y, false);
}

void live_cell(int32_t x, int32_t y, gui_rec_canvas *record)
{
    const aviplay_panel_side *side = aviplay_panel_side_now();
    const int32_t cell = side ? side->current_cell : -1;
    if (cell >= 0 && cell < aviplay_panel_cells && source_panel_side_channel() >= 0) {
        int32_t cx, cy;
        // cx and cy come back as the position of the live cell, where the key and marks are then
        // drawn.
        panel_cells_live(layout, side->live, cell, x, y, aviplay_panel_grid.hovered == cell, &cx, &cy);
        cell_key(cell, cx, cy, true);
    }
    // Asked for even without a current cell, so that a clip chosen later appears.
    record->pixel_repaint += gui_repaint_count;
}

}  // namespace

gui_rec_callback aviplay_panel_grid_callback = {2, bank_grid};
gui_rec_canvas aviplay_panel_live_canvas = {0, live_cell, nullptr, nullptr, 0};
// Ten columns by three rows must agree with aviplay_panel_cells, cell_keys and row_indent.
gui_rec_grid aviplay_panel_grid = {10, 3, 0, 0, cell_used, panel_cells_width, panel_cells_height, cell_paint,
                                   cell_click, cell_hover, "^HELP^", -1, -1, 0};
