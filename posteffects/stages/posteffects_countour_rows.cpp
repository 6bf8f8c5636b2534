// COUNTOUR's whole-frame loops. Rather than testing each threshold, each
// value is given its band: the number of thresholds below it,
// floor((max(v, 1) - 1) / step). Neighbours lie on both sides of some
// threshold exactly when their bands differ. The division is a multiply
// and a shift, exact over the values' range (noted at each), so the loops
// are plain selects the compiler turns into whole vectors; they are
// compiled once per instruction set.
//
// The loops say `GCC ivdep`, not `omp simd`: OpenMP fixes a simd loop's
// widest step where the loop is written, before it is inlined into a wider
// build, and so would hold the byte loops to sixteen bytes everywhere.
//
// Every pixel of the work frame is written once, the lines' and the rest,
// so it needs no clearing first.
//
// Threads: any thread of the team runs blocks of rows; each writes only its
// own rows of the work frame and keeps its bands on its own stack.
#include "posteffects/stages/posteffects_countour_rows.h"

#include "core/rows.h"
#include "gfxlib/gfx_isa.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace {

// ---- by brightness ----

// The bands of the sums are worked out once per pixel, over strips of
// columns and a block of rows: each row's bands serve as the upper, the
// middle and the lower neighbours in turn. A strip is as wide as a usual
// frame, so the frame is read row after row in long runs the processor
// fetches ahead (narrow strips walked down the frame missed the cache on
// every row).
constexpr int32_t luma_strip = 2048, luma_block_rows = 16;

// floor(g / step) for g = max(sum, 1) - 1 <= 764: (g * magic) >> 24 with
// magic = 2^24 / step + 1 is exact there (it errs by less than
// 764 / 2^24, below 1 / step), and g * magic stays under 2^32 for every
// step from 3 on.
struct luma_plain {
    [[gnu::always_inline]] static void bands(const uint32_t *px, size_t count, uint32_t magic, uint32_t *band)
    {
#pragma GCC ivdep
        for (size_t i = 0; i < count; i++) {
            const uint32_t p = px[i];
            const uint32_t sum = (p & 255) + (p >> 8 & 255) + (p >> 16 & 255);
            band[i] = ((sum - (sum != 0)) * magic) >> 24;
        }
    }

    // A pixel is on a line unless its right, upper and lower neighbours
    // share a band.
    [[gnu::always_inline]] static void marks(const uint32_t *in, uint32_t *out, const uint32_t *up,
                                             const uint32_t *mid, const uint32_t *down, size_t count)
    {
#pragma GCC ivdep
        for (size_t i = 0; i < count; i++) {
            const uint32_t a = mid[i + 1];
            out[i] = (a == up[i]) & (a == down[i]) ? 0u : in[i];
        }
    }
};

#if defined(__x86_64__)
// The same with AVX-512's masks: the sum from two multiply-adds, the last
// step of a run masked instead of a scalar tail.
struct luma_wide {
    GFX_AVX512 static void bands(const uint32_t *px, size_t count, uint32_t magic,
                                                        uint32_t *band)
    {
        const __m512i colours = _mm512_set1_epi32(0x00010101), pairs = _mm512_set1_epi16(1);
        const __m512i one = _mm512_set1_epi32(1), m = _mm512_set1_epi32((int)magic);
        for (size_t i = 0; i < count; i += 16) {
            const __mmask16 k = gfx_pixels16(count - i);
            const __m512i p = _mm512_maskz_loadu_epi32(k, px + i);
            const __m512i sum = _mm512_madd_epi16(_mm512_maddubs_epi16(p, colours), pairs);
            const __m512i g = _mm512_mask_sub_epi32(sum, _mm512_test_epi32_mask(sum, sum), sum, one);
            // (The zero-masked shift: GCC 12 warns of the plain one's
            // undefined merge source once it is inlined.)
            _mm512_mask_storeu_epi32(band + i, k, _mm512_maskz_srli_epi32(k, _mm512_mullo_epi32(g, m), 24));
        }
    }

    GFX_AVX512 static void marks(const uint32_t *in, uint32_t *out, const uint32_t *up,
                                                        const uint32_t *mid, const uint32_t *down, size_t count)
    {
        for (size_t i = 0; i < count; i += 16) {
            const __mmask16 k = gfx_pixels16(count - i);
            const __m512i a = _mm512_maskz_loadu_epi32(k, mid + i + 1);
            const __mmask16 same_up = _mm512_mask_cmpeq_epi32_mask(k, a, _mm512_maskz_loadu_epi32(k, up + i));
            const __mmask16 same = _mm512_mask_cmpeq_epi32_mask(same_up, a, _mm512_maskz_loadu_epi32(k, down + i));
            _mm512_mask_storeu_epi32(out + i, k, _mm512_maskz_loadu_epi32((__mmask16)(k & ~same), in + i));
        }
    }
};
#endif

