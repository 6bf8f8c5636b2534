// Pixel drawing into gui_bitmap: picture blits at the item, lines and
// filled rectangles. Each records what it changed in gui_dirty_list.
//
// Threads: the thread that owns the screen.
#pragma once

#include "gfxlib/gfx_picture.h"

#include <cstdint>

// An 8-bit (as grey) or 32-bit picture with its top-left corner at
// gui_origin x 8, cut to gui_clip.
void gui_blit_picture(const picture *p);
// A w x h rectangle of a 32-bit picture from (sx, sy) to bitmap pixel
// (dx, dy), opaque. The destination is cut to gui_clip and the bitmap, the
// source to the picture, each cut moving the other corner along; what is
// left is recorded. Without a picture "NULLPIC" is logged; other picture
// kinds and empty rectangles copy nothing.
void gui_copy_rect(const picture *p, int32_t sx, int32_t sy, int32_t w, int32_t h, int32_t dx, int32_t dy);
// Colours are red, green, blue bytes. Pixels outside the bitmap are left
// out; the recorded rectangle is the part inside it.
void gui_line(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint8_t r, uint8_t g, uint8_t b);
// Every step-th pixel of the line (step 1 is the solid line).
void gui_line_dashed(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t step, uint8_t r,
                     uint8_t g, uint8_t b);
// Refused (nothing drawn) unless the rectangle lies inside the GUI.
void gui_fill_rect(int32_t x, int32_t y, int32_t width, int32_t height, uint8_t r, uint8_t g,
                   uint8_t b);

// The create action's picture of a widget: a new counted picture (8-bit,
// or 32-bit when `wide`) for the record, without releasing one it held.
// Pages that share a record between panels give each panel an instance copy
// after creating it, so a picture the record held belongs to such a copy
// and must live on. Nothing (size 0) for a size under 1.
void gui_widget_picture(picture *p, int32_t width, int32_t height, bool wide = false);
