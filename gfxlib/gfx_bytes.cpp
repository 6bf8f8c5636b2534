// Byte rules over a run of bytes, written once and compiled for each
// instruction set.
#include "gfxlib/gfx_bytes.h"

#include "gfxlib/gfx_isa.h"

#include <algorithm>
#include <cstring>

// The lane vectors are wider than an SSE register in the AVX2 and AVX-512
// clones; every function using them is inlined, so none passes one by
// value (GCC's ABI note).
#pragma GCC diagnostic ignored "-Wpsabi"

namespace {

// a + ((b - a) w >> 8), each byte's difference and product wrapped to 16
// bits. The bytes are worked in place as the even and odd halves of 16-bit
// lanes, V bytes a step: the lanes' differences and products wrap as the
// rule's do, and the odd product's byte is already in bits 8..15, so no
// widening or narrowing shuffles are needed.
template <size_t V>
[[gnu::always_inline]] inline void blend_bytes(uint8_t *out, const uint8_t *a, const uint8_t *b, size_t n,
                                               uint16_t w)
{
    typedef uint8_t u8v __attribute__((vector_size(V)));
    typedef uint16_t u16v __attribute__((vector_size(V)));
    size_t i = 0;
    for (; i + V <= n; i += V) {
        u16v x, y;
        memcpy(&x, a + i, V);
        memcpy(&y, b + i, V);
        const u16v even = (u16v)(((y & 0xFF) - (x & 0xFF)) * w) >> 8;
        const u16v odd = (u16v)(((y >> 8) - (x >> 8)) * w) & 0xFF00;
        const u8v r = (u8v)x + (u8v)(even | odd);
        memcpy(out + i, &r, V);
    }
    for (; i < n; i++) {
        const uint16_t d = (uint16_t)(b[i] - a[i]);
        out[i] = (uint8_t)(a[i] + ((uint16_t)(d * w) >> 8));
    }
}

void blend_bytes_portable(uint8_t *out, const uint8_t *a, const uint8_t *b, size_t n, uint16_t w)
{
    blend_bytes<16>(out, a, b, n, w);
}

#if defined(__x86_64__)
__attribute__((target("avx2"))) void blend_bytes_avx2(uint8_t *out, const uint8_t *a, const uint8_t *b, size_t n,
                                                      uint16_t w)
{
    blend_bytes<32>(out, a, b, n, w);
}

GFX_AVX512 void blend_bytes_avx512(uint8_t *out, const uint8_t *a, const uint8_t *b, size_t n, uint16_t w)
{
    blend_bytes<64>(out, a, b, n, w);
}
#endif

// y * k >> 7 for each byte of a vector, k 0..128: y * k fits 15 bits, so
// the bytes are worked in place as the even and odd halves of 16-bit
// lanes, with no widening shuffles (the odd product shifted up by one
// keeps its byte in bits 8..15).
template <size_t V>
[[gnu::always_inline]] inline auto scaled_bytes(uint8_t __attribute__((vector_size(V))) y, uint16_t k)
{
    typedef uint8_t u8v __attribute__((vector_size(V)));
    typedef uint16_t u16v __attribute__((vector_size(V)));
    const u16v pairs = (u16v)y;
    return (u8v)((((pairs & 0xFF) * k) >> 7) | ((((pairs >> 8) * k) << 1) & 0xFF00));
}

// The scaled sum in vectors of V bytes; the saturated add is
// a + min(t, 255 - a).
template <size_t V>
[[gnu::always_inline]] inline void add_scaled_bytes(uint8_t *out, const uint8_t *a, const uint8_t *b, size_t n,
                                                    uint16_t k)
{
    typedef uint8_t u8v __attribute__((vector_size(V)));
    size_t i = 0;
    for (; i + V <= n; i += V) {
        u8v x{}, y;
        if (a)
            memcpy(&x, a + i, V);
        memcpy(&y, b + i, V);
        const u8v t = scaled_bytes<V>(y, k);
        const u8v room = ~x;
        const u8v sum = x + (t < room ? t : room);
        memcpy(out + i, &sum, V);
    }
    for (; i < n; i++)
        out[i] = (uint8_t)std::min<uint32_t>(255, (a ? a[i] : 0u) + ((b[i] * k) >> 7));
}

void add_scaled_portable(uint8_t *out, const uint8_t *a, const uint8_t *b, size_t n, uint16_t k)
{
    add_scaled_bytes<16>(out, a, b, n, k);
}

#if defined(__x86_64__)
__attribute__((target("avx2"))) void add_scaled_avx2(uint8_t *out, const uint8_t *a, const uint8_t *b, size_t n,
                                                     uint16_t k)
{
    add_scaled_bytes<32>(out, a, b, n, k);
}

GFX_AVX512 void add_scaled_avx512(uint8_t *out, const uint8_t *a, const uint8_t *b, size_t n, uint16_t k)
{
    add_scaled_bytes<64>(out, a, b, n, k);
}
#endif

// The folded sum and the difference of two scaled sides, V bytes a step.
// A byte sum that carried (s + t > 255) shows 511 - (s + t), which is the
// complement of the wrapped byte; a byte difference that borrowed shows
// -(s - t) - 1, again the complement of the wrapped byte. So each is the
// wrapped byte XOR the carry or borrow as a mask.
template <size_t V, bool Dif>
[[gnu::always_inline]] inline void pair_bytes(uint8_t *out, const uint8_t *a, const uint8_t *b, size_t n,
                                              uint16_t ka, uint16_t kb)
{
    typedef uint8_t u8v __attribute__((vector_size(V)));
    size_t i = 0;
    for (; i + V <= n; i += V) {
        u8v x, y;
        memcpy(&x, a + i, V);
        memcpy(&y, b + i, V);
        const u8v s = scaled_bytes<V>(x, ka), t = scaled_bytes<V>(y, kb);
        const u8v r = Dif ? (u8v)((s - t) ^ (u8v)(s < t)) : (u8v)((s + t) ^ (u8v)((u8v)(s + t) < s));
        memcpy(out + i, &r, V);
    }
    for (; i < n; i++) {
        const int32_t s = (a[i] * ka) >> 7, t = (b[i] * kb) >> 7;
        const int32_t r = Dif ? s - t : s + t;
        out[i] = (uint8_t)(Dif ? (r >= 0 ? r : -r - 1) : (r <= 255 ? r : 511 - r));
    }
}

template <bool Dif> void pair_portable(uint8_t *out, const uint8_t *a, const uint8_t *b, size_t n, uint16_t ka, uint16_t kb)
{
    pair_bytes<16, Dif>(out, a, b, n, ka, kb);
}

#if defined(__x86_64__)
template <bool Dif>
__attribute__((target("avx2"))) void pair_avx2(uint8_t *out, const uint8_t *a, const uint8_t *b, size_t n,
                                               uint16_t ka, uint16_t kb)
{
    pair_bytes<32, Dif>(out, a, b, n, ka, kb);
}

template <bool Dif>
GFX_AVX512 void pair_avx512(uint8_t *out, const uint8_t *a, const uint8_t *b, size_t n, uint16_t ka, uint16_t kb)
{
    pair_bytes<64, Dif>(out, a, b, n, ka, kb);
}
#else
template <bool Dif>
void pair_avx2(uint8_t *out, const uint8_t *a, const uint8_t *b, size_t n, uint16_t ka, uint16_t kb)
{
    pair_portable<Dif>(out, a, b, n, ka, kb);
}
template <bool Dif>
void pair_avx512(uint8_t *out, const uint8_t *a, const uint8_t *b, size_t n, uint16_t ka, uint16_t kb)
{
    pair_portable<Dif>(out, a, b, n, ka, kb);
}
#endif

} // namespace

