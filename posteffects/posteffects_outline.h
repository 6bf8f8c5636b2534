// COUNTOUR's per-colour contour, which the outline key of the posteffect
// input may run on its own.
//
// Threads: the thread rendering the slot; rows run in parallel, each
// thread over its own rows with every threshold.
#pragma once

#include <cstdint>

// Marks every colour byte whose four neighbours (left, right, up, down)
// lie on both sides of some threshold step, 2 step, ... up to 255 (step
// clamped to 1..255): the marked bytes are copied into the slot's cleared
// work frame. Mode 0 swaps it in (lines on black), 1 adds it to *frame,
// 2 subtracts it, both saturating. Frames under 3 x 3 are left.
void posteffects_outline_rgb(void **frame, int32_t slot, int32_t step, int32_t mode);
