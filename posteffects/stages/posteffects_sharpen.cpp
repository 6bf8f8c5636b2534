// SHARPEN (3 x 3: sixteen times the centre less the eight neighbours, in
// eighths) and MEDIAN (one-dimensional, across or down), both into the
// slot's work frame, then swapped in.
//
// Threads: the thread rendering the set; rows (or columns) run in
// parallel, each thread writing only its own lines.
#include "posteffects/stages/posteffects_stages.h"
#include "posteffects/stages/posteffects_median_net.h"
#include "posteffects/stages/posteffects_sharpen_rows.h"

#include "core/core_state.h"
#include "core/frame_pool.h"
#include "core/rows.h"
#include "core/source.h"
#include "posteffects/posteffects.h"
#include "posteffects/posteffects_gen.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// v / 8 to the nearest integer, ties to even, saturated to a byte.
inline uint8_t sharpen_eighths(int32_t v)
{
    int32_t k = v >> 3;
    const int32_t r = v & 7;
    k += (r > 4) | ((r == 4) & (k & 1));
    return (uint8_t)std::clamp(k, 0, 255);
}

// Sixteen bytes of sharpen_eighths(16 c - neighbours) in 16-bit lanes:
// 16 c - s stays within -2040..4080; the eighth rounds half to even by
// adding one above a remainder of 4, and at 4 when the quotient is odd.
inline __m128i sharpen_half(__m128i c, __m128i s)
{
    const __m128i v = _mm_sub_epi16(_mm_slli_epi16(c, 4), s);
    const __m128i k = _mm_srai_epi16(v, 3), r = _mm_and_si128(v, _mm_set1_epi16(7));
    const __m128i four = _mm_set1_epi16(4), one = _mm_set1_epi16(1);
    const __m128i up = _mm_or_si128(_mm_cmpgt_epi16(r, four),
                                    _mm_and_si128(_mm_cmpeq_epi16(r, four), _mm_cmpeq_epi16(_mm_and_si128(k, one), one)));
    return _mm_sub_epi16(k, up);
}

void sharpen_16(const uint8_t *up, const uint8_t *mid, const uint8_t *down, uint8_t *out)
{
    const __m128i zero = _mm_setzero_si128();
    auto load = [](const uint8_t *p) { return _mm_loadu_si128((const __m128i *)p); };
    const __m128i around[8] = {load(up - 4),  load(up),       load(up + 4),   load(mid - 4),
                               load(mid + 4), load(down - 4), load(down), load(down + 4)};
    __m128i lo = zero, hi = zero;
    for (const __m128i &a : around) {
        lo = _mm_add_epi16(lo, _mm_unpacklo_epi8(a, zero));
        hi = _mm_add_epi16(hi, _mm_unpackhi_epi8(a, zero));
    }
    const __m128i c = load(mid);
    const __m128i r = _mm_packus_epi16(sharpen_half(_mm_unpacklo_epi8(c, zero), lo),
                                       sharpen_half(_mm_unpackhi_epi8(c, zero), hi));
    _mm_storeu_si128((__m128i *)out, r);
}

// One output row: up, mid and down are the rows above, at and below (the
// frame's edge rows stand in beyond it). Inner bytes in one vectorisable
// pass; the two edge pixels take their own column as the missing side.
void sharpen_row(const uint8_t *up, const uint8_t *mid, const uint8_t *down, uint8_t *out, int32_t w)
{
    auto at = [w](int32_t x) { return std::clamp(x, 0, w - 1) * 4; };
    for (int32_t x : {0, w - 1})
        for (int32_t b = 0; b < 4; b++) {
            const int32_t l = at(x - 1) + b, c = at(x) + b, r = at(x + 1) + b;
            const int32_t s = up[l] + up[c] + up[r] + mid[l] + mid[r] + down[l] + down[c] + down[r];
            out[c] = sharpen_eighths(16 * mid[c] - s);
        }
    const int32_t end = (w - 1) * 4;
    int32_t i = posteffects_sharpen_row_wide(up, mid, down, out, 4, end);
    for (; i + 16 <= end; i += 16)
        sharpen_16(up + i, mid + i, down + i, out + i);
    for (; i < end; i++) {
        const int32_t s = up[i - 4] + up[i] + up[i + 4] + mid[i - 4] + mid[i + 4] + down[i - 4] + down[i] + down[i + 4];
        out[i] = sharpen_eighths(16 * mid[i] - s);
    }
}

