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
#include "gfxlib/gfx_isa.h"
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

// The cell weights of a block size by the block's row and column: for
// 8-pixel blocks every other entry of the 16 x 16 table (sub-positions grow
// by two a pixel), for 16-pixel blocks each. 32 bits wide, so that one
// product weighs two colour bytes in the halves of a word.
struct posteffects_cell_rows {
    uint32_t w[4][16][16];

    explicit posteffects_cell_rows(int32_t b)
    {
        const int32_t scale = b == 8 ? 2 : 1;
        for (int32_t q = 0; q < 4; q++)
            for (int32_t r = 0; r < 16; r++)
                for (int32_t k = 0; k < 16; k++)
                    w[q][r][k] = r < b && k < b ? posteffects_cell_weights[q][(r * scale) * 16 + k * scale] : 0;
    }
};

// The four corners' colour bytes 0 and 2 (`lo`) and byte 1 (`hi`), each in
// the low byte of a 16-bit half.
struct posteffects_cell_corners {
    uint32_t lo[4], hi[4];
};

// The corner colours weighed for one pixel, its fourth byte `top`'s: the
// weights sum to at most 255, so each half's sum stays below 65536 and the
// halves never carry into each other; byte i is (sum of corner byte i x
// weight) >> 8, as one byte at a time gives.
[[gnu::always_inline]] inline uint32_t posteffects_cell_pixel(const posteffects_cell_corners &c, uint32_t w0,
                                                              uint32_t w1, uint32_t w2, uint32_t w3, uint32_t top)
{
    const uint32_t lo = c.lo[0] * w0 + c.lo[1] * w1 + c.lo[2] * w2 + c.lo[3] * w3;
    const uint32_t hi = c.hi[0] * w0 + c.hi[1] * w1 + c.hi[2] * w2 + c.hi[3] * w3;
    return (top & 0xFF000000u) | (lo >> 8 & 0x00FF00FFu) | (hi & 0x0000FF00u);
}

// Row y of the blocks from column block c0 to c1 of the block row at by,
// each filled from its four corner colours through the cell weights; the
// fourth byte is the input's. A whole block's row is one loop of B pixels,
// which the wider builds run a vector at a time; the last block may be cut
// by the frame's edge.
template <int32_t B>
[[gnu::always_inline]] inline void posteffects_cell_row(uint32_t *work, const uint32_t *frame, int32_t by, int32_t y,
                                                        int32_t c0, int32_t c1, const posteffects_cell_rows &t,
                                                        const posteffects_cell_corners *k)
{
    const int32_t r = y - by;
    const uint32_t *w0 = t.w[0][r], *w1 = t.w[1][r], *w2 = t.w[2][r], *w3 = t.w[3][r];
    for (int32_t c = c0; c < c1; c++) {
        const int32_t bx = c * B, n = std::min(B, x_res - bx);
        uint32_t *out = work + (size_t)y * x_res + bx;
        const uint32_t *in = frame + (size_t)y * x_res + bx;
        const posteffects_cell_corners &kc = k[c - c0];
        if (n == B) {
            // (Left to itself the compiler unrolls eight pixels as scalars.)
#pragma omp simd
            for (int32_t x = 0; x < B; x++)
                out[x] = posteffects_cell_pixel(kc, w0[x], w1[x], w2[x], w3[x], in[x]);
        } else {
            for (int32_t x = 0; x < n; x++)
                out[x] = posteffects_cell_pixel(kc, w0[x], w1[x], w2[x], w3[x], in[x]);
        }
    }
}

// The mean of a Q x Q quarter from (x0, y0), per colour byte; samples past
// the frame's edge repeat its last column and row.
template <int32_t Q>
[[gnu::always_inline]] inline uint32_t posteffects_quarter_mean(const uint32_t *frame, int32_t x0, int32_t y0)
{
    uint32_t lo = 0, hi = 0; // bytes 0 and 2, and byte 1, in 16-bit halves (at most 64 x 255)
    const bool inside = x0 + Q <= x_res;
    for (int32_t y = y0; y < y0 + Q; y++) {
        const uint32_t *row = frame + (size_t)std::min(y, y_res - 1) * x_res;
        if (inside) {
#pragma omp simd reduction(+ : lo, hi)
            for (int32_t x = x0; x < x0 + Q; x++)
                lo += row[x] & 0x00FF00FFu, hi += row[x] >> 8 & 0xFFu;
        } else {
            for (int32_t x = x0; x < x0 + Q; x++) {
                const uint32_t p = row[std::min(x, x_res - 1)];
                lo += p & 0x00FF00FFu, hi += p >> 8 & 0xFFu;
            }
        }
    }
    constexpr int32_t shift = Q == 4 ? 4 : 6; // the mean of Q x Q samples
    return (lo & 0xFFFFu) >> shift | ((hi >> shift) & 0xFFu) << 8 | (lo >> 16) >> shift << 16;
}

