// Per-byte fader arithmetic in 16-bit lanes, four pixels (sixteen bytes)
// a step: each byte is widened to 16 bits, the formula runs on all lanes
// at once with the products and sums kept in 16 bits, and the low byte of
// each lane is stored. A formula is written once, as a generic
// lambda over a lane vector, and the same lambda serves the tail of a part
// one byte at a time.
//
// Threads: the loops run in the four-part parallel split of the fader
// team; they write only their own part of the left frame.
#pragma once

#include "mixer/faders/fader_modes.h"

#include <cstdint>
#include <cstring>

// The lane vectors are twice the width of an SSE register; every function
// that takes or returns one is inlined, so no call passes one by value
// (which is what GCC's ABI note is about).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"

typedef uint8_t fader_u8x16 __attribute__((vector_size(16)));
typedef uint16_t fader_u16x16 __attribute__((vector_size(32)));
typedef int16_t fader_i16x16 __attribute__((vector_size(32)));

[[gnu::always_inline]] inline fader_u16x16 fader_lanes_load(const uint8_t *p)
{
    fader_u8x16 b;
    memcpy(&b, p, 16);
    return __builtin_convertvector(b, fader_u16x16);
}

[[gnu::always_inline]] inline void fader_lanes_store(uint8_t *p, fader_u16x16 v)
{
    fader_u8x16 b = __builtin_convertvector(v, fader_u8x16);
    memcpy(p, &b, 16);
}

// op(l, r) on every byte of `pixels` pixels; the low byte of the result
// goes into left.
template <class Op> inline void fader_lanes(uint32_t *left, const uint32_t *right, int64_t pixels, Op op)
{
    fader_four_parts(
        pixels, [&](int64_t begin, int64_t end) __attribute__((always_inline)) {
            auto *l = reinterpret_cast<uint8_t *>(left + begin);
            auto *r = reinterpret_cast<const uint8_t *>(right + begin);
            const int64_t bytes = (end - begin) * 4;
            int64_t i = 0;
            for (; i + 16 <= bytes; i += 16)
                fader_lanes_store(l + i, op(fader_lanes_load(l + i), fader_lanes_load(r + i)));
            for (; i < bytes; i++) {
                fader_u16x16 a = {l[i]}, b = {r[i]};
                l[i] = (uint8_t)op(a, b)[0];
            }
        });
}

// Rule 1 of the blends in lanes: a + floor((b - a) * w / 256), the
// difference wrapping in 16 bits and shifted without sign.
template <class V, class W> [[gnu::always_inline]] inline V fader_lanes_blend(V a, V b, W w)
{
    return a + (V)(((V)(b - a) * w) >> 8);
}

// Rule 1 with a weight per pixel, four pixels a step: weight(p) gives the
// weight of pixel p; every byte of the pixel, the fourth included.
// The same over pixels begin..end - 1 only, on the calling thread.
template <class Weight>
[[gnu::always_inline]] inline void fader_lanes_weighted_span(uint32_t *left, const uint32_t *right, int64_t begin,
                                                             int64_t end, Weight weight)
{
    auto *l = reinterpret_cast<uint8_t *>(left);
    auto *r = reinterpret_cast<const uint8_t *>(right);
    int64_t p = begin;
    for (; p + 4 <= end; p += 4) {
        const uint16_t a0 = (uint16_t)weight(p), a1 = (uint16_t)weight(p + 1);
        const uint16_t a2 = (uint16_t)weight(p + 2), a3 = (uint16_t)weight(p + 3);
        const fader_u16x16 w = {a0, a0, a0, a0, a1, a1, a1, a1, a2, a2, a2, a2, a3, a3, a3, a3};
        fader_lanes_store(l + 4 * p, fader_lanes_blend(fader_lanes_load(l + 4 * p), fader_lanes_load(r + 4 * p), w));
    }
    for (; p < end; p++) {
        const uint16_t a = (uint16_t)weight(p);
        for (int64_t i = 4 * p; i < 4 * p + 4; i++)
            l[i] = (uint8_t)fader_lanes_blend<uint16_t>(l[i], r[i], a);
    }
}

template <class Weight>
inline void fader_lanes_weighted(uint32_t *left, const uint32_t *right, int64_t pixels, Weight weight)
{
    fader_four_parts(
        pixels, [&](int64_t begin, int64_t end)
                    __attribute__((always_inline)) { fader_lanes_weighted_span(left, right, begin, end, weight); });
}

// Sums of two bytes (0..510) folded back below white (s > 255 shows
// 511 - s) or saturated at white. The lanes are compared as signed, which
// the processor does in one step (an unsigned compare it does not have).
[[gnu::always_inline]] inline fader_u16x16 fader_lanes_fold(fader_u16x16 s)
{
    // min(s, 511 - s): s up to 255, 511 - s above.
    const fader_i16x16 v = (fader_i16x16)s, back = (fader_i16x16)(511 - s);
    return (fader_u16x16)(v < back ? v : back);
}

[[gnu::always_inline]] inline fader_u16x16 fader_lanes_satur(fader_u16x16 s)
{
    const fader_i16x16 v = (fader_i16x16)s;
    return (fader_u16x16)(v > 255 ? 255 + 0 * v : v);
}

// A difference wrapped in 16 bits shows d when d >= 0 and -d - 1 (its
// complement) when d < 0.
[[gnu::always_inline]] inline fader_u16x16 fader_lanes_dif(fader_u16x16 d)
{
    const fader_i16x16 v = (fader_i16x16)d;
    return (fader_u16x16)(v ^ (v >> 15));
}

#pragma GCC diagnostic pop
