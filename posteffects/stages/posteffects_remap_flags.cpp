// Remap stages that work in place: FLIP, MIRROR, MIRROR SMOOTH (each with
// the flag cross-fade of a set cross-fade) and TILE's seamless edges.
//
// Threads: the thread rendering the set; rows run in parallel where each
// row is its own.
#include "posteffects/stages/posteffects_stages.h"

#include "core/core_state.h"
#include "core/frame_pool.h"
#include "core/rows.h"
#include "core/source.h"
#include "posteffects/posteffects.h"
#include "posteffects/posteffects_gen.h"
#include "posteffects/posteffects_rows.h"

#include <algorithm>
#include <cstring>

static uint32_t *posteffects_row(uint32_t *frame, int32_t y)
{
    return frame + (size_t)y * (size_t)x_res;
}

// Rows y0..y1-1 turned end for end.
static void posteffects_flip_hor_rows(const posteffect_row_job &, const uint32_t *, uint32_t *frame, int32_t y0,
                                      int32_t y1)
{
    for (int32_t y = y0; y < y1; y++) {
        uint32_t *row = posteffects_row(frame, y);
        std::reverse(row, row + x_res);
    }
}

static void posteffects_flip_hor(uint32_t *frame)
{
    posteffects_for_rows([=](int32_t y, size_t, size_t) { posteffects_flip_hor_rows({}, frame, frame, y, y + 1); });
}

static void posteffects_flip_ver(uint32_t *frame)
{
    rows_for_dynamic(0, y_res / 2, 8, [&](int64_t y) {
        uint32_t *top = posteffects_row(frame, (int32_t)y);
        std::swap_ranges(top, top + x_res, posteffects_row(frame, y_res - 1 - (int32_t)y));
    });
}

// The left half of rows y0..y1-1 mirrored onto the right.
static void posteffects_mirror_hor_rows(const posteffect_row_job &, const uint32_t *, uint32_t *frame, int32_t y0,
                                        int32_t y1)
{
    for (int32_t y = y0; y < y1; y++) {
        uint32_t *row = posteffects_row(frame, y);
        std::reverse_copy(row, row + x_res / 2, row + (x_res - x_res / 2));
    }
}

static void posteffects_mirror_hor(uint32_t *frame)
{
    posteffects_for_rows([=](int32_t y, size_t, size_t) { posteffects_mirror_hor_rows({}, frame, frame, y, y + 1); });
}

static void posteffects_mirror_ver(uint32_t *frame)
{
    rows_for_dynamic(0, y_res / 2, 8, [&](int64_t y) {
        memcpy(posteffects_row(frame, y_res - 1 - (int32_t)y), posteffects_row(frame, (int32_t)y), (size_t)x_res * 4);
    });
}

// FLIP with the down flag in mirrored pairs: rows y0..y1-1 and their
// partners h-1-y turned end for end when the across flag is on
// (`num[0]`), then exchanged; the middle row of an odd height only turned.
static void posteffects_flip_pairs(const posteffect_row_job &job, const uint32_t *, uint32_t *frame, int32_t y0,
                                   int32_t y1)
{
    for (int32_t y = y0; y < y1; y++) {
        uint32_t *top = posteffects_row(frame, y), *bottom = posteffects_row(frame, y_res - 1 - y);
        if (job.num[0]) {
            posteffects_flip_hor_rows(job, frame, frame, y, y + 1);
            if (bottom != top)
                posteffects_flip_hor_rows(job, frame, frame, y_res - 1 - y, y_res - y);
        }
        if (bottom != top)
            std::swap_ranges(top, top + x_res, bottom);
    }
}

// MIRROR with the down flag in mirrored pairs: row y mirrored across when
// that flag is on, then copied onto row h-1-y (whose own mirror across the
// copy would overwrite anyway); the middle row only mirrored across.
static void posteffects_mirror_pairs(const posteffect_row_job &job, const uint32_t *, uint32_t *frame, int32_t y0,
                                     int32_t y1)
{
    for (int32_t y = y0; y < y1; y++) {
        uint32_t *top = posteffects_row(frame, y), *bottom = posteffects_row(frame, y_res - 1 - y);
        if (job.num[0])
            posteffects_mirror_hor_rows(job, frame, frame, y, y + 1);
        if (bottom != top)
            memcpy(bottom, top, (size_t)x_res * 4);
    }
}

