// Perspective-correct textured triangles.
#include "gfxlib/gfx_raster.h"

#include "core/core_state.h"
#include "core/rows.h"
#include "gfxlib/gfx_draw.h"
#include "gfxlib/gfx_picture.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

// Per render slot and thread, the address of every texture row of the
// last triangle: a row index becomes one load instead of a multiplication.
// Sized to the texture, refilled when a call brings another texture. Each
// thread has its own, so threads that share a frame's rows out may draw
// through one slot at once.
static thread_local std::vector<const uint32_t *> raster_rows[gfx_render_slots];
// The texture each table was filled for.
struct raster_rows_texture {
    const uint32_t *texels;
    int32_t w;
};
static thread_local raster_rows_texture raster_rows_of[gfx_render_slots];

// The values interpolated down an edge and across a span.
struct raster_values {
    double x, iz, uz, vz;
};

static raster_values raster_add(const raster_values &a, const raster_values &b, double times)
{
    return {a.x + b.x * times, a.iz + b.iz * times, a.uz + b.uz * times, a.vz + b.vz * times};
}

struct raster_edge {
    raster_values at;       // at the current row
    raster_values step;     // per row
};

static raster_edge raster_edge_make(const raster_values &upper, int32_t upper_y, const raster_values &lower,
                                    int32_t lower_y)
{
    raster_edge e{upper, {0, 0, 0, 0}};
    const double dy = (double)lower_y - (double)upper_y;
    if (dy != 0)
        e.step = {(lower.x - upper.x) / dy, (lower.iz - upper.iz) / dy, (lower.uz - upper.uz) / dy,
                  (lower.vz - upper.vz) / dy};
    return e;
}

struct raster_texture {
    const std::vector<const uint32_t *> &rows;
    int32_t w, h;
};

// Holds a texel coordinate to 0..limit before it becomes an index.
static inline int32_t raster_texel(double t, int32_t limit)
{
    if (!(t > 0.0))
        return 0;
    return t >= (double)limit ? limit : (int32_t)t;
}

static void raster_span(uint32_t *row, const raster_values &l, const raster_values &r,
                        const raster_texture &tex)
{
    if (!(r.x - l.x > 0.0) || !(r.x > 0.0) || !(l.x < (double)x_res))
        return;
    const double n = 1.0 - l.x + r.x;
    const raster_values step{0.0, (r.iz - l.iz) / n, (r.uz - l.uz) / n, (r.vz - l.vz) / n};
    int64_t first = (int64_t)l.x;       // truncated toward zero
    raster_values v = l;
    const int64_t end = std::min<int64_t>(x_res, first + (int64_t)n);
    if (first < 0) {
        v = raster_add(v, step, -l.x);
        first = 0;
    }
    double iz = v.iz, uz = v.uz, vz = v.vz;
    for (int64_t x = first; x < end; x++) {
        const int32_t ty = raster_texel(vz / iz, tex.h - 1), tx = raster_texel(uz / iz, tex.w - 1);
        row[x] = tex.rows[(size_t)ty][tx];
        iz += step.iz;
        uz += step.uz;
        vz += step.vz;
    }
}

// The frame rows a call draws: [begin, end).
struct raster_band {
    int64_t begin, end;
};

// Draws rows y_from .. y_to - 1 between two edges, advancing both by one row
// before each row is drawn; rows above the frame are passed in one step.
// Only the rows of `band` are drawn, the edges advanced over the others as
// if they were, so every row gets the values it gets in a call that draws
// them all. False once the band's end is passed (nothing below it is drawn).
static bool raster_part(uint32_t *frame, int32_t y_from, int32_t y_to, raster_edge &a, raster_edge &b,
                        const raster_texture &tex, const raster_band &band)
{
    int64_t y = y_from;
    if (y < 0) {
        const int64_t skip = std::min<int64_t>(0, y_to) - y;
        a.at = raster_add(a.at, a.step, (double)skip);
        b.at = raster_add(b.at, b.step, (double)skip);
        y += skip;
    }
    for (; y < y_to && y < y_res; y++) {
        if (y >= band.end)
            return false;
        a.at = raster_add(a.at, a.step, 1.0);
        b.at = raster_add(b.at, b.step, 1.0);
        if (y < band.begin)
            continue;
        const bool a_left = a.at.x < b.at.x;
        raster_span(frame + (size_t)y * (size_t)x_res, a_left ? a.at : b.at, a_left ? b.at : a.at, tex);
    }
    return true;
}

// A triangle of at least this many pixels on the frame draws its rows over
// the row loops' threads.
static constexpr int64_t raster_large = 1 << 15;

