// The multi-state label (kind 4): a label per state of an engine value read
// through a getter; a click steps to the next state through the setter.
//
// Threads: the thread that owns the screen.
#pragma once

#include "gui/gui_item.h"

#include <cstdint>

struct gui_states_entry {
    const char *label;
    const char *help;
};
struct gui_rec_states {
    int32_t count;
    int32_t current;            // -1 before the first draw
    int32_t (*getter)();
    void (*setter)(int32_t index);  // may be null: the label only shows
    const gui_states_entry *entries;
};

void gui_multistate(uint8_t action, void *record, gui_item *item);
