// Pads: a picture the pointer sets values on. Kind 17 sets two int32
// variables (the right button restores reset values), kind 27 the same
// through read and write callbacks, kind 43 two points A (left button) and
// B (right button) with ranges of their own.
//
// A pad whose range is empty on either axis (a range may run downwards) or that is under 2 pixels
// either way draws nothing and ignores the mouse: the marker and the
// position formulas divide by those.
//
// Threads: the thread that owns the screen.
#pragma once

#include "gfxlib/gfx_picture.h"
#include "gui/gui_item.h"

#include <cstdint>

struct gui_rec_xypad {
    int32_t width, height;      // pixels
    int32_t x_min, x_max, y_min, y_max;
    int32_t x_reset, y_reset;   // set while the right button is held
    int32_t *x, *y;
    int32_t last_x, last_y;
    const char *help;
    void (*paint)(gui_rec_xypad *record);   // before the marker; may be null
    int32_t repaint;
    picture pad;                // 8-bit
};

// Kind 27: no item is given.
struct gui_rec_pad_fn {
    int32_t width, height;
    int32_t x_min, x_max, y_min, y_max;
    int32_t x_reset, y_reset;
    void (*read)(gui_rec_pad_fn *record);   // sets x and y from the engine
    void (*write)(gui_rec_pad_fn *record);  // gives x and y to the engine
    const char *help;
    void (*paint)(gui_rec_pad_fn *record);
    int32_t repaint;
    picture pad;
    int32_t x, y;
    int32_t last_x, last_y;
};

struct gui_pad_point {
    int32_t x_min, x_max, y_min, y_max;
};

struct gui_rec_xypad2 {
    int32_t width, height;
    gui_pad_point range_a, range_b;
    int32_t *a_x, *a_y;
    int32_t last_a_x, last_a_y;
    int32_t *b_x, *b_y;
    int32_t last_b_x, last_b_y;
    const char *help;
    void (*paint)(gui_rec_xypad2 *record);
    int32_t repaint;
    picture pad;
};

void gui_xy_pad(uint8_t action, void *record, gui_item *item);
void gui_pad_fn(uint8_t action, void *record, gui_item *item);
void gui_xy_pad2(uint8_t action, void *record, gui_item *item);

// The marker of (x, y) on an 8-bit pad: a dot and four dots two pixels
// away, placed by rounding in floating point; a point outside the pad (or
// an empty range) draws nothing.
void gui_pad_marker(picture *pad, const gui_pad_point &range, double x, double y);
