// Cell stages: LUMA PIXEL pixelates with blocks sized by brightness, PIX.
// INTERPOL averages blocks and splits those of high contrast, PIXEL SORT
// sorts every row.
//
// Threads: the thread rendering the set; rows (or blocks) run in parallel
// over the OpenMP team and every region is written by one thread. Block
// sizes and places live on the stack.
#include "posteffects/stages/posteffects_stages.h"

#include "core/core_state.h"
#include "core/rows.h"
#include "core/source.h"
#include "gfxlib/gfx_blit.h"
#include "posteffects/posteffects.h"
#include "posteffects/posteffects_gen.h"
#include "posteffects/posteffects_rows.h"
#include "posteffects/stages/posteffects_luma_pixel_rows.h"

#include <algorithm>
#include <utility>

// ---- LUMA PIXEL ----

void posteffects_stage_luma_pixel(source_ctx *ctx)
{
    posteffect_set *set = static_cast<posteffect_set *>(ctx->params);
    auto *frame = static_cast<const uint32_t *>(*ctx->frame);
    uint32_t *work = posteffects_work_frame(ctx);
    if (!frame || !work || set->luma_pixel_type > 3)
        return;
    const int32_t l = posteffects_gen_level(set, set->luma_pixel_size, set->luma_pixel_size_gen, 0, 255, ctx->slot);
    if (l <= 0)
        return;
    const posteffects_luma_pixel_rule rule{l, set->luma_pixel_type};
    const size_t w = (size_t)x_res;
    posteffects_for_rows([=](int32_t y, size_t begin, size_t) {
        posteffects_luma_pixel_row(frame, w, y, work + begin, rule);
    });
    posteffects_swap_work(ctx);
}

// ---- PIX. INTERPOL ----

namespace {

// One colour byte of the frame: byte `lane` of every pixel.
struct posteffects_plane {
    uint8_t *base;
    size_t stride;   // bytes per row
};

// A region's byte: minimum, maximum and mean in one pass; false when the
// region holds no pixel.
bool posteffects_region_stats(const posteffects_plane &p, int32_t x, int32_t y, int32_t a, int32_t b,
                              int32_t &lo, int32_t &hi, int32_t &mean)
{
    if (a <= 0 || b <= 0)
        return false;
    uint32_t mn = 255, mx = 0;
    uint64_t sum = 0;
    for (int32_t i = 0; i < b; i++) {
        const uint8_t *row = p.base + (size_t)(y + i) * p.stride + (size_t)x * 4;
        for (int32_t j = 0; j < a; j++) {
            const uint32_t v = row[(size_t)j * 4];
            mn = std::min(mn, v);
            mx = std::max(mx, v);
            sum += v;
        }
    }
    lo = (int32_t)mn;
    hi = (int32_t)mx;
    mean = (int32_t)(sum / ((uint64_t)a * (uint64_t)b));
    return true;
}

void posteffects_region_fill(const posteffects_plane &p, int32_t x, int32_t y, int32_t a, int32_t b, uint8_t v)
{
    for (int32_t i = 0; i < b; i++) {
        uint8_t *row = p.base + (size_t)(y + i) * p.stride + (size_t)x * 4;
        for (int32_t j = 0; j < a; j++)
            row[(size_t)j * 4] = v;
    }
}

// Fills a region with its mean unless its range is above the level, in
// which case its quarters are treated alike. Halving wide, flat regions
// reaches regions with no rows: those are skipped.
void posteffects_quarter(const posteffects_plane &p, int32_t x, int32_t y, int32_t a, int32_t b, int32_t level)
{
    int32_t lo, hi, mean;
    if (!posteffects_region_stats(p, x, y, a, b, lo, hi, mean))
        return;
    if (hi - lo > level && a >= 3) {
        const int32_t ha = a / 2, hb = b / 2;
        posteffects_quarter(p, x, y, ha, hb, level);
        posteffects_quarter(p, x + ha, y, ha, hb, level);
        posteffects_quarter(p, x, y + hb, ha, hb, level);
        posteffects_quarter(p, x + ha, y + hb, ha, hb, level);
        return;
    }
    if (a != 2 || hi - lo <= 64)
        posteffects_region_fill(p, x, y, a, b, (uint8_t)mean);
}

} // namespace

