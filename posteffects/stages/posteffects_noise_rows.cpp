// NOISE's rows (see the header). One body per loop, compiled for the plain
// target and again for AVX2 and AVX-512; the choice is made once per row.
//
// Threads: any (see the header).
#include "posteffects/stages/posteffects_noise_rows.h"

#include "gfxlib/gfx_isa.h"
#include "posteffects/posteffects_blend.h"

#include <algorithm>
#include <cstring>

namespace {

[[gnu::always_inline]] inline void noise_grey_run(uint32_t *out, const uint8_t *in, size_t n)
{
    for (size_t i = 0; i < n; i++)
        out[i] = in[i] * 0x010101u;
}

// The copy and the cross-fade in one pass: each texture byte goes to the
// store and into the frame's byte while it is in a register.
[[gnu::always_inline]] inline void noise_copy_fade_run(uint8_t *__restrict out, uint8_t *__restrict v,
                                                       const uint8_t *__restrict t, size_t n, int32_t w)
{
    const uint16_t wt = (uint16_t)w, wv = (uint16_t)(256 - w);
    for (size_t i = 0; i < n; i++) {
        const uint8_t b = t[i];
        out[i] = b;
        v[i] = (uint8_t)((uint16_t)(v[i] * wv + b * wt) >> 8);
    }
}

void noise_copy_fade_portable(uint8_t *out, uint8_t *v, const uint8_t *t, size_t n, int32_t w)
{
    noise_copy_fade_run(out, v, t, n, w);
}

void noise_grey_portable(uint32_t *out, const uint8_t *in, size_t n)
{
    noise_grey_run(out, in, n);
}

#if defined(__x86_64__)
__attribute__((target("avx2"))) void noise_grey_avx2(uint32_t *out, const uint8_t *in, size_t n)
{
    noise_grey_run(out, in, n);
}
__attribute__((target("avx2"))) void noise_copy_fade_avx2(uint8_t *out, uint8_t *v, const uint8_t *t, size_t n,
                                                          int32_t w)
{
    noise_copy_fade_run(out, v, t, n, w);
}
GFX_AVX512 void noise_copy_fade_avx512(uint8_t *out, uint8_t *v, const uint8_t *t, size_t n, int32_t w)
{
    noise_copy_fade_run(out, v, t, n, w);
}
GFX_AVX512 void noise_grey_avx512(uint32_t *out, const uint8_t *in, size_t n)
{
    noise_grey_run(out, in, n);
}
#else
#define noise_grey_avx2 noise_grey_portable
#define noise_grey_avx512 noise_grey_portable
#define noise_copy_fade_avx2 noise_copy_fade_portable
#define noise_copy_fade_avx512 noise_copy_fade_portable
#endif

} // namespace

void posteffects_noise_row(uint32_t *out, const uint8_t *in, size_t n, uint8_t type)
{
    if (type == 0)
        memcpy(out, in, n * 4);
    else
        gfx_isa_pick(noise_grey_portable, noise_grey_avx2, noise_grey_avx512)(out, in, n);
}

void posteffects_noise_row_fade(uint32_t *out, const uint8_t *in, uint8_t *frame, size_t n, uint8_t type, int32_t w)
{
    if (type != 0) {
        posteffects_noise_row(out, in, n, type);
        posteffects_lerp_bytes(frame, reinterpret_cast<const uint8_t *>(out), n * 4, w);
        return;
    }
    gfx_isa_pick(noise_copy_fade_portable, noise_copy_fade_avx2, noise_copy_fade_avx512)(
        reinterpret_cast<uint8_t *>(out), frame, in, n * 4, w);
}

void posteffects_noise_fade_from(uint8_t *frame, const uint8_t *in, size_t n, uint8_t type, int32_t w)
{
    if (type == 0) {
        posteffects_lerp_bytes(frame, in, n * 4, w);
        return;
    }
    // The grey pixels a stretch at a time, made where they stay in cache.
    constexpr size_t stretch = 512;
    alignas(64) uint32_t grey[stretch];
    for (size_t i = 0; i < n; i += stretch) {
        const size_t m = std::min(stretch, n - i);
        posteffects_noise_row(grey, in + i, m, type);
        posteffects_lerp_bytes(frame + 4 * i, reinterpret_cast<const uint8_t *>(grey), 4 * m, w);
    }
}
