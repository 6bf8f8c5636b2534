// BLUR's rows: every output pixel the sum of a fixed set of taps, shifted
// down, each byte on its own.
#pragma once

#include <cstdint>

// BLUR's taps as offsets in pixels from the pixel they blur; a kernel has
// 2^shift taps (a tap may repeat, weighing twice), so every byte's sum
// shifted down stays a byte. The wide rows read the distinct offsets two
// at a time, each with its count as a byte weight (posteffects_blur_pair
// fills them from the taps).
struct posteffects_blur_taps {
    int32_t offs[32];
    int32_t count, shift;
    int32_t pair_a[16], pair_b[16];
    uint16_t pair_w[16]; // count of pair_a | count of pair_b << 8
    int32_t pairs;
};

// The pairs of distinct offsets from offs[0 .. count - 1]; an odd one out
// pairs with itself at weight 0.
void posteffects_blur_pair(posteffects_blur_taps &t);

// Pixels x0 .. x1 - 1 of one row of BLUR, from row `r` into row `o`: every
// tap of every pixel in that span lies inside the frame.
using posteffects_blur_row_fn = void (*)(const uint32_t *r, uint32_t *o, int32_t x0, int32_t x1,
                                         const posteffects_blur_taps &t);
// The widest row the processor runs (gfx_isa.h); all give the same bytes.
posteffects_blur_row_fn posteffects_blur_row_best();
