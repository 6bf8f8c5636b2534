// Blur stages: BLUR (fixed downward-leaning kernels), GAUSIAN (running-sum
// box blurs across and down), LUMA BLUR (distance by brightness) and EMBOSS
// BLUR (distance by local gradient). Each renders into the slot's work
// frame and swaps.
//
// Threads: the thread rendering the set; rows (or column blocks) run in
// parallel. The column sums of the vertical pass belong to the render
// slot; each thread touches only its own columns' sums.
#include "posteffects/stages/posteffects_stages.h"

#include "core/core_state.h"
#include "core/frame_pool.h"
#include "core/rows.h"
#include "core/source.h"
#include "gfxlib/gfx_isa.h"
#include "posteffects/posteffects.h"
#include "posteffects/posteffects_blur.h"
#include "posteffects/posteffects_gen.h"
#include "posteffects/posteffects_rows.h"
#include "posteffects/stages/posteffects_blur_rows.h"
#include "posteffects/stages/posteffects_columns_wide.h"
#include "posteffects/stages/posteffects_luma_blur_rows.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

namespace {

constexpr int posteffects_slots = 5;
// Per render slot: three int32 sums per column of the vertical pass.
std::vector<int32_t> posteffects_column_sums[posteffects_slots];

uint32_t *work_of(int32_t slot)
{
    return slot >= 0 && slot < posteffects_slots ? static_cast<uint32_t *>(frame_pool[pool_scratch + slot]) : nullptr;
}

uint32_t *row_of(uint32_t *frame, int32_t y)
{
    return frame + (size_t)y * (size_t)x_res;
}

// floor(s / n) as (s * m) >> 32 with m = 2^32 / n + 1: exact for every
// sum of up to 255 bytes (s <= 65025) and n 1..255, and a multiply instead
// of a divide per byte.
uint64_t reciprocal(int32_t n)
{
    return (uint64_t{1} << 32) / (uint64_t)n + 1;
}

// The colour bytes of sums / n (m its reciprocal) over the kept fourth byte.
uint32_t mean_rgb(uint32_t keep, int32_t sb, int32_t sg, int32_t sr, uint64_t m)
{
    auto q = [m](int32_t v) { return (uint32_t)(((uint64_t)(uint32_t)v * m) >> 32); };
    return (keep & 0xFF000000u) | q(sr) << 16 | q(sg) << 8 | q(sb);
}

// The four byte sums of a pixel window, one by one.
struct blur_sums_scalar {
    int32_t s[4] = {0, 0, 0, 0};
    void add(uint32_t p)
    {
        for (int c = 0; c < 4; c++)
            s[c] += (int32_t)(p >> (8 * c) & 255);
    }
    void slide(uint32_t in, uint32_t out)
    {
        for (int c = 0; c < 4; c++)
            s[c] += (int32_t)(in >> (8 * c) & 255) - (int32_t)(out >> (8 * c) & 255);
    }
    uint32_t mean(float inv) const
    {
        uint32_t p = 0;
        for (int c = 0; c < 4; c++)
            p |= (uint32_t)(int32_t)(((float)s[c] + 0.5f) * inv) << (8 * c);
        return p;
    }
};

// The four byte sums of a pixel window side by side in one register:
// pixels are widened to four 32-bit lanes, and the mean of each lane is
// floor(sum / n) as (sum + 0.5) * (1 / n) in float, truncated. That is
// exact for every sum of up to 255 bytes and n 1..255 (checked for all of
// them: the quotient stays at least 0.5 / n from a whole number, and the
// float's error is below a hundredth of that). One multiply for four lanes
// instead of three 64-bit ones; without SSE2 the bytes go one by one.
#if defined(__SSE2__)
struct blur_sums {
    __m128i v = _mm_setzero_si128();
    static __m128i lanes(uint32_t p)
    {
        const __m128i zero = _mm_setzero_si128();
        return _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128((int)p), zero), zero);
    }
    void add(uint32_t p) { v = _mm_add_epi32(v, lanes(p)); }
    void slide(uint32_t in, uint32_t out) { v = _mm_add_epi32(v, _mm_sub_epi32(lanes(in), lanes(out))); }
    uint32_t mean(float inv) const
    {
        const __m128 q = _mm_mul_ps(_mm_add_ps(_mm_cvtepi32_ps(v), _mm_set1_ps(0.5f)), _mm_set1_ps(inv));
        const __m128i w = _mm_packs_epi32(_mm_cvttps_epi32(q), _mm_setzero_si128());
        return (uint32_t)_mm_cvtsi128_si32(_mm_packus_epi16(w, w));
    }
};
#else
using blur_sums = blur_sums_scalar;
#endif

