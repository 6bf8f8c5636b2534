// The time field (kind 38): milliseconds shown as hh:mm:ss.mmm (or ss.mmm
// in the short form) and edited part by part with the wheel.
//
// Threads: the thread that owns the screen.
#pragma once

#include "gui/gui_item.h"

#include <cstdint>

struct gui_rec_time {
    int32_t *value;             // milliseconds
    const char *label;          // printed after the time
    int32_t minimum, maximum;   // -1: no bound
    uint8_t short_form;         // 1: seconds and milliseconds only
    void (*changed)();
    const char *help;
    int32_t last_shown;
    int32_t hours, minutes, seconds, milliseconds;
};

void gui_time_field(uint8_t action, void *record, gui_item *item);
// The value after one wheel step over pixel column x of the field, with
// the parts carried and borrowed and the record's bounds applied.
int32_t gui_time_step(const gui_rec_time *record, int32_t value, int32_t x, int32_t steps);
