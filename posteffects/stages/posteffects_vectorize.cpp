// VECTORIZE: the frame redrawn as a Delaunay mesh of a sliding window of the
// fixed point cloud, each triangle in the colour the frame has at its
// corners (see posteffects_vectorize.h).
//
// Threads: the thread rendering the set, on its render slot's own mesh;
// only the window start is shared, and it moves atomically. The edges are
// drawn a band of rows per thread of the row loops.
#include "posteffects/posteffects_vectorize.h"
#include "posteffects/stages/posteffects_stages.h"

#include "core/core_state.h"
#include "core/frame_pool.h"
#include "core/rows.h"
#include "core/source.h"
#include "gfxlib/gfx_draw.h"
#include "posteffects/posteffects.h"
#include "posteffects/posteffects_gen.h"
#include "posteffects/posteffects_rows.h"
#include "posteffects/posteffects_tables.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Overlays the mesh's float buffer and the shared point set, so it has to stay exactly two packed
// floats: the slot offsets count two floats per point.
struct vectorize_point {
    float x, y;
};

vectorize_point *points_of(const vectorize_mesh &mesh)
{
    return reinterpret_cast<vectorize_point *>(mesh.points);
}

// The disc through the triangle's corners, kept in its record. Three
// corners on one line have no disc: a zero disc at the first corner is
// never entered and the sweep soon passes it.
void vectorize_disc(const vectorize_point *p, vectorize_triangle_record &t)
{
    // The sums are taken relative to the first corner, in double, and rounded to float only when
    // stored. Corners (0,0), (4,0), (0,4) give d = 32, a centre offset of (2,2) and r2 = 8.
    const double ax = p[t.k].x, ay = p[t.k].y;
    const double bx = p[t.l].x - ax, by = p[t.l].y - ay;
    const double cx = p[t.m].x - ax, cy = p[t.m].y - ay;
    const double d = 2 * (bx * cy - by * cx);
    if (d == 0) {
        t.cx = (float)ax;
        t.cy = (float)ay;
        t.r2 = 0;
        return;
    }
    const double b2 = bx * bx + by * by, c2 = cx * cx + cy * cy;
    const double ux = (cy * b2 - by * c2) / d, uy = (bx * c2 - cx * b2) / d;
    t.cx = (float)(ax + ux);
    t.cy = (float)(ay + uy);
    t.r2 = (float)(ux * ux + uy * uy);
}

// Moves the last triangle (with its flag) into place t.
void vectorize_remove(vectorize_mesh &mesh, int32_t t)
{
    // Order is not kept: place t now holds a different triangle, so a loop that removes at t has
    // to look at t again before moving on.
    const int32_t last = --mesh.triangle_count;
    mesh.triangles[t] = mesh.triangles[last];
    mesh.complete[t] = mesh.complete[last];
}

// Appends an open triangle, or returns false with the mesh unchanged when the buffer is full. The
// radius of -1 marks a disc not yet worked out; vectorize_open_hole works it out at the first
// test.
bool vectorize_add(vectorize_mesh &mesh, int32_t k, int32_t l, int32_t m, uint32_t colour)
{
    if (mesh.triangle_count >= vectorize_triangles)
        return false;
    const int32_t t = mesh.triangle_count++;
    mesh.triangles[t] = {k, l, m, 0, 0, -1, colour};
    mesh.complete[t] = 0;
    return true;
}

