// LUMA PIXEL's rows: each pixel (or each colour byte) taken from the
// top-left pixel of the block of its own size that holds it. The block
// sizes and the places they point at are worked out in vector lanes (AVX2
// and AVX-512 clones where the processor and the cap in gfxlib/gfx_isa.h
// allow them) and the pixels fetched with a vector gather or one by one.
//
// Threads: any; a call reads `frame` and writes only its own row of `out`.
// posteffects_luma_pixel_fetch is measured by the first row that needs it
// (or set by tests) and read by any thread.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

// How the clones fetch the pixels: one by one, or with a vector gather.
// Which is faster depends on the processor: on Intel Xeons with AVX-512
// the gather (1920 x 1080 light 64 on one thread: 1.9-2.0 against 2.7 ms;
// 1.1 against 2.1 ms on a later one), on AMD's Zen 4 the loads one by
// one, and Intel cores whose microcode guards gathers slow them down. So
// the first row a clone takes times both over a small frame and keeps the
// faster. Tests set each.
enum { posteffects_luma_pixel_unmeasured, posteffects_luma_pixel_loads, posteffects_luma_pixel_gathers };
extern std::atomic<int> posteffects_luma_pixel_fetch;

// The block size rule: types 0 "light_luma" and 1 "dark_luma" size a block
// by the pixel's blue + green + red, types 2 and 3 by each colour byte on
// its own. `level` 1..255.
struct posteffects_luma_pixel_rule {
    int32_t level;
    uint8_t type;
};

// Row y of the result of the w by h `frame` into `out` (that row's w
// pixels). Types 2 and 3 keep the fourth byte `out` already holds.
void posteffects_luma_pixel_row(const uint32_t *frame, size_t w, int32_t y, uint32_t *out,
                                posteffects_luma_pixel_rule rule);