// A pair of flags (index 0 FLIP, 2 MIRROR) in rows while neither
// cross-fades: the across flag alone row by row, with the down flag in
// mirrored pairs.
static posteffect_prepared posteffects_flags_prepare(source_ctx *ctx, int index, bool across, bool down,
                                                     posteffect_row_job *job,
                                                     void (*rows)(const posteffect_row_job &, const uint32_t *,
                                                                  uint32_t *, int32_t, int32_t),
                                                     void (*pairs)(const posteffect_row_job &, const uint32_t *,
                                                                   uint32_t *, int32_t, int32_t))
{
    if (posteffects_flag_fades(ctx, index) || posteffects_flag_fades(ctx, index + 1))
        return posteffect_prep_whole;
    if (!across && !down)
        return posteffect_prep_none;
    if (down) {
        job->rows = pairs;
        job->own_rows = false;
        job->mirrored_pairs = true;
        job->num[0] = across;
    } else {
        job->rows = rows;
    }
    return posteffect_prep_rows;
}

posteffect_prepared posteffects_flip_prepare(source_ctx *ctx, posteffect_row_job *job)
{
    const posteffect_set *set = static_cast<const posteffect_set *>(ctx->params);
    return posteffects_flags_prepare(ctx, 0, set->flip_hor, set->flip_ver, job, posteffects_flip_hor_rows,
                                     posteffects_flip_pairs);
}

posteffect_prepared posteffects_mirror_prepare(source_ctx *ctx, posteffect_row_job *job)
{
    const posteffect_set *set = static_cast<const posteffect_set *>(ctx->params);
    return posteffects_flags_prepare(ctx, 2, set->mirror_hor, set->mirror_ver, job, posteffects_mirror_hor_rows,
                                     posteffects_mirror_pairs);
}

void posteffects_stage_flip(source_ctx *ctx)
{
    const posteffect_set *set = static_cast<const posteffect_set *>(ctx->params);
    posteffects_flag_xfade(ctx, 0, set->flip_hor, posteffects_flip_hor);
    posteffects_flag_xfade(ctx, 1, set->flip_ver, posteffects_flip_ver);
}

void posteffects_stage_mirror(source_ctx *ctx)
{
    const posteffect_set *set = static_cast<const posteffect_set *>(ctx->params);
    posteffects_flag_xfade(ctx, 2, set->mirror_hor, posteffects_mirror_hor);
    posteffects_flag_xfade(ctx, 3, set->mirror_ver, posteffects_mirror_ver);
}

// T[127 - k][own] + T[k][m] for the three colour bytes; the fourth byte
// stays the pixel's own.
static uint32_t posteffects_coltab_mix(const uint8_t *t, uint32_t own, uint32_t m, int32_t k)
{
    const uint8_t *ro = t + (size_t)(127 - k) * 256, *rm = t + (size_t)k * 256;
    uint32_t out = own & 0xFF000000u;
    for (int sh = 0; sh < 24; sh += 8)
        out |= (uint32_t)(uint8_t)(ro[own >> sh & 255] + rm[m >> sh & 255]) << sh;
    return out;
}

// The cross-fade zone is 256 pixels wide and high: smaller frames are left
// as they are.
static bool posteffects_smooth_fits()
{
    return x_res >= 256 && y_res >= 256 && frame_pool[pool_coltab];
}