// Removes every triangle whose disc holds point p strictly, collecting
// their edges; the sweep marks triangles it has passed. False when the
// edge buffer could not take a triangle's edges (that triangle stays).
bool vectorize_open_hole(vectorize_mesh &mesh, int32_t p, int32_t &edge_count)
{
    const vectorize_point *pts = points_of(mesh);
    const float px = pts[p].x, py = pts[p].y;
    bool fits = true;
    // No step in the loop header: a removal brings the last triangle into place t, which must be
    // tested too.
    for (int32_t t = 0; t < mesh.triangle_count;) {
        if (mesh.complete[t]) {
            // Most triangles lie behind the sweep: the next open one is
            // looked for many marks at a time.
            const void *open = memchr(mesh.complete + t, 0, (size_t)(mesh.triangle_count - t));
            if (!open)
                break;
            t = (int32_t)(static_cast<const uint8_t *>(open) - mesh.complete);
            continue;
        }
        vectorize_triangle_record &tri = mesh.triangles[t];
        if (tri.r2 < 0)
            vectorize_disc(pts, tri);
        const float dy = py - tri.cy, dx = px - tri.cx;
        // Points arrive by rising y, so once p lies farther below the centre than the radius, so
        // does every later point, and the triangle can be marked for good. With r2 = 25 and a
        // centre at y 10, a point at y 16 gives 36 and closes it.
        if (tri.r2 < dy * dy) {
            mesh.complete[t] = 1;
            t++;
            continue;
        }
        // A point exactly on the circle leaves the triangle alone. Written as a negation so that a
        // NaN also counts as outside.
        if (!(tri.r2 > dx * dx + dy * dy)) {
            t++;
            continue;
        }
        if (edge_count + 3 > vectorize_edges) {
            fits = false;
            t++;
            continue;
        }
        // The edges run k to l, l to m, m to k. Neighbours wound the same way therefore hold their
        // common edge in opposite directions, which is what vectorize_fill_hole matches on.
        const int32_t e[6] = {tri.k, tri.l, tri.l, tri.m, tri.m, tri.k};
        memcpy(mesh.edges + 2 * edge_count, e, sizeof e);
        edge_count += 3;
        vectorize_remove(mesh, t);
    }
    return fits;
}

// Edges two removed triangles shared appear once each way: both go, and
// what is left is the hole's outline. The outline is fanned to p.
bool vectorize_fill_hole(vectorize_mesh &mesh, int32_t p, int32_t edge_count)
{
    int32_t *e = mesh.edges;
    // Removing (0,1,2) and (0,2,3) collects 0-1, 1-2, 2-0, 0-2, 2-3, 3-0. The pair 2-0 and 0-2
    // cancels, and the four edges left become four triangles around p. A start of -1 marks a
    // cancelled edge and can't match again, as point indices are not negative.
    for (int32_t i = 0; i < edge_count; i++) {
        if (e[2 * i] < 0)
            continue;
        for (int32_t j = i + 1; j < edge_count; j++)
            if (e[2 * j] == e[2 * i + 1] && e[2 * j + 1] == e[2 * i]) {
                e[2 * i] = e[2 * j] = -1;
                break;
            }
    }
    // Each outline edge keeps its direction, so the new triangles are wound like the removed ones
    // and later holes still cancel properly. On false, the hole may be partly filled.
    for (int32_t i = 0; i < edge_count; i++)
        if (e[2 * i] >= 0 && !vectorize_add(mesh, e[2 * i], e[2 * i + 1], p, 0))
            return false;
    return true;
}

// The position is cut to a whole pixel and clamped to the frame, so a point outside reads the
// nearest border pixel.
uint32_t vectorize_sample(const vectorize_point &p, const uint32_t *frame)
{
    const int32_t x = std::clamp((int32_t)p.x, 0, x_res - 1);
    const int32_t y = std::clamp((int32_t)p.y, 0, y_res - 1);
    return frame[(size_t)y * (size_t)x_res + (size_t)x];
}

// Does not check for room: the caller has to make sure of it first, as vectorize_split does for
// all its points at once.
int32_t vectorize_add_point(vectorize_mesh &mesh, float x, float y)
{
    vectorize_point *pts = points_of(mesh);
    pts[mesh.point_count] = {x, y};
    return mesh.point_count++;
}

// Adds a new point at each call, even for an edge already halved: two triangles sharing an edge
// each store their own copy.
int32_t vectorize_midpoint(vectorize_mesh &mesh, int32_t a, int32_t b)
{
    const vectorize_point *pts = points_of(mesh);
    return vectorize_add_point(mesh, (pts[a].x + pts[b].x) / 2, (pts[a].y + pts[b].y) / 2);
}

