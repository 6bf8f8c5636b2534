// The slider's panels: the layout, the preview with its no-bank pattern,
// the bank's name, times, random and transition, and the key grid with
// its live cell.
//
// Threads: see the header. The callbacks read the current GUI side; a side
// or a slot out of range draws and changes nothing.
#include "sources/picture/slider_panel.h"

#include "core/engine_clock.h"
#include "core/engine_settings.h"
#include "core/source.h"
#include "gui/gui.h"
#include "gui/gui_button.h"
#include "gui/gui_canvas.h"
#include "gui/gui_choice.h"
#include "gui/gui_icons.h"
#include "gui/gui_knob.h"
#include "gui/gui_number.h"
#include "gui/gui_states.h"
#include "gui/pages/source_panels.h"
#include "sources/picture/panel_cells.h"
#include "sources/picture/slider.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

// Builds the two panel sides and answers their widgets from one shared default block and the bank
// table. slider_build_panels maps key cells to banks first, then has slider_panel build each side.
// An update runs preview_update, which finds the selected bank's cell, refreshes the channel
// preview and feeds the side's live picture; the grid then paints the other cells and live_cell
// the current one. Both sides share the widget records, so the current cell, its time and its live
// picture are kept per side in slider_panel_sides and looked up through gui_side.
gui_panel slider_panels[2];
source_panel_previews slider_previews;
int32_t slider_panel_cell_bank[slider_panel_cells];
slider_panel_side slider_panel_sides[2];

