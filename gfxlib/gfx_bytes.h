// Byte rules over a run of bytes, shared by the passes that blend frames
// (the cross and addsatur faders, the scene fade's cross and adds, picblur's
// trail, the gapper's average, the stage fader blend's cross-fade and
// NOISE's fade). Each runs
// the widest clone the processor has (gfx_isa); every clone gives the
// same bytes.
//
// Threads: any; callers split frames into rows over their own teams.
#pragma once

#include <cstddef>
#include <cstdint>

// out[i] = a[i] + ((b[i] - a[i]) * w >> 8) for i < n: the difference wraps
// in 16 bits, the product keeps its low 16 bits and is shifted without
// sign, so the sum wraps back into 0..255 (w = 0 gives a). out may be a.
void gfx_blend_bytes(uint8_t *out, const uint8_t *a, const uint8_t *b, size_t n, uint16_t w);

// out[i] = min(255, a[i] + (b[i] * k >> 7)) for i < n and k 0..128 (so
// b * k >> 7 is a byte); a null a counts as all zeros. out may be a or b.
void gfx_add_scaled_bytes(uint8_t *out, const uint8_t *a, const uint8_t *b, size_t n, uint16_t k);

// The two scaled sides of the shader pass's sum and difference: s = (a[i]
// * ka >> 7) and t = (b[i] * kb >> 7), ka and kb 0..128 (128 leaves a side
// as it is). The sum shows s + t folded back below white (511 - (s + t)
// above 255); the difference shows s - t, or -(s - t) - 1 below zero.
// out may be a or b.
void gfx_add_fold_bytes(uint8_t *out, const uint8_t *a, const uint8_t *b, size_t n, uint16_t ka, uint16_t kb);
void gfx_dif_bytes(uint8_t *out, const uint8_t *a, const uint8_t *b, size_t n, uint16_t ka, uint16_t kb);

// The mean of two pixels byte by byte, each half rounded down before the
// sum, so no byte carries into the next (0xFF and 0xFF give 0xFE).
inline uint32_t gfx_pixel_half_sum(uint32_t a, uint32_t b)
{
    return ((a >> 1) & 0x7F7F7F7Fu) + ((b >> 1) & 0x7F7F7F7Fu);
}