// Splits triangle t whose corners sample c[0..2]; false when the buffers
// have no room for the split.
bool vectorize_split(vectorize_mesh &mesh, int32_t t, const uint32_t c[3])
{
    vectorize_triangle_record &tri = mesh.triangles[t];
    // Copied out because place t is overwritten below by the first piece, while the corners are
    // still needed for the others.
    const int32_t k = tri.k, l = tri.l, m = tri.m;
    const bool all_differ = c[0] != c[1] && c[1] != c[2] && c[0] != c[2];
    // Three different colours need three midpoints and the centroid, and make six triangles;
    // otherwise two midpoints and three triangles do. One piece reuses place t, hence 5 and 2.
    // Checking room for everything up front means no split is left half done and the results of
    // vectorize_add can be ignored.
    const int32_t points_needed = all_differ ? 4 : 2, triangles_needed = all_differ ? 5 : 2;
    if (mesh.point_count + points_needed > vectorize_work_points ||
        mesh.triangle_count + triangles_needed > vectorize_triangles)
        return false;
    if (all_differ) {
        const int32_t m01 = vectorize_midpoint(mesh, k, l), m02 = vectorize_midpoint(mesh, k, m);
        const int32_t m12 = vectorize_midpoint(mesh, l, m);
        const vectorize_point *pts = points_of(mesh);
        const int32_t g = vectorize_add_point(mesh, (pts[k].x + pts[l].x + pts[m].x) / 3,
                                              (pts[k].y + pts[l].y + pts[m].y) / 3);
        // Each corner gets the area between itself, its two edge midpoints and the centroid, as
        // two triangles in its own colour.
        mesh.triangles[t] = {k, m01, m02, 0, 0, -1, c[0]};
        vectorize_add(mesh, g, m01, m02, c[0]);
        vectorize_add(mesh, l, m12, m01, c[1]);
        vectorize_add(mesh, g, m12, m01, c[1]);
        vectorize_add(mesh, m, m02, m12, c[2]);
        vectorize_add(mesh, g, m02, m12, c[2]);
    } else if (c[0] == c[2]) {
        // Corner l is the odd one out: it keeps the small triangle cut off by the two midpoints,
        // and the four-sided rest becomes two triangles in the colour k and m share.
        const int32_t m01 = vectorize_midpoint(mesh, k, l), m12 = vectorize_midpoint(mesh, l, m);
        mesh.triangles[t] = {k, m, m01, 0, 0, -1, c[0]};
        vectorize_add(mesh, m12, m, m01, c[0]);
        vectorize_add(mesh, m12, l, m01, c[1]);
    } else if (c[1] == c[2]) {
        // The same cut with k as the odd corner.
        const int32_t m01 = vectorize_midpoint(mesh, k, l), m02 = vectorize_midpoint(mesh, k, m);
        mesh.triangles[t] = {l, m, m01, 0, 0, -1, c[1]};
        vectorize_add(mesh, m02, m, m01, c[1]);
        vectorize_add(mesh, m02, k, m01, c[0]);
    } else {
        // Here k and l agree and m is cut off. Three equal colours don't get this far, as
        // vectorize_colour handles them without a split.
        const int32_t m02 = vectorize_midpoint(mesh, k, m), m12 = vectorize_midpoint(mesh, l, m);
        mesh.triangles[t] = {k, l, m02, 0, 0, -1, c[0]};
        vectorize_add(mesh, m12, l, m02, c[0]);
        vectorize_add(mesh, m12, m, m02, c[2]);
    }
    return true;
}

void vectorize_clear(uint32_t *frame)
{
    posteffects_for_rows([=](int32_t, size_t begin, size_t end) { std::fill(frame + begin, frame + end, 0u); });
}

} // namespace

// Points the mesh at the slot's own stretch of each pool buffer, so slots never write over each
// other. On false the mesh is left empty.
bool vectorize_mesh_of(int32_t slot, vectorize_mesh &mesh)
{
    mesh = {};
    if (slot < 0 || slot >= vectorize_render_slots || vectorize_point_count <= 0)
        return false;
    // Entry 0, the shared point set, is not part of the mesh but is required here too, since
    // vectorize_render copies from it.
    for (int i = 0; i < 5; i++)
        if (!frame_pool[pool_vectorize + i])
            return false;
    mesh.points = static_cast<float *>(frame_pool[pool_vectorize + 1]) + (size_t)slot * 2 * vectorize_work_points;
    mesh.triangles =
        static_cast<vectorize_triangle_record *>(frame_pool[pool_vectorize + 2]) + (size_t)slot * vectorize_triangles;
    mesh.complete = static_cast<uint8_t *>(frame_pool[pool_vectorize + 3]) + (size_t)slot * vectorize_triangles;
    mesh.edges = static_cast<int32_t *>(frame_pool[pool_vectorize + 4]) + (size_t)slot * 2 * vectorize_edges;
    return true;
}