// A kernel of BLUR: samples (dx, dy), the shift and the border.
struct blur_kernel {
    int32_t shift, border, count;
    int8_t dx[32], dy[32];
};

blur_kernel blur_kernel_of(int32_t size)
{
    static const int8_t k1[] = {-1, 0, 1, 0, 0, 1, 0, 1};
    static const int8_t k2[] = {-1, 0, 1, 0, 0, 1, 0, 1, -1, 1, 1, 1, -1, 1, 1, 1};
    static const int8_t k3[] = {-2, 0, 2, 0, 0, 1, 0, 2, -1, 1, 1, 1, -1, 1, 1, 1};
    static const int8_t k4x[] = {-2, 0, 2, 0, 0, 1, 0, 2, -2, 1, 2, 1, -2, 2, 2, 2};
    static const int8_t k5[] = {0, 1, 1, 1, 2, 1, 3, 1, 3, 0, 3, 1, 2, 2, -3, 1,
                                0, 2, -1, 2, -2, 2, 1, 2, -3, 0, -3, 1, -2, 1, -1, 1};
    static const int8_t k6x[] = {-3, 1, -1, 1, 1, 1, 3, 1, 3, 1, 3, 1, -3, 1, -3, 1,
                                 -1, 2, -3, 2, 3, 2, 1, 2, 0, 1, 4, 0, 0, 4, -4, 0};
    blur_kernel k{};
    auto add = [&k](const int8_t *pairs, int n) {
        for (int i = 0; i < n; i++) {
            k.dx[k.count] = pairs[2 * i];
            k.dy[k.count++] = pairs[2 * i + 1];
        }
    };
    switch (size) {
    case 1: add(k1, 4), k.shift = 2, k.border = 1; break;
    case 2: add(k2, 8), k.shift = 3, k.border = 1; break;
    case 3: add(k3, 8), k.shift = 3, k.border = 2; break;
    case 4: add(k2, 8), add(k4x, 8), k.shift = 4, k.border = 2; break;
    case 5: add(k5, 16), k.shift = 4, k.border = 3; break;
    case 6: add(k2, 8), add(k4x, 8), add(k6x, 16), k.shift = 5, k.border = 4; break;
    default: break;
    }
    return k;
}

// Row k of the border takes row 2b - 1 - k, bottom alike, over the inner
// columns; then every row's border columns by the same reflection.
void blur_reflect(uint32_t *f, int32_t b)
{
    const int32_t w = x_res, h = y_res;
    const size_t inner = (size_t)(w - 2 * b) * 4;
    for (int32_t k = 0; k < b; k++) {
        memcpy(row_of(f, k) + b, row_of(f, 2 * b - 1 - k) + b, inner);
        memcpy(row_of(f, h - 1 - k) + b, row_of(f, h - 2 * b + k) + b, inner);
    }
    posteffects_for_rows([=](int32_t, size_t begin, size_t) {
        uint32_t *row = f + begin;
        for (int32_t k = 0; k < b; k++) {
            row[k] = row[2 * b - 1 - k];
            row[w - 1 - k] = row[w - 2 * b + k];
        }
    });
}

// The vertical running-sum pass of window d into `out`, columns in blocks.
void blur_vertical(const uint32_t *in, uint32_t *out, int32_t d, int32_t slot)
{
    const int32_t w = x_res, h = y_res;
    std::vector<int32_t> &sums = posteffects_column_sums[slot];
    if ((int32_t)sums.size() < 3 * w)
        sums.resize((size_t)3 * w);
    int32_t *s = sums.data();
    constexpr int32_t block = 64;
    const uint64_t m = reciprocal(d);
    // The wide clones take the whole 32-pixel blocks; the rest here.
    const int32_t done = posteffects_columns_wide(in, out, w, h, d);
    const int32_t blocks = (w - done + block - 1) / block;
    rows_for(0, blocks, [&](int64_t bi) {
        const int32_t x0 = done + (int32_t)bi * block, x1 = std::min(w, x0 + block);
        for (int32_t x = x0; x < x1; x++)
            s[3 * x] = s[3 * x + 1] = s[3 * x + 2] = 0;
        for (int32_t y = 0; y < d; y++) {
            const uint32_t *r = in + (size_t)y * w;
            for (int32_t x = x0; x < x1; x++) {
                s[3 * x] += r[x] & 255;
                s[3 * x + 1] += r[x] >> 8 & 255;
                s[3 * x + 2] += r[x] >> 16 & 255;
            }
        }
        for (int32_t i = 0; i + d < h + 1 && i <= h - d - 1; i++) {
            uint32_t *o = out + (size_t)(d / 2 + i) * w;
            const uint32_t *top = in + (size_t)i * w, *next = in + (size_t)(i + d) * w;
            for (int32_t x = x0; x < x1; x++) {
                o[x] = mean_rgb(o[x], s[3 * x], s[3 * x + 1], s[3 * x + 2], m);
                s[3 * x] += (int32_t)(next[x] & 255) - (int32_t)(top[x] & 255);
                s[3 * x + 1] += (int32_t)(next[x] >> 8 & 255) - (int32_t)(top[x] >> 8 & 255);
                s[3 * x + 2] += (int32_t)(next[x] >> 16 & 255) - (int32_t)(top[x] >> 16 & 255);
            }
        }
    });
}

