// The index tables of LENS/TWIRL, reachable by tests: entry (row j,
// column k) of an n x n window is the window index its pixel is read from.
//
// Threads: the caller's own table.
#pragma once

#include <cstdint>

// The largest window side the stage uses for a requested size: at most
// x_res, and n * n no larger than a frame (the window is packed into the
// slot's frames).
int32_t posteffects_lens_side(int32_t size);

void posteffects_lens_table(int32_t *table, int32_t n, int32_t level);
void posteffects_twirl_table(int32_t *table, int32_t n, int32_t level);