// Expects the first n points sorted by rising y, with room for three more after them. Each point
// in turn opens a hole in the mesh, which is then fanned to that point.
void vectorize_triangulate(vectorize_mesh &mesh, int32_t n)
{
    vectorize_point *pts = points_of(mesh);
    // The starting triangle's corners go after the real points, so any index of n or more
    // identifies them in the clean-up below.
    for (int i = 0; i < 3; i++)
        pts[n + i] = {vectorize_triangle[2 * i], vectorize_triangle[2 * i + 1]};
    mesh.point_count = n + 3;
    mesh.triangle_count = 0;
    vectorize_add(mesh, n, n + 1, n + 2, 0);
    for (int32_t p = 0; p < n; p++) {
        int32_t edge_count = 0;
        const bool whole = vectorize_open_hole(mesh, p, edge_count);
        // The hole is filled even when the edge buffer ran out, and only then does the loop stop;
        // the remaining points stay out of the mesh.
        if (!vectorize_fill_hole(mesh, p, edge_count) || !whole)
            break;
    }
    // Drops whatever still hangs on the starting triangle. Its three points stay in the buffer, so
    // the points vectorize_split adds go after them.
    for (int32_t t = 0; t < mesh.triangle_count;) {
        const vectorize_triangle_record &tri = mesh.triangles[t];
        if (tri.k >= n || tri.l >= n || tri.m >= n)
            vectorize_remove(mesh, t);
        else
            t++;
    }
}

void vectorize_colour(vectorize_mesh &mesh, const uint32_t *frame)
{
    // The count is fixed before the loop: pieces added by splits land past it, already coloured,
    // and are not split again.
    const int32_t count = mesh.triangle_count;
    for (int32_t t = 0; t < count; t++) {
        vectorize_triangle_record &tri = mesh.triangles[t];
        const vectorize_point *pts = points_of(mesh);
        const uint32_t c[3] = {vectorize_sample(pts[tri.k], frame), vectorize_sample(pts[tri.l], frame),
                               vectorize_sample(pts[tri.m], frame)};
        // A triangle with no room for its split stays whole and takes its first corner's colour.
        if ((c[0] == c[1] && c[1] == c[2]) || !vectorize_split(mesh, t, c))
            mesh.triangles[t].colour = c[0];
    }
}

// The mesh's edges, every triangle's three in order, drawn a band of rows
// per thread: each band draws them all over its own rows.
void vectorize_draw_edges(const vectorize_mesh &mesh, uint32_t *frame)
{
    const vectorize_point *pts = points_of(mesh);
    // Antialiased lines blend with what is already there, so every band goes through the triangles
    // in the same order; the picture then does not depend on how the rows are shared out.
    rows_for_bands(y_res, [&](int32_t first, int32_t end) {
        for (int32_t t = 0; t < mesh.triangle_count; t++) {
            const vectorize_triangle_record &tri = mesh.triangles[t];
            const vectorize_point &k = pts[tri.k], &l = pts[tri.l], &m = pts[tri.m];
            const int32_t ky = (int32_t)k.y, ly = (int32_t)l.y, my = (int32_t)m.y;
            if (!gfx_line_meets_rows(std::min({ky, ly, my}), std::max({ky, ly, my}), first, end))
                continue;
            const uint8_t rgb[3] = {(uint8_t)(tri.colour >> 16), (uint8_t)(tri.colour >> 8), (uint8_t)tri.colour};
            gfx_line_aa_rows(frame, (int32_t)k.x, ky, (int32_t)l.x, ly, rgb, 255, 0, first, end);
            gfx_line_aa_rows(frame, (int32_t)k.x, ky, (int32_t)m.x, my, rgb, 255, 0, first, end);
            gfx_line_aa_rows(frame, (int32_t)m.x, my, (int32_t)l.x, ly, rgb, 255, 0, first, end);
        }
    });
}

