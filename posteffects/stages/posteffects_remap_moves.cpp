// Remap stages that render into the slot's work frame and swap: ROTATE 90,
// ZOOM2X, SHIFT and OFFSET; and GAPPER, which holds frames back in the
// slot's two gapper stores.
//
// Threads: the thread rendering the set; every buffer written is the
// render slot's own. Rows run in parallel.
#include "posteffects/stages/posteffects_stages.h"

#include "core/core_state.h"
#include "core/frame_pool.h"
#include "core/input_event.h"
#include "core/rows.h"
#include "core/source.h"
#include "gfxlib/gfx_bytes.h"
#include "gfxlib/gfx_isa.h"
#include "gfxlib/gfx_tables.h"
#include "posteffects/posteffects.h"
#include "posteffects/posteffects_gen.h"
#include "posteffects/posteffects_resources.h"
#include "posteffects/posteffects_rows.h"

#include <algorithm>
#include <cstring>

static uint32_t *posteffects_frame_of(source_ctx *ctx)
{
    return static_cast<uint32_t *>(*ctx->frame);
}

// ---- ROTATE 90 ----

// The rotated square back into the frame with bilinear weights, sampled a
// little inside its edges (20 pixels in, steps that end 20 pixels before
// the far edge), so every read stays inside the square.
static void posteffects_rotate_smooth(const uint32_t *work, uint32_t *frame, int32_t o, int32_t side)
{
    const int64_t step = ((int64_t)(side - 41) << 16) / side;
    rows_for(0, y_res, [&](int64_t y) {
        uint32_t *out = frame + (size_t)y * x_res;
        std::fill(out, out + o, 0u);
        std::fill(out + o + side, out + x_res, 0u);
        const int64_t fy = ((int64_t)20 << 16) + y * step;
        const int32_t sy = (int32_t)(fy >> 16);
        const int32_t wy = (int32_t)(fy >> 12 & 15);
        const uint32_t *r0 = work + (size_t)sy * x_res + o, *r1 = r0 + x_res;
        for (int32_t u = 0; u < side; u++) {
            const int64_t fx = ((int64_t)20 << 16) + u * step;
            const int32_t sx = (int32_t)(fx >> 16);
            const auto &w = gfx_bilinear[wy][fx >> 12 & 15];
            const uint32_t tl = r0[sx], tr = r0[sx + 1], bl = r1[sx], br = r1[sx + 1];
            uint32_t p = r0[sx] & 0xFF000000u;
            for (int sh = 0; sh < 24; sh += 8)
                p |= (((tl >> sh & 255) * w[0] + (tr >> sh & 255) * w[1] + (bl >> sh & 255) * w[2] +
                       (br >> sh & 255) * w[3]) >> 8 & 255) << sh;
            out[o + u] = p;
        }
    });
}

// The central y_res square turned by a quarter; black beside it. A frame
// taller than wide has no such square and stays as it is.
void posteffects_stage_rotate_90(source_ctx *ctx)
{
    const posteffect_set *set = static_cast<const posteffect_set *>(ctx->params);
    uint32_t *work = posteffects_work_frame(ctx), *frame = posteffects_frame_of(ctx);
    if (!work || x_res < y_res)
        return;
    const int32_t o = (x_res - y_res) / 2, side = y_res;
    const bool ccw = set->rotate_90_ccw;
    rows_for(0, side, [&](int64_t y) {
        uint32_t *out = work + (size_t)y * x_res;
        std::fill(out, out + o, 0u);
        std::fill(out + o + side, out + x_res, 0u);
        for (int32_t u = 0; u < side; u++)
            out[o + u] = ccw ? frame[(size_t)u * x_res + (o + side - 1 - y)]
                             : frame[(size_t)(side - 1 - u) * x_res + (o + y)];
    });
    if (set->rotate_90_smooth && side > 41)
        posteffects_rotate_smooth(work, frame, o, side);
    else
        posteffects_swap_work(ctx);
}

// ---- ZOOM2X ----