// Rows ya..yb-1 (inner rows) of the frame w pixels wide and h high.
template <class K>
[[gnu::always_inline]] inline void luma_block(const uint32_t *frame, uint32_t *work, int32_t w, int32_t h,
                                              int32_t ya, int32_t yb, uint32_t magic)
{
    uint32_t bands[3][luma_strip + 1];
    for (int32_t x0 = 0; x0 < w; x0 += luma_strip) {
        const size_t count = (size_t)std::min(luma_strip, w - x0);
        // A row's bands reach one pixel past the strip (the right
        // neighbour, the next row's first at the row's end), except on the
        // last row, which is never the middle one.
        for (int32_t y = ya - 1; y <= ya; y++)
            K::bands(frame + (size_t)y * w + x0, count + 1, magic, bands[y % 3]);
        for (int32_t y = ya; y < yb; y++) {
            K::bands(frame + (size_t)(y + 1) * w + x0, count + (y + 1 < h - 1 ? 1 : 0), magic, bands[(y + 1) % 3]);
            K::marks(frame + (size_t)y * w + x0, work + (size_t)y * w + x0, bands[(y - 1) % 3], bands[y % 3],
                     bands[(y + 1) % 3], count);
        }
    }
}

// ---- per colour ----

// A byte's band two ways: `band`, the table, for the builds that look
// bytes up in registers; `m` for the others, floor(x / q) for x =
// max(v, 1) - 1 <= 254 as the high half of x * m, m = 65536 / q + 1, exact
// there for every q from 2 on (it errs by less than 254 / 65536, below
// 1 / q); m is 0 for q = 1, where the band is x itself.
struct rgb_rule {
    uint16_t m;
    uint8_t band[256];
};

template <bool by_one>
[[gnu::always_inline]] inline uint16_t rgb_band(uint8_t v, uint16_t m)
{
    const uint16_t x = (uint16_t)(v - (v != 0));
    return by_one ? x : (uint16_t)(((uint32_t)x * m) >> 16);
}

// The bytes from..from+count-1 of the frame, `row` bytes a row; whole
// pixels.
template <bool by_one>
[[gnu::always_inline]] inline void rgb_run(const uint8_t *frame, uint8_t *work, size_t from, size_t count,
                                           ptrdiff_t row, uint16_t m)
{
    const uint8_t *in = frame + from;
    uint8_t *out = work + from;
#pragma GCC ivdep
    for (ptrdiff_t j = 0; j < (ptrdiff_t)count; j++) {
        const uint8_t l = in[j - 4], r = in[j + 4], u = in[j - row], d = in[j + row];
        const uint8_t lo = std::min(std::min(l, r), std::min(u, d)), hi = std::max(std::max(l, r), std::max(u, d));
        const uint8_t kept = rgb_band<by_one>(lo, m) != rgb_band<by_one>(hi, m);
        out[j] = (uint8_t)(in[j] & -kept);
    }
    // The fourth bytes, marked or not, are black: a second pass over the
    // run just written (still in the nearest cache) keeps the loop above
    // free of a per-byte position test, which would hold it to narrow
    // vectors.
    uint32_t *px = reinterpret_cast<uint32_t *>(out);
    for (size_t i = 0; i < count / 4; i++)
        px[i] &= 0x00FFFFFFu;
}

// ---- the builds ----

void luma_block_portable(const uint32_t *frame, uint32_t *work, int32_t w, int32_t h, int32_t ya, int32_t yb,
                         uint32_t magic)
{
    luma_block<luma_plain>(frame, work, w, h, ya, yb, magic);
}

void rgb_run_portable(const uint8_t *frame, uint8_t *work, size_t from, size_t count, ptrdiff_t row,
                      const rgb_rule &rule)
{
    if (rule.m)
        rgb_run<false>(frame, work, from, count, row, rule.m);
    else
        rgb_run<true>(frame, work, from, count, row, rule.m);
}

#if defined(__x86_64__)
__attribute__((target("avx2"))) void luma_block_avx2(const uint32_t *frame, uint32_t *work, int32_t w, int32_t h,
                                                     int32_t ya, int32_t yb, uint32_t magic)
{
    luma_block<luma_plain>(frame, work, w, h, ya, yb, magic);
}

__attribute__((target("avx2"))) void rgb_run_avx2(const uint8_t *frame, uint8_t *work, size_t from, size_t count,
                                                  ptrdiff_t row, const rgb_rule &rule)
{
    if (rule.m)
        rgb_run<false>(frame, work, from, count, row, rule.m);
    else
        rgb_run<true>(frame, work, from, count, row, rule.m);
}

