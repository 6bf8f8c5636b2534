// Widgets whose looks are cut from pictures or painted by page callbacks,
// hit-tested in pixels: picture buttons (kind 8), icon strips (kind 25),
// the icon grid (kind 22) and the track marker (kind 26).
//
// Threads: the thread that owns the screen.
#pragma once

#include "gfxlib/gfx_picture.h"
#include "gui/gui_item.h"

#include <cstdint>

// Kind 8: rectangles of one picture acting as exclusive buttons; the
// selected look sits row step pixels above the other.
struct gui_picbutton_entry {
    int32_t x0, y0, x1, y1;     // corners included, in the picture and on the item
    const char *help;
};
struct gui_rec_picbuttons {
    int32_t count;
    int32_t x_offset, y_offset;
    const picture *pic;
    int32_t row_step;
    int32_t selected;           // -1 none
    void (*click)(int32_t index);
    int32_t repaint;
    const gui_picbutton_entry *entries;
};
void gui_picture_buttons(uint8_t action, void *record, gui_item *item);

// Kind 25: icons with four looks stacked row step apart: plain, selected,
// hovered, selected and hovered.
struct gui_rowlist_entry {
    int32_t x, y;               // the first look in the picture
    int32_t w, h;               // -1: the picture's width or height
    int32_t dx, dy;             // drawn here from the offset; dx -1: at (x, y)
    const char *help;
    int32_t last_state;
    int32_t repaint;
};
struct gui_rec_rowlist {
    int32_t count;
    int32_t x_offset, y_offset;
    const picture *pic;
    int32_t row_step;
    int32_t hovered;            // -1 none
    int32_t *selected;          // may be null: the callbacks decide
    int32_t (*state)(int32_t index);
    void (*click)(int32_t index);
    gui_rowlist_entry *entries;
};
void gui_icon_strip(uint8_t action, void *record, gui_item *item);

// Kind 22: cells painted and hit-tested by the page.
struct gui_rec_grid {
    int32_t columns, rows;
    int32_t x_offset, y_offset;
    int32_t (*used)(int32_t index);
    int32_t cell_width, cell_height;
    void (*paint)(int32_t index, int32_t in_use, int32_t x, int32_t y, int32_t highlighted);
    // kind 0 left press, 1 right press, 2 middle held, 3 wheel (value = steps)
    void (*click)(int32_t index, int32_t value, int32_t kind);
    int32_t (*hit)(int32_t index, int32_t x, int32_t y);   // reads gui_event
    const char *help;
    int32_t hovered, previous;  // -1 none, -11 repaint every cell
    int32_t repaint;
};
inline constexpr int32_t gui_grid_all = -11;
void gui_icon_grid(uint8_t action, void *record, gui_item *item);

// Kind 26: a marker dragged along a horizontal track by the pointer's
// travel since the grab.
struct gui_rec_marker {
    int32_t unused;
    int32_t track_width;
    int32_t (*get)(int32_t track_width);   // -1: no marker
    void (*set)(int32_t position, int32_t track_width);
    void (*paint)(int32_t x, int32_t y);
    int32_t (*hit)(int32_t position, int32_t unused);
    int32_t (*grab_allowed)();              // may be null
    const char *help;
    int32_t position;
    int32_t dragging;
    int32_t grab_x;
};
void gui_track_marker(uint8_t action, void *record, gui_item *item);
