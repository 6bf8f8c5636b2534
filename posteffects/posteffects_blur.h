// The blur workers other code calls: the horizontal box blur (the master
// blur's horizontal and gausian modes) and the light-luma blur (the 3D
// effect). Both render into the render slot's work frame and swap it with
// the frame.
//
// Threads: the thread rendering the slot; rows run in parallel.
#pragma once

#include <cstdint>

// A running-sum box of `window` pixels (used modulo 256) along every row of
// *frame, then the row ends mirrored. A window of 0 returns at once; one
// reaching the frame width is cut to x_res - 2; frames under 3 pixels
// wide are left. The fourth bytes are those the work frame held.
void posteffects_blur_horizontal(void **frame, int32_t window, int32_t slot);
// floor(s / n) for s below 65,536 and n 1..255 by the 16-bit multiply and
// shifts the pass across runs in its vector lanes (the tests hold it to
// the plain quotient).
uint32_t posteffects_blur_divide(uint32_t s, int32_t n);
// The running-sum box of `window` rows down every column of *frame (the
// columns split over the threads), then the end rows copied from inside:
// the top d / 2 rows mirrored, the bottom d / 2 + 1 rows from the rows
// just above them. A window outside 1..y_res - 1 returns at once.
void posteffects_blur_columns(void **frame, int32_t window, int32_t slot);
// LUMA BLUR "light_luma" at level 0..255 (used modulo 256): dark pixels
// blur most; eight truncated eighths per byte.
void posteffects_luma_blur(void **frame, int32_t slot, int32_t level);
