// Helpers of the sources that cut pictures apart (picblock, picliner,
// picslicer, mk-schm): the sine of a period, the bilinear scale of a
// picture's rectangle into a block of pixels, opaque rectangle copies and
// the cache name a saved picture line carries.
//
// Threads: every helper touches only what the call hands it (the name
// lookup reads the picture cache, which renders never write), so they
// serve renders on every thread.
#pragma once

#include "sources/picture/picture_source_pictures.h"

#include <cstdint>
#include <string>

struct picture;
struct source_ctx;

// sin(6.283185306 * r / period) for the truncating remainder r = t mod
// period taken to single precision; 0 for a period of 0 or less, so a zero
// period means no motion.
double picture_source_sine(int64_t t, int32_t period);

// Scales the src_w x src_h rectangle at (sx, sy) of a 32-bit picture into
// dst_w x dst_h pixels at dst, in rows of `stride` pixels: 16.16 steps of
// (src - 1) * 65536 / dst, the top four bits of each fraction choosing the
// gfx_bilinear2 weights, each colour (sum of weight x byte) >> 8, the fourth
// byte 255. The rectangle is cut to the picture first and a neighbour past
// its last column or row reads the edge (where its weight is 0 anyway), so
// nothing is ever read outside the picture. `parallel` spreads the rows
// over the OpenMP team. Nothing happens for an empty rectangle or block.
void picture_source_bilinear(uint32_t *dst, int32_t dst_w, int32_t dst_h, int32_t stride, const picture &pic,
                             int32_t sx, int32_t sy, int32_t src_w, int32_t src_h, bool parallel);

// A blit rectangle: w x h pixels from (sx, sy) of a picture to (x, y) of
// the frame. picture_source_clip cuts it to the frame and the picture the
// way gfx_blit does (a source corner left of or above the picture is cut
// like the frame's edges, with the frame rows it would cover); false when
// nothing is left. w or h of -1 take the picture's.
struct picture_source_rect {
    int64_t x, y, w, h, sx, sy;
};
bool picture_source_clip(picture_source_rect &r, const picture &pic);

// Copies the w x h rectangle at (sx, sy) of a 32-bit picture, pixel words
// unchanged, to (x, y) of an x_res x y_res frame, clipped to both (a source
// corner left of or above the picture is cut like the frame's edges).
void picture_source_copy_rect(uint32_t *frame, int32_t x, int32_t y, int32_t w, int32_t h, const picture &pic,
                              int32_t sx, int32_t sy);

// The name a save line gives the collected picture at `index`: the first
// cache row holding that picture, or "unknown".
std::string picture_source_cache_name(const collected_pictures &c, int32_t index);

// 'Q' and 'W' of the one-picture sources: one step down or up over the
// collected pictures 0..count - 1, wrapping at both ends; nothing without
// pictures.
void picture_source_step_keys_plain(const source_ctx *ctx, int32_t count, int32_t &choice);

// n brought into 0..m - 1 by a true modulo (negative values wrap); 0 for m
// of 0 or less.
int64_t picture_source_wrap(int64_t n, int64_t m);
