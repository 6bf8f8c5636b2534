/*
 * Keeps panels as linked lists of items and passes actions to the code for each item's kind. A
 * page's layout becomes items through gui_panel_build. After that an action goes through
 * gui_panel_dispatch and gui_panel_serve, which place gui_origin and gui_extent, to
 * gui_item_dispatch, which handles the kind itself or calls its row in gui_kinds. Panels that
 * share records keep per-item copies, loaded into the records before the items are served and
 * saved back afterwards. Range fitting, help ids and text field splitting are here too.
 */
#include "gui/gui_item.h"

#include "core/core_state.h"
#include "core/log.h"
#include "core/text.h"
#include "gui/gui.h"
#include "gui/gui_button.h"
#include "gui/gui_canvas.h"
#include "gui/gui_choice.h"
#include "gui/gui_colour.h"
#include "gui/gui_fader.h"
#include "gui/gui_icons.h"
#include "gui/gui_knob.h"
#include "gui/gui_list.h"
#include "gui/gui_menu.h"
#include "gui/gui_number.h"
#include "gui/gui_pad.h"
#include "gui/gui_scope.h"
#include "gui/gui_states.h"
#include "gui/gui_text.h"
#include "gui/gui_textentry.h"
#include "gui/gui_time.h"
#include "gui/gui_timeline.h"
#include "gui/pages/gui_pages.h"

#include <algorithm>
#include <cstring>

// Threads: the thread that owns the screen.
gui_screen_link *gui_screen_list;

namespace {

// Sizes a copy as the whole record struct. The copy is bytewise, so strings and engine variables
// behind the record's pointers stay shared between copies.
template <typename T>
size_t whole(const void *)
{
    return sizeof(T);
}

}  // namespace

// Every kind has its row; kinds whose widgets are not built yet have no
// handler, so the dispatcher ignores them.
const gui_kind_row gui_kinds[gui_kind_count + 1] = {
    {"gui_kind_fader", gui_fader_bar, 1, whole<gui_rec_fader>},
    {"gui_kind_number", gui_number, 1, whole<gui_rec_number>},
    {"gui_kind_options", gui_option_list, 1, whole<gui_rec_options>},
    {"gui_kind_button", gui_kind_button, 1, whole<gui_rec_button>},
    {"gui_kind_states", gui_multistate, 1, whole<gui_rec_states>},
    {"gui_kind_text", nullptr, 1, whole<gui_rec_text>},
    {"gui_kind_dyntext", gui_kind_dyntext, 1, whole<gui_rec_dyntext>},
    {"gui_kind_canvas", gui_kind_canvas, 0, whole<gui_rec_canvas>},
    {"gui_kind_picbuttons", gui_picture_buttons, 1, whole<gui_rec_picbuttons>},
    {"gui_kind_buttonrow", gui_kind_buttonrow, 1, whole<gui_rec_buttonrow>},
    {"gui_kind_panel", nullptr, 0, whole<gui_rec_panelref>},
    {"gui_kind_picture", gui_kind_picture, 1, whole<gui_rec_picture>},
    {"gui_kind_callback", gui_kind_callback, 0, whole<gui_rec_callback>},
    {"gui_kind_colour", gui_colour_picker, 1, whole<gui_rec_colour>},
    {"gui_kind_scope", gui_scope, 1, whole<gui_rec_scope>},
    {"gui_kind_knob", gui_knob, 1, whole<gui_rec_knob>},
    {"gui_kind_toggle", gui_toggle, 1, whole<gui_rec_toggle>},
    {"gui_kind_xypad", gui_xy_pad, 1, whole<gui_rec_xypad>},
    {"gui_kind_padaxis", gui_padaxis, 0, whole<gui_rec_padaxis>},
    {"gui_kind_cycle", gui_kind_cycle, 1, whole<gui_rec_cycle>},
    {"gui_kind_input", nullptr, 1, whole<gui_rec_input>},
    {"gui_kind_textentry", gui_text_entry, 1, whole<gui_rec_textentry>},
    {"gui_kind_grid", gui_icon_grid, 1, whole<gui_rec_grid>},
    {"gui_kind_number_fn", gui_number_fn, 1, whole<gui_rec_number_fn>},
    {"gui_kind_cycle_fn", gui_kind_cycle_fn, 1, whole<gui_rec_cycle_fn>},
    {"gui_kind_rowlist", gui_icon_strip, 1, whole<gui_rec_rowlist>},
    {"gui_kind_marker", gui_track_marker, 1, whole<gui_rec_marker>},
    {"gui_kind_pad_fn", gui_pad_fn, 0, whole<gui_rec_pad_fn>},
    {"gui_kind_cycle_named", gui_kind_cycle_named, 1, whole<gui_rec_cycle_named>},
    {"gui_kind_knob_fn", gui_knob_fn, 1, whole<gui_rec_knob_fn>},
    {"gui_kind_modsrc", gui_modsrc, 1, whole<gui_rec_modsrc>},
    {"gui_kind_fader_fn", gui_fader_fn, 0, whole<gui_rec_fader_fn>},
    {"gui_kind_none", nullptr, 0, nullptr},
    {"gui_kind_number_fmt", gui_number_fmt, 1, whole<gui_rec_number_fmt>},
    {"gui_kind_cycle_long", gui_kind_cycle_long, 0, whole<gui_rec_cycle_long>},
    {"gui_kind_float", gui_float_number, 0, whole<gui_rec_float>},
    {"gui_kind_menu", gui_menu, 0, whole<gui_rec_menu>},
    {"gui_kind_timeline", gui_timeline_strip, 1, whole<gui_rec_timeline>},
    {"gui_kind_time", gui_time_field, 1, whole<gui_rec_time>},
    {"gui_kind_fader_switch", gui_switch_fader, 1, whole<gui_rec_switch>},
    {"gui_kind_number_switch", gui_switch_number, 1, whole<gui_rec_switch>},
    {"gui_kind_states_switch", gui_switch_states, 1, whole<gui_rec_states_switch>},
    {"gui_kind_options_scroll", gui_scroll_option_list, 1, whole<gui_rec_options_scroll>},
    {"gui_kind_xypad2", gui_xy_pad2, 1, whole<gui_rec_xypad2>},
    {"gui_kind_number_dynmax", gui_number_dynmax, 1, whole<gui_rec_dynmax>},
    {"gui_kind_fader_dynmax", gui_fader_dynmax, 1, whole<gui_rec_dynmax>},
    {nullptr, nullptr, 0, nullptr},
};

