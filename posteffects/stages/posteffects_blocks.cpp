// Block stages: MOSAIC repeats the first pixel of every block, MOSAIC 8/16
// fills fixed 8 or 16 pixel blocks flat or with a bilinear gradient, BLOCK
// SWAP exchanges blocks in a seeded pattern and RASTER permutes the pixels
// inside small blocks.
//
// Threads: the thread rendering the set; every buffer written is the render
// slot's own. Rows (or block rows) run in parallel.
#include "posteffects/stages/posteffects_blocks.h"
#include "posteffects/stages/posteffects_stages.h"

#include "core/core_state.h"
#include "core/crand.h"
#include "core/frame_pool.h"
#include "core/rows.h"
#include "core/source.h"
#include "posteffects/posteffects.h"
#include "posteffects/posteffects_gen.h"
#include "posteffects/posteffects_tables.h"

#include <algorithm>
#include <cstring>

static uint32_t *posteffects_block_frame(source_ctx *ctx)
{
    return static_cast<uint32_t *>(*ctx->frame);
}

static void posteffects_copy_rows(uint32_t *to, const uint32_t *from, int32_t first, int32_t last)
{
    if (first < last)
        memcpy(to + (size_t)first * x_res, from + (size_t)first * x_res, (size_t)(last - first) * x_res * 4);
}

// ---- MOSAIC ----

void posteffects_stage_mosaic(source_ctx *ctx)
{
    posteffect_set *set = static_cast<posteffect_set *>(ctx->params);
    const int32_t n = posteffects_gen_level(set, set->mosaic_size, set->mosaic_size_gen, 0, 255, ctx->slot);
    uint32_t *frame = posteffects_block_frame(ctx);
    if (n <= 0 || n == 1 || !frame)
        return;
    const size_t w = (size_t)x_res;
    const int32_t h = y_res, type = set->mosaic_type;
    // The first row of every block is its own source; the others copy a row
    // that is already done (types 0 and 2) or are untouched (type 2 reads
    // the block's top row, which does not change).
    if (type == 0 || type == 1) {
        rows_for(0, h, [&](int64_t y) {
            if (type == 0 && y % n)
                return;
            uint32_t *row = frame + (size_t)y * w;
            for (size_t x = 0; x < w; x += n)
                std::fill(row + x, row + std::min(w, x + n), row[x]);
        });
    }
    if (type == 0 || type == 2) {
        rows_for(0, h, [&](int64_t y) {
            if (y % n)
                memcpy(frame + (size_t)y * w, frame + (size_t)(y - y % n) * w, w * 4);
        });
    }
}

// ---- MOSAIC 8/16 ----

// One block of b x b from (bx, by), clipped to the frame, filled from the
// four corner pixels through the cell weights; sub-positions grow by
// `scale` per pixel (2 for 8-pixel blocks). The fourth byte is the input's.
static inline void posteffects_cell_fill(uint32_t *work, const uint32_t *frame, int32_t bx, int32_t by, int32_t b,
                                         int32_t scale, const uint32_t c[4])
{
    const int32_t xe = std::min(bx + b, x_res), ye = std::min(by + b, y_res);
    const uint8_t *w0 = posteffects_cell_weights[0], *w1 = posteffects_cell_weights[1];
    const uint8_t *w2 = posteffects_cell_weights[2], *w3 = posteffects_cell_weights[3];
    for (int32_t y = by; y < ye; y++) {
        const int32_t fy = (y - by) * scale * 16;
        uint32_t *out = work + (size_t)y * x_res;
        const uint32_t *in = frame + (size_t)y * x_res;
        for (int32_t x = bx; x < xe; x++) {
            const int32_t e = fy + (x - bx) * scale;
            const uint32_t a = w0[e], bw = w1[e], cw = w2[e], d = w3[e];
            uint32_t p = in[x] & 0xFF000000u;
            for (int sh = 0; sh < 24; sh += 8)
                p |= (((c[0] >> sh & 255) * a + (c[1] >> sh & 255) * bw + (c[2] >> sh & 255) * cw +
                       (c[3] >> sh & 255) * d) >> 8 & 255) << sh;
            out[x] = p;
        }
    }
}

