// LUMA PIXEL's rows (see the header). A block size b = level * a / full + 1
// (a the measured sum or byte, or full minus it) and the block corner
// b * floor(v / b) of a coordinate v are worked out in single precision,
// where they come out exact: (level * a + 0.5) / full and (v + 0.5) / b
// stay at least 0.5 / full and 0.5 / b from every whole number, far more
// than the rounding of two products moves them for any frame side below
// 2^22. Written as a plain loop of multiplies and one division a lane, so
// the compiler vectorises it at every width; the clones differ only in
// the target they are compiled for.
//
// Threads: any (see the header).
#include "posteffects/stages/posteffects_luma_pixel_rows.h"

#include "gfxlib/gfx_isa.h"

#include <algorithm>

namespace {

// Pixels worked out a stretch at a time: the places fit the first-level
// cache beside the pixels they point at.
constexpr int32_t luma_stretch = 512;

// What a block size is measured by: the masked bytes of the pixel summed,
// flipped (full - sum, as (sum ^ -1) + full + 1) for the light types, and
// scaled by level / full.
struct luma_measure {
    uint32_t m0, m1, m2;
    int32_t flip, offset;
    float level, scale;
};

// The place (pixel index in the frame) each of the n pixels of `in`, at
// columns x0.. of row y of a w-wide frame, is taken from. level * a is
// below 2^18, so its float product is exact whether or not the compiler
// fuses it with the add.
[[gnu::always_inline]] inline void luma_places_run(const uint32_t *in, uint32_t *at, int32_t n, int32_t x0, int32_t y,
                                                   int32_t w, const luma_measure &k)
{
    const uint32_t m0 = k.m0, m1 = k.m1, m2 = k.m2;
    const int32_t flip = k.flip, offset = k.offset;
    const float level = k.level, scale = k.scale, fy = (float)y + 0.5f;
    for (int32_t i = 0; i < n; i++) {
        const uint32_t p = in[i];
        const int32_t a = ((int32_t)((p & m0) + (p >> 8 & m1) + (p >> 16 & m2)) ^ flip) + offset;
        const int32_t b = (int32_t)(((float)a * level + 0.5f) * scale) + 1;
        const float r = 1.0f / (float)b;
        const int32_t qy = (int32_t)(fy * r), qx = (int32_t)(((float)(x0 + i) + 0.5f) * r);
        at[i] = (uint32_t)(qy * w + qx) * (uint32_t)b;
    }
}

using luma_places_fn = void (*)(const uint32_t *, uint32_t *, int32_t, int32_t, int32_t, int32_t,
                                const luma_measure &);

void luma_places_portable(const uint32_t *in, uint32_t *at, int32_t n, int32_t x0, int32_t y, int32_t w,
                          const luma_measure &k)
{
    luma_places_run(in, at, n, x0, y, w, k);
}

#if defined(__x86_64__)
__attribute__((target("avx2"))) void luma_places_avx2(const uint32_t *in, uint32_t *at, int32_t n, int32_t x0,
                                                      int32_t y, int32_t w, const luma_measure &k)
{
    luma_places_run(in, at, n, x0, y, w, k);
}

GFX_AVX512 void luma_places_avx512(const uint32_t *in, uint32_t *at, int32_t n, int32_t x0, int32_t y, int32_t w,
                                   const luma_measure &k)
{
    luma_places_run(in, at, n, x0, y, w, k);
}
#endif

#if !defined(__x86_64__)
#define luma_places_avx2 luma_places_portable
#define luma_places_avx512 luma_places_portable
#endif

luma_places_fn luma_places_pick()
{
    return gfx_isa_pick<luma_places_fn>(luma_places_portable, luma_places_avx2, luma_places_avx512);
}

// The measure of colour byte `c` (0 blue, 1 green, 2 red; -1 the sum of
// all three) for the rule.
luma_measure luma_measure_of(posteffects_luma_pixel_rule rule, int c)
{
    const bool light = rule.type == 0 || rule.type == 2;
    const int32_t full = c < 0 ? 767 : 255;
    return {c < 1 ? 255u : 0u,    c < 0 || c == 1 ? 255u : 0u, c < 0 || c == 2 ? 255u : 0u,
            light ? -1 : 0,       light ? full + 1 : 0,        (float)rule.level,
            1.0f / (float)full};
}

} // namespace

void posteffects_luma_pixel_row(const uint32_t *frame, size_t w, int32_t y, uint32_t *out,
                                posteffects_luma_pixel_rule rule)
{
    const luma_places_fn places = luma_places_pick();
    const uint32_t *in = frame + (size_t)y * w;
    uint32_t at[3][luma_stretch];
    for (int32_t x0 = 0; x0 < (int32_t)w; x0 += luma_stretch) {
        const int32_t n = std::min(luma_stretch, (int32_t)w - x0);
        uint32_t *o = out + x0;
        if (rule.type < 2) {
            places(in + x0, at[0], n, x0, y, (int32_t)w, luma_measure_of(rule, -1));
            for (int32_t i = 0; i < n; i++)
                o[i] = frame[at[0][i]];
        } else {
            for (int c = 0; c < 3; c++)
                places(in + x0, at[c], n, x0, y, (int32_t)w, luma_measure_of(rule, c));
            for (int32_t i = 0; i < n; i++)
                o[i] = (o[i] & 0xFF000000u) | (frame[at[0][i]] & 0xFFu) | (frame[at[1][i]] & 0xFF00u) |
                       (frame[at[2][i]] & 0xFF0000u);
        }
    }
}
