// The page selectors and the page frame of the posteffect set pages.
//
// State: the bars' records, the link flag, the set pages and their bodies;
// engine thread only. The posteffect widgets edit the unit's working set:
// a set change stores it into the set it came from before it loads the new
// one, and gui_route_mouse exchanges it around every routed event.
#include "gui/pages/gui_page_select.h"

#include "core/log.h"
#include "gui/gui.h"
#include "gui/gui_draw.h"
#include "gui/gui_text.h"
#include "gui/pages/gui_page_pfx.h"
#include "gui/pages/gui_page_slots.h"
#include "gui/pages/gui_pages.h"
#include "posteffects/posteffects.h"

#include <array>
#include <cstring>

// Turns a choice on a selector bar, or an Alt key, into one shown panel out of a group. When
// gui_page_slots_link is set, the slot selector and the posteffect selector call each other; the
// caller adds 5 or 4 to the value, and this offset tells the callee to mark its own bar and not
// call back. The chosen set lives in gui_edit_channel, which the page display, the frame colour
// and the key handler all read. Within a set page, select_sub swaps the panel held by the page's
// body record, hiding the old one before the pointer changes.
uint8_t gui_page_slots_link;
uint8_t gui_page_second_column;
gui_panel gui_page_set_pages[4];
int32_t gui_page_set_sub[4];
gui_rec_panelref gui_page_set_body[4];
gui_panel gui_page_sub_pages[6];

namespace {

constexpr gui_picbutton_entry slot_entries[5] = {
    {0, 0, 60, 7, "SRC1"}, {65, 0, 125, 7, "SRC2"}, {130, 0, 190, 7, "SRC3"}, {195, 0, 244, 7, "SRC4"},
    {255, 0, 283, 7, "TOOL"},
};
constexpr gui_picbutton_entry pfx_entries[4] = {
    {0, 0, 91, 7, "PFX1"}, {96, 0, 187, 7, "PFX2"}, {192, 0, 283, 7, "PFX3"}, {288, 0, 317, 7, "PFX4"},
};

// Row k of the sub-page bar picture; SET2 reaches to 127 on pages 2 to 4.
constexpr std::array<gui_picbutton_entry, 6> sub_entries(int32_t k)
{
    // Rows 0 and 1 carry real names, rows 2 and 3 the ^HELP^ text. Each row starts 16 pixels below
    // the one before and is 8 high: k = 2 gives y 32 to 39.
    const bool named = k < 2;
    const int32_t y0 = 16 * k, y1 = 16 * k + 7;
    return {{
        {0, y0, 39, y1, named ? "SET1" : "^HELP^"},
        {44, y0, k == 0 ? 84 : 127, y1, named ? "SET2" : "^HELP^"},
        {88, y0, 127, y1, named ? "SET3" : "^HELP^"},
        {132, y0, 171, y1, named ? "SET4" : "^HELP^"},
        {176, y0, 235, y1, named ? "PIPE" : "^HELP^"},
        {240, y0, 283, y1, named ? "COMB" : "^HELP^"},
    }};
}
// Kept at namespace scope because the bar records below store pointers into these arrays.
constexpr std::array<gui_picbutton_entry, 6> sub_rows[4] = {sub_entries(0), sub_entries(1), sub_entries(2),
                                                             sub_entries(3)};

constexpr uint32_t set_tints[4] = {0xFFD8D8, 0xD8FFD8, 0xD8D8FF, 0xC8C8C8};
constexpr uint8_t set_frames[4][3] = {{192, 0, 0}, {0, 128, 0}, {0, 0, 192}, {192, 192, 192}};

gui_rec_input sub_keys = {gui_page_pfx_sub_keys, 0};
// One record serves all four set pages, since the paint takes its colour from gui_edit_channel and
// not from the record.
gui_rec_canvas border_canvas = {0, gui_page_border_paint, gui_page_clear_body51, nullptr, 0};

// Records the choice for page k, then exchanges the body's panel if the page is on the screen. For
// a page that is off the screen just the number is stored and its body record stays as it was.
void select_sub(int32_t k, int32_t sub)
{
    gui_page_set_sub[k] = sub;
    gui_panel *page = &gui_page_set_pages[k];
    bool on_screen = false;
    for (gui_screen_link *l = gui_screen_list; l; l = l->next)
        on_screen = on_screen || l->panel == page;
    if (!on_screen)
        return;
    // Put back at the end, whatever the hide, draw and before calls leave in the clip rectangle.
    gui_clip_rect clip = gui_clip;
    gui_item *body = nullptr;
    for (gui_item *it = page->first; it; it = it->next)
        if (it->record == &gui_page_set_body[k])
            body = it;
    if (page->before)
        page->before();
    if (body) {
        // The hide has to go out while the record still points to the old panel; after the pointer
        // changes it would reach the new one.
        if (body->visible && gui_page_set_body[k].panel) {
            gui_panel_item_dispatch(page, body, gui_msg_hide);
            body->visible = 0;
        }
        // A number outside 0..5 keeps the old panel, which is then drawn again.
        if (sub >= 0 && sub < 6)
            gui_page_set_body[k].panel = &gui_page_sub_pages[sub];
        if (page->before)
            page->before();
        if (!body->visible && gui_page_set_body[k].panel) {
            gui_panel_item_dispatch(page, body, gui_msg_draw);
            body->visible = 1;
        }
    }
    gui_clip = clip;
}

}  // namespace

