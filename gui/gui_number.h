// Numbers edited with the wheel or a vertical drag: the 3-digit number
// over an int32 variable (kind 1, its record in gui_item.h), through a
// getter and setter (kind 23), printed through its own format (kind 33),
// a float with sign, integer digits and decimals (kind 35), one of two
// numbers chosen by a switch (kind 40) and a number whose maximum follows
// another variable (kind 44, gui_rec_dynmax of gui_fader.h).
//
// Threads: the thread that owns the screen.
#pragma once

#include "gui/gui_item.h"

#include <cstdint>

// Kind 23.
struct gui_rec_number_fn {
    const char *label;
    int32_t minimum, maximum;
    int32_t (*getter)();
    void (*setter)(int32_t value);
    int32_t last_shown;
    const char *help;
};

// Kind 35: no item is given.
struct gui_rec_float {
    const char *label;
    float minimum, maximum, step;
    float *value;
    float last_shown;
    const char *help;
    int32_t integer_digits;     // set on draw
    int32_t decimals;           // set on draw, 0..8
};

void gui_number(uint8_t action, void *record, gui_item *item);
void gui_number_fn(uint8_t action, void *record, gui_item *item);
void gui_number_fmt(uint8_t action, void *record, gui_item *item);
void gui_float_number(uint8_t action, void *record, gui_item *item);
void gui_switch_number(uint8_t action, void *record, gui_item *item);
void gui_number_dynmax(uint8_t action, void *record, gui_item *item);

// Kind 1's draw: the value and the label, the hit box and help id.
void gui_number_draw(gui_rec_number *record, gui_item *item);
// 1 when label_test is set and a left click hit the label; a label hit
// does not stop the wheel and drag steps.
int32_t gui_number_mouse(gui_rec_number *record, bool label_test);

// The text kind 35 shows for a value: the sign always, integer digits and
// decimals as set by the draw, the value held to the record's range (NaN
// shows the minimum). Written into out (at least 64 bytes).
void gui_float_text(const gui_rec_float *record, float value, char *out, size_t size);
// Sets integer digits and decimals from the range and the step.
void gui_float_measure(gui_rec_float *record);