// The mean of a q x q quarter from (x0, y0), per colour byte; samples past
// the frame's edge repeat its last column and row.
static uint32_t posteffects_quarter_mean(const uint32_t *frame, int32_t x0, int32_t y0, int32_t q)
{
    uint32_t sum[3] = {0, 0, 0};
    for (int32_t y = y0; y < y0 + q; y++) {
        const uint32_t *row = frame + (size_t)std::min(y, y_res - 1) * x_res;
        for (int32_t x = x0; x < x0 + q; x++) {
            const uint32_t p = row[std::min(x, x_res - 1)];
            sum[0] += p & 255;
            sum[1] += p >> 8 & 255;
            sum[2] += p >> 16 & 255;
        }
    }
    const uint32_t n = (uint32_t)(q * q);
    return sum[0] / n | (sum[1] / n) << 8 | (sum[2] / n) << 16;
}

void posteffects_stage_mosaic_816(source_ctx *ctx)
{
    posteffect_set *set = static_cast<posteffect_set *>(ctx->params);
    uint32_t *frame = posteffects_block_frame(ctx);
    const int32_t type = set->mosaic816_type;
    if (!frame || type > 5)
        return;
    const int32_t b = type < 3 ? 8 : 16, mode = type % 3;
    const int32_t w = x_res, h = y_res;
    if (mode == 0) {
        // Whole blocks only, in place: the rest keeps the input.
        const int32_t cols = w / b, rows = h / b;
        rows_for(0, rows * b, [&](int64_t y) {
            uint32_t *row = frame + (size_t)y * w;
            const uint32_t *top = frame + (size_t)(y - y % b) * w;
            if (y % b == 0) {
                for (int32_t c = 0; c < cols; c++)
                    std::fill(row + c * b + 1, row + c * b + b, row[c * b]);
            } else {
                for (int32_t c = 0; c < cols; c++)
                    std::fill(row + c * b, row + c * b + b, top[c * b]);
            }
        });
        return;
    }
    uint32_t *work = posteffects_work_frame(ctx);
    if (!work)
        return;
    // 8-pixel blocks cover the frame (a partial last column and row); 16-
    // pixel blocks leave the rows under the last whole block row, which keep
    // the input.
    const int32_t cols = (w + b - 1) / b, rows = b == 8 ? (h + b - 1) / b : h / b;
    const int32_t scale = b == 8 ? 2 : 1, q = b / 2;
    posteffects_copy_rows(work, frame, rows * b, h);
    rows_for(0, rows, [&](int64_t r) {
        const int32_t by = (int32_t)r * b;
        for (int32_t c = 0; c < cols; c++) {
            const int32_t bx = c * b;
            uint32_t corner[4];
            if (mode == 1) {
                const int32_t xr = std::min(bx + b, w - 1), yb = std::min(by + b, h - 1);
                const int32_t xl = std::min(bx, w - 1), yt = std::min(by, h - 1);
                corner[0] = frame[(size_t)yt * w + xl];
                corner[1] = frame[(size_t)yt * w + xr];
                corner[2] = frame[(size_t)yb * w + xl];
                corner[3] = frame[(size_t)yb * w + xr];
            } else {
                corner[0] = posteffects_quarter_mean(frame, bx, by, q);
                corner[1] = posteffects_quarter_mean(frame, bx + q, by, q);
                corner[2] = posteffects_quarter_mean(frame, bx, by + q, q);
                corner[3] = posteffects_quarter_mean(frame, bx + q, by + q, q);
            }
            posteffects_cell_fill(work, frame, bx, by, b, scale, corner);
        }
    });
    posteffects_swap_work(ctx);
}

// ---- BLOCK SWAP ----

