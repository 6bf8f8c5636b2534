// Wu's colour quantiser (the greedy orthogonal bipartition of RGB space by
// variance, X. Wu, 1991) with 32 levels per channel and at most 256 boxes,
// for the GIF writer's per-frame colour tables.
//
// Threads: any thread; each thread keeps its own working tables (about
// 0.8 MB, plus two bytes per pixel of the largest picture it quantised).
#pragma once

#include <cstdint>

// Fills one index per pixel of the packed 0xXXRRGGBB pixels and the 256
// entries of `table` (4 bytes each: 255, red, green, blue); entries past
// the boxes found are black. Logs "Histogram done" and "Moments done".
void gfx_wu_quantize(const uint32_t *pixels, int64_t count, uint8_t *indices, uint8_t *table);

// The most pixels one call takes: the channel sums are 32-bit.
inline constexpr int64_t gfx_wu_max_pixels = INT32_MAX / 255;
