// The combo page (see gui_page_combo.h).
//
// State: the page's records, the name buffers and the grid-clearing flag;
// engine thread only. The grid reads the combo rows and the selected set's
// combo record afresh on every paint, so a row the "combo" command or the
// autochange changed shows on the next repaint.
#include "gui/pages/gui_page_combo.h"

#include "core/core_state.h"
#include "gui/gui.h"
#include "gui/gui_button.h"
#include "gui/gui_draw.h"
#include "gui/gui_fader.h"
#include "gui/gui_number.h"
#include "gui/gui_states.h"
#include "gui/gui_text.h"
#include "gui/gui_textentry.h"
#include "gui/pages/gui_page_pfx.h"
#include "gui/pages/gui_page_pfx_pipeline.h"
#include "gui/pages/gui_pages.h"
#include "posteffects/posteffects.h"
#include "posteffects/posteffects_combos.h"

#include <algorithm>
#include <cstring>

// Runs the page that shows stored combos as a paged grid of icons and names, and lets the operator
// apply, mark, select, save and delete them. The controls reach the fade record of the selected
// posteffect slot through control(), so one set of records serves whichever slot is selected.
// slot_of turns a grid cell into a combo row, and painting, hovering and clicking go through it.
// After an apply or a delete the engine's set is copied to the working set. A page change raises
// grid_clear, which the clearing canvas lowers once its repaints are done.
char gui_page_combo_name[14];
char gui_page_combo_description[71];

