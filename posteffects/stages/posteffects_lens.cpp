// Lens and relief stages: LENS/TWIRL bends a square window at the mouse
// through a cached index table, 3D SPHERE pushes pixels outward along the
// frame's rays by their brightness, VERTICAL 3D raises them like a height
// field seen from the front.
//
// Threads: the thread rendering the set; every buffer written is the render
// slot's own (its tables, work frames, sphere buffer and cursors). The
// polar and ray tables are read-only after start-up.
#include "posteffects/stages/posteffects_lens.h"
#include "posteffects/stages/posteffects_stages.h"

#include "core/core_state.h"
#include "core/frame_pool.h"
#include "core/input_event.h"
#include "core/source.h"
#include "posteffects/posteffects.h"
#include "posteffects/posteffects_gen.h"
#include "posteffects/posteffects_tables.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

// ---- LENS/TWIRL ----

int32_t posteffects_lens_side(int32_t size)
{
    const int64_t pixels = (int64_t)x_res * y_res;
    int64_t n = std::min<int64_t>(std::max(size, 0), x_res);
    while (n > 0 && n * n > pixels)
        n--;
    return (int32_t)n;
}

// A window index from a row and column, each held inside the window: small
// and even windows would otherwise reach one past their edge.
static inline int32_t posteffects_window_index(int64_t row, int64_t col, int32_t n)
{
    row = std::clamp<int64_t>(row, 0, n - 1);
    col = std::clamp<int64_t>(col, 0, n - 1);
    return (int32_t)(row * n + col);
}

// Doubles that are not finite become 0 before they are truncated.
static inline int64_t posteffects_trunc(double v)
{
    return std::isfinite(v) ? (int64_t)std::clamp(v, -1e9, 1e9) : 0;
}

void posteffects_lens_table(int32_t *table, int32_t n, int32_t level)
{
    const int32_t h = n / 2;
    const int32_t q = (h / 2) * (h / 2);
    const float rf = std::sqrt(0.25f * (float)n * (float)n + (float)((n * h) / 2));
    const int32_t r = (int32_t)rf;
    const double m = (double)((float)level / 255.0f) * 4.0;
#pragma omp parallel for schedule(static) if (n >= 128)
    for (int32_t j = 0; j < n; j++)
        for (int32_t k = 0; k < n; k++) {
            const int32_t dx = h - k, dy = h - j;
            const int32_t dist = (int32_t)std::sqrt((float)(dx * dx + dy * dy));
            int32_t e = j * n + k;
            if (dist <= h) {
                // Under a small window the root's argument can fall below 0.
                const double arg = std::max(0, h * h + q - dx * dx - dy * dy);
                const double bulge = r > 0 ? std::sqrt(arg) * m * (r - dist) / r : 0.0;
                const double d = h / (bulge + h + 1);
                e = posteffects_window_index(h - posteffects_trunc(dy * d), h - posteffects_trunc(dx * d), n);
            }
            table[(size_t)j * n + k] = e;
        }
}

void posteffects_twirl_table(int32_t *table, int32_t n, int32_t level)
{
    const int32_t h = n / 2;
    const float f = (1.0f - (float)level / 128.0f) * 4.0f;
#pragma omp parallel for schedule(static) if (n >= 128)
    for (int32_t j = 0; j < n; j++)
        for (int32_t k = 0; k < n; k++) {
            const int32_t dx = h - k, dy = h - j;
            const float rr = std::sqrt((float)(dx * dx + dy * dy));
            int32_t e = j * n + k;
            if (h > 0 && rr <= (float)h) {
                const double s = 1.0 - (double)rr / h;
                const double t = -(double)f * s * s;
                const double x = dx * std::cos(t) - dy * std::sin(t);
                const double y = dx * std::sin(t) + dy * std::cos(t);
                e = posteffects_window_index(h - posteffects_trunc(y), h - posteffects_trunc(x), n);
            }
            table[(size_t)j * n + k] = e;
        }
}