// A histogram of the window's values of one byte, a count a bin (the
// window never holds more than 255 positions), with empty bins on both
// sides so a scan for the next filled bin may read past either end.
constexpr int32_t median_guard = 16;
struct median_bins {
    alignas(16) uint8_t bin[median_guard + 256 + median_guard];
    uint8_t &operator[](int32_t v) { return bin[median_guard + v]; }
};

// The nearest filled bin below m (one is known to be there); a run of
// empty bins is crossed sixteen at a time.
inline int32_t median_filled_below(median_bins &h, int32_t m)
{
    if (h[m - 1])
        return m - 1;
    for (int32_t top = m - 1;; top -= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(&h[top - 15]));
        const uint32_t filled = ~(uint32_t)_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_setzero_si128())) & 0xFFFF;
        if (filled)
            return top - 15 + 31 - __builtin_clz(filled);
    }
}

// The nearest filled bin above m (one is known to be there).
inline int32_t median_filled_above(median_bins &h, int32_t m)
{
    if (h[m + 1])
        return m + 1;
    for (int32_t from = m + 1;; from += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(&h[from]));
        const uint32_t filled = ~(uint32_t)_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_setzero_si128())) & 0xFFFF;
        if (filled)
            return from + __builtin_ctz(filled);
    }
}

// The running medians of the four bytes of each position along one line
// of n positions (pixels `step` bytes apart): outputs at positions L ..
// n - L - 2 (the region), each the median of the 2L + 1 positions around
// it, region positions only; the rest of the window counts as 0. A
// histogram per byte slides with the window. Each byte's median m is kept
// with the count below it, s <= L < s + h[m]; one position leaving and one
// coming move s by at most one, so the median moves at most to the next
// filled bin either way. The four bytes go side by side: each median's
// step waits on its own histogram's loads, and four at once keep the
// processor busy where one would leave it waiting. pixels[j] is the pixel
// at position j, 0 outside the region.
void median_walk(const uint32_t *pixels, uint8_t *out, int32_t n, ptrdiff_t step, int32_t L)
{
    const int32_t last = n - L - 2;
    median_bins hist[4] = {};
    int32_t med[4], below[4];
    for (int b = 0; b < 4; b++) {
        for (int32_t j = 0; j <= 2 * L; j++)
            hist[b][pixels[j] >> (8 * b) & 255]++;
        med[b] = 0, below[b] = 0;
        while (below[b] + hist[b][med[b]] <= L)
            below[b] += hist[b][med[b]++];
    }
    for (int32_t i = L;; i++) {
        const uint32_t four =
            (uint32_t)med[0] | (uint32_t)med[1] << 8 | (uint32_t)med[2] << 16 | (uint32_t)med[3] << 24;
        memcpy(out + i * step, &four, 4);
        if (i == last)
            break;
        const uint32_t leaving = pixels[i - L], coming = pixels[i + L + 1];
        // A pixel that leaves as its twin comes changes nothing: in a flat
        // stretch (a drawn picture's fills) the walk is skipped outright.
        if (leaving == coming)
            continue;
        // (Unrolled, so the four medians and counts stay in registers.)
#pragma GCC unroll 4
        for (int b = 0; b < 4; b++) {
            const int32_t gone = (int32_t)(leaving >> (8 * b) & 255), come = (int32_t)(coming >> (8 * b) & 255);
            // A byte that leaves as it comes (the fourth, most often)
            // changes nothing either.
            if (gone == come)
                continue;
            median_bins &h = hist[b];
            int32_t m = med[b], s = below[b];
            h[gone]--, h[come]++;
            s += (come < m) - (gone < m);
            if (s > L) {
                m = median_filled_below(h, m);
                s -= h[m];
            } else if (s + h[m] <= L) {
                s += h[m];
                m = median_filled_above(h, m);
            }
            med[b] = m, below[b] = s;
        }
    }
}