gui_rec_picbuttons gui_page_slot_bar = {5, 0, 0, &gui_pages_art.slot_bar, 8, 0, gui_page_slots_select, 0,
                                        slot_entries};
gui_rec_picbuttons gui_page_slot_bar2 = {5, 0, 0, &gui_pages_art.slot_bar, 8, 0, gui_page_slots_select_source, 0,
                                         slot_entries};
gui_rec_picbuttons gui_page_pfx_bar = {4, 0, 0, &gui_pages_art.pfx_bar, 8, 0, gui_page_slots_select_pfx, 0,
                                       pfx_entries};
// The third value is minus the y0 of the row's entries, so the two cancel: row 2 has 32 and -32.
gui_rec_picbuttons gui_page_sub_bars[4] = {
    {6, 4, 0, &gui_pages_art.sub_bar, 8, 0, gui_page_pfx_select_sub1, 0, sub_rows[0].data()},
    {6, 4, -16, &gui_pages_art.sub_bar, 8, 0, gui_page_pfx_select_sub2, 0, sub_rows[1].data()},
    {6, 4, -32, &gui_pages_art.sub_bar, 8, 0, gui_page_pfx_select_sub3, 0, sub_rows[2].data()},
    {6, 4, -48, &gui_pages_art.sub_bar, 8, 0, gui_page_pfx_select_sub4, 0, sub_rows[3].data()},
};

const gui_layout_entry gui_page_selectors_layout[] = {
    {8, 0, 0, 0, &gui_page_slot_bar},
    {8, 0, 2, 0, &gui_page_pfx_bar},
    {-1, 0, 0, 0, nullptr},
};

namespace {
// Set page k's list: keys, sub-page bar, frame, body.
std::array<gui_layout_entry, 5> set_layout(size_t k)
{
    // The bar and the body belong to page k; the key and frame records are shared by the four
    // lists.
    return {{
        {20, 0, 0, 0, &sub_keys},
        {8, 11, 0, 0, &gui_page_sub_bars[k]},
        {7, 0, 0, 0, &border_canvas},
        {10, 0, 1, 0, &gui_page_set_body[k]},
        {-1, 0, 0, 0, nullptr},
    }};
}
const std::array<gui_layout_entry, 5> set_layouts[4] = {set_layout(0), set_layout(1), set_layout(2),
                                                        set_layout(3)};
}  // namespace

const gui_layout_entry *const gui_page_set_layouts[4] = {set_layouts[0].data(), set_layouts[1].data(),
                                                          set_layouts[2].data(), set_layouts[3].data()};

// Takes 0..4 from the bar, or a set number plus 5 from gui_page_slots_select_pfx: 7 means slot 2,
// chosen by way of PFX3.
void gui_page_slots_select(int32_t value)
{
    bool from_pfx = value >= 5;
    if (from_pfx) {
        engine_log("dont get it");
        value -= 5;
        gui_page_slot_bar.selected = value;
        gui_page_slot_bar.repaint = gui_repaint_count;
    }
    gui_page_slots_show(0, value);
    // TOOL, value 4, has no posteffect set, so it leaves the set alone. The from_pfx test ends the
    // mutual call.
    if (gui_page_slots_link && !from_pfx && value >= 0 && value < 4)
        gui_page_slots_select_pfx(value + 4);
}