// The triangle over frame rows [first, end) of it; `parallel` lets a large
// one share its rows out over the row loops' threads.
static void raster_triangle(uint32_t *frame, int slot, const gfx_triangle *tri, const uint32_t *texels, int32_t w,
                            int32_t h, int64_t first, int64_t end, bool parallel)
{
    if (!frame || !tri || !texels || w <= 0 || h <= 0 || slot < 0 || slot >= gfx_render_slots ||
        x_res <= 0 || y_res <= 0)
        return;
    const gfx_vertex *in[3] = {tri->v[0], tri->v[1], tri->v[2]};
    for (const gfx_vertex *v : in)
        if (!v || !(v->depth > 0.0f) || !std::isfinite(v->depth) || !std::isfinite(v->u) ||
            !std::isfinite(v->v))
            return;

    std::vector<const uint32_t *> &rows = raster_rows[slot];
    raster_rows_texture &last = raster_rows_of[slot];
    // Meshes and tilings draw many triangles of one texture in a row: the
    // table is refilled only when the texture changes.
    if (last.texels != texels || last.w != w || rows.size() != (size_t)h) {
        rows.resize((size_t)h);
        for (int32_t y = 0; y < h; y++)
            rows[(size_t)y] = texels + (size_t)y * (size_t)w;
        last = {texels, w};
    }
    const raster_texture tex{rows, w, h};

    raster_values val[3];
    int32_t sy[3];
    for (int k = 0; k < 3; k++) {
        const gfx_vertex &v = *in[k];
        const double iz = 1.0 / (double)v.depth;
        val[k] = {(double)v.sx, iz, (double)(v.u * (float)(w - 1)) * iz, (double)(v.v * (float)(h - 1)) * iz};
        sy[k] = v.sy;
    }
    int order[3] = {0, 1, 2};
    auto sort_pair = [&](int i, int j) {
        if (sy[order[j]] < sy[order[i]])
            std::swap(order[i], order[j]);
    };
    sort_pair(0, 1);
    sort_pair(1, 2);
    sort_pair(0, 1);
    const int top = order[0], mid = order[1], bot = order[2];

    const auto draw = [&](const raster_band &band) {
        raster_edge long_edge = raster_edge_make(val[top], sy[top], val[bot], sy[bot]);
        raster_edge upper = raster_edge_make(val[top], sy[top], val[mid], sy[mid]);
        if (!raster_part(frame, sy[top], sy[mid], upper, long_edge, tex, band))
            return;
        raster_edge lower = raster_edge_make(val[mid], sy[mid], val[bot], sy[bot]);
        raster_part(frame, sy[mid], sy[bot], lower, long_edge, tex, band);
    };
    // The rows the triangle may draw on the frame, and its area there (at
    // most its rows times the frame's width).
    const int64_t row_first = std::max<int64_t>({0, sy[top], first}),
                  row_end = std::min<int64_t>({y_res, sy[bot], end});
    if (row_first >= row_end)
        return;
    const double area = 0.5 * std::fabs((val[1].x - val[0].x) * ((double)sy[2] - (double)sy[0]) -
                                        (val[2].x - val[0].x) * ((double)sy[1] - (double)sy[0]));
    const double drawn = std::min(area, (double)(row_end - row_first) * (double)x_res);
    const int team = rows_team_size();
    if (!parallel || row_end - row_first < 32 || drawn < (double)raster_large || team <= 1) {
        draw({row_first, row_end});
        return;
    }
    // Each band of rows walks the edges from the top as the whole triangle
    // does, so a row's values do not depend on how the rows are shared out;
    // a few bands a thread keep that walk short.
    const int64_t band_rows = std::max<int64_t>(8, (row_end - row_first + 4 * team - 1) / (4 * team));
    rows_for(0, (row_end - row_first + band_rows - 1) / band_rows, [&](int64_t k) {
        const int64_t begin = row_first + k * band_rows;
        draw({begin, std::min(row_end, begin + band_rows)});
    });
}

void gfx_textured_triangle_texels(uint32_t *frame, int slot, const gfx_triangle *tri,
                                  const uint32_t *texels, int32_t w, int32_t h)
{
    raster_triangle(frame, slot, tri, texels, w, h, 0, INT64_MAX, true);
}

void gfx_textured_triangle_texels_rows(uint32_t *frame, int slot, const gfx_triangle *tri, const uint32_t *texels,
                                       int32_t w, int32_t h, int32_t first, int32_t end)
{
    raster_triangle(frame, slot, tri, texels, w, h, first, end, false);
}

void gfx_textured_triangle_rows(uint32_t *frame, int slot, const gfx_triangle *tri, int32_t first, int32_t end)
{
    if (!tri || !tri->texture)
        return;
    const picture &tex = *tri->texture;
    if (tex.kind != gfx_kind_32bit || !tex.pixels)
        return;
    raster_triangle(frame, slot, tri, reinterpret_cast<const uint32_t *>(tex.pixels), tex.width, tex.height, first,
                    end, false);
}

void gfx_textured_triangle(uint32_t *frame, int slot, const gfx_triangle *tri)
{
    if (!tri || !tri->texture)
        return;
    const picture &tex = *tri->texture;
    if (tex.kind != gfx_kind_32bit || !tex.pixels)
        return;
    gfx_textured_triangle_texels(frame, slot, tri, reinterpret_cast<const uint32_t *>(tex.pixels), tex.width,
                                 tex.height);
}