void posteffects_stage_zoom2x(source_ctx *ctx)
{
    posteffect_set *set = static_cast<posteffect_set *>(ctx->params);
    if (set->zoom2x_mouse && ctx->input) {
        set->zoom2x_pos_x = std::clamp(ctx->input->x, 0, x_res - 1);
        set->zoom2x_pos_y = std::clamp(ctx->input->y, 0, y_res - 1);
    }
    set->zoom2x_step = set->zoom2x_dir ? (uint8_t)std::min(set->zoom2x_step + 1, 8)
                                       : (uint8_t)std::max(set->zoom2x_step - 1, 0);
    const int64_t s = std::min<int32_t>(set->zoom2x_step, 8);
    uint32_t *work = posteffects_work_frame(ctx), *frame = posteffects_frame_of(ctx);
    if (s == 0 || !work)
        return;
    const int64_t px = std::clamp(set->zoom2x_pos_x, 0, x_res - 1) / 2;
    const int64_t py = std::clamp(set->zoom2x_pos_y, 0, y_res - 1) / 2;
    int64_t left = 0, top = 0, xstep = 1 << 15, ystep = 1 << 15;
    if (s == 8) {
        left = px << 16;
        top = py << 16;
    } else {
        top = (s * py / 8) << 16;
        ystep = (((y_res - (y_res / 2 - py - 1) * s / 8) << 16) - top) / y_res;
        left = (s * px / 8) << 16;
        xstep = (((x_res - (x_res / 2 - px - 1) * s / 8) << 16) - left) / x_res;
    }
    // At step 8 the steps are exactly half a pixel: every source pixel
    // becomes a 2 x 2 block. Reads are kept inside the frame.
    rows_for(0, y_res, [&](int64_t y) {
        const int64_t sy = std::min<int64_t>((top + y * ystep) >> 16, y_res - 1);
        const uint32_t *src = frame + (size_t)sy * x_res;
        uint32_t *out = work + (size_t)y * x_res;
        for (int32_t x = 0; x < x_res; x++)
            out[x] = src[std::min<int64_t>((left + x * xstep) >> 16, x_res - 1)];
    });
    posteffects_swap_work(ctx);
}

// ---- SHIFT ----

// Rows y0..y1-1 of the work frame: right by num[0], up by num[1],
// wrapping; two block copies a row. Row y reads row y only without the
// move up.
static void posteffects_shift_rows(const posteffect_row_job &job, const uint32_t *frame, uint32_t *work, int32_t y0,
                                   int32_t y1)
{
    const int32_t x = (int32_t)job.num[0], y = (int32_t)job.num[1];
    for (int32_t row = y0; row < y1; row++) {
        const uint32_t *from = frame + (size_t)((row + y) % y_res) * x_res;
        uint32_t *to = work + (size_t)row * x_res;
        memcpy(to + x, from, (size_t)(x_res - x) * 4);
        memcpy(to, from + (x_res - x), (size_t)x * 4);
    }
}

posteffect_prepared posteffects_shift_prepare(source_ctx *ctx, posteffect_row_job *job)
{
    posteffect_set *set = static_cast<posteffect_set *>(ctx->params);
    set->pos_x = posteffects_wrap(set->pos_x, 0, x_res - 1);
    set->pos_y = posteffects_wrap(set->pos_y, 0, y_res - 1);
    int32_t x = set->pos_x, y = set->pos_y;
    posteffects_pos_gen(set->pos_gen, x, y, set, 0, x_res - 1, 0, y_res - 1, ctx->slot);
    x = posteffects_wrap(x, 0, x_res - 1);
    y = posteffects_wrap(y, 0, y_res - 1);
    if ((x == 0 && y == 0) || !posteffects_work_frame(ctx))
        return posteffect_prep_none;
    job->rows = posteffects_shift_rows;
    job->out_of_place = true;
    job->own_rows = y == 0;
    job->num[0] = x;
    job->num[1] = y;
    return posteffect_prep_rows;
}

void posteffects_stage_shift(source_ctx *ctx)
{
    posteffects_rows_apply(ctx, posteffects_shift_prepare, nullptr);
}

// ---- OFFSET ----

