// Lens stages: LENS/TWIRL bends a square window at the mouse through a
// cached index table, 3D SPHERE pushes pixels outward along the frame's
// rays by their brightness.
//
// Threads: the thread rendering the set; every buffer written is the render
// slot's own (its tables, work frames, sphere buffer and answers). The
// polar and ray tables are read-only after start-up.
#include "posteffects/stages/posteffects_lens.h"
#include "posteffects/stages/posteffects_stages.h"

#include "core/core_state.h"
#include "core/frame_pool.h"
#include "core/input_event.h"
#include "core/rows.h"
#include "core/source.h"
#include "posteffects/posteffects.h"
#include "posteffects/posteffects_gen.h"
#include "posteffects/posteffects_rows.h"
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
    rows_for(0, n, [&](int64_t row) {
        const int32_t j = (int32_t)row;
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
    }, n >= 128);
}

void posteffects_twirl_table(int32_t *table, int32_t n, int32_t level)
{
    const int32_t h = n / 2;
    const float f = (1.0f - (float)level / 128.0f) * 4.0f;
    rows_for(0, n, [&](int64_t row) {
        const int32_t j = (int32_t)row;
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
    }, n >= 128);
}

// What each slot's two tables were last built for (level, side): a channel
// swap moves the sets but not the tables, so the set's cache fields alone
// could name a table the slot does not hold.
static int32_t posteffects_lens_built[2][4][2] = {
    {{-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}},
    {{-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}},
};

// The columns and rows of the packed n x n window at (x0, y0) that lie on
// the frame.
struct posteffects_window {
    int32_t x0, y0, n, c0, c1, r0, r1;
};

static posteffects_window posteffects_window_at(int32_t x0, int32_t y0, int32_t n)
{
    return {x0, y0, n, std::max(x0, 0), std::min(x0 + n, x_res), std::max(y0, 0), std::min(y0 + n, y_res)};
}

// Row j of the window from the frame: the part on the frame copied, the
// rest black.
static void posteffects_window_row_in(const uint32_t *frame, uint32_t *window, const posteffects_window &w, int32_t j)
{
    uint32_t *row = window + (size_t)j * w.n;
    const int32_t y = w.y0 + j;
    if (w.c0 >= w.c1 || y < w.r0 || y >= w.r1) {
        std::fill(row, row + w.n, 0u);
        return;
    }
    const int32_t a = w.c0 - w.x0, b = w.c1 - w.x0;
    std::fill(row, row + a, 0u);
    memcpy(row + a, frame + (size_t)y * x_res + w.c0, (size_t)(b - a) * 4);
    std::fill(row + b, row + w.n, 0u);
}

// Row j of the window back onto the frame, the part that lies on it.
static void posteffects_window_row_out(uint32_t *frame, const uint32_t *window, const posteffects_window &w, int32_t j)
{
    const int32_t y = w.y0 + j;
    if (w.c0 < w.c1 && y >= w.r0 && y < w.r1)
        memcpy(frame + (size_t)y * x_res + w.c0, window + (size_t)j * w.n + (w.c0 - w.x0), (size_t)(w.c1 - w.c0) * 4);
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
    // The window around the point, black off the frame, is copied out of
    // the frame; each pixel then takes the window pixel its table entry
    // names, and the result goes back onto the frame. Both halves run in
    // rows over the team: a window copied by one thread would sit in its
    // caches, for the others to fetch.
    const posteffects_window win = posteffects_window_at(px - n / 2, py - n / 2, n);
    rows_for(0, n, [&](int64_t j) { posteffects_window_row_in(frame, work, win, (int32_t)j); });
    rows_for(0, n, [&](int64_t j) {
        const size_t base = (size_t)j * n;
        for (size_t i = base; i < base + (size_t)n; i++)
            out[i] = work[table[i]];
        posteffects_window_row_out(frame, out, win, (int32_t)j);
    });
}

// ---- 3D SPHERE ----

// Per render slot: for every ray and distance d, the frame pixel a pixel
// at that angle and distance takes (-1: none, it keeps its own). Sized once
// per frame size.
static std::vector<int32_t> posteffects_sphere_answers[4];

// The distances of the frame's polar table stay below this.
static int32_t posteffects_sphere_reach()
{
    return (int32_t)std::sqrt((double)(x_res / 2 + 1) * (x_res / 2 + 1) + (double)(y_res / 2 + 1) * (y_res / 2 + 1)) + 2;
}

// A pixel at distance d takes the first ray step j from d / 2 on whose
// displaced radius reaches d. Step j can serve every d up to
// cap = min(radius, 2j + 1) (above that d / 2 passes j), so the answer for
// d is the first step whose running maximum of cap reaches d: one sweep
// over the steps and the distances per ray instead of a search per pixel.
// The search stays inside the ray: steps past its end are off the frame.
static void posteffects_sphere_ray(const int32_t *rad, const int32_t *ray, int32_t len, int32_t reach,
                                   int32_t *answer)
{
    int32_t j = 0, top = -1;
    for (int32_t d = 0; d < reach; d++) {
        while (top < d && j < len) {
            top = std::max(top, std::min(rad[j], 2 * j + 1));
            if (top < d)
                j++;
        }
        answer[d] = top >= d && j < len ? ray[j] : -1;
    }
}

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
    const int32_t reach = posteffects_sphere_reach();
    std::vector<int32_t> &answers = posteffects_sphere_answers[s];
    if (answers.size() != (size_t)reach * steps)
        answers.assign((size_t)reach * steps, -1);
    int32_t height[766], scale[steps];
    for (int32_t b = 0; b < 766; b++)
        height[b] = (z - 1) * (set->sphere3d_type ? 767 - b : b) / 767;
    for (int32_t j = 0; j < steps; j++)
        scale[j] = z * j / 511;

    rows_for(0, posteffects_ray_count, [&](int64_t k) {
        const int32_t len = posteffects_ray_lengths[k];
        const int32_t *ray = rays + (size_t)k * steps;
        int32_t *rad = radii + (size_t)k * steps;
        for (int32_t j = 0; j < len; j++) {
            const uint32_t p = frame[ray[j]];
            const int32_t g = height[(p & 255) + (p >> 8 & 255) + (p >> 16 & 255)];
            rad[j] = j + scale[j] * g / (z - g);
        }
        posteffects_sphere_ray(rad, ray, len, reach, answers.data() + (size_t)k * reach);
    });

    // A pixel no step reaches keeps its own value.
    const int32_t *answer = answers.data();
    posteffects_for_rows([&](int32_t, size_t begin, size_t end) {
        for (size_t p = begin; p < end; p++) {
            const int32_t a = (angles[p] >> 9) & (steps - 1), d = std::clamp(dists[p], 0, reach - 1);
            const int32_t from = answer[(size_t)a * reach + d];
            work[p] = from >= 0 ? frame[from] : frame[p];
        }
    });
    posteffects_swap_work(ctx);
}
