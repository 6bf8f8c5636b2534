// Colour workers the colour stages share with other code: the fade-back of a switch during a set cross-fade, HUE's rotation,
// GAMMA's table and DIFFERENCE's colour path.
//
// Threads: the thread rendering the set; the fade-back writes only the
// render slot's work frame and frame.
#pragma once

#include <cstdint>

struct source_ctx;

// The fade-back of THRESHOLD, DITHER and DIFFERENCE: with a fade mode set,
// the frame is copied into the slot's work frame before the stage's work
// and blended back toward that copy afterwards at flag_xfade_level (mode
// 1) or 255 minus it (mode 2). Mode 0 does nothing.
void posteffects_fade_back_copy(source_ctx *ctx, uint8_t mode);
void posteffects_fade_back_blend(source_ctx *ctx, uint8_t mode);

// Rotates the hue of a whole frame in place through coltab rows; level
// 0..383 (128 moves green into red, 256 blue into red); any other level,
// or no coltab, leaves the frame.
void posteffects_hue_rotate(uint32_t *frame, int32_t level);

// GAMMA's table for level 0..255: t[i] = trunc(255 * (i / 255)^(1 / g)),
// g running from 0 (level 0) through 1 (128) to 2.984375 (255).
void posteffects_gamma_table(int32_t level, uint8_t *t);

// DIFFERENCE's colour path over whole frames, every byte: d = max(cur -
// prev, 0); type 0 gives d, 1 min(cur + d, 255), 2 min(cur, prev); the
// store takes the frame's old bytes. Other types leave both.
void posteffects_difference(uint32_t *store, int32_t type, uint32_t *frame);