// What each slot's two tables were last built for (level, side): a channel
// swap moves the sets but not the tables, so the set's cache fields alone
// could name a table the slot does not hold.
static int32_t posteffects_lens_built[2][4][2] = {
    {{-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}},
    {{-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}},
};

// Copies the window rows and columns that lie on the frame between the
// frame and the packed n x n window, in the direction asked.
static void posteffects_window_copy(uint32_t *frame, uint32_t *window, int32_t x0, int32_t y0, int32_t n,
                                    bool to_window)
{
    const int32_t c0 = std::max(x0, 0), c1 = std::min(x0 + n, x_res);
    const int32_t r0 = std::max(y0, 0), r1 = std::min(y0 + n, y_res);
    if (c0 >= c1)
        return;
    for (int32_t y = r0; y < r1; y++) {
        uint32_t *f = frame + (size_t)y * x_res + c0;
        uint32_t *w = window + (size_t)(y - y0) * n + (c0 - x0);
        if (to_window)
            memcpy(w, f, (size_t)(c1 - c0) * 4);
        else
            memcpy(f, w, (size_t)(c1 - c0) * 4);
    }
}

void posteffects_stage_lens_twirl(source_ctx *ctx)
{
    posteffect_set *set = static_cast<posteffect_set *>(ctx->params);
    const int32_t mode = set->twirl_mode, s = ctx->slot;
    if (mode > 1 || s > 3)
        return;
    const int32_t level = mode ? set->twirl_level : set->lens_level;
    const int32_t size = mode ? set->twirl_size : set->lens_size;
    const int32_t n = posteffects_lens_side(size);
    auto *table = static_cast<int32_t *>(frame_pool[pool_lens_tables + (mode ? 0 : 4) + s]);
    uint32_t *frame = static_cast<uint32_t *>(*ctx->frame), *work = posteffects_work_frame(ctx);
    auto *out = static_cast<uint32_t *>(stage_frames[s]);
    if (n <= 0 || !table || !frame || !work || !out)
        return;
    int32_t &cache_level = mode ? set->twirl_cache_level : set->lens_cache_level;
    int32_t &cache_size = mode ? set->twirl_cache_size : set->lens_cache_size;
    int32_t *built = posteffects_lens_built[mode][s];
    if (cache_level != level || cache_size != size || built[0] != level || built[1] != n) {
        if (mode)
            posteffects_twirl_table(table, n, level);
        else
            posteffects_lens_table(table, n, level);
        cache_level = level;
        cache_size = size;
        built[0] = level;
        built[1] = n;
    }
    int32_t px = x_res / 2, py = y_res / 2;
    if (ctx->input) {
        px = std::clamp(ctx->input->x, 0, x_res - 1);
        py = std::clamp(ctx->input->y, 0, y_res - 1);
    }
    const int32_t x0 = px - n / 2, y0 = py - n / 2;
    const size_t count = (size_t)n * n;
    memset(work, 0, count * 4);
    posteffects_window_copy(frame, work, x0, y0, n, true);
#pragma omp parallel for schedule(static)
    for (int32_t j = 0; j < n; j++) {
        const size_t base = (size_t)j * n;
        for (size_t i = base; i < base + (size_t)n; i++)
            out[i] = work[table[i]];
    }
    posteffects_window_copy(frame, out, x0, y0, n, false);
}

// ---- 3D SPHERE ----

