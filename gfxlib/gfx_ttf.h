// TrueType text through FreeType: a text rendered into a new 8-bit grey
// picture with five grey levels (0, 64, 128, 192, 255).
//
// Threads: FreeType, the face cache and the per-call glyph state are shared,
// so every call holds one lock; render threads may call at the same time and
// take turns.
#pragma once

#include <atomic>
#include <cstdint>

struct picture;

// 1 once gfx_ttf_init has run (with or without a working FreeType).
extern std::atomic<uint8_t> gfx_ttf_ready;
// Faces cached at most; they stay open until gfx_ttf_shutdown.
inline constexpr int gfx_ttf_font_max = 32;

// Starts FreeType; a failure logs "!! error freetype init !!" and leaves
// text requests failing with the can't-load message.
void gfx_ttf_init();
// Closes every cached face and FreeType itself.
void gfx_ttf_shutdown();

// Renders `text` with the font file `font` (a data name: the data pack
// first, else "dat\" and the lower-case name) at a character size of `size`
// pixels into `pic`, which becomes kind 1 of width
// ((widest line + 2 x margin_x) rounded down to a multiple of 4) + 4 and
// height 1 + the line moves + 2 x size + 2 x margin_y.
// - two_byte: 16-bit little-endian characters instead of bytes; length is
//   in bytes, -1 up to the first zero byte. 10 starts a line, 13 is skipped.
// - letter_spacing scales every advance; a new line moves size x
//   line_spacing pixels down.
// - reuse: draw into the picture's own pixels when they are already kind 1
//   of exactly that many bytes (the caller has cleared them); otherwise, and
//   without reuse, the picture's old pixels are released and new cleared,
//   counted ones allocated.
// Failures log and leave the picture untouched ("!! freetype
// uninitialised !!", "!! freetype: can't load %s font !!"), or without
// pixels after "!! freetype: no memory for allocing image (%d x %d)".
void gfx_ttf_text(const char *text, uint8_t two_byte, int32_t length, const char *font, int32_t size,
                  float letter_spacing, float line_spacing, picture *pic, int32_t margin_x,
                  int32_t margin_y, uint8_t reuse);
