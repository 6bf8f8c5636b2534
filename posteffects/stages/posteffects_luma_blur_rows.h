// LUMA BLUR's and EMBOSS BLUR's rows: each pixel (or each colour byte of
// it) the sum of eighths of eight samples around it at a distance of its
// own, by its brightness, its colour byte or its gradient. The distances and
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

// Row i of LUMA BLUR's types by colour byte ("light_rgb", "dark_rgb"):
// each colour byte v at its own distance r = level (255 - v) / 255 or
// level v / 255, the sum of the eighths of that byte of the samples left,
// right, up, up-left twice, up-right, down and down-right (falling back
// as above; the down-left sample is not used). The fourth byte of `out`
// stays.
void posteffects_luma_blur_rgb_row(const uint32_t *frame, int32_t w, int32_t h, int32_t i, uint32_t *out,
                                   posteffects_luma_blur_rule rule);

// Row i (1 .. h - 2) of EMBOSS BLUR at `level` 1..255: columns 1 .. w - 2,
// each colour byte at the distance (D(left - right) >> 1) + (D(up - down)
// >> 1) of that byte of its four direct neighbours, D(e) = level e / 255
// for e >= 0 and level (-e - 1) / 255 below, with the samples of the types
// by colour byte. The first and last pixel of the row and the fourth bytes
// of `out` stay.
void posteffects_emboss_blur_row(const uint32_t *frame, int32_t w, int32_t h, int32_t i, uint32_t *out,
                                 int32_t level);