// These values index gui_kinds, so they must follow any change in the order of its rows.
enum : int32_t { kind_number = 1, kind_text = 5, kind_panel = 10, kind_input = 20, kind_number_fmt = 33 };

// Walks to the end of the list through the address of each next pointer, so an empty panel needs
// no special case. List order is the order in which items are drawn and served. Fields not set
// here, next among them, rely on the allocation being cleared.
gui_item *gui_panel_add_item(gui_panel *panel, int32_t x, int32_t y, void *record, int32_t kind)
{
    auto *item = static_cast<gui_item *>(mem_alloc(sizeof(gui_item)));
    if (!item)
        return nullptr;
    item->kind = kind;
    item->x = x;
    item->y = y;
    item->record = record;
    item->visible = 1;
    gui_item **at = &panel->first;
    while (*at)
        at = &(*at)->next;
    *at = item;
    return item;
}

void gui_panel_create_items(gui_panel *panel)
{
    for (gui_item *item = panel->first; item; item = item->next)
        gui_item_dispatch(gui_msg_create, item);
}

// Stops at the kind -1 entry or at the end of the span. The create action goes to the panel's
// whole list, so a second build on the same panel would send it again to the earlier items.
void gui_panel_build(gui_panel *panel, std::span<const gui_layout_entry> layout)
{
    for (const gui_layout_entry &e : layout) {
        if (e.kind == -1)
            break;
        gui_panel_add_item(panel, e.x, e.y, e.record, e.kind);
    }
    gui_panel_create_items(panel);
}

// An item that already has a copy keeps it, so calling this again only covers items added since.
// If an allocation fails the item has no copy and the swaps pass over it, leaving its record
// shared.
void gui_panel_make_instance_copies(gui_panel *panel)
{
    for (gui_item *item = panel->first; item; item = item->next) {
        const gui_kind_row *row = item->kind >= 0 && item->kind < gui_kind_count ? &gui_kinds[item->kind] : nullptr;
        if (!row || !row->copy_size || !item->record || item->instance_copy)
            continue;
        size_t size = row->copy_size(item->record);
        item->instance_copy = mem_alloc(size);
        if (!item->instance_copy)
            continue;
        memcpy(item->instance_copy, item->record, size);
        item->record_size = (int32_t)size;
    }
    panel->instance_copies = 1;
}

