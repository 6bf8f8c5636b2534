// Bitmap-font text drawn into frames.
#include "gfxlib/gfx_text.h"

#include "core/core_state.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

constinit thread_local uint32_t gfx_text_colour = 0x00FFFFFF;

int32_t gfx_text_advance(uint8_t font, uint8_t code)
{
    if (font >= gfx_font_count)
        return 0;
    const gfx_font &f = gfx_fonts[font];
    if (code < f.first_char || code > f.last_char || !f.proportional)
        return f.width;
    // The width table sits in the same byte array as the bitmaps, one byte per code counted from
    // first_char: in a proportional font that starts at code 32, the width of 'A' (65) is byte
    // widths_offset + 33.
    return f.glyphs[f.widths_offset + (code - f.first_char)];
}

static void text_glyph(uint32_t *frame, const gfx_font &f, int glyph, int32_t width, uint32_t px,
                       uint32_t py, uint32_t colour)
{
    const uint8_t *rows = f.glyphs + (size_t)glyph * f.height * f.row_bytes;
    // Columns stop at the bits a row holds, so an advance wider than the bitmap adds blank space
    // instead of showing bits of the next row.
    const int32_t cols = std::min<int32_t>(width, 8 * f.row_bytes);
    for (int r = 0; r < f.height; r++, rows += f.row_bytes) {
        const uint32_t y = py + (uint32_t)r;
        // Rows only move down, so the first one past the bottom edge ends the glyph.
        if (y >= (uint32_t)y_res)
            break;
        uint32_t *line = frame + (size_t)y * (size_t)x_res;
        for (int32_t i = 0; i < cols; i++) {
            const uint32_t x = px + (uint32_t)i;
            if (x >= (uint32_t)x_res)
                break;
            // Column 10 tests byte 1 with mask 0x20. A clear bit leaves the frame pixel as it was,
            // so the background shows through.
            if (rows[i >> 3] & (0x80 >> (i & 7)))
                line[x] = colour;
        }
    }
}

void gfx_text_draw(uint32_t *frame, int32_t x, int32_t y, uint8_t font, std::string_view text,
                   uint32_t colour)
{
    if (!frame || font >= gfx_font_count || x_res <= 0 || y_res <= 0)
        return;
    const gfx_font &f = gfx_fonts[font];
    int32_t pen_x = x, pen_y = y;
    for (char ch : text) {
        const uint8_t code = (uint8_t)ch;
        if (code == '\n') {
            pen_x = x;
            pen_y += f.height;
            continue;
        }
        const int32_t advance = gfx_text_advance(font, code);
        if (code >= f.first_char && code <= f.last_char) {
            // The pen is taken as unsigned 16-bit: a glyph starting left of
            // or above the frame wraps far outside and is not drawn.
            text_glyph(frame, f, code - f.first_char, advance, (uint32_t)pen_x & 0xFFFF,
                       (uint32_t)pen_y & 0xFFFF, colour);
        }
        pen_x += advance;
    }
}

void gfx_text_printf(uint32_t *frame, int32_t x, int32_t y, uint8_t font, const char *format, ...)
{
    char buffer[256];
    va_list args;
    va_start(args, format);
    int n = vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (n <= 0)
        return;
    // vsnprintf returns the length the whole text would have had, not what it stored: a
    // 300-character result gives n = 300, and the clamp to 255 keeps the view inside the buffer.
    gfx_text_draw(frame, x, y, font, std::string_view(buffer, std::min<size_t>((size_t)n, sizeof buffer - 1)),
                  gfx_text_colour);
}
