// DITHER's row loops. The matrix sides (4, 8, 16) divide sixteen, so a
// block of sixteen pixels from the row's start always meets the same
// thresholds: they are laid out once per row, and the loop over a block is
// plain selects the compiler turns into whole vectors. "luma" compares the
// sum against 3 (t + 1) instead of dividing it by 3: t < sum / 3 exactly
// when 3 (t + 1) <= sum.
//
// The loops say `GCC ivdep`, not `omp simd`: OpenMP fixes a simd loop's
// widest step where the loop is written, before it is inlined into a wider
// build, and so would hold the byte loops to sixteen bytes everywhere.
//
// Threads: any (see the header).
#include "posteffects/stages/posteffects_dither_rows.h"

#include "gfxlib/gfx_isa.h"

namespace {

constexpr size_t dither_block = 16;

// The thresholds of one block of sixteen pixels, as the luma rule needs
// them.
struct dither_luma_block {
    int32_t need[dither_block];
};

// The same, byte by byte: the fourth byte's threshold is 255 (never below
// a byte) and it keeps its own value; the colours' bytes have no fourth.
struct dither_rgb_block {
    uint8_t below[dither_block * 4], high[dither_block * 4], low[dither_block * 4], keep[dither_block * 4];
};

void luma_block_of(dither_luma_block &b, const uint8_t *t, int32_t n)
{
    for (size_t k = 0; k < dither_block; k++)
        b.need[k] = 3 * (t[k & (size_t)(n - 1)] + 1);
}

void rgb_block_of(dither_rgb_block &b, const uint8_t *t, int32_t n, uint32_t high, uint32_t low)
{
    for (size_t j = 0; j < dither_block * 4; j++) {
        const bool fourth = (j & 3) == 3;
        const uint32_t shift = 8 * (uint32_t)(j & 3);
        b.below[j] = fourth ? 255 : t[(j >> 2) & (size_t)(n - 1)];
        b.high[j] = fourth ? 0 : (uint8_t)(high >> shift);
        b.low[j] = fourth ? 0 : (uint8_t)(low >> shift);
        b.keep[j] = fourth ? 255 : 0;
    }
}

// `count` pixels (sixteen but at the row's end) from a block's start.
[[gnu::always_inline]] inline void luma_pixels(uint32_t *px, size_t count, const dither_luma_block &b,
                                                uint32_t high, uint32_t low)
{
#pragma GCC ivdep
    for (size_t k = 0; k < count; k++) {
        const uint32_t p = px[k];
        const int32_t sum = (int32_t)((p & 255) + (p >> 8 & 255) + (p >> 16 & 255));
        px[k] = sum >= b.need[k] ? high : low;
    }
}

[[gnu::always_inline]] inline void rgb_bytes(uint8_t *bytes, size_t count, const dither_rgb_block &b)
{
#pragma GCC ivdep
    for (size_t j = 0; j < count; j++) {
        const uint8_t v = bytes[j];
        bytes[j] = (uint8_t)((v & b.keep[j]) | (b.below[j] < v ? b.high[j] : b.low[j]));
    }
}

[[gnu::always_inline]] inline void luma_row(uint32_t *row, size_t w, const uint8_t *t, int32_t n, uint32_t high,
                                            uint32_t low)
{
    dither_luma_block b;
    luma_block_of(b, t, n);
    size_t x = 0;
    for (; x + dither_block <= w; x += dither_block)
        luma_pixels(row + x, dither_block, b, high, low);
    luma_pixels(row + x, w - x, b, high, low);
}

[[gnu::always_inline]] inline void rgb_row(uint32_t *row, size_t w, const uint8_t *t, int32_t n, uint32_t high,
                                           uint32_t low)
{
    dither_rgb_block b;
    rgb_block_of(b, t, n, high, low);
    uint8_t *bytes = reinterpret_cast<uint8_t *>(row);
    const size_t all = w * 4;
    size_t j = 0;
    for (; j + dither_block * 4 <= all; j += dither_block * 4)
        rgb_bytes(bytes + j, dither_block * 4, b);
    rgb_bytes(bytes + j, all - j, b);
}

void luma_row_portable(uint32_t *row, size_t w, const uint8_t *t, int32_t n, uint32_t high, uint32_t low)
{
    luma_row(row, w, t, n, high, low);
}

void rgb_row_portable(uint32_t *row, size_t w, const uint8_t *t, int32_t n, uint32_t high, uint32_t low)
{
    rgb_row(row, w, t, n, high, low);
}

#if defined(__x86_64__)
__attribute__((target("avx2"))) void luma_row_avx2(uint32_t *row, size_t w, const uint8_t *t, int32_t n,
                                                   uint32_t high, uint32_t low)
{
    luma_row(row, w, t, n, high, low);
}

__attribute__((target("avx2"))) void rgb_row_avx2(uint32_t *row, size_t w, const uint8_t *t, int32_t n,
                                                  uint32_t high, uint32_t low)
{
    rgb_row(row, w, t, n, high, low);
}

GFX_AVX512 void luma_row_avx512(uint32_t *row, size_t w, const uint8_t *t, int32_t n, uint32_t high, uint32_t low)
{
    luma_row(row, w, t, n, high, low);
}

GFX_AVX512 void rgb_row_avx512(uint32_t *row, size_t w, const uint8_t *t, int32_t n, uint32_t high, uint32_t low)
{
    rgb_row(row, w, t, n, high, low);
}

#endif

} // namespace

#if !defined(__x86_64__)
#define luma_row_avx2 luma_row_portable
#define luma_row_avx512 luma_row_portable
#define rgb_row_avx2 rgb_row_portable
#define rgb_row_avx512 rgb_row_portable
#endif

void posteffects_dither_row_luma(uint32_t *row, size_t w, const uint8_t *t, int32_t n, uint32_t high, uint32_t low)
{
    gfx_isa_pick(luma_row_portable, luma_row_avx2, luma_row_avx512)(row, w, t, n, high, low);
}

void posteffects_dither_row_rgb(uint32_t *row, size_t w, const uint8_t *t, int32_t n, uint32_t high, uint32_t low)
{
    gfx_isa_pick(rgb_row_portable, rgb_row_avx2, rgb_row_avx512)(row, w, t, n, high, low);
}