// GAUSIAN's vertical pass: the window cut below the frame height.
void posteffects_blur_vertical(void **frame, int32_t window, int32_t slot)
{
    posteffects_blur_columns(frame, std::min(window % 256, y_res - 2), slot);
}

} // namespace

void posteffects_blur_columns(void **frame, int32_t d, int32_t slot)
{
    uint32_t *work = work_of(slot);
    if (!work || !*frame || d < 1 || d >= y_res)
        return;
    blur_vertical(static_cast<const uint32_t *>(*frame), work, d, slot);
    std::swap(frame_pool[pool_scratch + slot], *frame);
    uint32_t *f = static_cast<uint32_t *>(*frame);
    const size_t bytes = (size_t)x_res * 4;
    if (d > 1)
        for (int32_t k = 0; k < d / 2; k++)
            memcpy(row_of(f, k), row_of(f, d - 1 - k), bytes);
    for (int32_t i = 0; i <= d / 2; i++)
        if (y_res - 1 - i != y_res - d - 1 + i)
            memcpy(row_of(f, y_res - 1 - i), row_of(f, y_res - d - 1 + i), bytes);
}

namespace {

// LUMA BLUR types 0 and 1: one distance per pixel from S = b + g + r.
void luma_blur_luma(const uint32_t *in, uint32_t *out, int32_t level, bool light)
{
    const int32_t w = x_res, h = y_res;
    posteffects_for_rows([=](int32_t i, size_t begin, size_t) {
        posteffects_luma_blur_row(in, w, h, i, out + begin, {level, light});
    });
}

// LUMA BLUR types 2 and 3: one distance per colour byte.
void luma_blur_rgb(const uint32_t *in, uint32_t *out, int32_t level, bool light)
{
    const int32_t w = x_res, h = y_res;
    posteffects_for_rows([=](int32_t i, size_t begin, size_t) {
        posteffects_luma_blur_rgb_row(in, w, h, i, out + begin, {level, light});
    });
}

void luma_blur_run(void **frame, int32_t slot, int32_t level, int32_t type)
{
    uint32_t *work = work_of(slot);
    level %= 256;
    if (!work || !*frame || level <= 0 || type < 0 || type > 3)
        return;
    const auto *in = static_cast<const uint32_t *>(*frame);
    if (type < 2)
        luma_blur_luma(in, work, level, type == 0);
    else
        luma_blur_rgb(in, work, level, type == 2);
    std::swap(frame_pool[pool_scratch + slot], *frame);
}

} // namespace

namespace {

// One row of the pass across: at[j] takes the mean of r[j .. j + n - 1]
// for j = 0 .. steps - 1. The fourth byte's sum is carried along and
// dropped.
void blur_row_across(const uint32_t *r, uint32_t *at, int32_t n, int32_t steps, float inv)
{
    blur_sums sum;
    for (int32_t x = 0; x < n; x++)
        sum.add(r[x]);
    for (int32_t j = 0; j < steps; j++) {
        at[j] = (at[j] & 0xFF000000u) | (sum.mean(inv) & 0x00FFFFFFu);
        sum.slide(r[j + n], r[j]);
    }
}

// floor(s / n) for every 16-bit s by 16-bit multiplies and shifts (the
// round-up method for division by a constant): t = s * m >> 16, then
// (t + ((s - t) >> sh1)) >> sh2, with l = ceil(log2 n), m = 2^16 (2^l - n)
// / n + 1, sh1 = min(l, 1), sh2 = max(l - 1, 0). The tests check it for
// every s and n 1..255.
using blur_divisor = posteffects_divisor;

blur_divisor blur_divisor_of(int32_t n)
{
    return posteffects_divisor_of(n);
}

// The scalar ends of the vector rows: the first window's four sums and
// its output, and the outputs the vector steps leave over, one at a time.
// The sums go to and from the lanes as four 16-bit fields.
struct blur_row_ends {
    const uint32_t *r;
    uint32_t *at;
    int32_t n;
    float inv;
    blur_sums_scalar sum;

