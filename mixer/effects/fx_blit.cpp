// The additive picture blit.
#include "mixer/effects/fx_blit.h"

#include "core/core_state.h"
#include "core/rows.h"
#include "gfxlib/gfx_isa.h"

#include <algorithm>
#include <cstddef>

// The lane vectors are wider than an SSE register in the AVX2 and AVX-512
// clones; every function using them is inlined, so none passes one by
// value (GCC's ABI note).
#pragma GCC diagnostic ignored "-Wpsabi"

namespace {

// One row: two bytes at a time in the halves of a 32-bit lane (blue and
// red, then green alone); each product and sum fits its half, and a sum
// past 255 sets its half's bit 8, which turns the half to 255. Vectorised
// where the processor multiplies 32-bit lanes (AVX2 and up).
[[gnu::always_inline]] inline void blit_add_lanes(uint32_t *dst, const uint32_t *src, int32_t w, uint32_t k)
{
#pragma omp simd
    for (int32_t i = 0; i < w; i++) {
        const uint32_t s = src[i], d = dst[i];
        const uint32_t add_br = (((s & 0x00FF00FFu) * k) >> 8) & 0x00FF00FFu;
        const uint32_t add_g = ((s >> 8 & 255u) * k) >> 8;
        uint32_t br = (d & 0x00FF00FFu) + add_br, g = (d >> 8 & 255u) + add_g;
        br = (br | ((br >> 8 & 0x00010001u) * 255u)) & 0x00FF00FFu;
        g = (g | ((g >> 8) * 255u)) & 255u;
        dst[i] = (d & 0xFF000000u) | br | g << 8;
    }
}

// SSE2 has no 32-bit lane product: the portable row adds byte by byte.
void blit_add_portable(uint32_t *dst, const uint32_t *src, int32_t w, uint32_t k)
{
    const uint8_t *s = reinterpret_cast<const uint8_t *>(src);
    uint8_t *d = reinterpret_cast<uint8_t *>(dst);
    for (int32_t i = 0; i < w; i++, s += 4, d += 4)
        for (int c = 0; c < 3; c++)
            d[c] = (uint8_t)std::min<uint32_t>(255, d[c] + ((s[c] * k) >> 8));
}

using blit_add_fn = void (*)(uint32_t *, const uint32_t *, int32_t, uint32_t);

#if defined(__x86_64__)
__attribute__((target("avx2"))) void blit_add_avx2(uint32_t *dst, const uint32_t *src, int32_t w, uint32_t k)
{
    blit_add_lanes(dst, src, w, k);
}

GFX_AVX512 void blit_add_avx512(uint32_t *dst, const uint32_t *src, int32_t w, uint32_t k)
{
    blit_add_lanes(dst, src, w, k);
}

blit_add_fn blit_add_pick()
{
    return gfx_isa_pick(blit_add_portable, blit_add_avx2, blit_add_avx512);
}
#else
blit_add_fn blit_add_pick()
{
    return blit_add_portable;
}
#endif

} // namespace

void fx_blit_add(uint32_t *frame, int32_t x, int32_t y, int32_t w, int32_t h, const picture *pic, int32_t sx,
                 int32_t sy, int32_t level)
{
    (void)sx;   // the columns start at the picture's first one plus the left clip
    if (!frame || !pic || !pic->pixels || pic->kind != gfx_kind_32bit)
        return;
    if (w == -1)
        w = pic->width;
    if (h == -1)
        h = pic->height;
    if ((int64_t)x + w < 0 || x >= x_res || (int64_t)y + h < 0 || y >= y_res || w <= 0 || h <= 0)
        return;
    int32_t col = 0;
    if (x < 0) {
        col = -x;
        w += x;
        x = 0;
    }
    if (y < 0) {
        sy -= y;
        h += y;
        y = 0;
    }
    if (col >= pic->width || sy < 0 || sy >= pic->height)
        return;
    w = std::min(w, pic->width - col);
    h = std::min(h, pic->height - sy);
    w = std::min(w, x_res - x);
    h = std::min(h, y_res - y);
    if (w <= 0 || h <= 0)
        return;

    const uint32_t k = (uint32_t)level & 255;
    const blit_add_fn add = blit_add_pick();
    auto add_row = [&](int64_t r) {
        add(frame + (size_t)(y + r) * (size_t)x_res + (size_t)x,
            reinterpret_cast<const uint32_t *>(pic->pixels) + (size_t)(sy + r) * (size_t)pic->width + (size_t)col,
            w, k);
    };
    // A large rectangle's rows go over the row loops' threads.
    if ((int64_t)w * h >= (1 << 14)) {
        rows_for(0, h, add_row);
        return;
    }
    for (int32_t r = 0; r < h; r++)
        add_row(r);
}