namespace {

// Bound before the toggles further down take addresses inside it; a later position in the file
// would give them an unbound reference at start-up.
slider_params &block = slider_default_params();

// The index in this string is the cell number, ten to a row: 'Q' is cell 10, 'Z' cell 30. A '?'
// fills a cell that has no key.
constexpr const char *cell_keys = "1234567890QWERTYUIOPASDFGHJKL?ZXCVBNM???";
constexpr int32_t row_indent[4] = {0, 0, 7, 28};
constexpr panel_cells_grid cells = {cell_keys, row_indent, 4};
constexpr int32_t time_unit = 40;       // the panel shows times in units of 40 steps

slider_panel_side *side_now()
{
    return gui_side == 0 || gui_side == 1 ? &slider_panel_sides[gui_side] : nullptr;
}

// The table entry itself, not a copy, so the setters below change the bank for both sides at once.
slider_bank *bank_now()
{
    return block.bank >= 0 && block.bank < slider_bank_count ? &slider_banks[block.bank] : nullptr;
}

int32_t cell_bank(int32_t cell)
{
    return cell >= 0 && cell < slider_panel_cells ? slider_panel_cell_bank[cell] : -1;
}

void preview_update(uint8_t, gui_rec_callback *);
void no_bank(int32_t x, int32_t y, gui_rec_canvas *record);
void live_cell(int32_t x, int32_t y, gui_rec_canvas *record);
int32_t cell_used(int32_t cell);
void cell_paint(int32_t cell, int32_t used, int32_t x, int32_t y, int32_t hovered);
void cell_click(int32_t cell, int32_t, int32_t kind);
int32_t cell_hover(int32_t cell, int32_t x, int32_t y);

gui_rec_callback preview_callback = {2, preview_update};
gui_rec_canvas pattern_canvas = {0, no_bank, nullptr, nullptr, 0};
gui_rec_picture preview = {&slider_previews.pic[0], "^HELP^", nullptr, nullptr, 0};
gui_rec_canvas live_canvas = {0, live_cell, nullptr, nullptr, 0};
gui_rec_grid grid = {10, 4, 0, 0, cell_used, panel_cells_width, panel_cells_height, cell_paint, cell_click,
                     cell_hover, "^HELP^", -1, -1, 0};

// Needed whenever the current cell moves: cell_paint skips the current cell, so the old one must
// be painted again as an ordinary cell.
void redraw_all()
{
    grid.hovered = grid.previous = gui_grid_all;
    grid.repaint = gui_repaint_count;
}

void preview_update(uint8_t, gui_rec_callback *)
{
    slider_panel_side *side = side_now();
    if (!side)
        return;
    if (!bank_now()) {
        // With the repaint count at 0 the preview picture does not cover the pattern that no_bank
        // draws at the same position.
        preview.repaint = 0;
        side->current_cell = -1;
        return;
    }
    // A bank without a cell keeps the side's previous current cell.
    for (int32_t i = 0; i < slider_panel_cells; i++)
        if (slider_panel_cell_bank[i] == block.bank) {
            if (i != side->current_cell) {
                side->current_cell = i;
                // Restarts the time that cell_key hands on for the key's drawing.
                side->cell_time = engine_time;
                redraw_all();
            }
            break;
        }
    source_panel_refresh(slider_previews, preview);
    // Runs after the refresh so that the live picture is fed from the preview of the channel this
    // side shows now.
    const int32_t ch = source_panel_side_channel();
    if (ch >= 0 && side->current_cell != -1)
        panel_cells_thumb(side->live, slider_previews.pic[ch]);
    if (pattern_canvas.pixel_repaint == 0)
        pattern_canvas.pixel_repaint = gui_repaint_count;
}

void no_bank(int32_t x, int32_t y, gui_rec_canvas *record)
{
    // While a bank is selected nothing is drawn, but the count is topped up so that the canvas is
    // still asked to paint when the bank goes away.
    if (bank_now())
        record->pixel_repaint += gui_repaint_count;
    else if (source_panel_side_channel() >= 0)
        panel_cells_pattern(x, y, source_panel_preview_width, source_panel_preview_height);
}

const char *bank_name(void *, uint8_t *)
{
    // One static buffer serves every call, so the returned text holds only until the next one. The
    // 33 spaces wipe what a longer earlier name left behind and pad a short one to the field's
    // width.
    static char text[64];
    std::memset(text, ' ', 33);
    text[33] = 0;
    const slider_bank *b = bank_now();
    const std::string name = b ? b->folder.substr(0, 33) : "~174~none~175~";
    std::memcpy(text, name.data(), name.size());
    // Only a bank's folder name is put in capitals; the text for no bank stays as written.
    if (b)
        for (size_t i = 0; i < name.size(); i++)
            text[i] = (char)std::toupper((unsigned char)text[i]);
    return text;
}

// Integer division drops the remainder: a show time of 100 steps reads as 2, and setting 2 again
// stores 80.
int32_t get_still()
{
    const slider_bank *b = bank_now();
    return b ? b->show_time / time_unit : 0;
}
// With no cross-fade the entered value is ignored and the show time becomes one unit, 40 steps.
// set_cross mirrors this, so neither setter leaves both times at zero.
void set_still(int32_t v)
{
    if (slider_bank *b = bank_now())
        b->show_time = b->fade_time == 0 ? time_unit : v * time_unit;
}
int32_t get_cross()
{
    const slider_bank *b = bank_now();
    return b ? b->fade_time / time_unit : 0;
}
void set_cross(int32_t v)
{
    if (slider_bank *b = bank_now())
        b->fade_time = b->show_time == 0 ? time_unit : v * time_unit;
}
int32_t get_random()
{
    const slider_bank *b = bank_now();
    return b ? b->random : 0;
}
void set_random(int32_t v)
{
    if (slider_bank *b = bank_now())
        b->random = (uint8_t)(v != 0);
}
int32_t get_transition()
{
    const slider_bank *b = bank_now();
    return b ? b->transition : 0;
}
// The clamp keeps the value an index into the three labels: a 7 is stored as 2.
void set_transition(int32_t v)
{
    if (slider_bank *b = bank_now())
        b->transition = (uint8_t)std::clamp(v, 0, 2);
}

gui_rec_text bank_label = {"bank:"};
gui_rec_dyntext name_text = {{0}, bank_name, nullptr, nullptr, "", 33};
// Fills the fields the two time knobs share. The maximum of 500 units stands for 20000 steps; only
// the minimum differs, 0 for the cross-fade and 1 for the show time.
gui_rec_knob_fn knob(int32_t lo, int32_t (*get)(), void (*set)(int32_t))
{
    gui_rec_knob_fn k{};
    k.label = "", k.minimum = lo, k.maximum = 500, k.getter = get, k.setter = set;
    k.last_shown = -1, k.help = "";
    return k;
}
gui_rec_knob_fn cross_knob = knob(0, get_cross, set_cross);
gui_rec_knob_fn still_knob = knob(1, get_still, set_still);
// The number fields use the same getters and setters as the knobs, so a change made in one shows
// in the other.
gui_rec_number_fn cross_number = {"~169~~170~CROSS", 0, 500, get_cross, set_cross, -1, ""};
gui_rec_number_fn still_number = {"~169~~170~STILL", 1, 500, get_still, set_still, -1, ""};
const gui_states_entry random_states[] = {{"rand~166~#05#~160~~161~", "^HELP^"}, {"rand~166~#01#~162~~163~", "^HELP^"}};
gui_rec_states random_record = {2, -1, get_random, set_random, random_states};
const gui_cycle_entry transition_labels[] = {{"crs", ""}, {"ads", ""}, {"lum", ""}};
gui_rec_cycle_fn transition_cycle = {3, get_transition, set_transition, -1, transition_labels};
// These two point straight into the default block, not into a bank, so they keep their state when
// another bank is selected.
gui_rec_toggle scroll_toggle = SOURCE_PANEL_TOGGLE("scroll", &block.scroll);
gui_rec_toggle pause_toggle = SOURCE_PANEL_TOGGLE("pause", &block.paused);

// ---- grid ----

int32_t cell_used(int32_t cell)
{
    return cell_bank(cell) >= 0;
}

int32_t cell_hover(int32_t cell, int32_t x, int32_t y)
{
    return panel_cells_hover(cells, cell, x, y);
}

void cell_click(int32_t cell, int32_t, int32_t kind)
{
    const int32_t b = cell_bank(cell);
    if (kind == 0 && b >= 0)
        slider_set_bank(block, b);
}

// Does not check the cell before indexing the key string; both callers have already limited it to
// 0..39.
void cell_key(int32_t cell, int32_t x, int32_t y, bool blink)
{
    if (const slider_panel_side *side = side_now())
        panel_cells_key(cell_keys[cell], x, y, source_panel_side_channel(), blink, side->cell_time);
}

void cell_paint(int32_t cell, int32_t used, int32_t x, int32_t y, int32_t hovered)
{
    const slider_panel_side *side = side_now();
    // The current cell belongs to live_cell; painting it here as well would put the still
    // thumbnail over the live picture.
    if (!side || cell < 0 || cell >= slider_panel_cells || cell == side->current_cell ||
        source_panel_side_channel() < 0)
        return;
    x += panel_cells_indent(cells, cell);
    const int32_t b = used ? cell_bank(cell) : -1;
    if (b < 0) {
        panel_cells_empty(cells, cell, x, y);
        return;
    }
    // The selected bank can get here when the side's current cell has not caught up yet. Its
    // thumbnail is left out, but outline and key are drawn.
    if (b != block.bank)
        panel_cells_copy(slider_banks[b].thumb, x, y);
    if (hovered)
        panel_cells_outline(x, y);
    cell_key(cell, x, y, false);
}

void live_cell(int32_t x, int32_t y, gui_rec_canvas *record)
{
    const slider_panel_side *side = side_now();
    const int32_t cell = side ? side->current_cell : -1;
    if (cell >= 0 && cell < slider_panel_cells && source_panel_side_channel() >= 0) {
        int32_t cx, cy;
        panel_cells_live(cells, side->live, cell, x, y, grid.hovered == cell, &cx, &cy);
        cell_key(cell, cx, cy, true);
    }
    // Added even when nothing was drawn, so the canvas keeps being asked to paint and picks up a
    // cell chosen later.
    record->pixel_repaint += gui_repaint_count;
}


// Two pairs share a position: pattern and preview at (1, 0), live canvas and grid at (1, 8). Each
// pair works because one partner leaves out what the other draws.
const gui_layout_entry layout[] = {
    {widget_canvas, 0, 0, 0, &source_panel_background},
    {widget_callback, 0, 0, 0, &preview_callback},
    {widget_canvas, 1, 0, 0, &pattern_canvas},
    {widget_picture, 1, 0, 0, &preview},
    {widget_text, 12, 0, 0, &bank_label},
    {widget_dyntext, 12, 1, 0, &name_text},
    {widget_knob_fn, 23, 3, 0, &cross_knob},
    {widget_number_fn, 23, 6, 0, &cross_number},
    {widget_knob_fn, 12, 3, 0, &still_knob},
    {widget_number_fn, 12, 6, 0, &still_number},
    {widget_states, 39, 3, 0, &random_record},
    {widget_cycle_fn, 39, 4, 0, &transition_cycle},
    {widget_toggle, 37, 5, 0, &scroll_toggle},
    {widget_toggle, 38, 6, 0, &pause_toggle},
    {widget_canvas, 1, 8, 0, &live_canvas},
    {widget_grid, 1, 8, 0, &grid},
    {widget_end, 0, 0, 0, nullptr},
};

// The key cell of a bank's key character; -1 for a key the grid lacks.
int32_t cell_of_key(char key)
{
    // A zero key must be caught here: strchr would find the string's end and give 40, one past the
    // last cell. The match is case-sensitive, so 'q' has no cell.
    const char *at = key && key != '?' ? std::strchr(cell_keys, key) : nullptr;
    return at ? (int32_t)(at - cell_keys) : -1;
}

}  // namespace

