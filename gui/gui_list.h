// The scrolled option list (kind 42): entries shown in a window of slots,
// one selected through a getter and setter, the window moved by the wheel.
//
// Threads: the thread that owns the screen.
#pragma once

#include "gui/gui_item.h"

#include <cstdint>
#include <string>

// Entry i: its x and y (cells, relative to the item) place visible slot i;
// its label and help are what the list shows when entry i is in a slot.
struct gui_scroll_entry {
    int32_t x, y;
    const char *label;
    const char *help;
};

struct gui_rec_options_scroll {
    uint8_t mode;               // 0: the selected entry ends with glyph 251
    int32_t count;
    int32_t selected;
    int32_t (*getter)();
    void (*setter)(int32_t index);
    uint8_t selected_colour, colour;
    int32_t rows;               // visible slots
    int32_t first;              // entry shown in slot 0
    int32_t wheel_step;
    int32_t row_width;          // cells cleared per slot before a reprint
    uint8_t redraw;
    const gui_scroll_entry *entries;    // count of them, shared by instances
};

void gui_scroll_option_list(uint8_t action, void *record, gui_item *item);

// The selected entry's look: upper-case letters, digits as the font's digit
// glyphs ('1'..'9' glyphs 1..9, '0' glyph 10); codes are kept as they are.
std::string gui_list_selected_label(const char *label);
