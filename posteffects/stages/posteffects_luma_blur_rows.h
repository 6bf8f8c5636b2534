// LUMA BLUR's rows for the types that take one distance a pixel from its
// blue + green + red ("light_luma", "dark_luma"): each pixel the sum of
// eighths of eight samples around it at that distance. The distances and
// the samples' places are worked out in vector lanes (an AVX2 clone where
// the processor and the cap in gfxlib/gfx_isa.h allow it) and the samples
// fetched one by one.
//
// Threads: any; a call reads `frame` and writes only its own row of `out`.
#pragma once

#include <cstdint>

// The distance rule: r = level (767 - S) / 767 ("light_luma", dark pixels
// blur most) or level S / 767, S = blue + green + red, level 1..255.
struct posteffects_luma_blur_rule {
    int32_t level;
    bool light;
};

// Row i of the w by h `frame` blurred into `out` (that row's w pixels):
// the blue, green and red bytes the sums of the eighths (each byte >> 3)
// of the samples left, right, up-left, up, up-right, down-left,
// down-right and down at the pixel's distance, a sample off the frame
// taken from the pixel's own row or column; the fourth byte of `out`
// stays.
void posteffects_luma_blur_row(const uint32_t *frame, int32_t w, int32_t h, int32_t i, uint32_t *out,
                               posteffects_luma_blur_rule rule);
