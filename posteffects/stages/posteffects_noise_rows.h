// NOISE's rows: the noise picture's rows made from the noise texture and
// the cross-fade of the frame toward them, in loops the compiler
// vectorises, with AVX2 and AVX-512 clones where the processor (and the
// cap in gfxlib/gfx_isa.h) allow them. Every clone gives the portable
// loop's bytes.
//
// Threads: any; a call touches only the rows it is given.
#pragma once

#include <cstddef>
#include <cstdint>

// n pixels of noise into `out` from the texture bytes at `in`: type 0
// ("rgb") copies 4n bytes, type 1 ("b&w") spreads each of n bytes over the
// three colours (fourth byte 0).
void posteffects_noise_row(uint32_t *out, const uint8_t *in, size_t n, uint8_t type);

// The cross-fade of the stage fader blend: each of the n bytes of v
// becomes (v * (256 - w) + t * w) >> 8 in 16 bits, w 0..255.
void posteffects_noise_fade_row(uint8_t *v, const uint8_t *t, size_t n, int32_t w);
