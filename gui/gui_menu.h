// The menu (kind 36): top entries as a horizontal bar or a vertical list;
// holding the left button over one opens its drop-down of sub-entries,
// dragging over a sub-entry selects it, and a selected sub-entry may open a
// cascaded drop-down to the right. Every selection goes to one callback.
//
// Threads: the thread that owns the screen.
#pragma once

#include "gui/gui_item.h"

#include <cstdint>

struct gui_menu_item {
    const char *label;          // null ends a list; a leading '-' is a separator
    const char *help;
};
struct gui_menu_entry {
    const char *label;
    const char *help;
    const char *parent;         // null for a top entry; else the help id of the sub-entry opening it
    const char *description;
    int32_t selected;           // sub-entry, -1 none
    const gui_menu_item *items; // may be null
};
struct gui_rec_menu;
// (record, entry index, sub index, open entry): top-level changes pass the
// new open entry (null when the menu closed), sub-entry selections null.
using gui_menu_callback = void (*)(gui_rec_menu *menu, int32_t entry, int32_t sub, gui_menu_entry *open);
struct gui_rec_menu {
    gui_menu_entry *open;
    gui_menu_entry *shown;      // the entry open at the last update
    uint8_t repaint;
    uint8_t vertical;
    gui_menu_callback callback; // may be null
    gui_menu_entry *const *entries;     // top entries, then cascades; null ends
};
void gui_menu(uint8_t action, void *record, gui_item *item);