posteffects_mwc posteffects_mwc_start(uint32_t seed)
{
    return {987654321u, seed};
}

uint32_t posteffects_mwc_draw(posteffects_mwc &g)
{
    g.z = 36969u * (g.z & 65535u) + (g.z >> 16);
    g.w = 18000u * (g.w & 65535u) + (g.w >> 16);
    return (g.z << 16) + g.w;
}

void posteffects_block_swap_do(uint32_t *work, const uint32_t *frame, uint32_t *entries, int32_t type, int32_t a,
                               int32_t m, int32_t rand_type, int32_t seed)
{
    const int32_t bw = type == 2 ? 1 : a, bh = type == 1 ? 1 : a;
    const int32_t nc = (x_res + bw - 1) / bw, nr = (y_res + bh - 1) / bh;
    const int32_t gx = type == 2 ? 0 : x_res % a, gy = type == 1 ? 0 : y_res % a;
    for (int32_t r = 0; r < nr; r++)
        for (int32_t c = 0; c < nc; c++)
            entries[(size_t)r * nc + c] = (uint32_t)r << 16 | (uint32_t)c;

    const int64_t blocks = (int64_t)nr * nc;
    int64_t exchanges = (int64_t)m * blocks >> 8;
    if (type != 0)
        exchanges *= a >> 4;
    const uint32_t u = (uint32_t)((a * m >> 8) + 2);
    const int32_t v = (int32_t)(u >> 1);
    posteffects_mwc g = posteffects_mwc_start((uint32_t)seed);
    for (int64_t i = 0; i < exchanges; i++) {
        const uint32_t pick = (uint32_t)(posteffects_mwc_draw(g) % (uint64_t)blocks);
        const int32_t d = (int32_t)(pick / nc), e = (int32_t)(pick % nc);
        int32_t d2 = d, e2 = e;
        if ((rand_type == 0 || rand_type == 1) && !(gx && e == nc - 1)) {
            e2 = e + (int32_t)(posteffects_mwc_draw(g) % u) - v;
            e2 = std::max(0, std::min(e2, gx ? nc - 2 : nc - 1));
        }
        if ((rand_type == 0 || rand_type == 2) && !(gy && d == nr - 1)) {
            d2 = d + (int32_t)(posteffects_mwc_draw(g) % u) - v;
            d2 = std::max(0, std::min(d2, gy ? nr - 2 : nr - 1));
        }
        if (d2 != d || e2 != e)
            std::swap(entries[(size_t)d * nc + e], entries[(size_t)d2 * nc + e2]);
    }

    // Every block is drawn at its place from the block its entry names,
    // clipped where it is read and where it is written; what cannot be read
    // is black.
    // Captured by value: by reference would take nc's address, and the
    // entries' stores above (which may alias an int) would then reload it
    // at every step of their loop.
    rows_for(0, nr, [=](int64_t r) {
        const int32_t ty = (int32_t)r * bh, th = std::min((gy && r == nr - 1) ? gy : bh, y_res - ty);
        for (int32_t c = 0; c < nc; c++) {
            const uint32_t en = entries[(size_t)r * nc + c];
            const int32_t tx = c * bw, tw = std::min((gx && c == nc - 1) ? gx : bw, x_res - tx);
            const int32_t sx = (int32_t)(en & 65535) * bw, sy = (int32_t)(en >> 16) * bh;
            const int32_t rw = std::max(0, std::min(tw, x_res - sx));
            for (int32_t y = 0; y < th; y++) {
                uint32_t *out = work + (size_t)(ty + y) * x_res + tx;
                if (sy + y < y_res && rw > 0) {
                    memcpy(out, frame + (size_t)(sy + y) * x_res + sx, (size_t)rw * 4);
                    std::fill(out + rw, out + tw, 0u);
                } else {
                    std::fill(out, out + tw, 0u);
                }
            }
        }
    });
}