// A row is first copied with the positions outside the region cleared,
// so the walk reads it with no test.
void median_row(const uint8_t *in, uint8_t *out, int32_t n, int32_t L)
{
    const int32_t last = n - L - 2;
    thread_local std::vector<uint32_t> row;
    if (row.size() < (size_t)n)
        row.resize((size_t)n);
    std::fill(row.begin(), row.begin() + L, 0u);
    memcpy(row.data() + L, in + (size_t)L * 4, (size_t)(last + 1 - L) * 4);
    std::fill(row.begin() + last + 1, row.begin() + n, 0u);
    median_walk(row.data(), out, n, 4, L);
}

// Columns go down in groups of this many: a group's pixels of a row share
// a cache line or two.
constexpr int32_t median_columns = 16;

// Columns x0 .. x0 + count - 1 of a frame n rows high, `row` bytes a row:
// the group's columns are copied first, a row of the frame at a time,
// each column into a run of its own with the positions outside the region
// cleared, then walked as rows are. (A column copied alone read a cache
// line a pixel, for each of its line's sixteen columns again.)
void median_columns_down(const uint8_t *in, uint8_t *out, int32_t n, size_t row, int32_t x0, int32_t count,
                         int32_t L)
{
    const int32_t last = n - L - 2;
    thread_local std::vector<uint32_t> runs;
    if (runs.size() < (size_t)n * median_columns)
        runs.resize((size_t)n * median_columns);
    uint32_t *const r = runs.data();
    for (int32_t j = 0; j < n; j++) {
        const bool inside = j >= L && j <= last;
        const uint8_t *p = in + (size_t)j * row + (size_t)x0 * 4;
        for (int32_t c = 0; c < count; c++) {
            uint32_t v = 0;
            if (inside)
                memcpy(&v, p + 4 * c, 4);
            r[(size_t)c * n + j] = v;
        }
    }
    for (int32_t c = 0; c < count; c++)
        median_walk(r + (size_t)c * n, out + (size_t)(x0 + c) * 4, n, (ptrdiff_t)row, L);
}

// Short windows through the network, whole lines at a time: across, the
// row read at 4-byte steps, with the columns outside the region read as
// cleared (the callers keep x_res > 4L + 2): the middle of the region reads
// only columns inside it, straight from the frame; its first and last L
// pixels read from a short copy with the outside columns cleared. Down,
// the window's rows (a cleared row outside the region), every byte of a
// row at once.
void median_short(const uint8_t *frame, uint8_t *out, int32_t L, bool across)
{
    const size_t row = (size_t)x_res * 4;
    if (across) {
        rows_for(0, y_res, [&](int64_t y) {
            const uint8_t *const in = frame + y * row;
            uint8_t *const o = out + y * row;
            const uint8_t *lines[2 * posteffects_median_net_max_level + 1];
            // Outputs 2L .. x_res - 2L - 2 read columns L .. x_res - L - 2.
            for (int32_t k = 0; k <= 2 * L; k++)
                lines[k] = in + (size_t)(L + k) * 4;
            posteffects_median_net(L, lines, o + (size_t)2 * L * 4, (x_res - 4 * L - 1) * 4);
            // Outputs L .. 2L - 1 read columns 0 .. 3L - 1 (the first L
            // outside), x_res - 2L - 1 .. x_res - L - 2 read x_res - 3L - 1
            // .. x_res - 2 (the last L outside).
            uint8_t ends[3 * posteffects_median_net_max_level * 4];
            const size_t third = (size_t)L * 4;
            for (int k = 0; k <= 2 * L; k++)
                lines[k] = ends + k * 4;
            std::memset(ends, 0, third);
            std::memcpy(ends + third, in + third, 2 * third);
            posteffects_median_net(L, lines, o + third, L * 4);
            std::memcpy(ends, in + (size_t)(x_res - 3 * L - 1) * 4, 2 * third);
            std::memset(ends + 2 * third, 0, third);
            posteffects_median_net(L, lines, o + (size_t)(x_res - 2 * L - 1) * 4, L * 4);
        });
    } else {
        // The cleared row stands for the rows outside the region. It is the
        // calling thread's, read by every thread of the loop and written by
        // none, so it stays cleared once grown.
        thread_local std::vector<uint8_t> cleared;
        if (cleared.size() < row)
            cleared.resize(row);
        const uint8_t *const outside = cleared.data();
        rows_for(L, y_res - L - 1, [&](int64_t y) {
            const uint8_t *lines[2 * posteffects_median_net_max_level + 1];
            for (int32_t k = 0; k <= 2 * L; k++) {
                const int32_t r = (int32_t)y - L + k;
                lines[k] = r >= L && r <= y_res - L - 2 ? frame + r * row : outside;
            }
            posteffects_median_net(L, lines, out + y * row, (int32_t)row);
        });
    }
}

