// Block stages' workers that tests and benchmarks reach directly: BLOCK
// SWAP's exchange pattern and RASTER's per-frame permutation.
//
// Threads: the thread rendering the set; the buffers passed are the render
// slot's own.
#pragma once

#include <cstdint>

// BLOCK SWAP's generator: a multiply-with-carry pair restarted from the
// seed every frame, so one seed always gives one pattern.
struct posteffects_mwc {
    uint32_t z, w;
};
posteffects_mwc posteffects_mwc_start(uint32_t seed);
uint32_t posteffects_mwc_draw(posteffects_mwc &g);

// Fills `entries` (block row r, column c: r << 16 | c) for the grid of
// blocks `type` (0 square, 1 a-wide rows, 2 a-high columns) of size a and
// exchanges them by amount m, random type `rand_type` (0 all, 1 hor,
// 2 ver) and seed; then draws `frame` block by block into `work`.
// `entries` holds at least one entry per block.
void posteffects_block_swap_do(uint32_t *work, const uint32_t *frame, uint32_t *entries, int32_t type, int32_t a,
                               int32_t m, int32_t rand_type, int32_t seed);

// RASTER types 6 and 7: a permutation of the `count` (16 or 64) places of
// a block, drawn from the thread's crand.
void posteffects_raster_permutation(uint8_t *p, int32_t count);