void posteffects_stage_sphere3d(source_ctx *ctx)
{
    posteffect_set *set = static_cast<posteffect_set *>(ctx->params);
    const int32_t z = posteffects_gen_level(set, set->sphere3d_size, set->sphere3d_size_gen, 0, 255, ctx->slot);
    const int32_t s = ctx->slot;
    if (z <= 0 || s > 3)
        return;
    const auto *angles = static_cast<const int32_t *>(frame_pool[pool_polar]);
    const auto *dists = static_cast<const int32_t *>(frame_pool[pool_polar + 2]);
    const auto *rays = static_cast<const int32_t *>(frame_pool[pool_rays]);
    auto *radii = static_cast<int32_t *>(frame_pool[pool_sphere + s]);
    uint32_t *frame = static_cast<uint32_t *>(*ctx->frame), *work = posteffects_work_frame(ctx);
    if (!angles || !dists || !rays || !radii || !frame || !work)
        return;
    constexpr int32_t steps = posteffects_ray_count;
    int32_t height[766], scale[steps];
    for (int32_t b = 0; b < 766; b++)
        height[b] = (z - 1) * (set->sphere3d_type ? 767 - b : b) / 767;
    for (int32_t j = 0; j < steps; j++)
        scale[j] = z * j / 511;

#pragma omp parallel for schedule(static)
    for (int32_t k = 0; k < posteffects_ray_count; k++) {
        const int32_t len = posteffects_ray_lengths[k];
        const int32_t *ray = rays + (size_t)k * steps;
        int32_t *rad = radii + (size_t)k * steps;
        for (int32_t j = 0; j < len; j++) {
            const uint32_t p = frame[ray[j]];
            const int32_t g = height[(p & 255) + (p >> 8 & 255) + (p >> 16 & 255)];
            rad[j] = j + scale[j] * g / (z - g);
        }
    }

    // A pixel takes the first ray step from half its distance on whose
    // displaced radius reaches it. The search stays inside the ray (steps
    // past its end are off the frame); a pixel no step reaches keeps its
    // own value.
    const size_t w = (size_t)x_res;
#pragma omp parallel for schedule(static)
    for (int32_t y = 0; y < y_res; y++)
        for (size_t x = 0; x < w; x++) {
            const size_t p = (size_t)y * w + x;
            const int32_t a = (angles[p] >> 9) & (steps - 1), d = dists[p];
            const int32_t len = posteffects_ray_lengths[a];
            const int32_t *rad = radii + (size_t)a * steps;
            uint32_t v = frame[p];
            for (int32_t j = std::max(d / 2, 0); j < len; j++)
                if (rad[j] >= d) {
                    v = frame[rays[(size_t)a * steps + j]];
                    break;
                }
            work[p] = v;
        }
    posteffects_swap_work(ctx);
}

// ---- VERTICAL 3D ----

// Per render slot: the drawing cursors of a column group (three per column
// for the colour types), sized once per frame width.
static std::vector<int32_t> posteffects_v3d_cursors[5];

static inline int32_t posteffects_luma_height(int32_t z, uint32_t p)
{
    return z * ((int32_t)((p & 255) + (p >> 8 & 255) + (p >> 16 & 255)) / 3) / 255;
}

// Types 0 and 1: every column drawn from the bottom with a cursor (one per
// colour byte for type 1) that only climbs, so nearer rows hide farther.
// The cursor rests on the first row not yet drawn: resting on the last
// drawn row would let the next pixel overwrite it, and a frame with no
// height would come out one row lower.
static void posteffects_v3d_lines(uint32_t *work, const uint32_t *frame, int32_t z, bool rgb, int32_t *cursors)
{
    const int32_t w = x_res, h = y_res, lanes = rgb ? 3 : 1;
    std::fill(cursors, cursors + (size_t)w * lanes, h - 1);
#pragma omp parallel for schedule(static)
    for (int32_t x = 0; x < w; x++) {
        int32_t *cur = cursors + (size_t)x * lanes;
        for (int32_t r = h - 1; r >= 0; r--) {
            const uint32_t p = frame[(size_t)r * w + x];
            if (!rgb) {
                const int32_t t = std::max(r - posteffects_luma_height(z, p), 0);
                for (int32_t y = cur[0]; y >= t; y--)
                    work[(size_t)y * w + x] = p;
                cur[0] = std::min(cur[0], t - 1);
                continue;
            }
            auto *bytes = reinterpret_cast<uint8_t *>(work);
            for (int32_t c = 0; c < 3; c++) {
                const uint8_t v = (uint8_t)(p >> (8 * c));
                const int32_t t = std::max(r - z * v / 255, 0);
                for (int32_t y = cur[c]; y >= t; y--)
                    bytes[((size_t)y * w + x) * 4 + c] = v;
                cur[c] = std::min(cur[c], t - 1);
            }
        }
    }
}