// Type 1 fills the triangles, any other value draws their edges. The frame is wiped first, so
// vectorize_colour must have sampled it by then.
void vectorize_draw(const vectorize_mesh &mesh, uint32_t *frame, uint8_t type)
{
    vectorize_clear(frame);
    if (type != 1) {
        vectorize_draw_edges(mesh, frame);
        return;
    }
    // The triangles filled in order, a band of rows per thread.
    const vectorize_point *pts = points_of(mesh);
    rows_for_bands(y_res, [&](int32_t first, int32_t end) {
        for (int32_t t = 0; t < mesh.triangle_count; t++) {
            const vectorize_triangle_record &tri = mesh.triangles[t];
            const vectorize_point *corner[3] = {&pts[tri.k], &pts[tri.l], &pts[tri.m]};
            const int32_t y[3] = {(int32_t)corner[0]->y, (int32_t)corner[1]->y, (int32_t)corner[2]->y};
            // The band's end is exclusive: a triangle whose top is at row 10 is skipped by a band
            // ending at 10 and left to the next.
            if (std::max({y[0], y[1], y[2]}) < first || std::min({y[0], y[1], y[2]}) >= end)
                continue;
            gfx_vertex v[3] = {};
            gfx_triangle shape = {};
            for (int i = 0; i < 3; i++) {
                v[i].sx = (int32_t)corner[i]->x;
                v[i].sy = y[i];
                shape.v[i] = &v[i];
            }
            const uint8_t rgb[3] = {(uint8_t)(tri.colour >> 16), (uint8_t)(tri.colour >> 8), (uint8_t)tri.colour};
            gfx_fill_triangle_rows(frame, &shape, rgb, first, end);
        }
    });
}

void vectorize_render(uint32_t *frame, int32_t slot, int32_t n, int32_t start, uint8_t type)
{
    vectorize_mesh mesh;
    const auto *set = static_cast<const vectorize_point *>(frame_pool[pool_vectorize]);
    if (!frame || !vectorize_mesh_of(slot, mesh) || !set)
        return;
    n = std::clamp(n, 200, 1000);
    // The window does not wrap round: with the largest start and n = 1000 it reads up to index
    // vectorize_point_max + 998, so the set has to reach that far.
    start = std::clamp(start, 0, vectorize_point_max - 1);
    vectorize_point *pts = points_of(mesh);
    // A copy, because the sort must not disturb the set that all slots read. Triangulating relies
    // on the order by y to retire passed triangles.
    std::copy(set + start, set + start + n, pts);
    std::sort(pts, pts + n, [](const vectorize_point &a, const vectorize_point &b) { return a.y < b.y; });
    vectorize_triangulate(mesh, n);
    vectorize_colour(mesh, frame);
    vectorize_draw(mesh, frame, type);
}

int32_t vectorize_take_start(int32_t n)
{
    int32_t old = vectorize_point_start.load();
    int32_t start;
    do {
        // The double remainder brings a negative value into range too: -1 becomes
        // vectorize_point_max - 1. A failed exchange reloads `old`, so the start is worked out
        // again from the newest value.
        start = ((old % vectorize_point_max) + vectorize_point_max) % vectorize_point_max;
    } while (!vectorize_point_start.compare_exchange_weak(old, start + n / 8));
    return start;
}

void posteffects_stage_vectorize(source_ctx *ctx)
{
    posteffect_set *set = static_cast<posteffect_set *>(ctx->params);
    vectorize_mesh mesh;
    // Checked before vectorize_take_start so that a slot without buffers does not move the shared
    // window.
    if (!vectorize_mesh_of(ctx->slot, mesh))
        return;
    // Clamped here as well as in vectorize_render, because the step of the window start is also
    // worked out from n.
    const int32_t n = std::clamp(
        posteffects_gen_level(set, set->vectorize_level, set->vectorize_level_gen, 200, 1000, ctx->slot), 200, 1000);
    vectorize_render(static_cast<uint32_t *>(*ctx->frame), ctx->slot, n, vectorize_take_start(n),
                     set->vectorize_type);
}
