// Widgets that hand their work to page callbacks: pictures, dynamic texts,
// canvases and plain callbacks.
//
// Threads: the thread that owns the screen.
#pragma once

#include "gfxlib/gfx_picture.h"
#include "gui/gui_item.h"

#include <cstdint>

// Kind 11.
struct gui_rec_picture {
    picture *pic;
    const char *help;
    void (*click)(gui_rec_picture *record);
    void (*update)(gui_rec_picture *record);
    int32_t repaint;        // blits still to do
};

// Kind 6: the callback's text must fit text (511 characters).
struct gui_rec_dyntext {
    char text[512];         // the text last shown
    const char *(*produce)(void *user, uint8_t *force);
    void *user;
    void (*click)(void *user, gui_rec_dyntext *record, gui_item *item);
    const char *help;
    int32_t cells;
};

// Kind 7: positions handed to the callbacks are absolute.
struct gui_rec_canvas {
    int32_t pixel_repaint;
    void (*paint)(int32_t x, int32_t y, gui_rec_canvas *record);
    void (*cell_paint)(int32_t column, int32_t row, gui_rec_canvas *record);
    void (*click)(int32_t x, int32_t y, gui_rec_canvas *record);
    int32_t cell_repaint;
};

// Kind 12: bit 1 draw, 2 update, 4 mouse, 8 hide.
struct gui_rec_callback {
    uint8_t mask;
    void (*callback)(uint8_t bit, gui_rec_callback *record);
};

void gui_kind_picture(uint8_t action, void *record, gui_item *item);
void gui_kind_dyntext(uint8_t action, void *record, gui_item *item);
void gui_kind_canvas(uint8_t action, void *record, gui_item *item);
void gui_kind_callback(uint8_t action, void *record, gui_item *item);