    blur_row_ends(const uint32_t *row, uint32_t *out, int32_t window, float inverse)
        : r(row), at(out), n(window), inv(inverse)
    {
        for (int32_t x = 0; x < n; x++)
            sum.add(r[x]);
        put(0);
    }
    // Every mean is a byte, so the fourth byte's stays in its own place.
    void put(int32_t j) { at[j] = (at[j] & 0xFF000000u) | (sum.mean(inv) & 0x00FFFFFFu); }
    uint64_t packed() const
    {
        uint64_t v = 0;
        for (int c = 0; c < 4; c++)
            v |= (uint64_t)(uint32_t)sum.s[c] << (16 * c);
        return v;
    }
    void unpack(uint64_t v)
    {
        for (int c = 0; c < 4; c++)
            sum.s[c] = (int32_t)(v >> (16 * c) & 0xFFFF);
    }
    // Outputs j + 1 .. steps - 1 from the sums of output j.
    void finish(int32_t j, int32_t steps)
    {
        for (; j + 1 < steps; j++) {
            sum.slide(r[j + n], r[j]);
            put(j + 1);
        }
    }
};

#if defined(__x86_64__)
// The same row with AVX2, four outputs a step: the sums S[j + 1 .. j + 4]
// are S[j] plus the running total of D[t] = r[t + n] - r[t], t = j .. j + 3
// (two shifted adds across the four pixels). Every sum is below 65,536
// (at most 255 bytes of 255), so 16-bit lanes hold it exactly, whatever
// the differences wrap to on the way; the means by blur_divisor.
__attribute__((target("avx2"))) void blur_row_across_avx2(const uint32_t *r, uint32_t *at, int32_t n, int32_t steps,
                                                          float inv)
{
    blur_row_ends ends(r, at, n, inv);
    int32_t j = 0;
    if (steps >= 5) {
        const __m256i zero = _mm256_setzero_si256();
        const blur_divisor dv = blur_divisor_of(n);
        const __m256i m = _mm256_set1_epi16((int16_t)dv.m);
        const __m128i sh1 = _mm_cvtsi32_si128(dv.sh1), sh2 = _mm_cvtsi32_si128(dv.sh2);
        const __m128i fourth = _mm_set1_epi32((int)0xFF000000u);
        __m256i carry = _mm256_set1_epi64x((int64_t)ends.packed());
        for (; j + 5 <= steps; j += 4) {
            const __m256i leaving = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i *>(r + j)));
            const __m256i entering =
                _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i *>(r + j + n)));
            __m256i d = _mm256_sub_epi16(entering, leaving);
            d = _mm256_add_epi16(d, _mm256_slli_si256(d, 8));
            d = _mm256_add_epi16(d, _mm256_blend_epi32(zero, _mm256_permute4x64_epi64(d, 0x55), 0xF0));
            const __m256i sums = _mm256_add_epi16(carry, d);
            carry = _mm256_permute4x64_epi64(sums, 0xFF);
            const __m256i t = _mm256_mulhi_epu16(sums, m);
            const __m256i q = _mm256_srl_epi16(_mm256_add_epi16(t, _mm256_srl_epi16(_mm256_sub_epi16(sums, t), sh1)), sh2);
            // Pixels 0 and 1 in the low lane, 2 and 3 in the high one.
            const __m256i bytes = _mm256_packus_epi16(q, zero);
            const __m128i means = _mm256_castsi256_si128(_mm256_permute4x64_epi64(bytes, 0x08));
            uint32_t *o = at + j + 1;
            const __m128i kept = _mm_loadu_si128(reinterpret_cast<const __m128i *>(o));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(o), _mm_blendv_epi8(means, kept, fourth));
        }
        ends.unpack((uint64_t)_mm_cvtsi128_si64(_mm256_castsi256_si128(carry)));
    }
    ends.finish(j, steps);
}