void posteffects_offset_build(int32_t *table, const uint8_t *hm, const uint8_t *vm, int32_t level,
                              bool antialias)
{
    static const int32_t taps[17][2] = {{0, 0},  {-1, 0}, {1, 0},  {0, -1}, {0, 1},   {-1, -1},
                                        {1, -1}, {-1, 1}, {1, 1},  {-2, 0}, {2, 0},   {0, -2},
                                        {0, 2},  {-2, -2}, {2, -2}, {-2, 2}, {2, 2}};
    const int32_t xr = x_res, yr = y_res;
    const int64_t l = level;
    rows_for(0, yr, [&](int64_t y) {
        for (int32_t x = 0; x < xr; x++) {
            const size_t i = (size_t)y * xr + x;
            int64_t mx, my;
            if (antialias && x >= 2 && x <= xr - 3 && y >= 2 && y <= yr - 3) {
                int64_t sh = 0, sv = 0;
                for (const auto &t : taps) {
                    const size_t j = i + (size_t)((int64_t)t[0] + (int64_t)t[1] * xr);
                    sh += hm[j];
                    sv += vm[j];
                }
                mx = (int64_t)(xr - 1) * sh / 4335;
                my = (int64_t)(yr - 1) * sv / 4335;
            } else {
                mx = (int64_t)(xr - 1) * hm[i] / 255;
                my = (int64_t)(yr - 1) * vm[i] / 255;
            }
            const int64_t xs = x + l * (mx - x) / 255, ys = y + l * (my - y) / 255;
            table[i] = (int32_t)((ys * xr + xs) * 4);
        }
    });
}

// One row of OFFSET: each pixel from the byte offset its table entry holds.
// With AVX2, eight pixels a gather (AVX-512's sixteen-lane gather measured
// slower than this here).
static void offset_row_portable(uint32_t *out, const uint8_t *bytes, const int32_t *table, size_t n)
{
    for (size_t i = 0; i < n; i++)
        memcpy(&out[i], bytes + table[i], 4);
}

#if defined(__x86_64__)
__attribute__((target("avx2"))) static void offset_row_avx2(uint32_t *out, const uint8_t *bytes, const int32_t *table,
                                                            size_t n)
{
    const auto *base = reinterpret_cast<const int *>(bytes);
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i at = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(table + i));
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(out + i), _mm256_i32gather_epi32(base, at, 1));
    }
    for (; i < n; i++)
        memcpy(&out[i], bytes + table[i], 4);
}
#endif

// Every pixel from the place its offset map points to; the full table of
// the start-up at full level, else the slot's table, built again only when
// the level, the map or the antialias switch changed. No map loaded, or a number past the maps
// (the input can step to -1): nothing.
// Rows y0..y1-1 of the work frame through the table in ptr[0].
static void posteffects_offset_rows(const posteffect_row_job &job, const uint32_t *frame, uint32_t *work, int32_t y0,
                                    int32_t y1)
{
    const auto *bytes = reinterpret_cast<const uint8_t *>(frame);
    const auto *table = static_cast<const int32_t *>(job.ptr[0]);
    auto row = offset_row_portable;
#if defined(__x86_64__)
    if (gfx_isa() >= gfx_isa_avx2)
        row = offset_row_avx2;
#endif
    const size_t begin = (size_t)y0 * x_res, end = (size_t)y1 * x_res;
    row(work + begin, bytes, table + begin, end - begin);
}

posteffect_prepared posteffects_offset_prepare(source_ctx *ctx, posteffect_row_job *job)
{
    posteffect_set *set = static_cast<posteffect_set *>(ctx->params);
    const int32_t l = posteffects_gen_level(set, set->offset_level, set->offset_level_gen, 0, 255, ctx->slot);
    const int32_t m = set->offset_map;
    if (l <= 0 || m < 0 || m >= posteffects_offset_count || ctx->slot > 3)
        return posteffect_prep_none;
    const posteffects_offset &map = posteffects_offsets[m];
    uint32_t *work = posteffects_work_frame(ctx);
    const int32_t *table = map.full_table;
    if (l < 255) {
        auto *own = static_cast<int32_t *>(frame_pool[pool_offset_map + ctx->slot]);
        if (!own || !map.h.pixels || !map.v.pixels)
            return posteffect_prep_none;
        const uint8_t aa = set->offset_antialias != 0;
        if (l != set->offset_cache_level || m != set->offset_cache_map || aa != set->offset_cache_antialias) {
            posteffects_offset_build(own, map.h.pixels, map.v.pixels, l, aa);
            set->offset_cache_level = l;
            set->offset_cache_map = m;
            set->offset_cache_antialias = aa;
        }
        table = own;
    }
    if (!table || !work)
        return posteffect_prep_none;
    job->rows = posteffects_offset_rows;
    job->out_of_place = true;
    job->own_rows = false;
    job->ptr[0] = table;
    return posteffect_prep_rows;
}