// A 256-pixel cross-fade zone in the middle, then the left part mirrored
// onto the right. The zone's mirror partner of z0 + k is the column as far
// from the right end as z0 + k is from the left (x_res - z0 - k - 1), as
// the vertical form has it.
static void posteffects_mirror_hor_cross(uint32_t *frame)
{
    if (!posteffects_smooth_fits())
        return;
    const uint8_t *t = static_cast<const uint8_t *>(frame_pool[pool_coltab]);
    const int32_t z0 = (x_res - 256) / 2;
    rows_for_dynamic(0, y_res, 8, [&](int64_t y) {
        uint32_t *row = posteffects_row(frame, (int32_t)y);
        for (int32_t k = 0; k < 256; k++)
            row[z0 + k] = posteffects_coltab_mix(t, row[z0 + k], row[x_res - z0 - k - 1], k / 2);
        std::reverse_copy(row, row + z0, row + (x_res - z0));
    });
}

static void posteffects_mirror_ver_cross(uint32_t *frame)
{
    if (!posteffects_smooth_fits())
        return;
    const uint8_t *t = static_cast<const uint8_t *>(frame_pool[pool_coltab]);
    const int32_t n = (y_res - 256) / 2;
    const size_t row_bytes = (size_t)x_res * 4;
    for (int32_t y = 0; y < n; y++)
        memcpy(posteffects_row(frame, y_res - 1 - y), posteffects_row(frame, y), row_bytes);
    // Rows past the middle of the zone read rows written earlier in the
    // pass, so the rows go in order; the columns of a row in parallel.
    for (int32_t i = 0; i < 256; i++) {
        uint32_t *r = posteffects_row(frame, n + i);
        uint32_t *m = posteffects_row(frame, y_res - n - 1 - i);
        rows_for(0, x_res, [&](int64_t x) { r[x] = posteffects_coltab_mix(t, r[x], m[x], i / 2); });
        if (m != r)
            memcpy(m, r, row_bytes);
    }
}

void posteffects_stage_mirror_smooth(source_ctx *ctx)
{
    const posteffect_set *set = static_cast<const posteffect_set *>(ctx->params);
    posteffects_flag_xfade(ctx, 4, set->mirror_hor_cross, posteffects_mirror_hor_cross);
    posteffects_flag_xfade(ctx, 5, set->mirror_ver_cross, posteffects_mirror_ver_cross);
}

// (f * p + e * q) >> 24 per colour byte; the fourth byte is that of the
// pixel written (`keep`).
static uint32_t posteffects_tile_mix(uint32_t p, uint32_t q, uint64_t f, uint64_t e, uint32_t keep)
{
    uint32_t out = keep & 0xFF000000u;
    for (int sh = 0; sh < 24; sh += 8)
        out |= (uint32_t)((f * (p >> sh & 255) + e * (q >> sh & 255)) >> 24) << sh;
    return out;
}

// Seamless edges: strips of n pixels at opposite edges blend into each
// other, the outermost almost fully, so the frame tiles without a seam.
// The strips reach 255 pixels in: frames under 256 either way stay.
void posteffects_stage_tile(source_ctx *ctx)
{
    posteffect_set *set = static_cast<posteffect_set *>(ctx->params);
    const int32_t n = posteffects_gen_level(set, set->tile_size, set->tile_size_gen, 0, 255, ctx->slot);
    if (n <= 0 || x_res < 256 || y_res < 256)
        return;
    uint32_t *frame = static_cast<uint32_t *>(*ctx->frame);
    const uint64_t b = 16711680 / n;
    rows_for_dynamic(0, y_res, 8, [&](int64_t y) {
        uint32_t *row = posteffects_row(frame, (int32_t)y);
        for (int32_t i = 0; i < n; i++) {
            const uint64_t f = 16711680 - i * b, e = i * b;
            uint32_t &l = row[i], &r = row[x_res - 1 - i];
            r = posteffects_tile_mix(l, r, f, e, r);
            l = posteffects_tile_mix(r, l, f, e, l);
        }
    });
    for (int32_t i = 0; i < n; i++) {
        const uint64_t f = 16711680 - i * b, e = i * b;
        uint32_t *top = posteffects_row(frame, i), *bottom = posteffects_row(frame, y_res - 1 - i);
        rows_for(0, x_res, [&](int64_t x) {
            top[x] = posteffects_tile_mix(bottom[x], top[x], f, e, top[x]);
            bottom[x] = posteffects_tile_mix(top[x], bottom[x], f, e, bottom[x]);
        });
    }
}