// The AVX2 row with AVX-512, eight outputs a step: the running total
// across the four 128-bit lanes takes two more steps (each lane adds the
// total of the lane before it, then that of the lane two before as it
// stands after the first step). The colour bytes are stored under a byte
// mask, so the work frame keeps its fourth bytes.
GFX_AVX512 void blur_row_across_avx512(const uint32_t *r, uint32_t *at, int32_t n, int32_t steps, float inv)
{
    blur_row_ends ends(r, at, n, inv);
    int32_t j = 0;
    if (steps >= 9) {
        const blur_divisor dv = blur_divisor_of(n);
        const __m512i m = _mm512_set1_epi16((int16_t)dv.m);
        const __m128i sh1 = _mm_cvtsi32_si128(dv.sh1), sh2 = _mm_cvtsi32_si128(dv.sh2);
        const __m512i lane_before = _mm512_set_epi64(5, 5, 3, 3, 1, 1, 0, 0), two_before = _mm512_set_epi64(3, 3, 1, 1, 0, 0, 0, 0);
        const __m512i last = _mm512_set1_epi64(7);
        __m512i carry = _mm512_set1_epi64((int64_t)ends.packed());
        for (; j + 9 <= steps; j += 8) {
            const __m512i leaving = _mm512_cvtepu8_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(r + j)));
            const __m512i entering =
                _mm512_cvtepu8_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(r + j + n)));
            __m512i d = _mm512_sub_epi16(entering, leaving);
            d = _mm512_add_epi16(d, _mm512_bslli_epi128(d, 8));
            d = _mm512_add_epi16(d, _mm512_maskz_permutexvar_epi64(0xFC, lane_before, d));
            d = _mm512_add_epi16(d, _mm512_maskz_permutexvar_epi64(0xF0, two_before, d));
            const __m512i sums = _mm512_add_epi16(carry, d);
            carry = _mm512_maskz_permutexvar_epi64(0xFF, last, sums);
            const __m512i t = _mm512_mulhi_epu16(sums, m);
            const __m512i q = _mm512_srl_epi16(_mm512_add_epi16(t, _mm512_srl_epi16(_mm512_sub_epi16(sums, t), sh1)), sh2);
            _mm256_mask_storeu_epi8(at + j + 1, 0x77777777u, _mm512_maskz_cvtepi16_epi8(0xFFFFFFFFu, q));
        }
        alignas(64) uint64_t held[8];
        _mm512_store_si512(held, carry);
        ends.unpack(held[0]);
    }
    ends.finish(j, steps);
}
#endif

} // namespace

uint32_t posteffects_blur_divide(uint32_t s, int32_t n)
{
    const blur_divisor d = blur_divisor_of(n);
    const uint32_t t = s * d.m >> 16;
    return (t + ((s - t) >> d.sh1)) >> d.sh2;
}

namespace {

using blur_across_fn = void (*)(const uint32_t *r, uint32_t *at, int32_t n, int32_t steps, float inv);

blur_across_fn blur_across_best()
{
#if defined(__x86_64__)
    return gfx_isa_pick<blur_across_fn>(blur_row_across, blur_row_across_avx2, blur_row_across_avx512);
#else
    return blur_row_across;
#endif
}

// Rows y0..y1-1 of the pass across with the window num[0], from `in`
// into `out`.
void blur_across_rows(const posteffect_row_job &job, const uint32_t *in, uint32_t *out, int32_t y0, int32_t y1)
{
    const int32_t w = (int32_t)job.num[0], half = w / 2, width = x_res;
    const float inv = 1.0f / (float)w;
    const blur_across_fn across = blur_across_best();
    for (int32_t y = y0; y < y1; y++) {
        const size_t begin = (size_t)y * (size_t)width;
        uint32_t *row = out + begin;
        across(in + begin, row + half, w, width - w, inv);
        // The ends mirrored while the row is still in the cache.
        if (w > 1)
            for (int32_t k = 0; k < half; k++)
                row[half - 1 - k] = row[half + k];
        for (int32_t k = 0; k <= half; k++)
            row[width - half - 1 + k] = row[width - half - 2 - k];
    }
}

// The pass across as a row job into the work frame; false when the window
// or the frames leave nothing to do. The window is cut below the width,
// so the mirrored ends stay in the row.
bool blur_across_job(void **frame, int32_t window, int32_t slot, posteffect_row_job *job)
{
    const int32_t w = std::min(window % 256, x_res - 2);
    if (!work_of(slot) || !*frame || w < 1)
        return false;
    job->rows = blur_across_rows;
    job->out_of_place = true;
    job->num[0] = w;
    return true;
}

} // namespace

