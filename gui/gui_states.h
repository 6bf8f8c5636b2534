// The multi-state label (kind 4): a label per state of an engine value read
// through a getter; a click steps to the next state through the setter.
// A record without states (count 0) shows nothing and never steps.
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
// The same with the label test of the switched kind: a left click on the
// label apart from its last three cells returns 1 and does nothing else.
int32_t gui_multistate_test(uint8_t action, gui_rec_states *record, gui_item *item, bool label_test);

// Kind 41: one of two state records, face 0 showing a; a click on the
// label flips the face.
struct gui_rec_states_switch {
    gui_rec_states *a, *b;
    int32_t face;
};
void gui_switch_states(uint8_t action, void *record, gui_item *item);
