// Blits of pictures into frames, the grey blit, frame-to-luma and the
// resolution of a source's picture choice. Every blend goes through coltab:
// a destination byte d takes a source byte s at weight k (0..127) as
// T[k][s] + T[127 - k][d].
//
// Threads: any renderer thread; each call touches only the frame and
// pictures it is given (and its caller's own row of mixer_input_used).
#pragma once

#include "gfxlib/gfx_picture.h"

#include <cstdint>

// Copies the w x h rectangle at (sx, sy) of a 32-bit picture to (x, y) of
// an x_res x y_res frame, clipped to both; w or h of -1 take the picture's.
// alpha 0, tint 0: weight (level x 255) >> 9. alpha 0, tint 0x00RRGGBB: the
// source scaled by the tint bytes replaces the pixel. alpha set, tint 0:
// weight (a x level) >> 9 from the source's fourth byte a, at level 255
// weight a >> 1 and the frame's fourth byte accumulates min(255, a + d).
// alpha set with a tint: weight a >> 1 on the tinted source. A source
// corner left of or above the picture is clipped like the frame's edges.
void gfx_blit(uint32_t *frame, int32_t x, int32_t y, int32_t w, int32_t h, const picture *pic,
              int32_t sx, int32_t sy, uint8_t alpha, uint32_t tint, uint8_t level);
// Whether coltab holds the data file's blend rule (a compare of 32 KB).
// gfx_blit asks it of every large blit; a caller that draws many small
// ones in one go (strips, sprites) asks it once and hands the answer to
// gfx_blit_ruled, which then blends by the rule at any size where it
// holds. The bytes are gfx_blit's either way.
bool gfx_blit_follows_rule();
void gfx_blit_ruled(uint32_t *frame, int32_t x, int32_t y, int32_t w, int32_t h, const picture *pic,
                    int32_t sx, int32_t sy, uint8_t alpha, uint32_t tint, uint8_t level, bool follows_rule);
// An 8-bit picture drawn as grey, clipped like gfx_blit; the source rows
// start at the picture's row 0. Level 255 writes v x 0x010101, any other
// level blends v at weight level >> 1.
void gfx_blit8(uint32_t *frame, int32_t x, int32_t y, int32_t w, int32_t h, const picture *pic,
               int32_t sx, int32_t sy, uint8_t level);
// The brightness of a pixel: ((28 b + 151 g) >> 8) + ((76 r) >> 8). The two
// products are shifted apart, so white gives 253 and a grey can be one below
// the mixer's luma.
inline uint32_t gfx_pixel_luma(uint32_t p)
{
    const uint32_t b = p & 255, g = p >> 8 & 255, r = p >> 16 & 255;
    return ((28 * b + 151 * g) >> 8) + ((76 * r) >> 8);
}
// One byte per frame pixel, gfx_pixel_luma of each.
void gfx_luma(uint8_t *dst, const uint32_t *frame);
// A source's picture choice: -1..-4 take the previous frame of mixer
// channel 0..3 (refused for the caller's own slot or a missing frame;
// otherwise marked in mixer_input_used); 0 or more copy `pic` whole when
// `have` is set. 1 when `out` was set, else 0.
int gfx_input_picture(int slot, int32_t choice, picture *out, const picture *pic, int have);
