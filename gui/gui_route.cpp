// Routing of gui_event to the items of the shown panels, drag capture,
// hover help and the child-panel widget.
#include "gui/gui.h"
#include "gui/gui_item.h"
#include "gui/gui_text.h"
#include "posteffects/posteffects.h"

#include <cstring>

// Threads: the thread that owns the screen. The captured item is a copy
// of the item that took the capture, kept until the next capture.
static struct {
    uint8_t taken;              // an item took the capture during this event
    gui_item item;              // kind, pixel position, visible, record
    gui_panel *panel;
} route_capture;

void gui_items_reset()
{
    gui_screen_list = nullptr;
    route_capture = {};
}

static void store_capture(gui_item *item, gui_panel *panel, int32_t px, int32_t py)
{
    if (route_capture.taken)
        return;
    route_capture.item = {};
    route_capture.item.kind = item->kind;
    route_capture.item.x = px;
    route_capture.item.y = py;
    route_capture.item.visible = item->visible;
    route_capture.item.record = item->record;
    route_capture.panel = panel;
    route_capture.taken = 1;
}

// The mouse action with hover help. True when the item took the capture.
static bool serve_item(gui_item *item, gui_panel *panel, int32_t raw_x, int32_t raw_y)
{
    gui_event.x = raw_x - gui_origin.x * 8;
    gui_event.y = raw_y - gui_origin.y * 8;
    gui_item_dispatch(gui_msg_mouse, item);
    if (item->help_id == -1) {
        gui_item_dispatch(gui_msg_help, item);
        if (item->help_id != 0 && item->help_id != -1)
            gui_hover_help = item->help_id;
        item->help_id = -1;
    } else if (gui_event.x >= 0 && gui_event.x <= item->hit_width && gui_event.y >= 0 &&
               gui_event.y <= item->hit_height) {
        gui_hover_help = item->help_id;
    }
    if (!gui_capture)
        return false;
    store_capture(item, panel, gui_origin.x * 8, gui_origin.y * 8);
    return true;
}

// Keys (and application commands) go only to the input items.
static void route_keys()
{
    for (gui_screen_link *link = gui_screen_list; link; link = link->next) {
        gui_panel *panel = link->panel;
        if (!panel || !panel->visible)
            continue;
        if (panel->before)
            panel->before();
        gui_panel_swap_in(panel);
        for (gui_item *item = panel->first; item; item = item->next)
            if (item->visible && item->kind == 20)
                gui_item_dispatch(gui_msg_mouse, item);
        gui_panel_swap_out(panel);
        if (panel->after)
            panel->after();
    }
}

static void route_captured()
{
    gui_panel *panel = route_capture.panel;
    if (panel && panel->before)
        panel->before();
    gui_item &item = route_capture.item;
    gui_event.x -= item.x;
    gui_event.y -= item.y;
    gui_origin = {item.x / 8, item.y / 8};
    if (panel)
        gui_panel_swap_in(panel);
    gui_item_dispatch(gui_msg_mouse, &item);
    if (panel) {
        gui_panel_swap_out(panel);
        if (panel->after)
            panel->after();
    }
}

static void route_pointer(int32_t raw_x, int32_t raw_y)
{
    if (gui_event.type == gui_event_mouse)
        gui_hover_help = 0;
    route_capture.taken = 0;
    for (gui_screen_link *link = gui_screen_list; link; link = link->next) {
        gui_panel *panel = link->panel;
        if (!panel || !panel->visible || raw_x < panel->x * 8 || raw_x >= (panel->x + panel->width) * 8 ||
            raw_y < panel->y * 8 || raw_y >= (panel->y + panel->height) * 8)
            continue;
        if (gui_panel_serve(panel, [&](gui_item *item) { return serve_item(item, panel, raw_x, raw_y); }))
            return;
    }
}

// The posteffect pages' widgets point at the unit's working set: the set
// of the channel being edited is copied in before routing and back after,
// so a widget change lands in that channel's set. Nothing is copied before
// the unit has started (the setup screen).
static void edit_set_copy(bool into_work)
{
    if (gui_edit_channel < 0 || gui_edit_channel > 3)
        return;
    uint8_t *set = posteffect_sets[gui_edit_channel];
    if (!set || !posteffect_work_set)
        return;
    if (into_work)
        memcpy(posteffect_work_set, set, posteffect_set_size);
    else
        memcpy(set, posteffect_work_set, posteffect_set_size);
}

void gui_route_mouse()
{
    int32_t raw_x = gui_event.x, raw_y = gui_event.y;
    gui_cell_pos origin = gui_origin, extent = gui_extent;
    edit_set_copy(true);
    bool key = gui_event.type == gui_event_key || gui_event.type == gui_event_app_command;
    if (key && !gui_keyboard_grab)
        route_keys();
    else if (gui_capture)
        route_captured();
    else
        route_pointer(raw_x, raw_y);
    gui_event.x = raw_x;
    gui_event.y = raw_y;
    gui_origin = origin;
    gui_extent = extent;
    edit_set_copy(false);
}

void gui_embedded_panel(uint8_t action, gui_rec_panelref *record)
{
    gui_panel *child = record->panel;
    child->x = gui_origin.x;
    child->y = gui_origin.y;
    child->width = gui_extent.x;
    child->height = gui_extent.y;
    if (child->before)
        child->before();
    gui_panel_swap_in(child);

    int32_t item_x = gui_event.x, item_y = gui_event.y;
    gui_cell_pos origin = gui_origin, extent = gui_extent;
    auto each_item = [&](auto serve) {
        gui_extent = {child->width, child->height};
        for (gui_item *item = child->first; item; item = item->next) {
            if (!item->visible)
                continue;
            gui_origin = {child->x + item->x, child->y + item->y};
            if (serve(item))
                break;
        }
        gui_event.x = item_x;
        gui_event.y = item_y;
        gui_origin = origin;
        gui_extent = extent;
    };

    switch (action) {
    case gui_msg_draw:
        child->visible = 1;
        each_item([](gui_item *item) {
            gui_item_dispatch(gui_msg_draw, item);
            return false;
        });
        break;
    case gui_msg_update:
        each_item([](gui_item *item) {
            gui_item_dispatch(gui_msg_update, item);
            return false;
        });
        break;
    case gui_msg_mouse:
        if (!child->visible)
            break;
        // The pointer arrives relative to this item; serve_item wants it
        // in GUI pixels.
        each_item([&](gui_item *item) {
            return serve_item(item, child, item_x + origin.x * 8, item_y + origin.y * 8);
        });
        if (child->after)
            child->after();
        break;
    case gui_msg_hide:
        child->visible = 0;
        if (child->x <= 20 && child->y == 0)
            gui_clear_cells(child->x, child->y, child->width, child->height);
        break;
    default:
        break;
    }
    gui_panel_swap_out(child);
    if (child->after)
        child->after();
}