namespace {

constexpr int32_t icon_w = combo_icon_width, icon_h = combo_icon_height;
// The band under the icon that holds the name and its brackets: the
// cell's whole width, so a long name never runs into its neighbour.
constexpr int32_t band_left = 4, band_w = 72, band_top = 24, band_h = 8;
constexpr int32_t bracket_w = 3;
constexpr uint32_t mark_transparent = 0xFF808080u, bracket_transparent = 0xFF000000u;

// Set while the pointer is over a name: the hover outline is the icon's.
uint8_t name_hover;
// Set by the page setter until the clearing canvas has blacked the grid.
uint8_t grid_clear;
// The manual bar's looks as the refresh left them; the frame paint
// forgets them so the bar is drawn again over the new frame.
int32_t shown_mode = -1, shown_control = -1;

// Looks the selection up on every call, so a kept reference goes on naming the old slot after the
// selection changes. The index is not checked here.
combo_fade &control()
{
    return combo_fades[gui_page_pfx_selected()];
}

// The combo row of grid cell n on the shown page, -1 when there is none (a
// page outside 0..8 shows nothing).
int32_t slot_of(int32_t n)
{
    // Rows are numbered page after page: cell 7 of page 2 is row 2 * gui_page_combo_cells + 7.
    // gui_page_combo_save divides by the same constant to get back to the page.
    const int32_t page = control().page;
    if (page >= gui_page_combo_pages || n < 0 || n >= gui_page_combo_cells)
        return -1;
    return page * gui_page_combo_cells + n;
}

void repaint_grid()
{
    gui_page_combo_grid.hovered = gui_page_combo_grid.previous = gui_grid_all;
    gui_page_combo_grid.repaint = gui_repaint_count;
}

// The routed event edits the working set, which gui_route_mouse copies
// back over the selected set afterwards: what the engine changed in the
// set must reach the working set first.
void reload_working_set()
{
    const posteffect_set *live = posteffects_set_of(gui_page_pfx_selected());
    if (live && posteffect_work_set)
        memcpy(posteffect_work_set, live, posteffect_set_size);
    gui_page_pipeline_order_changed = 1;
}

// An 8-bit picture as grey at (x, y), zero pixels left out, cut to the
// columns x0..x1 as well as the clip and the bitmap.
void draw_grey(const picture &p, int32_t x, int32_t y, int32_t x0, int32_t x1)
{
    if (!p.pixels || p.kind != gfx_kind_8bit || !gui_bitmap)
        return;
    // All four bounds are inclusive. A picture of zero width gives a right edge one short of x, so
    // the test below drops it before any pixel is read.
    const int32_t left = std::max({x, x0, gui_clip.x0, 0});
    const int32_t right = std::min({x + p.width - 1, x1, gui_clip.x1, gui_width - 1});
    const int32_t top = std::max({y, gui_clip.y0, 0});
    const int32_t bottom = std::min({y + p.height - 1, gui_clip.y1, gui_height - 1});
    if (left > right || top > bottom)
        return;
    for (int32_t py = top; py <= bottom; py++) {
        // Source rows count from the unclipped y, so a picture cut at the top starts with the
        // matching row and not with its first.
        const uint8_t *src = p.pixels + (size_t)(py - y) * (size_t)p.width;
        uint32_t *dst = gui_bitmap + (size_t)py * (size_t)gui_width;
        for (int32_t px = left; px <= right; px++)
            if (uint32_t v = src[px - x])
                dst[px] = v << 16 | v << 8 | v;
    }
    gui_dirty_add(left, top, right - left + 1, bottom - top + 1);
}

void outline(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint8_t v)
{
    gui_line(x0, y0, x1, y0, v, v, v);
    gui_line(x0, y1, x1, y1, v, v, v);
    gui_line(x0, y0, x0, y1, v, v, v);
    gui_line(x1, y0, x1, y1, v, v, v);
}

gui_rec_callback refresh_record = {3, gui_page_combo_man_refresh};
gui_rec_canvas frame_record = {0, gui_page_combo_paint_header, gui_page_pfx_clear_cells, nullptr, 0};
gui_rec_canvas clear_record = {0, gui_page_combo_paint_clear, gui_page_combo_clear_cells, nullptr, 0};
// Thirteen characters and the terminator fill the 14-byte buffer exactly. There is no end-of-edit
// callback; the name is read when gui_page_combo_save runs.
gui_rec_textentry name_record = {"#0b#name", gui_page_combo_name, 13, 13, 0, nullptr, "EcNA", nullptr, 0, 0};
gui_rec_button save_record = {"#09#~175~SAVE~134~", gui_page_combo_save, "EcSA"};

const gui_states_entry autochange_states[] = {{"#0e#autochange~166~#05#~160~~161~", "EcAc"},
                                              {"#0e#autochange~166~#01#~162~~163~", "EcAC"}};
gui_rec_states autochange_record = {2, -1, gui_page_combo_get_autochange, gui_page_combo_set_autochange,
                                    autochange_states};
gui_rec_number_fn autochange_time_record = {"#02#~169~time", 1, 255, gui_page_combo_get_autochange_time,
                                            gui_page_combo_set_autochange_time, -1, "EcAT"};
// The position in this table is the value kept in autochange_mode, so the order of entries is part
// of that setting's meaning.
const gui_cycle_entry sort_entries[] = {{"#0a#~183~#00#~24~#0a#~182~", "EcSa"},
                                        {"#0a#~183~#00#~25~#0a#~182~", "EcSb"},
                                        {"~24~+~25~", "EcSc"},
                                        {"rnd", "EcSd"}};
gui_rec_cycle_fn sort_record = {4, gui_page_combo_get_sort, gui_page_combo_set_sort, -1, sort_entries};

const gui_states_entry xfade_states[] = {{"#0e#xfade~166~#05#~160~~161~", "EcXf"},
                                         {"#0e#xfade~166~#01#~162~~163~", "EcXF"}};
gui_rec_states xfade_record = {2, -1, gui_page_combo_get_xfade, gui_page_combo_set_xfade, xfade_states};
gui_rec_number_fn xfade_time_record = {"#02#~169~time", 1, 255, gui_page_combo_get_xfade_time,
                                       gui_page_combo_set_xfade_time, -1, "EcXT"};
// Disabled until manual mode and a pending fade enable it.
gui_rec_fader manual_bar_record()
{
    gui_rec_fader f{};
    f.mode = gui_fader_horizontal | gui_fader_disabled;
    f.label = "";
    f.width = 8;
    f.height = 1;
    f.maximum = 255;
    // Only a starting address. gui_page_combo_man_refresh points the bar at the selected slot's
    // position on every call.
    f.value = &combo_fades[0].position;
    f.last_shown = -1;
    f.help = "EcMB";
    return f;
}
gui_rec_fader manual_bar = manual_bar_record();
const gui_states_entry manual_states[] = {{"#03#man~166~#05#~160~~161~", "EcMn"},
                                          {"#03#man~166~#01#~162~~163~", "EcMN"}};
gui_rec_states manual_record = {2, -1, gui_page_combo_get_manual, gui_page_combo_set_manual, manual_states};
const gui_states_entry delux_states[] = {{"#03#delux~166~#05#~160~~161~", "EcDx"},
                                         {"#03#delux~166~#01#~162~~163~", "EcDX"}};
gui_rec_states delux_record = {2, -1, gui_page_combo_get_delux, gui_page_combo_set_delux, delux_states};

const gui_buttonrow_entry delete_entries[] = {{0, 0, "#09#~175~del~134~", "EcDE"}};
gui_rec_buttonrow delete_record = {1, gui_page_combo_delete, delete_entries};
// The labels count from 1 while the stored page counts from 0, so page 0 reads as PAGE 1.
const gui_cycle_entry page_entries[gui_page_combo_pages] = {
    {"PAGE ~1~", "EcPA"}, {"PAGE ~2~", "EcPA"}, {"PAGE ~3~", "EcPA"}, {"PAGE ~4~", "EcPA"}, {"PAGE ~5~", "EcPA"},
    {"PAGE ~6~", "EcPA"}, {"PAGE ~7~", "EcPA"}, {"PAGE ~8~", "EcPA"}, {"PAGE ~9~", "EcPA"}};
gui_rec_cycle_fn page_record = {gui_page_combo_pages, gui_page_combo_get_page, gui_page_combo_set_page, -1,
                                page_entries};
gui_rec_button reset_record = {"#09#~175~RST~134~", gui_page_pfx_reset, "ERST"};

}  // namespace

