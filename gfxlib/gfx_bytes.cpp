// Byte rules over a run of bytes, written once and compiled for each
// instruction set.
#include "gfxlib/gfx_bytes.h"

#include "gfxlib/gfx_isa.h"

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

} // namespace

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