void posteffects_stage_pixelate_interpol(source_ctx *ctx)
{
    posteffect_set *set = static_cast<posteffect_set *>(ctx->params);
    auto *frame = static_cast<uint32_t *>(*ctx->frame);
    if (!frame)
        return;
    const int32_t l =
        posteffects_gen_level(set, set->pixelate_interpol_size, set->pixelate_interpol_size_gen, 0, 255, ctx->slot);
    if (l <= 0)
        return;
    const int32_t w = x_res, h = y_res;
    const int32_t bw = w / 4, bh = h / 4, qw = w / 8, qh = h / 8;
    // Blocks by byte: 16 blocks x 3 colour bytes, each region written by
    // one thread (bytes of one pixel are separate memory locations).
    rows_for_dynamic(0, 48, 1, [&](int64_t task) {
        const int32_t lane = (int32_t)task % 3, block = (int32_t)task / 3;
        const int32_t x = block % 4 * bw, y = block / 4 * bh;
        const posteffects_plane p{reinterpret_cast<uint8_t *>(frame) + lane, (size_t)w * 4};
        int32_t lo, hi, mean;
        if (!posteffects_region_stats(p, x, y, bw, bh, lo, hi, mean))
            return;
        if (hi - lo > l && w > 11) {
            posteffects_quarter(p, x, y, qw, qh, l);
            posteffects_quarter(p, x + qw, y, qw, qh, l);
            posteffects_quarter(p, x, y + qh, qw, qh, l);
            posteffects_quarter(p, x + qw, y + qh, qw, qh, l);
        } else if (bw != 2 || hi - lo <= 64) {
            posteffects_region_fill(p, x, y, bw, bh, (uint8_t)mean);
        }
    });
}

// ---- PIXEL SORT ----

// Sorts n numbers ascending by v ^ flip (flip 0x80000000 reads them as
// signed, the complement of a flip sorts descending): byte-wise counting
// passes through `tmp`, as stable as the comparison sort would leave equal
// numbers (they are equal), without its log n factor. A pass whose byte
// every number shares moves nothing and is left out. Each pass counts and
// moves the row's four quarters side by side, each quarter with counts
// and places of its own (a quarter's numbers go after the quarters before
// it in their byte's run): in a picture neighbours often share a byte,
// and one count or place bumped number after number waits on itself each
// time, where four independent ones keep the processor busy.
static void posteffects_radix_row(uint32_t *row, uint32_t *tmp, size_t n, uint32_t flip)
{
    uint32_t all = 0xFFFFFFFFu, any = 0;
    for (size_t i = 0; i < n; i++)
        all &= row[i], any |= row[i];
    const uint32_t differ = all ^ any;
    constexpr size_t ways = 4;
    const size_t quarter = n / ways;
    // Quarter q holds [start[q], start[q + 1]); the last takes the rest.
    const size_t start[ways + 1] = {0, quarter, 2 * quarter, 3 * quarter, n};
    uint32_t *src = row, *dst = tmp;
    for (int pass = 0; pass < 4; pass++) {
        const int sh = 8 * pass;
        if ((differ >> sh & 255) == 0)
            continue;
        auto digit = [=](uint32_t v) { return (v ^ flip) >> sh & 255; };
        uint32_t count[ways][256] = {};
        for (size_t i = 0; i < quarter; i++)
            for (size_t q = 0; q < ways; q++)
                count[q][digit(src[start[q] + i])]++;
        for (size_t i = start[ways - 1] + quarter; i < n; i++)
            count[ways - 1][digit(src[i])]++;
        uint32_t at[ways][256], sum = 0;
        for (int b = 0; b < 256; b++)
            for (size_t q = 0; q < ways; q++) {
                at[q][b] = sum;
                sum += count[q][b];
            }
        for (size_t i = 0; i < quarter; i++)
            for (size_t q = 0; q < ways; q++) {
                const uint32_t v = src[start[q] + i];
                dst[at[q][digit(v)]++] = v;
            }
        for (size_t i = start[ways - 1] + quarter; i < n; i++)
            dst[at[ways - 1][digit(src[i])]++] = src[i];
        std::swap(src, dst);
    }
    if (src != row)
        std::copy(src, src + n, row);
}

void posteffects_stage_pixel_sort(source_ctx *ctx)
{
    const posteffect_set *set = static_cast<const posteffect_set *>(ctx->params);
    auto *frame = static_cast<uint32_t *>(*ctx->frame);
    uint32_t *work = posteffects_work_frame(ctx);
    const uint8_t type = set->pixel_sort_type;
    if (!frame || !work || type > 3)
        return;
    // "rgb": the pixel as a signed number, the fourth byte weighing most.
    // "gray": brightness goes into the fourth byte and whole pixels are
    // sorted by it (then by red, green, blue) as unsigned numbers: sorting
    // the row's bytes one by one would mix the bytes of different pixels.
    static constexpr uint32_t flips[4] = {0x80000000u, 0x7FFFFFFFu, 0, 0xFFFFFFFFu};
    const uint32_t flip = flips[type];
    const bool grey = type >= 2;
    posteffects_for_rows([=](int32_t, size_t begin, size_t end) {
        uint32_t *row = frame + begin;
        const size_t n = end - begin;
        if (n == 0)
            return;
        if (grey)
            for (size_t i = 0; i < n; i++)
                row[i] = (row[i] & 0x00FFFFFFu) | gfx_pixel_luma(row[i]) << 24;
        // The slot's work frame row is the sort's scratch.
        posteffects_radix_row(row, work + begin, n, flip);
    });
}