// Types 2 and 3: every fourth row as single raised pixels on black.
static void posteffects_v3d_wires(uint32_t *work, const uint32_t *frame, int32_t z, bool rgb)
{
    const int32_t w = x_res, h = y_res;
    memset(work, 0, (size_t)w * h * 4);
    auto *bytes = reinterpret_cast<uint8_t *>(work);
#pragma omp parallel for schedule(static)
    for (int32_t x = 0; x < w; x++)
        for (int32_t r = 0; r < h; r += 4) {
            const uint32_t p = frame[(size_t)r * w + x];
            if (!rgb) {
                const int32_t t = r - 1 - posteffects_luma_height(z, p);
                if (t >= 0)
                    work[(size_t)t * w + x] = p;
                continue;
            }
            for (int32_t c = 0; c < 3; c++) {
                const uint8_t v = (uint8_t)(p >> (8 * c));
                const int32_t t = r - 1 - z * v / 255;
                if (t >= 0)
                    bytes[((size_t)t * w + x) * 4 + c] = v;
            }
        }
}

// Type 4: upside down, each source row rising as a line that fades into
// what the column already holds.
static void posteffects_v3d_alfa(uint32_t *work, const uint32_t *frame, int32_t z, const uint8_t *t)
{
    const int32_t w = x_res, h = y_res;
    memset(work, 0, (size_t)w * h * 4);
#pragma omp parallel for schedule(static)
    for (int32_t x = 0; x < w; x++)
        for (int32_t j = 0; j < h; j++) {
            const uint32_t p = frame[(size_t)(h - 1 - j) * w + x];
            const int32_t hs = posteffects_luma_height(z, p), step = 127 / (hs + 1);
            for (int32_t k = 0; k <= hs + 1 && j - k >= 0; k++) {
                uint32_t &o = work[(size_t)(j - k) * w + x];
                const uint8_t *a = t + (127 - k * step) * 256, *b = t + k * step * 256;
                uint32_t v = o & 0xFF000000u;
                for (int sh = 0; sh < 24; sh += 8)
                    v |= (uint32_t)std::min(255, a[p >> sh & 255] + b[o >> sh & 255]) << sh;
                o = v;
            }
        }
}

void posteffects_stage_vertical3d(source_ctx *ctx)
{
    posteffect_set *set = static_cast<posteffect_set *>(ctx->params);
    const int32_t z =
        posteffects_gen_level(set, set->vertical3d_size, set->vertical3d_size_gen, 0, 255, ctx->slot);
    uint32_t *frame = static_cast<uint32_t *>(*ctx->frame), *work = posteffects_work_frame(ctx);
    const int32_t type = set->vertical3d_type;
    if (z <= 0 || !frame || !work || type > 4)
        return;
    switch (type) {
    case 0:
    case 1: {
        std::vector<int32_t> &cursors = posteffects_v3d_cursors[ctx->slot];
        if (cursors.size() < (size_t)x_res * 3)
            cursors.resize((size_t)x_res * 3);
        posteffects_v3d_lines(work, frame, z, type == 1, cursors.data());
        break;
    }
    case 2:
    case 3:
        posteffects_v3d_wires(work, frame, z, type == 3);
        break;
    default: {
        const auto *t = static_cast<const uint8_t *>(frame_pool[pool_coltab]);
        if (!t)
            return;
        posteffects_v3d_alfa(work, frame, z, t);
        break;
    }
    }
    posteffects_swap_work(ctx);
}