void posteffects_blur_horizontal(void **frame, int32_t window, int32_t slot)
{
    posteffect_row_job job;
    if (!blur_across_job(frame, window, slot, &job))
        return;
    const auto *in = static_cast<const uint32_t *>(*frame);
    uint32_t *work = work_of(slot);
    posteffects_for_rows([&](int32_t y, size_t, size_t) { blur_across_rows(job, in, work, y, y + 1); });
    std::swap(frame_pool[pool_scratch + slot], *frame);
}

void posteffects_luma_blur(void **frame, int32_t slot, int32_t level)
{
    luma_blur_run(frame, slot, level, 0);
}

void posteffects_stage_blur(source_ctx *ctx)
{
    const posteffect_set *set = static_cast<const posteffect_set *>(ctx->params);
    const blur_kernel k = blur_kernel_of(set->blur_size);
    uint32_t *work = posteffects_work_frame(ctx);
    const int32_t b = k.border, w = x_res, h = y_res;
    // The reflection reads 2b rows and columns in from each edge, all of
    // them computed only when the frame is at least 3b across.
    if (k.count == 0 || !work || w < std::max(3 * b, 2 * b + 1) || h < std::max(3 * b, 2 * b + 1))
        return;
    const auto *in = static_cast<const uint32_t *>(*ctx->frame);
    posteffects_blur_taps taps{};
    for (int i = 0; i < k.count; i++)
        taps.offs[i] = k.dy[i] * w + k.dx[i];
    taps.count = k.count;
    taps.shift = k.shift;
    posteffects_blur_pair(taps);
    const posteffects_blur_row_fn row = posteffects_blur_row_best();
    rows_for(b, h - b, [&](int64_t y) {
        const size_t at = (size_t)y * w;
        row(in + at, work + at, b, w - b, taps);
    });
    posteffects_swap_work(ctx);
    blur_reflect(static_cast<uint32_t *>(*ctx->frame), b);
}

void posteffects_stage_gausian(source_ctx *ctx)
{
    posteffect_set *set = static_cast<posteffect_set *>(ctx->params);
    const int32_t d = posteffects_gen_level(set, set->gausian_size, set->gausian_size_gen, 0, 255, ctx->slot);
    if (d == 0 || ctx->slot > 4)
        return;
    if (set->gausian_type == 0 || set->gausian_type == 2)
        posteffects_blur_horizontal(ctx->frame, d, ctx->slot);
    if (set->gausian_type == 1 || set->gausian_type == 2)
        posteffects_blur_vertical(ctx->frame, d, ctx->slot);
}

// The pass across alone is row by row; a pass down is not.
posteffect_prepared posteffects_gausian_prepare(source_ctx *ctx, posteffect_row_job *job)
{
    posteffect_set *set = static_cast<posteffect_set *>(ctx->params);
    if (set->gausian_type == 1 || set->gausian_type == 2)
        return posteffect_prep_whole;
    const int32_t d = posteffects_gen_level(set, set->gausian_size, set->gausian_size_gen, 0, 255, ctx->slot);
    if (set->gausian_type != 0 || d == 0 || ctx->slot > 4)
        return posteffect_prep_none;
    return blur_across_job(ctx->frame, d, ctx->slot, job) ? posteffect_prep_rows : posteffect_prep_none;
}

void posteffects_stage_luma_blur(source_ctx *ctx)
{
    posteffect_set *set = static_cast<posteffect_set *>(ctx->params);
    const int32_t l = posteffects_gen_level(set, set->luma_blur_size, set->luma_blur_size_gen, 0, 255, ctx->slot);
    luma_blur_run(ctx->frame, ctx->slot, l, set->luma_blur_type);
}

void posteffects_stage_emboss_blur(source_ctx *ctx)
{
    posteffect_set *set = static_cast<posteffect_set *>(ctx->params);
    const int32_t l =
        posteffects_gen_level(set, set->emboss_blur_size, set->emboss_blur_size_gen, 0, 255, ctx->slot);
    uint32_t *work = posteffects_work_frame(ctx);
    const int32_t w = x_res, h = y_res;
    if (l <= 0 || !work || w < 3 || h < 3)
        return;
    const auto *in = static_cast<const uint32_t *>(*ctx->frame);
    rows_for(1, h - 1, [=](int64_t i) {
        posteffects_emboss_blur_row(in, w, h, (int32_t)i, work + (size_t)i * w, l);
    });
    posteffects_swap_work(ctx);
}
