// NOISE's rows (see the header). One body per loop, compiled for the plain
// target and again for AVX2 and AVX-512; the choice is made once per row.
//
// Threads: any (see the header).
#include "posteffects/stages/posteffects_noise_rows.h"

#include "gfxlib/gfx_isa.h"

#include <cstring>

namespace {

[[gnu::always_inline]] inline void noise_grey_run(uint32_t *out, const uint8_t *in, size_t n)
{
    for (size_t i = 0; i < n; i++)
        out[i] = in[i] * 0x010101u;
}

[[gnu::always_inline]] inline void noise_fade_run(uint8_t *v, const uint8_t *t, size_t n, int32_t w)
{
    const uint16_t wt = (uint16_t)w, wv = (uint16_t)(256 - w);
    for (size_t i = 0; i < n; i++)
        v[i] = (uint8_t)((uint16_t)(v[i] * wv + t[i] * wt) >> 8);
}

void noise_grey_portable(uint32_t *out, const uint8_t *in, size_t n)
{
    noise_grey_run(out, in, n);
}
void noise_fade_portable(uint8_t *v, const uint8_t *t, size_t n, int32_t w)
{
    noise_fade_run(v, t, n, w);
}

#if defined(__x86_64__)
__attribute__((target("avx2"))) void noise_grey_avx2(uint32_t *out, const uint8_t *in, size_t n)
{
    noise_grey_run(out, in, n);
}
__attribute__((target("avx2"))) void noise_fade_avx2(uint8_t *v, const uint8_t *t, size_t n, int32_t w)
{
    noise_fade_run(v, t, n, w);
}
GFX_AVX512 void noise_grey_avx512(uint32_t *out, const uint8_t *in, size_t n)
{
    noise_grey_run(out, in, n);
}
GFX_AVX512 void noise_fade_avx512(uint8_t *v, const uint8_t *t, size_t n, int32_t w)
{
    noise_fade_run(v, t, n, w);
}
#else
#define noise_grey_avx2 noise_grey_portable
#define noise_grey_avx512 noise_grey_portable
#define noise_fade_avx2 noise_fade_portable
#define noise_fade_avx512 noise_fade_portable
#endif

} // namespace

void posteffects_noise_row(uint32_t *out, const uint8_t *in, size_t n, uint8_t type)
{
    if (type == 0)
        memcpy(out, in, n * 4);
    else
        gfx_isa_pick(noise_grey_portable, noise_grey_avx2, noise_grey_avx512)(out, in, n);
}

void posteffects_noise_fade_row(uint8_t *v, const uint8_t *t, size_t n, int32_t w)
{
    gfx_isa_pick(noise_fade_portable, noise_fade_avx2, noise_fade_avx512)(v, t, n, w);
}
