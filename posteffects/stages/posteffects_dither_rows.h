// DITHER's row loops: one row of the frame in place against one row of the
// slot's threshold matrix. Written once as plain loops over blocks of
// sixteen pixels, compiled for each instruction set (gfxlib/gfx_isa.h);
// every build gives the same bytes.
//
// Threads: any; they touch only the row they are given.
#pragma once

#include <cstddef>
#include <cstdint>

// "luma": a pixel becomes `high` where its threshold t[x mod n] is below
// (blue + green + red) / 3, else `low`. n is 4, 8 or 16.
void posteffects_dither_row_luma(uint32_t *row, size_t w, const uint8_t *t, int32_t n, uint32_t high,
                                 uint32_t low);
// "rgb": each colour byte becomes the matching byte of `high` where the
// threshold is below it, else that of `low`; the fourth byte stays.
void posteffects_dither_row_rgb(uint32_t *row, size_t w, const uint8_t *t, int32_t n, uint32_t high,
                                uint32_t low);