// A row's region ends mirrored outward across: columns L - 1 - k from
// L + k, and the far end from n - L - 2 on down. L is an argument, a local
// the row's stores cannot change, so the first copy vectorises.
void median_ends_across(uint32_t *r, int32_t L)
{
    for (int32_t k = 0; k < L; k++)
        r[L - 1 - k] = r[L + k];
    for (int32_t k = 0; k <= L; k++)
        r[x_res - L - 1 + k] = r[x_res - L - 2 - k];
}

} // namespace

void posteffects_stage_sharpen(source_ctx *ctx)
{
    uint32_t *work = posteffects_work_frame(ctx);
    const int32_t w = x_res, h = y_res;
    if (!work || w < 1 || h < 1)
        return;
    const uint8_t *frame = static_cast<const uint8_t *>(*ctx->frame);
    const size_t row = (size_t)w * 4;
    rows_for(0, h, [&](int64_t r) {
        const int32_t y = (int32_t)r;
        sharpen_row(frame + (size_t)std::max(y - 1, 0) * row, frame + (size_t)y * row,
                    frame + (size_t)std::min(y + 1, h - 1) * row, reinterpret_cast<uint8_t *>(work) + (size_t)y * row, w);
    });
    posteffects_swap_work(ctx);
}

void posteffects_stage_median(source_ctx *ctx)
{
    posteffect_set *set = static_cast<posteffect_set *>(ctx->params);
    const int32_t L = posteffects_gen_level(set, set->median_level, set->median_level_gen, 0, 127, ctx->slot);
    uint32_t *work = posteffects_work_frame(ctx);
    const bool across = set->median_type == 0;
    const int32_t n = across ? x_res : y_res, lines = across ? y_res : x_res;
    // A window not shorter than its region has no median to give: the
    // frame stays (the fills would show a stale work frame, and read past
    // a short frame).
    if (L == 0 || !work || lines < 1 || n - (2 * L + 1) <= 2 * L + 1)
        return;
    const uint8_t *frame = static_cast<const uint8_t *>(*ctx->frame);
    uint8_t *out = reinterpret_cast<uint8_t *>(work);
    const ptrdiff_t step = across ? 4 : (ptrdiff_t)x_res * 4, line_step = across ? (ptrdiff_t)x_res * 4 : 4;
    if (L <= posteffects_median_net_max_level) {
        median_short(frame, out, L, across);
    } else {
        if (across)
            rows_for(0, lines, [&](int64_t k) { median_row(frame + k * line_step, out + k * line_step, n, L); });
        else
            rows_for(0, (lines + median_columns - 1) / median_columns, [&](int64_t g) {
                const int32_t x0 = (int32_t)g * median_columns;
                median_columns_down(frame, out, n, (size_t)step, x0, std::min(median_columns, lines - x0), L);
            });
    }
    // The region's ends mirrored outward: across, column L - 1 - k from
    // L + k; down, row k from 2L - k; at the far end position n - 1 - i
    // from n - L - 2 ... n - 2L - 2.
    const size_t px = 4;
    if (across) {
        rows_for(0, y_res, [&](int64_t y) { median_ends_across(work + (size_t)y * x_res, L); });
    } else {
        const size_t row = (size_t)x_res * px;
        for (int32_t k = 0; k < L; k++)
            std::memcpy(out + (size_t)k * row, out + (size_t)(2 * L - k) * row, row);
        for (int32_t i = 0; i <= L; i++)
            std::memcpy(out + (size_t)(y_res - 1 - i) * row, out + (size_t)(y_res - 2 * L - 2 + i) * row, row);
    }
    posteffects_swap_work(ctx);
}
