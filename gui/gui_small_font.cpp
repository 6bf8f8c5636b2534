/*
 * Draws text into 8-bit and 32-bit pictures one glyph at a time, straight from the constant font
 * bitmaps. The printf-style calls format into a local buffer and pass it to gui_font_print, which
 * looks up each code's glyph and advance and lets draw_glyph set the pixels. Measuring uses the
 * same lookup and advances as printing, so a picture allocated from a measured width holds the
 * text printed into it afterwards.
 */
#include "gui/gui_small_font.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

// Threads: the fonts are constant; gui_text_picture belongs to the thread
// that runs the GUI.
picture gui_text_picture;

namespace {

void draw_glyph(const gfx_font &font, picture *p, uint32_t colour, int32_t x, int32_t y, int g,
                int32_t width)
{
    // Testing the whole glyph box here means the pixel loops need no clipping of their own. A
    // picture without pixels is refused too.
    if (!p || !p->pixels || x < 0 || y < 0 || x + width > p->width || y + font.height > p->height)
        return;
    for (int r = 0; r < font.height; r++) {
        // Rows of a glyph lie one after another, glyph after glyph: with height 6 and one byte per
        // row, row 3 of glyph 2 is byte 2 * 6 + 3 = 15.
        const uint8_t *row = &font.glyphs[((size_t)g * font.height + (size_t)r) * font.row_bytes];
        for (int k = 0; k < width && k < 8 * font.row_bytes; k++) {
            // The leftmost pixel is the top bit: k = 10 tests mask 0x20 of byte 1. Clear bits are
            // skipped, so what the picture held shows through.
            if (!(row[k / 8] & (0x80 >> (k % 8))))
                continue;
            size_t at = (size_t)(y + r) * (size_t)p->width + (size_t)(x + k);
            if (p->kind == gfx_kind_8bit)
                p->pixels[at] = (uint8_t)colour;
            else if (p->kind == gfx_kind_32bit)
                memcpy(p->pixels + at * 4, &colour, 4);
        }
    }
}

// Glyph index of a code, or -1 outside the font.
int glyph_index(const gfx_font &font, uint8_t code)
{
    return code >= font.first_char && code <= font.last_char ? code - font.first_char : -1;
}

// The caller has already ruled out g = -1. A proportional font keeps one width byte per glyph
// inside the glyph data, from widths_offset on.
int32_t glyph_advance(const gfx_font &font, int g)
{
    return font.proportional ? font.glyphs[font.widths_offset + (size_t)g] : font.width;
}

void glyph(const gfx_font &font, picture *p, uint32_t colour, int32_t x, int32_t y, uint8_t code)
{
    int g = glyph_index(font, code);
    if (g >= 0)
        draw_glyph(font, p, colour, x, y, g, glyph_advance(font, g));
}

}  // namespace

const gfx_font &gui_small_font()
{
    return gfx_fonts[gfx_font_small_prop];
}

const gfx_font &gui_small_mono_font()
{
    return gfx_fonts[gfx_font_small];
}

void gui_font_print(const gfx_font &font, picture *p, uint32_t colour, int32_t x, int32_t y,
                    const char *text)
{
    int32_t cx = x;
    for (const char *s = text; s && *s; s++) {
        uint8_t c = (uint8_t)*s;
        if (c == '\n') {
            y += font.height;
            cx = x;
            continue;
        }
        // A code outside the font takes no space, whereas a glyph that draw_glyph leaves out for
        // lack of room still moves cx on.
        int g = glyph_index(font, c);
        if (g < 0)
            continue;
        int32_t w = glyph_advance(font, g);
        draw_glyph(font, p, colour, cx, y, g, w);
        cx += w;
    }
}

static void font_vprint(const gfx_font &font, picture *p, uint32_t colour, int32_t x, int32_t y,
                        const char *format, va_list ap)
{
    char text[256];
    vsnprintf(text, sizeof text, format, ap);
    gui_font_print(font, p, colour, x, y, text);
}

void gui_picture_printf(picture *p, uint32_t colour, int32_t x, int32_t y, const char *format, ...)
{
    va_list ap;
    va_start(ap, format);
    font_vprint(gui_small_font(), p, colour, x, y, format, ap);
    va_end(ap);
}

void gui_bitmap_printf(picture *p, uint32_t colour, int32_t x, int32_t y, const char *format, ...)
{
    va_list ap;
    va_start(ap, format);
    font_vprint(gui_small_mono_font(), p, colour, x, y, format, ap);
    va_end(ap);
}

void gui_picture_glyph(picture *p, uint32_t colour, int32_t x, int32_t y, uint8_t code)
{
    glyph(gui_small_font(), p, colour, x, y, code);
}

void gui_bitmap_glyph(picture *p, uint32_t colour, int32_t x, int32_t y, uint8_t code)
{
    glyph(gui_small_mono_font(), p, colour, x, y, code);
}

void gui_text_measure(int32_t *width, int32_t *height, const char *format, ...)
{
    char text[256];
    va_list ap;
    va_start(ap, format);
    vsnprintf(text, sizeof text, format, ap);
    va_end(ap);
    const gfx_font &font = gui_small_font();
    int32_t widest = 0, line = 0, lines = 1;
    for (const char *s = text; *s; s++) {
        uint8_t c = (uint8_t)*s;
        if (c == '\n') {
            lines++;
            line = 0;
            continue;
        }
        if (int g = glyph_index(font, c); g >= 0)
            line += glyph_advance(font, g);
        // Updating the maximum at each character means the last line needs no newline to count.
        // Empty text measures 0 by 6.
        if (line > widest)
            widest = line;
    }
    *width = widest;
    *height = 6 * lines;
}

void gui_text_picture_print(const char *text)
{
    picture &p = gui_text_picture;
    if (!p.pixels)
        return;
    memset(p.pixels, 0, (size_t)gfx_picture_bytes(p));
    gui_font_print(gui_small_font(), &p, 255, 0, 1, text);
}

void gui_combo_name_picture(picture *name_picture, const char *name)
{
    int32_t width = 0, height = 0;
    // The name goes through "%s" so that a percent sign in it is not read as a format.
    gui_text_measure(&width, &height, "%s", name ? name : "");
    // Released before the width test, so an empty name also drops the previous picture.
    gfx_picture_release(name_picture);
    if (width <= 0)
        return;
    gfx_picture_alloc8(name_picture, width, 7);
    gui_font_print(gui_small_font(), name_picture, 255, 0, 0, name);
}
