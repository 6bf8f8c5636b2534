// SHARPEN (3 x 3: sixteen times the centre less the eight neighbours, in
// eighths) and MEDIAN (one-dimensional, across or down), both into the
// slot's work frame, then swapped in.
//
// Threads: the thread rendering the set; rows (or columns) run in
// parallel, each thread writing only its own lines.
#include "posteffects/stages/posteffects_stages.h"

#include "core/core_state.h"
#include "core/frame_pool.h"
#include "core/source.h"
#include "posteffects/posteffects.h"
#include "posteffects/posteffects_gen.h"

#include <algorithm>
#include <cstring>

namespace {

// v / 8 to the nearest integer, ties to even, saturated to a byte.
inline uint8_t sharpen_eighths(int32_t v)
{
    int32_t k = v >> 3;
    const int32_t r = v & 7;
    k += (r > 4) | ((r == 4) & (k & 1));
    return (uint8_t)std::clamp(k, 0, 255);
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
    for (int32_t i = 4; i < (w - 1) * 4; i++) {
        const int32_t s = up[i - 4] + up[i] + up[i + 4] + mid[i - 4] + mid[i + 4] + down[i - 4] + down[i] + down[i + 4];
        out[i] = sharpen_eighths(16 * mid[i] - s);
    }
}

// The running median of one channel along one line of n positions (byte
// `step` apart): outputs at positions L .. n - L - 2 (the region), each the
// median of the 2L + 1 positions around it, region positions only; the
// rest of the window counts as 0. A histogram slides with the window and
// the median moves by the few values that cross it.
void median_line(const uint8_t *in, uint8_t *out, int32_t n, ptrdiff_t step, int32_t L)
{
    const int32_t last = n - L - 2;
    auto value = [&](int32_t j) -> int32_t { return j >= L && j <= last ? in[j * step] : 0; };
    uint16_t hist[256] = {};
    for (int32_t j = 0; j <= 2 * L; j++)
        hist[value(j)]++;
    int32_t med = 0, below = 0;
    while (below + hist[med] <= L)
        below += hist[med++];
    for (int32_t i = L;; i++) {
        out[i * step] = (uint8_t)med;
        if (i == last)
            break;
        const int32_t gone = value(i - L), come = value(i + L + 1);
        hist[gone]--, hist[come]++;
        below += (come < med) - (gone < med);
        while (below > L)
            below -= hist[--med];
        while (below + hist[med] <= L)
            below += hist[med++];
    }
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
#pragma omp parallel for schedule(static)
    for (int32_t y = 0; y < h; y++)
        sharpen_row(frame + (size_t)std::max(y - 1, 0) * row, frame + (size_t)y * row,
                    frame + (size_t)std::min(y + 1, h - 1) * row, reinterpret_cast<uint8_t *>(work) + (size_t)y * row, w);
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
#pragma omp parallel for schedule(static)
    for (int32_t k = 0; k < lines; k++)
        for (int32_t b = 0; b < 4; b++)
            median_line(frame + k * line_step + b, out + k * line_step + b, n, step, L);
    // The region's ends mirrored outward: across, column L - 1 - k from
    // L + k; down, row k from 2L - k; at the far end position n - 1 - i
    // from n - L - 2 ... n - 2L - 2.
    const size_t px = 4;
    if (across) {
#pragma omp parallel for schedule(static)
        for (int32_t y = 0; y < y_res; y++) {
            uint32_t *r = work + (size_t)y * x_res;
            for (int32_t k = 0; k < L; k++)
                r[L - 1 - k] = r[L + k];
            for (int32_t k = 0; k <= L; k++)
                r[x_res - L - 1 + k] = r[x_res - L - 2 - k];
        }
    } else {
        const size_t row = (size_t)x_res * px;
        for (int32_t k = 0; k < L; k++)
            std::memcpy(out + (size_t)k * row, out + (size_t)(2 * L - k) * row, row);
        for (int32_t i = 0; i <= L; i++)
            std::memcpy(out + (size_t)(y_res - 1 - i) * row, out + (size_t)(y_res - 2 * L - 2 + i) * row, row);
    }
    posteffects_swap_work(ctx);
}