// The callbacks depend on each other: the hover function returns 1 for the icon and 2 for the
// name, and the click function tells its actions apart by those same region numbers.
gui_rec_grid gui_page_combo_grid = {
    5, 10, band_left, 0, gui_page_combo_slot_used, 72, 36, gui_page_combo_paint_slot, gui_page_combo_slot_click,
    gui_page_combo_slot_hover, "EcCI", -1, -1, 0,
};

// The clearing canvas shares the grid's origin and stands ahead of it, because blacking the area
// after the cells were painted would wipe them. The last row, -1, ends the list.
const gui_layout_entry gui_page_combo_layout[] = {
    {12, 0, 0, 0, &refresh_record},
    {7, 0, 0, 0, &frame_record},
    {7, 1, 1, 0, &clear_record},
    {22, 1, 1, 0, &gui_page_combo_grid},
    {21, 1, 47, 0, &name_record},
    {3, 21, 47, 0, &save_record},
    {4, 1, 51, 0, &autochange_record},
    {23, 15, 51, 0, &autochange_time_record},
    {24, 24, 51, 0, &sort_record},
    {4, 1, 50, 0, &xfade_record},
    {23, 10, 50, 0, &xfade_time_record},
    {0, 19, 50, 0, &manual_bar},
    {4, 28, 50, 0, &manual_record},
    {4, 35, 50, 0, &delux_record},
    {9, 29, 47, 0, &delete_record},
    {24, 36, 47, 0, &page_record},
    {3, 41, 52, 0, &reset_record},
    {-1, 0, 0, 0, nullptr},
};

int32_t gui_page_combo_get_autochange()
{
    return control().autochange;
}

void gui_page_combo_set_autochange(int32_t state)
{
    combo_fade &f = control();
    f.autochange = (uint8_t)state;
    // Every switch-on starts the order from its first combo.
    if (state) {
        f.autochange_clock = 0;
        f.autochange_index = -1;
    }
}

int32_t gui_page_combo_get_autochange_time()
{
    return control().autochange_time;
}

void gui_page_combo_set_autochange_time(int32_t time)
{
    // The lower limit matches the number record's range of 1..255 and keeps an interval of zero
    // out of the fade record.
    control().autochange_time = std::clamp(time, 1, 255);
}

int32_t gui_page_combo_get_sort()
{
    return control().autochange_mode;
}

void gui_page_combo_set_sort(int32_t mode)
{
    // The range matches the four entries of the sort button, whose index this value becomes.
    control().autochange_mode = std::clamp(mode, 0, 3);
}

int32_t gui_page_combo_get_xfade()
{
    return control().xfade_on;
}

void gui_page_combo_set_xfade(int32_t state)
{
    control().xfade_on = (uint8_t)state;
}

int32_t gui_page_combo_get_xfade_time()
{
    return control().duration;
}

void gui_page_combo_set_xfade_time(int32_t time)
{
    control().duration = std::clamp(time, 1, 255);
}

int32_t gui_page_combo_get_manual()
{
    return control().position_driven;
}

void gui_page_combo_set_manual(int32_t state)
{
    combo_fade &f = control();
    f.position_driven = (uint8_t)state;
    // Without the hand on the bar a prepared fade would never move.
    if (!state) {
        // Dropping the pending fade also makes the next gui_page_combo_man_refresh disable the
        // bar, which needs both flags set to be live.
        f.active = 0;
        f.position = 0;
    }
}

int32_t gui_page_combo_get_delux()
{
    return control().position_shown;
}

void gui_page_combo_set_delux(int32_t state)
{
    control().position_shown = (uint8_t)state;
}

