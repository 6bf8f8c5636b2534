// The colour picker (kind 13): a 40 x 40 picture editing three channel
// variables. A 32 x 32 square shows the chosen hue shaded from light to
// dark and picks a shade, a swatch right of it shows the colour, and a hue
// strip along the bottom chooses the hue; the wheel turns the hue.
//
// Threads: the thread that owns the screen.
#pragma once

#include "gfxlib/gfx_picture.h"
#include "gui/gui_item.h"

#include <cstdint>

struct gui_rec_colour {
    int32_t *red, *green, *blue;    // 0..255
    int32_t last_colour;        // packed, -1 after a draw
    const char *help;
    int32_t repaint;
    picture pic;                // 40 x 40, 32-bit
    int32_t hue;                // entry of hue_palette
    uint8_t drag;               // 0 none, 1 picking in the square, 2 on the strip
};
void gui_colour_picker(uint8_t action, void *record, gui_item *item);

// Makes the picker's starting image in frame_pool entry pool_colour_picker
// (6,400 bytes of 32-bit pixels): the hue strip in rows 32..39, and in the
// square weights in the blue bytes, light at the top left, the pure hue at
// the top right, dark at the bottom. Called by the GUI set-up.
void gui_colour_template_make();
// The hue_palette entry nearest to a colour (least sum of channel
// distances, the lowest index on a tie).
int32_t gui_colour_nearest_hue(int32_t red, int32_t green, int32_t blue);
// The hue after s wheel steps: s with Alt, s x 16 with Ctrl, else s x 4;
// below 0 wraps to 0..254, above 255 to 1..255.
int32_t gui_colour_wheel(int32_t hue, int32_t steps, bool ctrl, bool alt);
