// The stage fader blend: how a stage that produced a frame of its own (the
// stage frame S, held in a pointer "place") combines it with the channel
// frame C through one of ten modes ("cross|lumakey|lumashade|colorize|add|
// addsatur|dif|offset|lumacut|lumacutinv") at a level and a direction. And
// the byte blend every stage shares: v + floor((t - v) * w / 256).
//
// Threads: the thread rendering the set; it writes only the render slot's
// frames and key weights.
#pragma once

#include <cstddef>
#include <cstdint>

struct source_ctx;

inline constexpr int posteffects_blend_mode_count = 10;
inline constexpr int posteffects_key_entries = 768;

// v + floor((t - v) * w / 256) for n bytes, w 0..255: computed as
// (v * (256 - w) + t * w) >> 8, which never leaves 16 bits.
void posteffects_lerp_bytes(uint8_t *v, const uint8_t *t, size_t n, int32_t w);
// The same over a whole frame, rows in parallel.
void posteffects_lerp_frame(uint32_t *v, const uint32_t *t, int32_t w);

// The key weights of a key v (clamped to 0..127): 0 below entry 256 + v,
// rising over 256 - 2v entries to 255 (k255) or 127 (k127) at 512 - v:
// the mixer's luma-key ramps (mixer/faders/fader_ramps.h).
void posteffects_key_ramps_build(int32_t key, uint8_t *k255, uint8_t *k127);

// One blend. `level` is the stage's stored level (selectors 76 and 77
// rewrite it); dir 0 up (the result in C), 1 down (the result in S, then
// S and C exchange places). A level of 0 after the generator, a mode
// above 9, a missing frame or coltab do nothing.
void posteffects_blend(source_ctx *ctx, void **place, int32_t &level, uint8_t gen, uint8_t dir,
                       int32_t key, uint8_t mode);

// The arithmetic of modes other than offset at weight w into a (a and b
// whole frames of the slot `slot`'s size); what posteffects_blend runs
// after choosing operands. Offset writes into `out` instead.
void posteffects_blend_frames(uint8_t mode, uint32_t *a, const uint32_t *b, int32_t w, int32_t key,
                              int32_t slot, uint32_t *out);