int32_t gui_page_combo_get_page()
{
    return control().page;
}

void gui_page_combo_set_page(int32_t page)
{
    // Clamped before the cast, because a plain cast would turn 256 into page 0. Pages past the
    // last one are stored as they are and show an empty grid.
    control().page = (uint8_t)std::clamp(page, 0, 255);
    gui_page_combo_grid.previous = gui_grid_all;
    gui_page_combo_grid.repaint = gui_repaint_count;
    // The flag and the repaint request belong together: gui_page_combo_paint_clear does nothing
    // without the flag, and the request is what has the canvas painted again.
    grid_clear = 1;
    clear_record.pixel_repaint = gui_repaint_count;
}

void gui_page_combo_man_refresh(uint8_t, gui_rec_callback *)
{
    const int32_t k = gui_page_pfx_selected();
    const combo_fade &f = combo_fades[k];
    // The bar is live only while manual mode is on and a fade is active. Either one alone leaves
    // it disabled.
    const int32_t mode =
        gui_fader_horizontal | (f.position_driven && f.active ? 0 : (int32_t)gui_fader_disabled);
    manual_bar.value = &combo_fades[k].position;
    // Requests a repaint only when the bar's mode or the selected slot differs from the last look.
    // The address above is renewed regardless, so the bar never stays on another slot's position.
    if (mode != shown_mode || k != shown_control) {
        manual_bar.mode = (uint8_t)mode;
        manual_bar.repaint = gui_repaint_count;
        shown_mode = mode;
        shown_control = k;
    }
}

int32_t gui_page_combo_slot_used(int32_t n)
{
    const int32_t s = slot_of(n);
    return s >= 0 ? combo_slots[s].used : 0;
}

// Paints one cell from the bottom up: icon, name band, name, brackets, mark and hover outline.
// Each later layer may cover an earlier one, so the order matters.
void gui_page_combo_paint_slot(int32_t n, int32_t used, int32_t x, int32_t y, int32_t hover)
{
    const int32_t s = slot_of(n);
    // The row's present state is tested along with the value passed in, so a row freed in the
    // meantime is blacked too.
    if (s < 0 || !used || !combo_slots[s].used) {
        gui_fill_rect(x, y, icon_w, icon_h + band_h, 0, 0, 0);
        // The name band is wider than the icon and starts 4 pixels to its left, so the first
        // rectangle alone would leave the ends of an old name standing.
        gui_fill_rect(x - band_left, y + band_top, band_w, band_h, 0, 0, 0);
        return;
    }
    const combo_slot &row = combo_slots[s];
    const combo_fade &f = control();
    if (row.icon.pixels && row.icon.kind == gfx_kind_32bit)
        gui_copy_rect(&row.icon, 0, 0, icon_w, icon_h, x, y);
    else
        gui_fill_rect(x, y, icon_w, icon_h, 0, 0, 0);
    const int32_t x0 = x - band_left, x1 = x0 + band_w - 1;
    gui_fill_rect(x0, y + band_top, band_w, band_h, 0, 0, 0);
    const int32_t w = row.name_picture.width;
    // Centres the name under the icon. A wide name may start left of the band, and draw_grey then
    // cuts it to the columns between the two bracket places.
    const int32_t nx = x + icon_w / 2 - w / 2;
    draw_grey(row.name_picture, nx, y + band_top + 1, x0 + bracket_w, x1 - bracket_w);
    // The brackets hug the name, kept inside the band.
    const picture *brackets = &gui_pages_art.combo_brackets;
    // The sheet holds four 3-pixel brackets: left plain at column 0, left selected at 6, right
    // plain at 12 and right selected at 18. A selected row therefore adds 6 to both source
    // columns.
    const int32_t look = f.selected[s] ? 2 * bracket_w : 0;
    // For a name as wide as the band, left stops at x0 and right at x0 + 69, so the right bracket
    // covers the last three of the 72 columns.
    const int32_t left = std::max(x0, nx - bracket_w - 1), right = std::min(x1 - bracket_w + 1, nx + w + 1);
    gui_pages_blit_keyed(brackets, look, 0, bracket_w, band_h, left, y + band_top, bracket_transparent);
    gui_pages_blit_keyed(brackets, look + 4 * bracket_w, 0, bracket_w, band_h, right, y + band_top,
                         bracket_transparent);
    if (f.marked[s])
        gui_pages_blit_keyed(&gui_pages_art.combo_mark, 0, 0, icon_w, icon_h, x, y, mark_transparent);
    if (hover && !name_hover) {
        outline(x, y, x + icon_w - 1, y + icon_h - 1, 255);
        outline(x + 1, y + 1, x + icon_w - 2, y + icon_h - 2, 0);
    }
}