// Block row r of an interpolated MOSAIC 8/16 (mode 1: the corner pixels;
// mode 2: the quarters' means) into work. The corners of a run of blocks
// come first, then the run is filled a frame row at a time, so that the
// rows are read and written in order.
template <int32_t B>
[[gnu::always_inline]] inline void posteffects_mosaic_816_row(uint32_t *work, const uint32_t *frame, int32_t r,
                                                              int32_t mode, const posteffects_cell_rows &t)
{
    constexpr int32_t run = 64, q = B / 2;
    const int32_t w = x_res, h = y_res, by = r * B, cols = (w + B - 1) / B, ye = std::min(by + B, h);
    posteffects_cell_corners k[run];
    for (int32_t c0 = 0; c0 < cols; c0 += run) {
        const int32_t c1 = std::min(cols, c0 + run);
        for (int32_t c = c0; c < c1; c++) {
            const int32_t bx = c * B;
            uint32_t corner[4];
            if (mode == 1) {
                const int32_t xr = std::min(bx + B, w - 1), yb = std::min(by + B, h - 1);
                const int32_t xl = std::min(bx, w - 1), yt = std::min(by, h - 1);
                corner[0] = frame[(size_t)yt * w + xl];
                corner[1] = frame[(size_t)yt * w + xr];
                corner[2] = frame[(size_t)yb * w + xl];
                corner[3] = frame[(size_t)yb * w + xr];
            } else {
                corner[0] = posteffects_quarter_mean<q>(frame, bx, by);
                corner[1] = posteffects_quarter_mean<q>(frame, bx + q, by);
                corner[2] = posteffects_quarter_mean<q>(frame, bx, by + q);
                corner[3] = posteffects_quarter_mean<q>(frame, bx + q, by + q);
            }
            posteffects_cell_corners &kc = k[c - c0];
            for (int i = 0; i < 4; i++)
                kc.lo[i] = corner[i] & 0x00FF00FFu, kc.hi[i] = corner[i] >> 8 & 0x00FF00FFu;
        }
        for (int32_t y = by; y < ye; y++)
            posteffects_cell_row<B>(work, frame, by, y, c0, c1, t, k);
    }
}

// Whole B x B blocks only, in place, block row r: every pixel takes its
// block's top-left pixel, read before the rows are written.
template <int32_t B> [[gnu::always_inline]] inline void posteffects_mosaic_816_flat(uint32_t *frame, int32_t r)
{
    constexpr int32_t run = 256;
    const int32_t w = x_res, cols = w / B;
    uint32_t *top = frame + (size_t)r * B * w;
    uint32_t first[run];
    for (int32_t c0 = 0; c0 < cols; c0 += run) {
        const int32_t c1 = std::min(cols, c0 + run);
        for (int32_t c = c0; c < c1; c++)
            first[c - c0] = top[c * B];
        for (int32_t y = 0; y < B; y++) {
            uint32_t *row = top + (size_t)y * w;
            for (int32_t c = c0; c < c1; c++) {
                const uint32_t v = first[c - c0];
                uint32_t *block = row + c * B;
#pragma omp simd
                for (int32_t x = 0; x < B; x++)
                    block[x] = v;
            }
        }
    }
}

void posteffects_stage_mosaic_816(source_ctx *ctx)
{
    posteffect_set *set = static_cast<posteffect_set *>(ctx->params);
    uint32_t *frame = posteffects_block_frame(ctx);
    const int32_t type = set->mosaic816_type;
    if (!frame || type > 5)
        return;
    const int32_t b = type < 3 ? 8 : 16, mode = type % 3;
    const int32_t h = y_res;
    if (mode == 0) {
        // Whole blocks only, in place: the rest keeps the input.
        rows_for(0, h / b, [&](int64_t r) {
            if (b == 8)
                gfx_isa_run([](uint32_t *f, int32_t row) { posteffects_mosaic_816_flat<8>(f, row); }, frame, (int32_t)r);
            else
                gfx_isa_run([](uint32_t *f, int32_t row) { posteffects_mosaic_816_flat<16>(f, row); }, frame, (int32_t)r);
        });
        return;
    }
    uint32_t *work = posteffects_work_frame(ctx);
    if (!work)
        return;
    // 8-pixel blocks cover the frame (a partial last column and row); 16-
    // pixel blocks leave the rows under the last whole block row, which keep
    // the input.
    const int32_t rows = b == 8 ? (h + b - 1) / b : h / b;
    const posteffects_cell_rows t(b);
    posteffects_copy_rows(work, frame, rows * b, h);
    rows_for(0, rows, [&](int64_t r) {
        if (b == 8)
            gfx_isa_run([&t](uint32_t *out, const uint32_t *in, int32_t row, int32_t m) {
                posteffects_mosaic_816_row<8>(out, in, row, m, t);
            }, work, (const uint32_t *)frame, (int32_t)r, mode);
        else
            gfx_isa_run([&t](uint32_t *out, const uint32_t *in, int32_t row, int32_t m) {
                posteffects_mosaic_816_row<16>(out, in, row, m, t);
            }, work, (const uint32_t *)frame, (int32_t)r, mode);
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
