// The timeline strip (kind 37): the show's entries on a time ruler, each
// drawn as its picture and dragged to a new time.
//
// Pixels per minute follow the zoom variable and are held to 1..480,000
// whatever it holds (a zoom of 0 or below, or a huge one), so the ruler's
// minute loop always ends and the span shown is never empty. Positions
// along the strip are worked out in 64 bits.
//
// Threads: the thread that owns the screen.
#pragma once

#include "gfxlib/gfx_picture.h"
#include "gui/gui_item.h"

#include <cstdint>

struct gui_timeline_entry {
    int32_t id;
    int32_t time;               // ms
    const picture *pic;         // 32-bit, or null
};

struct gui_rec_timeline {
    int32_t width, height;      // cells
    int32_t *total;             // ms the scroll position refers to
    int32_t *zoom;              // pixels per minute = zoom x 16,384 / 1,000
    int32_t *scroll;            // 0..2,048 of total
    int32_t (*count)();
    void (*entry)(int32_t index, gui_timeline_entry *out);
    void (*set_time)(int32_t id, int32_t time);
    void (*paint)(const gui_timeline_entry *entry, int32_t x, int32_t y);  // may be null
    void (*select)(const gui_timeline_entry *entry);                      // may be null
    const char *help;
    int32_t repaint;
    int32_t last_zoom, last_scroll;
    int32_t hovered;            // id under the pointer or dragged, -1 none
    int32_t grab_x, grab_time, grab_pointer_x;
    picture labels;             // 55 x 8, 8-bit: the ruler's time labels
};

inline constexpr int32_t gui_timeline_max_pixels_per_minute = 480000;

void gui_timeline_strip(uint8_t action, void *record, gui_item *item);
// Paints the strip with its top-left corner at GUI pixel (x, y).
void gui_timeline_strip_paint(int32_t x, int32_t y, gui_rec_timeline *record);
// Pixels per minute for a zoom value, held to 1..480,000.
int32_t gui_timeline_pixels_per_minute(int32_t zoom);
