// The GUI font and the GUI's set-up.
//
// The font is the pack member "morphotrack\gui\guidev7.fnt": 256 glyphs of
// 8 row bytes, top row first, bit 7 the leftmost pixel. Its glyphs are also
// kept as outlined 10 x 10 pictures for code that draws GUI glyphs into
// frames.
//
// Threads: the thread that owns the screen.
#pragma once

#include "gfxlib/gfx_picture.h"

#include <array>
#include <cstdint>

inline constexpr const char *gui_font_name = "morphotrack\\gui\\guidev7.fnt";
inline constexpr int gui_font_bytes = 2048;

extern std::array<uint8_t, gui_font_bytes> gui_font;
// Per glyph: 8-bit, 10 x 10; the glyph's pixels 255 at (1, 1)..(8, 8), their
// outline 1, the rest 0.
extern std::array<picture, 256> gui_glyph_pictures;

// Resets the GUI state (keeping gui_width and gui_height), loads the font,
// sizes the text screen and builds the setup screen. False, with a log
// line, when the font is missing or short: the screen then exists but the
// setup screen is not built.
bool gui_setup();
// Reads the font, sizes the text screen to width / 8 x height / 8 cells and
// builds the glyph pictures. False when the font is missing or short (its
// glyphs are then blank) or a plane could not be allocated.
bool gui_font_load(int32_t width, int32_t height);
