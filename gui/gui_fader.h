// Fader bars: over an int32 variable (kind 0), through a getter and setter
// (kind 31), one of two bars chosen by a switch variable (kind 39) and a bar
// whose maximum follows another variable (kind 45).
//
// A bar whose range is empty (maximum not above minimum) or whose size is
// under 2 pixels either way draws nothing and ignores the mouse: the fill
// and the position formulas divide by those. Dynamic maxima make such a
// range reachable at run time.
//
// Threads: the thread that owns the screen.
#pragma once

#include "gfxlib/gfx_picture.h"
#include "gui/gui_item.h"

#include <cstdint>

enum gui_fader_mode : uint8_t {
    gui_fader_vertical = 0,
    gui_fader_horizontal = 1,
    gui_fader_painted = 2,
    gui_fader_no_bar = 3,
    gui_fader_disabled = 0x80,  // the mouse is ignored: 0x81 is a meter
};

// Kind 0.
struct gui_rec_fader {
    uint8_t mode;
    const char *label;
    uint8_t width, height;      // cells
    int32_t minimum, maximum;
    int32_t *value;
    int32_t last_shown;
    const char *help;
    int32_t repaint;            // updates that will still paint the bar
    void (*paint)(gui_rec_fader *record);   // mode 2 paints the 32-bit bar
    picture bar;
    int32_t glide_target, glide_active, glide_start, glide_from;
    int32_t glide_duration;     // units of 2 ms
    int32_t label_cells;
};

// Kind 31: no item is given, so no hit box, help or label test.
struct gui_rec_fader_fn {
    uint8_t mode;
    const char *label;
    uint8_t width, height;
    int32_t minimum, maximum;
    int32_t (*getter)();
    void (*setter)(int32_t value);
    int32_t last_shown;
    const char *help;
    int32_t repaint;
    void (*paint)(gui_rec_fader_fn *record);
    picture bar;
};

// Kinds 44 and 45: the inner kind-1 or kind-0 record and the variable its
// maximum follows before every action.
struct gui_rec_dynmax {
    void *record;
    int32_t *maximum;
};

// Kinds 39 and 40: record a while the switch variable is 0, b otherwise.
struct gui_rec_switch {
    void *a, *b;
    int32_t *switch_value;
    int32_t last_switch;
};

void gui_fader_bar(uint8_t action, void *record, gui_item *item);
void gui_fader_fn(uint8_t action, void *record, gui_item *item);
void gui_switch_fader(uint8_t action, void *record, gui_item *item);
void gui_fader_dynmax(uint8_t action, void *record, gui_item *item);

void gui_fader_bar_make(gui_rec_fader *record);
void gui_fader_bar_free(gui_rec_fader *record);
void gui_fader_bar_draw(gui_rec_fader *record, gui_item *item);
// 1 when label_test is set and a left click hit the label, else 0.
int32_t gui_fader_bar_mouse(gui_rec_fader *record, bool label_test);
void gui_fader_get_make(gui_rec_fader_fn *record);
void gui_fader_get_free(gui_rec_fader_fn *record);

// The shared arithmetic of the value widgets: values computed in 64 bits
// and brought back into a range.
int32_t gui_clamp_value(int64_t v, int32_t minimum, int32_t maximum);
