// Bitmap-font text: seven fonts built into the program, drawn straight into
// a frame in one colour without blending.
//
// Threads: the fonts are constant. The text colour is per thread, so
// renderers on different threads draw in their own colours; a thread sets it
// before it draws.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// One font: an 8-byte header and the glyph data. Glyph g's rows start at
// g x height x row_bytes; each row's bits run from the most significant bit
// of its first byte (the leftmost pixel) on.
struct gfx_font {
    uint8_t width;          // advance and drawn columns of a fixed-width font
    uint8_t height;         // rows per glyph; the line advance
    uint8_t row_bytes;      // 1, or 2 for the 16-pixel font
    uint8_t proportional;   // 1: per-glyph widths from the width table
    uint8_t first_char;     // code of glyph 0
    uint8_t last_char;      // code of the last glyph
    uint16_t widths_offset; // the width table's offset in the glyph data
    uint8_t glyphs[8448];
};
static_assert(sizeof(gfx_font) == 8456);
static_assert(offsetof(gfx_font, widths_offset) == 6 && offsetof(gfx_font, glyphs) == 8);

enum gfx_font_index : uint8_t {
    gfx_font_small_prop = 0,    // 6x6 proportional, codes 0..127
    gfx_font_small = 1,         // 6x6, codes 32..127
    gfx_font_block = 2,         // 8x8 capitals in the PC style, small digits at 1..6
    gfx_font_large = 3,         // 16x16 bold, codes 32..127
    gfx_font_tall = 4,          // 8x16, the code editor's
    gfx_font_text_mode = 5,     // 8x14, the PC emulator's text mode
    gfx_font_cp437 = 6,         // 8x8, the PC character set
    gfx_font_count = 7,
};

extern const gfx_font gfx_fonts[gfx_font_count];

// The pixel value text is drawn in, 0x00FFFFFF at start, per thread.
extern constinit thread_local uint32_t gfx_text_colour;

// Formats (at most 255 characters are kept) and draws with gfx_text_colour.
// A newline returns to x one font height down. A glyph whose pen lies left
// of or above the frame is not drawn; one crossing the right or bottom edge
// is cut. Codes outside the font draw nothing and advance by the header width.
void gfx_text_printf(uint32_t *frame, int32_t x, int32_t y, uint8_t font, const char *format, ...)
    __attribute__((format(printf, 5, 6)));
// The same for a text taken as it is, in the given colour.
void gfx_text_draw(uint32_t *frame, int32_t x, int32_t y, uint8_t font, std::string_view text,
                   uint32_t colour);
// How far the pen moves for one character code.
int32_t gfx_text_advance(uint8_t font, uint8_t code);