void gui_panel_release(gui_panel *panel)
{
    gui_item *item = panel->first;
    while (item) {
        // The link is read before the item holding it is freed. Records belong to the page and are
        // not freed.
        gui_item *next = item->next;
        mem_free(item->instance_copy, (size_t)item->record_size);
        mem_free(item, sizeof(gui_item));
        item = next;
    }
    panel->first = nullptr;
    panel->instance_copies = 0;
}

// Loads this panel's state into the shared records. Suppose two panels share a number record and
// the value goes from 5 to 6: the first prints it and sets last_shown to 6, and without separate
// copies the second would find 6 already shown and print nothing.
void gui_panel_swap_in(gui_panel *panel)
{
    if (panel->instance_copies != 1)
        return;
    for (gui_item *item = panel->first; item; item = item->next)
        if (item->instance_copy && item->record_size > 0)
            memcpy(item->record, item->instance_copy, (size_t)item->record_size);
}

// Saves the records back into the copies. It must follow every swap in before another panel uses
// the same records, or what the handlers changed is lost.
void gui_panel_swap_out(gui_panel *panel)
{
    if (panel->instance_copies != 1)
        return;
    for (gui_item *item = panel->first; item; item = item->next)
        if (item->instance_copy && item->record_size > 0)
            memcpy(item->instance_copy, item->record, (size_t)item->record_size);
}

void gui_item_dispatch(uint8_t action, gui_item *item)
{
    if (!item || item->kind < 0 || item->kind >= gui_kind_count)
        return;
    // Kinds 5, 10 and 20 are finished here, since their rows have no handler. Kinds 1 and 33 take
    // only the update here and leave other actions to the table.
    switch (item->kind) {
    case kind_number:
        if (action == gui_msg_update) {
            gui_number_update(static_cast<gui_rec_number *>(item->record));
            return;
        }
        break;
    case kind_number_fmt:
        if (action == gui_msg_update) {
            gui_number_fmt_update(static_cast<gui_rec_number_fmt *>(item->record));
            return;
        }
        break;
    case kind_text: {
        auto *rec = static_cast<gui_rec_text *>(item->record);
        if (action == gui_msg_draw && rec)
            gui_print_label(0, 0, rec->text);
        return;
    }
    case kind_panel: {
        auto *rec = static_cast<gui_rec_panelref *>(item->record);
        if (rec && rec->panel)
            gui_embedded_panel(action, rec);
        return;
    }
    case kind_input: {
        auto *rec = static_cast<gui_rec_input *>(item->record);
        if (!rec)
            return;
        // Only a record with key_flag touches the grab, so hiding an input without it leaves
        // another input's grab in place.
        if (action == gui_msg_draw && rec->key_flag)
            gui_keyboard_grab = 1;
        else if (action == gui_msg_hide && rec->key_flag)
            gui_keyboard_grab = 0;
        else if (action == gui_msg_mouse && rec->input)
            rec->input();
        return;
    }
    default:
        break;
    }
    // A handler whose row has given_item 0 gets a null item and so cannot set a hit box or help
    // id.
    const gui_kind_row &row = gui_kinds[item->kind];
    if (row.handler)
        row.handler(action, item->record, row.given_item ? item : nullptr);
}

// Values are zero-padded to three cells: 7 prints as 007 and -5 as -05, while 1000 takes a fourth
// cell.
void gui_number_update(gui_rec_number *record)
{
    if (!record || !record->value || *record->value == record->last_shown)
        return;
    record->last_shown = *record->value;
    gui_printf(0, 0, "%03d", record->last_shown);
}

void gui_number_fmt_update(gui_rec_number_fmt *record)
{
    if (!record || !record->value || !record->format || *record->value == record->last_shown)
        return;
    record->last_shown = *record->value;
    // The format is the page's own constant label, never data.
    gui_printf(0, 0, record->format, record->last_shown);
}