void gfx_add_fold_bytes(uint8_t *out, const uint8_t *a, const uint8_t *b, size_t n, uint16_t ka, uint16_t kb)
{
    gfx_isa_pick(pair_portable<false>, pair_avx2<false>, pair_avx512<false>)(out, a, b, n, ka, kb);
}

void gfx_dif_bytes(uint8_t *out, const uint8_t *a, const uint8_t *b, size_t n, uint16_t ka, uint16_t kb)
{
    gfx_isa_pick(pair_portable<true>, pair_avx2<true>, pair_avx512<true>)(out, a, b, n, ka, kb);
}

void gfx_add_scaled_bytes(uint8_t *out, const uint8_t *a, const uint8_t *b, size_t n, uint16_t k)
{
#if defined(__x86_64__)
    const int32_t isa = gfx_isa();
    if (isa >= gfx_isa_avx512) {
        add_scaled_avx512(out, a, b, n, k);
        return;
    }
    if (isa >= gfx_isa_avx2) {
        add_scaled_avx2(out, a, b, n, k);
        return;
    }
#endif
    add_scaled_portable(out, a, b, n, k);
}

void gfx_blend_bytes(uint8_t *out, const uint8_t *a, const uint8_t *b, size_t n, uint16_t w)
{
#if defined(__x86_64__)
    gfx_isa_pick(blend_bytes_portable, blend_bytes_avx2, blend_bytes_avx512)(out, a, b, n, w);
#else
    blend_bytes_portable(out, a, b, n, w);
#endif
}
