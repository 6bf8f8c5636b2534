// Buttons, button rows and the four cycle selectors: widgets pressed or
// stepped by clicking on their text.
//
// Threads: the thread that owns the screen.
#pragma once

#include "gui/gui_item.h"

#include <cstdint>

// Kind 3.
struct gui_rec_button {
    const char *label;
    void (*callback)();
    const char *help;
};

// Kind 9: buttons sharing one callback, which gets the button's index.
struct gui_buttonrow_entry {
    int32_t x, y;           // cells from the item
    const char *label;
    const char *help;
};
struct gui_rec_buttonrow {
    int32_t count;
    void (*callback)(int32_t index);
    const gui_buttonrow_entry *entries;
};

struct gui_cycle_entry {
    const char *label;
    const char *help;
};
// Kind 19: a byte variable stepping through labels.
struct gui_rec_cycle {
    int32_t count;
    uint8_t *value;
    int32_t last_shown;     // -1 after a draw
    const gui_cycle_entry *entries;
};
// Kind 24: the same through a getter and a setter.
struct gui_rec_cycle_fn {
    int32_t count;
    int32_t (*getter)();
    void (*setter)(int32_t index);
    int32_t last_shown;
    const gui_cycle_entry *entries;
};
// Kind 28: labels from a callback; the byte variable when set, else the
// getter and setter.
struct gui_rec_cycle_named {
    int32_t count;
    uint8_t *value;
    int32_t last_shown;
    const char *(*name)(int32_t index);
    int32_t (*getter)();
    void (*setter)(int32_t index);
    const char *help;
};
// Kind 34: labels read through pointers at every use.
struct gui_rec_cycle_long {
    int32_t count;
    uint8_t *value;
    int32_t last_shown;
    const char *const *const *entries;
};

void gui_kind_button(uint8_t action, void *record, gui_item *item);
void gui_kind_buttonrow(uint8_t action, void *record, gui_item *item);
void gui_kind_cycle(uint8_t action, void *record, gui_item *item);
void gui_kind_cycle_fn(uint8_t action, void *record, gui_item *item);
void gui_kind_cycle_named(uint8_t action, void *record, gui_item *item);
void gui_kind_cycle_long(uint8_t action, void *record, gui_item *item);