// Takes 0..3 from the bar, or a slot number plus 4. With the link on, SRC3 calls
// gui_page_slots_select(2), which calls this with 6; that becomes set 2 and goes no further.
void gui_page_slots_select_pfx(int32_t value)
{
    bool from_slots = value >= 4;
    if (from_slots) {
        value -= 4;
        gui_page_pfx_bar.selected = value;
        gui_page_pfx_bar.repaint = gui_repaint_count;
    }
    // The working set holds the edits of the set shown so far: keep them
    // before another set is loaded over them.
    if (gui_edit_channel >= 0 && gui_edit_channel <= 3 && posteffect_work_set && posteffect_sets[gui_edit_channel])
        memcpy(posteffect_sets[gui_edit_channel], posteffect_work_set, posteffect_set_size);
    // Choosing the shown set again copies its edits out and back in, so none is lost.
    if (value >= 0 && value <= 3) {
        gui_edit_channel = value;
        if (posteffect_work_set && posteffect_sets[value])
            memcpy(posteffect_work_set, posteffect_sets[value], posteffect_set_size);
    }
    // Comes after the load, so the page is shown with the new set's values in the working set.
    gui_page_pfx_show_set();
    if (gui_page_slots_link && value >= 0 && value <= 3 && !from_slots)
        gui_page_slots_select(value + 5);
}

void gui_page_pfx_show_set()
{
    int32_t k = gui_edit_channel >= 0 && gui_edit_channel <= 3 ? gui_edit_channel : 0;
    gui_text_screen.foreground[14] = set_tints[k];
    for (int32_t i = 0; i < 4; i++)
        if (i != k)
            gui_pages_hide_panel(&gui_page_set_pages[i]);
    // The caller's origin and extent are kept across the showing of the page.
    gui_cell_pos origin = gui_origin, extent = gui_extent;
    gui_panel_show(&gui_page_set_pages[k]);
    gui_origin = origin;
    gui_extent = extent;
}

// The bar callback receives the sub-page number but not the page, so each page has its own
// function to supply it.
void gui_page_pfx_select_sub1(int32_t sub)
{
    select_sub(0, sub);
}
void gui_page_pfx_select_sub2(int32_t sub)
{
    select_sub(1, sub);
}
void gui_page_pfx_select_sub3(int32_t sub)
{
    select_sub(2, sub);
}
void gui_page_pfx_select_sub4(int32_t sub)
{
    select_sub(3, sub);
}

void gui_page_pfx_sub_keys()
{
    // F5..F8 choose the set on every sub-page.
    gui_page_pfx_keys();
    if (gui_event.type != gui_event_key || !gui_event.alt)
        return;
    int32_t sub = -1;
    // With Alt held, F9, F10 and F11 choose SET1 to SET3 and F12 chooses PIPE, which is entry 4.
    // SET4 and COMB have no key here.
    switch (gui_event.scan) {
    case 0x43: sub = 0; break;
    case 0x44: sub = 1; break;
    case 0x57: sub = 2; break;
    case 0x58: sub = 4; break;
    default: return;
    }
    int32_t k = gui_edit_channel;
    if (k < 0 || k > 3 || sub == gui_page_sub_bars[k].selected)
        return;
    // No click reached the bar, so its selection and repaint mark are set by hand.
    gui_page_sub_bars[k].selected = sub;
    gui_page_sub_bars[k].repaint = gui_repaint_count;
    select_sub(k, sub);
}

void gui_page_border_paint(int32_t x, int32_t y, gui_rec_canvas *)
{
    int32_t k = gui_edit_channel >= 0 && gui_edit_channel <= 3 ? gui_edit_channel : 0;
    const uint8_t *c = set_frames[k];
    // The fill wipes the text under it, so the cells are rendered again, and the frame lines come
    // last to stay on top.
    gui_fill_rect(x, y + 8, 376, 424, 0, 0, 0);
    gui_pages_rerender_cells(x, y + 8, 376, 424);
    gui_line(x, y + 8, x + 375, y + 8, c[0], c[1], c[2]);
    gui_line(x, y + 431, x + 375, y + 431, c[0], c[1], c[2]);
    gui_line(x, y + 8, x, y + 431, c[0], c[1], c[2]);
    gui_line(x + 375, y + 8, x + 375, y + 431, c[0], c[1], c[2]);
    gui_dirty_add(x, y + 8, 375, 423);
}

void gui_page_clear_body51(int32_t column, int32_t row, gui_rec_canvas *)
{
    // With 8-pixel cells the 376 x 424 frame is 47 x 53 cells; without the edge cells 45 x 51
    // remain. The frame starts one row down, hence row + 2.
    gui_clear_cells(column + 1, row + 2, 45, 51);
}
