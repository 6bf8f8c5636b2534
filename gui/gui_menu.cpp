/*
 * Draws a menu of top entries with nested drop-downs and lets a held left button choose from them.
 * Mouse messages draw nothing: they change the record and the selections and run the callback. The
 * next update then erases the drop-down last shown and draws the open one. Drawing, erasing and
 * hit testing walk the cascades with the same offset helpers, so what is seen and what the pointer
 * hits stay in step.
 */
#include "gui/gui_menu.h"

#include "gui/gui.h"
#include "gui/gui_text.h"

#include <algorithm>
#include <cstring>

// Threads: the thread that owns the screen.

namespace {

// Cascades found through page data could name each other in a ring: the
// walks stop at this depth.
constexpr int32_t max_depth = 16;

constexpr uint8_t colour_bar = 0x20, colour_open = 0x13, colour_drop = 0x10, colour_selected = 0xF7;

// Stops at the first entry with a parent, so a top entry placed after a cascade would be neither
// drawn nor hit.
int32_t top_count(const gui_rec_menu *r)
{
    int32_t n = 0;
    while (r->entries[n] && !r->entries[n]->parent)
        n++;
    return n;
}

int32_t widest_top(const gui_rec_menu *r)
{
    int32_t a = 0;
    for (int32_t i = 0; i < top_count(r); i++)
        a = std::max(a, gui_text_cells(r->entries[i]->label));
    return a;
}

// Each label takes two extra cells: after labels of 4 and 3 cells the third starts at column 4 + 2
// + 3 + 2 = 11.
int32_t bar_column(const gui_rec_menu *r, int32_t i)
{
    int32_t b = 0;
    for (int32_t k = 0; k < i; k++)
        b += gui_text_cells(r->entries[k]->label) + 2;
    return b;
}

int32_t item_count(const gui_menu_entry *e)
{
    int32_t n = 0;
    while (e->items && e->items[n].label)
        n++;
    return n;
}

int32_t widest_item(const gui_menu_entry *e)
{
    int32_t f = 0;
    for (int32_t j = 0; j < item_count(e); j++)
        f = std::max(f, gui_text_cells(e->items[j].label));
    return f;
}

bool separator(const gui_menu_item &m)
{
    return m.label[0] == '-';
}

// Parent ids and help ids may be null: null opens nothing.
bool opens(const gui_menu_entry *cascade, const gui_menu_item &m)
{
    // Ids match by text, not by address.
    return cascade->parent && m.help && strcmp(cascade->parent, m.help) == 0;
}

int32_t index_of(const gui_rec_menu *r, const gui_menu_entry *e)
{
    for (int32_t i = 0; r->entries[i]; i++)
        if (r->entries[i] == e)
            return i;
    return -1;
}

gui_cell_pos drop_offset(const gui_rec_menu *r, int32_t i)
{
    return r->vertical ? gui_cell_pos{widest_top(r) + 2, 0} : gui_cell_pos{bar_column(r, i), 1};
}

// A cascade starts just past its parent's box. In a bar menu it also moves down to the row of
// sub-entry j: a parent at {0, 1} with labels up to 6 cells opens its sub-entry 2 at {8, 4}. In a
// vertical menu it keeps the parent's top row.
gui_cell_pos cascade_offset(const gui_rec_menu *r, const gui_menu_entry *e, gui_cell_pos at, int32_t j)
{
    return {at.x + widest_item(e) + 2, r->vertical ? at.y : at.y + j + 1};
}

void fill(int32_t x, int32_t y, int32_t w, int32_t h, uint8_t glyph, uint8_t colour)
{
    gui_fill_cells(gui_origin.x + x, gui_origin.y + y, w, h, glyph, colour);
}

void draw_drop(const gui_rec_menu *r, const gui_menu_entry *e, gui_cell_pos at, int32_t depth)
{
    // Depth is 0 for a top entry's drop-down, so level 16 is the deepest one drawn.
    if (depth > max_depth)
        return;
    const int32_t s = item_count(e), f = widest_item(e);
    // The box has a spare row above and below, so sub-entry j lies on row at.y + j + 1; drag_drop
    // counts rows the same way.
    fill(at.x, at.y, f + 2, s + 2, ' ', colour_drop);
    // Filled after the background and before the labels, as either order would otherwise hide one
    // of them.
    if (e->selected >= 0 && e->selected < s)
        fill(at.x, at.y + e->selected + 1, f + 2, 1, ' ', colour_selected);
    for (int32_t j = 0; j < s; j++) {
        if (separator(e->items[j]))
            fill(at.x, at.y + j + 1, f + 2, 1, 196, colour_drop);
        else
            gui_printf(at.x + 1, at.y + j + 1, "%s%s", j == e->selected ? "#f7#^A" : "#10#", e->items[j].label);
    }
    if (e->selected < 0 || e->selected >= s)
        return;
    for (int32_t c = 0; r->entries[c]; c++)
        if (opens(r->entries[c], e->items[e->selected])) {
            draw_drop(r, r->entries[c], cascade_offset(r, e, at, e->selected), depth + 1);
            break;
        }
}

// Clears the cascades of all sub-entries, not just of the selected one: the selection may have
// moved since the last draw, and the cascade opened from the earlier one would stay on the screen.
void erase_drop(const gui_rec_menu *r, const gui_menu_entry *e, gui_cell_pos at, int32_t depth)
{
    if (depth > max_depth)
        return;
    const int32_t s = item_count(e);
    gui_clear_cells(gui_origin.x + at.x, gui_origin.y + at.y, widest_item(e) + 2, s + 2);
    for (int32_t j = 0; j < s; j++)
        for (int32_t c = 0; r->entries[c]; c++) {
            gui_menu_entry *cascade = r->entries[c];
            if (!opens(cascade, e->items[j]))
                continue;
            erase_drop(r, cascade, cascade_offset(r, e, at, j), depth + 1);
            // A cascade no longer open forgets its choice, so it comes up with nothing selected
            // next time.
            if (j != e->selected)
                cascade->selected = -1;
        }
}

// The top entries as of `open`; its drop-down drawn, or erased.
void draw_menu(const gui_rec_menu *r, const gui_menu_entry *open, bool erase_drop_down)
{
    const int32_t t = top_count(r);
    if (r->vertical)
        fill(0, 0, widest_top(r) + 2, t + 2, ' ', colour_bar);
    for (int32_t i = 0; i < t; i++) {
        const gui_menu_entry *e = r->entries[i];
        const bool is_open = e == open;
        if (r->vertical) {
            if (is_open)
                fill(0, i + 1, widest_top(r) + 2, 1, ' ', colour_drop);
            gui_printf(1, i + 1, "%s%s", is_open ? "#13#^A" : "#20#", e->label);
        } else {
            gui_printf(bar_column(r, i), 0, "%s %s ", is_open ? "#10#^A" : "#20#", e->label);
        }
    }
    const int32_t k = open ? index_of(r, open) : -1;
    if (k < 0 || k >= t)
        return;
    if (erase_drop_down)
        erase_drop(r, open, drop_offset(r, k), 0);
    else
        draw_drop(r, open, drop_offset(r, k), 0);
}

// True once a sub-entry is hit, here or deeper. Cascades are followed only from the selected
// sub-entry, since no other has one on the screen.
bool drag_drop(gui_rec_menu *r, gui_menu_entry *e, gui_cell_pos at, int32_t depth)
{
    if (depth > max_depth)
        return false;
    const int32_t f = widest_item(e);
    for (int32_t j = 0; j < item_count(e); j++) {
        if (separator(e->items[j]))
            continue;
        // Bounds included: a row's bottom pixel also belongs to the next
        // sub-entry's range, and the first in order wins.
        if (gui_event.x >= 8 * at.x && gui_event.x <= 8 * at.x + 8 * f + 16 && gui_event.y >= 8 * (at.y + j + 1) &&
            gui_event.y <= 8 * (at.y + j + 2)) {
            e->selected = j;
            if (r->callback)
                r->callback(r, index_of(r, e), j, nullptr);
            // The record keeps its count in 8 bits, hence the limit of 255. A nonzero count makes
            // the update repaint although the open entry is the same.
            r->repaint = (uint8_t)std::clamp(gui_repaint_count, 0, 255);
            return true;
        }
        if (j != e->selected)
            continue;
        for (int32_t c = 0; r->entries[c]; c++)
            if (opens(r->entries[c], e->items[j]) &&
                drag_drop(r, r->entries[c], cascade_offset(r, e, at, j), depth + 1))
                return true;
    }
    return false;
}

bool top_hit(const gui_rec_menu *r, int32_t i)
{
    if (r->vertical)
        return gui_event.x >= 0 && gui_event.x < 8 * widest_top(r) + 16 && gui_event.y >= 8 * i + 8 &&
               gui_event.y < 8 * i + 16;
    const int32_t b = bar_column(r, i);
    return gui_event.x >= 8 * b && gui_event.x < 8 * b + 8 * gui_text_cells(r->entries[i]->label) + 16 &&
           gui_event.y >= 0 && gui_event.y <= 7;
}

// A top entry under the pointer opens and drops the selections in all entries; otherwise only the
// open entry's drop-down is searched.
void drag(gui_rec_menu *r)
{
    for (int32_t i = 0; i < top_count(r); i++) {
        gui_menu_entry *e = r->entries[i];
        if (top_hit(r, i)) {
            for (int32_t c = 0; r->entries[c]; c++)
                r->entries[c]->selected = -1;
            // A press on the open entry closes the menu.
            r->open = gui_event.left_pressed && r->open == e ? nullptr : e;
            if (r->callback)
                r->callback(r, r->open ? i : -1, -1, r->open);
            return;
        }
        if (e == r->open && drag_drop(r, e, drop_offset(r, i), 0))
            return;
    }
}

}  // namespace

void gui_menu(uint8_t action, void *record, gui_item *)
{
    auto *r = static_cast<gui_rec_menu *>(record);
    if (!r || !r->entries)
        return;
    switch (action) {
    case gui_msg_draw:
        draw_menu(r, r->open, false);
        break;
    case gui_msg_update:
        if (r->open == r->shown && r->repaint == 0)
            break;
        // The old drop-down goes first: it may overlap the new one, and erasing it later would cut
        // into that.
        draw_menu(r, r->shown, true);
        if (r->repaint > 0)
            r->repaint--;
        r->shown = r->open;
        draw_menu(r, r->open, false);
        break;
    case gui_msg_mouse:
        if (gui_event.left_held)
            drag(r);
        break;
    case gui_msg_hide:
        // shown is what the last update drew; the mouse may have changed open since then.
        draw_menu(r, r->shown, true);
        if (r->vertical)
            gui_clear_cells(gui_origin.x, gui_origin.y, widest_top(r) + 2, top_count(r) + 2);
        else
            gui_clear_cells(gui_origin.x, gui_origin.y, 2, 3);
        break;
    default:
        break;
    }
}