void posteffects_stage_block_swap(source_ctx *ctx)
{
    posteffect_set *set = static_cast<posteffect_set *>(ctx->params);
    uint32_t *work = posteffects_work_frame(ctx), *frame = posteffects_block_frame(ctx);
    uint32_t *entries = ctx->slot <= 4 ? static_cast<uint32_t *>(stage_frames[ctx->slot]) : nullptr;
    const int32_t a =
        posteffects_gen_level(set, set->block_swap_size, set->block_swap_size_gen, 16, 512, ctx->slot);
    int32_t m = set->block_swap_rand;
    if (set->block_swap_rand_gen)
        m = posteffects_gen_level(set, set->block_swap_rand, set->block_swap_rand_gen, 0, 255, ctx->slot);
    if (!work || !frame || !entries || set->block_swap_type > 2 || a < 1)
        return;
    posteffects_block_swap_do(work, frame, entries, set->block_swap_type, a, std::max(m, 0),
                              set->block_swap_rand_type, set->block_swap_rand_seed);
    posteffects_swap_work(ctx);
}

// ---- RASTER ----

void posteffects_raster_permutation(uint8_t *p, int32_t count)
{
    bool taken[64] = {};
    for (int32_t i = 0; i < count; i++) {
        int32_t c;
        do
            c = crand() % count;
        while (taken[c]);
        taken[c] = true;
        p[i] = (uint8_t)c;
    }
}

// The type 5 scramble: the source place (x, y) of every output place, row
// by row.
static const uint8_t posteffects_raster_scramble[16][2] = {
    {2, 0}, {2, 3}, {0, 0}, {3, 2}, {0, 3}, {2, 2}, {1, 2}, {0, 2},
    {3, 1}, {2, 1}, {1, 1}, {3, 0}, {0, 1}, {3, 3}, {1, 0}, {1, 3},
};

void posteffects_stage_raster(source_ctx *ctx)
{
    posteffect_set *set = static_cast<posteffect_set *>(ctx->params);
    uint32_t *work = posteffects_work_frame(ctx), *frame = posteffects_block_frame(ctx);
    const int32_t type = set->raster_type;
    if (!work || !frame || type > 7)
        return;
    const int32_t b = type < 3 ? 2 : type < 7 ? 4 : 8;
    // Source place of every place of a block, as an offset (dy * x_res + dx).
    int32_t from[64];
    uint8_t perm[64];
    if (type >= 6)
        posteffects_raster_permutation(perm, b * b);
    for (int32_t y = 0; y < b; y++)
        for (int32_t x = 0; x < b; x++) {
            int32_t sx = x, sy = y;
            switch (type) {
            case 0: sx = 1 - y; sy = 1 - x; break;
            case 1: sy = 1 - y; break;
            case 2: sx = 1 - x; break;
            case 3: sx = x ^ 1; sy = y ^ 1; break;
            case 4: sx = x ^ 2; sy = y ^ 2; break;
            case 5: sx = posteffects_raster_scramble[y * 4 + x][0]; sy = posteffects_raster_scramble[y * 4 + x][1]; break;
            default: sx = perm[y * b + x] % b; sy = perm[y * b + x] / b; break;
            }
            from[y * b + x] = (sy - y) * x_res + (sx - x);
        }
    // Whole blocks only; the columns and rows past the last whole block
    // keep the input.
    const int32_t cols = x_res / b * b, rows = y_res / b * b;
    const size_t w = (size_t)x_res;
    rows_for(0, y_res, [&](int64_t y) {
        uint32_t *out = work + (size_t)y * w;
        const uint32_t *in = frame + (size_t)y * w;
        if (y >= rows) {
            memcpy(out, in, w * 4);
            return;
        }
        const int32_t *f = from + (y % b) * b;
        for (int32_t x = 0; x < cols; x += b)
            for (int32_t k = 0; k < b; k++)
                out[x + k] = in[(ptrdiff_t)(x + k) + f[k]];
        memcpy(out + cols, in + cols, (w - cols) * 4);
    });
    posteffects_swap_work(ctx);
}
