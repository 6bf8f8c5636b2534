// The one bilinear resampler behind picture scaling, thumbnails and
// fit-to-width: output pixel (i, j) samples the source at (i * dx, j * dy)
// in 16.16 fixed point, weighting the 2 x 2 neighbourhood with a 16 x 16
// table of four weights (top-left, top-right, bottom-left, bottom-right)
// chosen by the top four bits of each fraction; each byte is
// (sum of sample x weight) >> 8.
#pragma once

#include "gfxlib/gfx_tables.h"

#include <cstdint>

struct gfx_resample_job {
    const uint8_t *src;
    int32_t src_width, src_height;      // rows are src_width pixels long
    int bpp;                            // 1 or 4 bytes per pixel
    uint8_t *dst;                       // dst_width x dst_height, same bpp
    int32_t dst_width, dst_height;
    int64_t dx, dy;                     // 16.16 steps; negative steps count as 0
    const gfx_weight_table *weights;
    uint8_t fourth;                     // the fourth byte of 32-bit output
};

// Neighbours past the right or bottom edge repeat the last column or row,
// so sources one pixel wide or high are read safely.
void gfx_resample_bilinear(const gfx_resample_job &job);