void posteffects_stage_offset(source_ctx *ctx)
{
    posteffects_rows_apply(ctx, posteffects_offset_prepare, nullptr);
}

// ---- GAPPER ----

// Rows y0..y1-1 of a gapper frame: ptr[0] the store that records, ptr[1]
// the one shown (null before the first half cycle ends); num[0] the
// average's weight (0: the store takes the frame as it is, on the first
// frame of a half cycle only), num[1] whether the store starts afresh.
// Each row of the frame takes the shown store's row while it is still in
// the cache (the store and the one shown are never the same).
static void posteffects_gapper_rows(const posteffect_row_job &job, const uint32_t *, uint32_t *frame, int32_t y0,
                                    int32_t y1)
{
    auto *store = static_cast<uint8_t *>(const_cast<void *>(job.ptr[0]));
    const auto *show = static_cast<const uint8_t *>(job.ptr[1]);
    auto *bytes = reinterpret_cast<uint8_t *>(frame);
    const auto w = (uint16_t)job.num[0];
    const bool fresh = job.num[1] != 0;
    const size_t row = (size_t)x_res * 4;
    for (int32_t y = y0; y < y1; y++) {
        const size_t at = (size_t)y * row;
        // store += frame * w / 128 on every byte, saturated (w <= 128);
        // a fresh store counts as 0.
        if (w)
            gfx_add_scaled_bytes(store + at, fresh ? nullptr : store + at, bytes + at, row, w);
        else if (fresh)
            memcpy(store + at, bytes + at, row);
        if (show)
            memcpy(bytes + at, show + at, row);
    }
}

// Holds frames back: over a cycle of 2N frames one store records (or
// averages) N frames while the other is shown.
posteffect_prepared posteffects_gapper_prepare(source_ctx *ctx, posteffect_row_job *job)
{
    posteffect_set *set = static_cast<posteffect_set *>(ctx->params);
    if (ctx->slot > 3)
        return posteffect_prep_none;
    auto &stores = posteffect_gapper_stores[ctx->slot];
    if (!stores[0] || !stores[1])
        return posteffect_prep_none;
    if (set->gapper_run != set->gapper_frames)
        set->gapper_frames = set->gapper_run;
    // The keyword keeps the count within 2..64; a set from elsewhere may
    // hold anything, and the counter must stay inside one cycle.
    set->gapper_frames = std::clamp(set->gapper_frames, 1, 64);
    const int32_t n = set->gapper_frames;
    const int32_t k = set->gapper_count % (2 * n), half = k / n, phase = k % n;
    const bool started = set->gapper_started;
    job->rows = posteffects_gapper_rows;
    job->ptr[0] = stores[half];
    job->ptr[1] = started ? stores[1 - half] : nullptr;
    // The first frame of a half cycle starts the store afresh.
    job->num[0] = set->gapper_xfd ? 128 / n : 0;
    job->num[1] = phase == 0;
    set->gapper_count = (uint8_t)((k + 1) % (2 * n));
    if (!started && set->gapper_count == 0)
        set->gapper_started = 1;
    if (phase == 0)
        set->gapper_run = set->gapper_frames;
    return job->num[0] || job->num[1] || job->ptr[1] ? posteffect_prep_rows : posteffect_prep_none;
}

void posteffects_stage_gapper(source_ctx *ctx)
{
    posteffects_rows_apply(ctx, posteffects_gapper_prepare, nullptr);
}
