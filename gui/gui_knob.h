// Knobs: a 24 x 24 picture over an int32 variable (kind 15) or through a
// getter and setter (kind 29), dragged along an arc.
//
// A knob whose range is empty (maximum not above minimum) draws nothing and
// ignores the mouse: the level and the arc position divide by the range.
//
// Threads: the thread that owns the screen; gui_knob_map is made once
// before main and only read afterwards.
#pragma once

#include "gfxlib/gfx_picture.h"
#include "gui/gui_item.h"

#include <array>
#include <cstdint>

inline constexpr int32_t gui_knob_size = 24;
inline constexpr uint8_t gui_knob_off_arc = 224;   // map values from here on lie off the arc

// Per pixel (x, y) at y x 24 + x: its position along the arc, 0 (lower left)
// to 223 (lower right) clockwise over the top, or 255 for a pixel off the
// arc (the middle and the gap at the bottom).
extern const std::array<uint8_t, gui_knob_size * gui_knob_size> gui_knob_map;

struct gui_rec_knob {
    const char *label;          // not shown by the knob
    int32_t minimum, maximum;
    int32_t *value;
    int32_t last_shown;
    const char *help;
    int32_t repaint;
    picture knob;               // 24 x 24, 8-bit
};

struct gui_rec_knob_fn {
    const char *label;
    int32_t minimum, maximum;
    int32_t (*getter)();
    void (*setter)(int32_t value);
    int32_t last_shown;
    const char *help;
    int32_t repaint;
    picture knob;
};

void gui_knob(uint8_t action, void *record, gui_item *item);
void gui_knob_fn(uint8_t action, void *record, gui_item *item);
