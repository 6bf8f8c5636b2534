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

[[gnu::always_inline]] inline void blend_bytes(uint8_t *out, const uint8_t *a, const uint8_t *b, size_t n,
                                               uint16_t w)
{
#pragma omp simd
    for (size_t i = 0; i < n; i++) {
        const uint16_t d = (uint16_t)(b[i] - a[i]);
        out[i] = (uint8_t)(a[i] + ((uint16_t)(d * w) >> 8));
    }
}

void blend_bytes_portable(uint8_t *out, const uint8_t *a, const uint8_t *b, size_t n, uint16_t w)
{
    blend_bytes(out, a, b, n, w);
}

#if defined(__x86_64__)
GFX_AVX512 void blend_bytes_avx512(uint8_t *out, const uint8_t *a, const uint8_t *b, size_t n, uint16_t w)
{
    blend_bytes(out, a, b, n, w);
}
#endif

// The scaled sum in vectors of V bytes: b * k fits 15 bits, so the bytes
// are worked in place as the even and odd halves of 16-bit lanes, with no
// widening shuffles; the saturated add is a + min(t, 255 - a).
template <size_t V>
[[gnu::always_inline]] inline void add_scaled_bytes(uint8_t *out, const uint8_t *a, const uint8_t *b, size_t n,
                                                    uint16_t k)
{
    typedef uint8_t u8v __attribute__((vector_size(V)));
    typedef uint16_t u16v __attribute__((vector_size(V)));
    size_t i = 0;
    for (; i + V <= n; i += V) {
        u8v x{}, y;
        if (a)
            memcpy(&x, a + i, V);
        memcpy(&y, b + i, V);
        const u16v pairs = (u16v)y;
        const u8v t = (u8v)((((pairs & 0xFF) * k) >> 7) | ((((pairs >> 8) * k) << 1) & 0xFF00));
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

} // namespace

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
    if (gfx_isa() >= gfx_isa_avx512) {
        blend_bytes_avx512(out, a, b, n, w);
        return;
    }
#endif
    blend_bytes_portable(out, a, b, n, w);
}
