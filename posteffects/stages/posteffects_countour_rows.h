// COUNTOUR's whole-frame loops: the contour lines of `frame` written into
// every pixel of `work` (the lines' pixels, black elsewhere and on the
// border), rows in parallel through core/rows.h. Each has portable loops
// compiled for SSE2 and AVX2 and an AVX-512 build (gfxlib/gfx_isa.h);
// every build gives the same bytes.
//
// The run of pixels examined is the memory-order run from (1, 1) to
// (w - 2, h - 2): a row's last pixel has the next row's first as its right
// neighbour, and a row's first the previous row's last as its left one.
// Frames smaller than 3 x 3 are the caller's to refuse.
//
// Threads: the thread rendering the set, with its team.
#pragma once

#include <cstdint>

// By brightness: a pixel is on a line when the sums blue + green + red of
// its right, upper and lower neighbours do not all lie on the same side of
// every threshold 3 q k (k >= 1, q 1..255).
void posteffects_countour_luma(const uint32_t *frame, uint32_t *work, int32_t w, int32_t h, int32_t q);
// By brightness, in the frame itself: `mode` 0 leaves the lines alone
// (what posteffects_countour_luma writes), 1 adds them to the frame byte by
// byte (at most 255), 2 takes them off (at least 0). False, the frame
// untouched, for a frame wider than the in-place rows take (4096) or
// smaller than 3 x 3.
bool posteffects_countour_luma_in_place(uint32_t *frame, int32_t w, int32_t h, int32_t q, int32_t mode);
// Per colour: a colour byte is kept when that byte of its four neighbours
// does not lie on the same side of every threshold q k (k >= 1, q 1..255);
// fourth bytes are 0. With `mode` 1 or 2 (as in
// posteffects_countour_luma_in_place) `work` gets the frame with the lines
// added or taken off instead, every fourth byte the frame's.
void posteffects_countour_rgb(const uint32_t *frame, uint32_t *work, int32_t w, int32_t h, int32_t q,
                              int32_t mode = 0);
// The same in the frame itself (mode 0 the lines alone, 1 and 2 as in
// posteffects_countour_luma_in_place). False, the frame untouched, for a
// frame wider than the in-place rows take (4096) or smaller than 3 x 3,
// and where the AVX-512 build runs (it keeps the work frame's way).
bool posteffects_countour_rgb_in_place(uint32_t *frame, int32_t w, int32_t h, int32_t q, int32_t mode);