GFX_AVX512 void luma_block_avx512(const uint32_t *frame, uint32_t *work, int32_t w, int32_t h, int32_t ya,
                                  int32_t yb, uint32_t magic)
{
    luma_block<luma_wide>(frame, work, w, h, ya, yb, magic);
}

// Sixty-four bytes a step, the bands looked up in registers; the fourth
// bytes are left out by the mask.
GFX_AVX512 void rgb_run_avx512(const uint8_t *frame, uint8_t *work, size_t from, size_t count, ptrdiff_t row,
                               const rgb_rule &rule)
{
    __m512i table[4];
    gfx_table_load(table, rule.band);
    const uint8_t *in = frame + from;
    uint8_t *out = work + from;
    for (size_t j = 0; j < count; j += 64) {
        const __mmask64 k = count - j >= 64 ? ~0ull : (1ull << (count - j)) - 1;
        const __m512i l = _mm512_maskz_loadu_epi8(k, in + j - 4), r = _mm512_maskz_loadu_epi8(k, in + j + 4);
        const __m512i u = _mm512_maskz_loadu_epi8(k, in + j - row), d = _mm512_maskz_loadu_epi8(k, in + j + row);
        const __m512i lo = _mm512_min_epu8(_mm512_min_epu8(l, r), _mm512_min_epu8(u, d));
        const __m512i hi = _mm512_max_epu8(_mm512_max_epu8(l, r), _mm512_max_epu8(u, d));
        const __mmask64 kept = _mm512_mask_cmpneq_epu8_mask(k & 0x7777777777777777ull, gfx_lookup_bytes(table, lo),
                                                            gfx_lookup_bytes(table, hi));
        _mm512_mask_storeu_epi8(out + j, k, _mm512_maskz_loadu_epi8(kept, in + j));
    }
}
#endif

// Rows 0 and h - 1 and the two pixels the run leaves out, (0, 1) and
// (w - 1, h - 2), are black.
void countour_clear_outside(uint32_t *work, int32_t w, int32_t h, int32_t y)
{
    if (y == 0 || y == h - 1)
        std::memset(work + (size_t)y * w, 0, (size_t)w * 4);
    if (y == 1)
        work[(size_t)w] = 0;
    if (y == h - 2)
        work[(size_t)(h - 2) * w + w - 1] = 0;
}

} // namespace

#if !defined(__x86_64__)
#define luma_block_avx2 luma_block_portable
#define luma_block_avx512 luma_block_portable
#define rgb_run_avx2 rgb_run_portable
#define rgb_run_avx512 rgb_run_portable
#endif

void posteffects_countour_luma(const uint32_t *frame, uint32_t *work, int32_t w, int32_t h, int32_t q)
{
    const uint32_t step = 3 * (uint32_t)std::clamp(q, 1, 255), magic = (1u << 24) / step + 1;
    const auto block = gfx_isa_pick(luma_block_portable, luma_block_avx2, luma_block_avx512);
    const int64_t blocks = (h + luma_block_rows - 1) / luma_block_rows;
    rows_for_dynamic(0, blocks, 1, [&](int64_t b) {
        const int32_t y0 = (int32_t)b * luma_block_rows, y1 = std::min(y0 + luma_block_rows, h);
        const int32_t ya = std::max(y0, 1), yb = std::min(y1, h - 1);
        if (ya < yb)
            block(frame, work, w, h, ya, yb, magic);
        for (int32_t y = y0; y < y1; y++)
            countour_clear_outside(work, w, h, y);
    });
}

void posteffects_countour_rgb(const uint32_t *frame, uint32_t *work, int32_t w, int32_t h, int32_t q)
{
    const int32_t step = std::clamp(q, 1, 255);
    rgb_rule rule;
    rule.m = step == 1 ? 0 : (uint16_t)(65536 / step + 1);
    for (int32_t v = 0; v < 256; v++)
        rule.band[v] = (uint8_t)((std::max(v, 1) - 1) / step);
    const auto run = gfx_isa_pick(rgb_run_portable, rgb_run_avx2, rgb_run_avx512);
    const uint8_t *in = reinterpret_cast<const uint8_t *>(frame);
    uint8_t *out = reinterpret_cast<uint8_t *>(work);
    const size_t row = (size_t)w * 4;
    rows_for_dynamic(0, h, 8, [&](int64_t y) {
        if (y > 0 && y < h - 1)
            run(in, out, (size_t)y * row, row, (ptrdiff_t)row, rule);
        countour_clear_outside(work, w, h, (int32_t)y);
    });
}
