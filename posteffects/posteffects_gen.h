// How a stage's level or position follows its generator selector, and the
// conventions every stage shares: the swap of a stage that renders into
// its slot's work frame, and the cross-fade of a remap flag during a set
// cross-fade.
//
// Selectors: 0 none; 1..8 the set's generator k (its first output); 12, 34,
// 56 generator pairs for positions; 75 the touch pad (or the hand sensor)
// for positions; 76 and 77 the touch pad's x and y (or the hand sensor's
// levels) for levels.
//
// Threads: called by the thread rendering the set; writes only the set's
// own fields and its render slot's frames.
#pragma once

#include <cstdint>

struct posteffect_set;
struct source_ctx;

// v brought into lo..hi by adding or subtracting hi - lo + 1; lo when the
// range is empty.
int32_t posteffects_wrap(int64_t v, int32_t lo, int32_t hi);

// The level used this frame for the stored level `level` under selector
// `gen` with range lo..hi, render slot `slot`. Selectors 76 and 77 store
// the pad's or the sensor's value into `level` for the next frame and use
// the value held before; 1..8 add generator k's output and clamp; every
// other selector (0, 12, 34, 56, 75 and unknown ones) leaves the level as
// stored.
int32_t posteffects_gen_level(const posteffect_set *set, int32_t &level, uint8_t gen, int32_t lo,
                              int32_t hi, int32_t slot);

// Moves a position by its selector: 12, 34 and 56 add a generator pair's
// outputs and wrap into the ranges; 75 takes the pad's position when the
// pad steers `slot`, else moves by the hand sensor's x and z when it is on.
void posteffects_pos_gen(uint8_t gen, int32_t &x, int32_t &y, const posteffect_set *set, int32_t x_min,
                         int32_t x_max, int32_t y_min, int32_t y_max, int32_t slot);

// The swap: the slot's work frame (frame_pool slot s) holds the stage's
// result; it becomes the frame and the work frame keeps the old image.
void posteffects_swap_work(source_ctx *ctx);

// The work frame of the context's slot, null when it has none.
uint32_t *posteffects_work_frame(const source_ctx *ctx);

// The flag cross-fade of remap flag `index` (0..5, the order of
// flag_xfade_mode): with a fade mode set, the frame is saved into the
// slot's stage frame before `remap` runs (only when the flag is set) and
// blended back afterwards with flag_xfade_level (mode 1) or 255 minus it
// (mode 2).
void posteffects_flag_xfade(source_ctx *ctx, int index, bool flag, void (*remap)(uint32_t *frame));

// Whether remap flag `index` cross-fades this frame (a fade mode set and
// the slot has its stage frame): the flag's remap then works on the whole
// frame.
bool posteffects_flag_fades(const source_ctx *ctx, int index);
