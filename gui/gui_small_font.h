// The two small bitmap fonts of the GUI (5-pixel letters in 6-pixel
// cells) and printing with them into pictures, which widgets then blit.
//
// Threads: any; the fonts are constant data.
#pragma once

#include "gfxlib/gfx_picture.h"
#include "gfxlib/gfx_text.h"

#include <cstdint>

// The graphics library's two 6x6 fonts: the GUI prints with the same
// records that gfx_text_printf draws with, so the two never drift apart.
// Proportional, codes 0 to 127.
const gfx_font &gui_small_font();
// Fixed 6-pixel advance, codes 32 to 127, one pixel further right.
const gfx_font &gui_small_mono_font();

// Formats (256 bytes) and prints into a picture: set glyph bits take the
// colour (its low byte in an 8-bit picture); a glyph that does not fit the
// picture whole is left out. Newlines go down a line to the start x.
void gui_picture_printf(picture *p, uint32_t colour, int32_t x, int32_t y, const char *format, ...)
    __attribute__((format(printf, 5, 6)));
void gui_bitmap_printf(picture *p, uint32_t colour, int32_t x, int32_t y, const char *format, ...)
    __attribute__((format(printf, 5, 6)));
// Text as it is, no formatting.
void gui_font_print(const gfx_font &font, picture *p, uint32_t colour, int32_t x, int32_t y,
                    const char *text);
void gui_picture_glyph(picture *p, uint32_t colour, int32_t x, int32_t y, uint8_t glyph);
void gui_bitmap_glyph(picture *p, uint32_t colour, int32_t x, int32_t y, uint8_t glyph);

// The size in pixels of a formatted text in gui_small_font: the widest
// line, and 6 per line.
void gui_text_measure(int32_t *width, int32_t *height, const char *format, ...)
    __attribute__((format(printf, 3, 4)));

// Rebuilds a combo slot's name picture: 8-bit, the name's measured width
// by 7 rows, the name printed in 255. The combo unit hands over its slot's
// picture and name. An empty name leaves the picture empty.
void gui_combo_name_picture(picture *name_picture, const char *name);

// A shared 8-bit picture for item names; nothing allocates it yet, so it
// stays 0 x 0 and printing into it draws nothing.
extern picture gui_text_picture;
// Clears gui_text_picture and prints the text at (0, 1) in 255.
void gui_text_picture_print(const char *text);