// The before callback runs ahead of the swap in and of reading the panel's size and position, so
// changes it makes to those count for this pass. The origin and extent are left changed on return,
// and callers that need the old ones must save them. `serve` must not free the item it is given,
// as the list is walked on from it.
bool gui_panel_serve(gui_panel *panel, const std::function<bool(gui_item *)> &serve)
{
    if (panel->before)
        panel->before();
    gui_panel_swap_in(panel);
    gui_extent = {panel->width, panel->height};
    for (gui_item *item = panel->first; item; item = item->next) {
        if (!item->visible)
            continue;
        gui_origin = {panel->x + item->x, panel->y + item->y};
        if (serve(item)) {
            // Here the after callback still sees this panel's values in the records, and its
            // changes to them are saved by the swap out. On the normal path below, the swap out
            // comes first, so such changes do not reach the copies.
            if (panel->after)
                panel->after();
            gui_panel_swap_out(panel);
            return true;
        }
    }
    gui_panel_swap_out(panel);
    if (panel->after)
        panel->after();
    return false;
}

// The lambda returns false each time, so no item ends the pass early. Restoring the origin and
// extent lets this run while another panel is being served.
void gui_panel_dispatch(gui_panel *panel, uint8_t action)
{
    gui_cell_pos origin = gui_origin, extent = gui_extent;
    gui_panel_serve(panel, [action](gui_item *item) {
        gui_item_dispatch(action, item);
        return false;
    });
    gui_origin = origin;
    gui_extent = extent;
}

// Unlike gui_panel_dispatch, this runs no callbacks or swaps and does not check whether the item
// is visible. For a panel with instance copies, the caller must have the right copy swapped in.
void gui_panel_item_dispatch(gui_panel *panel, gui_item *item, uint8_t action)
{
    gui_cell_pos origin = gui_origin, extent = gui_extent;
    gui_origin = {panel->x + item->x, panel->y + item->y};
    gui_extent = {panel->width, panel->height};
    gui_item_dispatch(action, item);
    gui_origin = origin;
    gui_extent = extent;
}

// Does not link the panel into gui_screen_list, so gui_update reaches it only if it is linked
// there.
void gui_panel_show(gui_panel *panel)
{
    panel->visible = 1;
    gui_panel_dispatch(panel, gui_msg_draw);
}

void gui_update()
{
    gui_refresh_cells(gui_bitmap, gui_width * 4);
    for (gui_screen_link *link = gui_screen_list; link; link = link->next)
        if (link->panel && link->panel->visible)
            gui_panel_dispatch(link->panel, gui_msg_update);
}

// With x_res 1920, an x position gets the maximum 1919 and a width gets 1920. A row without a
// count pointer is treated as an empty list.
void gui_fit_ranges(const gui_fit_row *rows)
{
    for (const gui_fit_row *row = rows; row && row->range; row++) {
        const int32_t count = row->count ? *row->count : 0;
        switch (row->rule) {
        case gui_fit_width_last: *row->range = x_res - 1; break;
        case gui_fit_height_last: *row->range = y_res - 1; break;
        case gui_fit_width: *row->range = x_res; break;
        // For 5 entries the last index is 4. An empty list would give -1, below a minimum of 0, so
        // the former range stays.
        case gui_fit_list_last:
            if (count != 0)
                *row->range = count - 1;
            break;
        case gui_fit_list_count: *row->range = count; break;
        }
    }
}

void gui_fit_item_ranges()
{
    gui_pages_fit_ranges();
}

// The first character lands in the top byte: "ABCD" gives 0x41424344. Later bytes of 128 or more
// are sign-extended and fill the bits above them with ones, so an id compared with this one must
// be packed the same way.
int32_t gui_help_id(const char *text)
{
    if (!text || strlen(text) < 4)
        return 0;
    uint32_t v = (uint8_t)text[0];
    for (int i = 1; i < 4; i++)
        v = v << 8 | (uint32_t)(int32_t)(signed char)text[i];
    return (int32_t)v;
}

void str_field(const char *text, std::span<char> out, int32_t n, char separator, bool trim)
{
    if (out.empty())
        return;
    // Terminated before the checks, so a null text or negative n yields an empty string.
    out[0] = 0;
    if (!text || n < 0)
        return;
    // Cut to the buffer first, then lower-case and trim what is kept.
    std::string_view field = text_field(text, n, separator);
    // One byte is kept for the terminator. Because trimming follows the cut, "  Alpha" in a 4-byte
    // buffer is cut to "  A" and ends up as "a".
    field = field.substr(0, std::min(field.size(), out.size() - 1));
    std::string kept = trim ? std::string(text_trim_blanks(text_lower(field))) : std::string(field);
    memcpy(out.data(), kept.data(), kept.size());
    out[kept.size()] = 0;
}