void slider_panel(int32_t index)
{
    // The lambda runs after the earlier build is released and before the new items are made, so
    // each build starts with no current cell and an empty live picture.
    source_panel_build_side(slider_panels, index, "SLIDER", layout, [](int32_t index) {
        slider_panel_side &side = slider_panel_sides[index];
        side.current_cell = -1;
        side.cell_time = 0;
        source_panel_side_picture(side.live, panel_cells_width, panel_cells_height, true);
    });
}

void slider_build_panels(source_ctx *ctx)
{
    source_panel_make_previews(slider_previews);
    // Clears the map of an earlier build, or a key no longer used would still select its old bank.
    // If banks 2 and 5 both have key 'Q', cell 10 ends with 5 and bank 2 has no cell.
    std::fill(std::begin(slider_panel_cell_bank), std::end(slider_panel_cell_bank), -1);
    for (int32_t b = 0; b < slider_bank_count; b++) {
        const int32_t cell = cell_of_key(slider_banks[b].key);
        if (cell >= 0)
            slider_panel_cell_bank[cell] = b;      // a later bank on the same key wins
    }
    source_panel_answer(ctx, slider_panels, slider_panel);
}

void slider_panel_sample(int32_t slot, const uint32_t *frame)
{
    // Skips the copying for a channel nobody sees. The slot is tested by itself too, because the
    // shown channel is -1 when the side shows none.
    if (!engine_settings.gui_visible || slot < 0 || slot > 3 || slot != source_panel_side_channel())
        return;
    source_panel_sample(slider_previews, slot, frame);
}

void slider_panel_free()
{
    // The panels go before the previews, because the preview record still points at one of those
    // pictures while its items are freed.
    for (int32_t i = 0; i < 2; i++) {
        source_panel_release(slider_panels[i]);
        gfx_picture_release(&slider_panel_sides[i].live);
    }
    source_panel_free_previews(slider_previews);
}