// Tells the icon from the name and records which one in name_hover, which
// gui_page_combo_paint_slot reads to leave out the outline while the pointer is on a name. It does
// not ask whether the row is in use; the click function does.
int32_t gui_page_combo_slot_hover(int32_t n, int32_t x, int32_t y)
{
    const int32_t s = slot_of(n);
    if (s < 0)
        return 0;
    const int64_t ex = gui_event.x, ey = gui_event.y;
    if (ex >= x && ex < x + icon_w && ey >= y && ey < y + icon_h) {
        name_hover = 0;
        return 1;
    }
    // The sensitive area follows the name's own width around the icon's centre, not the whole
    // band, so a short name is a small target.
    const int64_t half = combo_slots[s].name_picture.width / 2, centre = x + icon_w / 2;
    if (ey >= y + band_top && ey < y + band_top + band_h && ex >= centre - half && ex <= centre + half) {
        name_hover = 1;
        return 2;
    }
    return 0;
}

void gui_page_combo_slot_click(int32_t n, int32_t region, int32_t event)
{
    const int32_t s = slot_of(n);
    if (s < 0 || !combo_slots[s].used)
        return;
    combo_fade &f = control();
    // Event 1 toggles, the selection on the name and the mark on the icon, while event 0 on the
    // icon applies the combo. Event 0 on the name does nothing. Both flags live in the selected
    // slot's fade record, so another posteffect slot has its own.
    if (event == 1 && region == 2)
        f.selected[s] ^= 1;
    else if (event == 1 && region == 1)
        f.marked[s] ^= 1;
    else if (event == 0 && region == 1 && combo_apply(gui_page_pfx_selected(), s))
        reload_working_set();
}

void gui_page_combo_save()
{
    const int32_t k = gui_page_pfx_selected();
    combo_save_request request;
    request.name = gui_page_combo_name;
    request.description = gui_page_combo_description;
    // This is the posteffect slot being saved, not a combo row. The row comes back from
    // combo_save.
    request.slot = k;
    // The icon is the middle of the working frame.
    request.grab_x = (x_res - icon_w) / 2;
    request.grab_y = (y_res - icon_h) / 2;
    const int32_t row = combo_save(request);
    // A negative result means no row was written and the shown page stays. Otherwise the grid
    // moves to the page that holds the new row.
    if (row >= 0)
        gui_page_combo_set_page(row / gui_page_combo_cells);
}

// Deletes the selected rows of the shown page only; selections on other pages stay as they are.
// The page test comes first because the loop would otherwise index past the combo rows.
void gui_page_combo_delete(int32_t)
{
    combo_fade &f = control();
    const int32_t page = f.page;
    if (page >= gui_page_combo_pages)
        return;
    bool deleted = false;
    for (int32_t s = page * gui_page_combo_cells; s < (page + 1) * gui_page_combo_cells; s++)
        if (combo_slots[s].used && f.selected[s])
            deleted = combo_delete(s) || deleted;
    if (!deleted)
        return;
    repaint_grid();
    reload_working_set();
}

void gui_page_combo_paint_header(int32_t x, int32_t y, gui_rec_canvas *)
{
    gui_page_pfx_ground(x, y);
    gui_page_pfx_rst_box(x, y);
    uint8_t c[3];
    gui_page_pfx_set_colour(gui_page_pfx_selected(), c);
    gui_line_dashed(x, y + 371, x + 375, y + 371, 2, c[0], c[1], c[2]);
    // Neither value can match a real mode or slot, so the next refresh finds a difference and asks
    // for the bar again.
    shown_mode = shown_control = -1;
}

void gui_page_combo_paint_clear(int32_t x, int32_t y, gui_rec_canvas *record)
{
    if (!grid_clear)
        return;
    gui_fill_rect(x, y, 360, 320, 0, 0, 0);
    // The fill also covers whatever text lay in this area, so its cells are rendered again on top.
    gui_pages_rerender_cells(x, y, 360, 320);
    // The flag stays up while repaints are still outstanding, so each of them blacks the area and
    // not just the first.
    if (record->pixel_repaint == 0)
        grid_clear = 0;
}

void gui_page_combo_clear_cells(int32_t column, int32_t row, gui_rec_canvas *)
{
    // The same area as the pixel fill, counted in cells of 8 pixels: 45 x 40 cells are 360 x 320
    // pixels.
    if (grid_clear)
        gui_clear_cells(column, row, 45, 40);
}
