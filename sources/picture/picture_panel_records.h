// Short forms of the widget records the picture sources' panels fill, so
// each panel's table reads as its rows: a fader, a number, a toggle, a pad.
//
// Threads: records are static data built once at start; see the panels.
#pragma once

#include "gui/gui_button.h"
#include "gui/gui_canvas.h"
#include "gui/gui_choice.h"
#include "gui/gui_fader.h"
#include "gui/gui_item.h"
#include "gui/gui_number.h"
#include "gui/gui_pad.h"
#include "gui/pages/source_panels.h"

#include <cstdint>

// Widget kinds of the toolkit's table that the panels use.
enum picture_panel_kind : int32_t {
    panel_fader = 0, panel_number = 1, panel_button = 3, panel_text = 5, panel_dyntext = 6, panel_canvas = 7,
    panel_buttonrow = 9, panel_picture = 11, panel_callback = 12, panel_colour = 13, panel_toggle = 16,
    panel_xypad = 17, panel_cycle = 19, panel_textentry = 21, panel_number_fn = 23, panel_float = 35,
    panel_end = -1,
};

// A bar of w x h cells over an int field, with an empty help text.
inline gui_rec_fader panel_fader_rec(const char *label, uint8_t mode, uint8_t w, uint8_t h, int32_t lo, int32_t hi,
                                     int32_t *value)
{
    gui_rec_fader f{};
    f.mode = mode, f.label = label, f.width = w, f.height = h;
    f.minimum = lo, f.maximum = hi, f.value = value;
    f.last_shown = -1;
    f.help = "";
    return f;
}
inline gui_rec_fader panel_vfader(const char *label, uint8_t w, uint8_t h, int32_t lo, int32_t hi, int32_t *value)
{
    return panel_fader_rec(label, gui_fader_vertical, w, h, lo, hi, value);
}
inline gui_rec_fader panel_hfader(const char *label, uint8_t w, int32_t lo, int32_t hi, int32_t *value)
{
    return panel_fader_rec(label, gui_fader_horizontal, w, 1, lo, hi, value);
}

inline gui_rec_number panel_number_rec(const char *label, int32_t lo, int32_t hi, int32_t *value,
                                       const char *help = "")
{
    return {label, lo, hi, value, -1, help, -1};
}

// A toggle named `name`: its lamp off in colour 5, on in colour 1.
#define PANEL_TOGGLE(name, field)                                                                          \
    gui_rec_toggle { &(field), -1, name "~166~#05#~160~~161~", "^HELP^", name "~166~#01#~162~~163~", "^HELP^" }

// A square pad of `side` pixels over two int fields.
inline gui_rec_xypad panel_pad(int32_t side, int32_t lo, int32_t hi, int32_t reset, int32_t *x, int32_t *y,
                               void (*paint)(gui_rec_xypad *))
{
    gui_rec_xypad r{};
    r.width = r.height = side;
    r.x_min = r.y_min = lo;
    r.x_max = r.y_max = hi;
    r.x_reset = r.y_reset = reset;
    r.x = x, r.y = y;
    r.last_x = r.last_y = -1;
    r.help = "^HELP^";
    r.paint = paint;
    return r;
}
