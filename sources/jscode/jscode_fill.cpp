// Filled shapes of the drawing natives. Coordinates arrive as any 32-bit
// value from scripts, so spans are worked out in 64 bits and clipped
// before they reach a frame row or a span table.
//
// Threads: the thread that runs the script; a large disc filled from a
// source is blended a band of rows per thread of the row loops.
#include "sources/jscode/jscode_fill.h"

#include "core/core_state.h"
#include "core/rows.h"
#include "gfxlib/gfx_3d.h"
#include "gfxlib/gfx_draw.h"
#include "gfxlib/gfx_tables.h"
#include "sources/jscode/jscode.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

// Per instance, the leftmost and rightmost column of every row the current
// triangle touches. The instance's own tables, not the library's render
// slots: a posteffect instance filling a triangle on a worker never meets
// a library triangle fill of the same slot number on another thread.
// One entry per frame row: sized by jscode_fill_tables_size at load, so a
// tall frame fills its triangles to its last row.
static std::vector<int32_t> jscode_span_min[jscode_instance_count];
static std::vector<int32_t> jscode_span_max[jscode_instance_count];
// The rows the instance's last triangle covers (first > last: none). Only
// these are emptied and read, so a small triangle costs its own rows, not
// the frame's.
static int32_t jscode_span_first[jscode_instance_count], jscode_span_last[jscode_instance_count];

// The table blend of a new pixel over an old one at weight k (0..127);
// the fourth byte becomes 255.
static inline uint32_t jscode_table_blend(const uint8_t *tn, const uint8_t *to, uint32_t pix, uint32_t old)
{
    uint32_t b = (uint8_t)(tn[pix & 0xFF] + to[old & 0xFF]);
    uint32_t g = (uint8_t)(tn[(pix >> 8) & 0xFF] + to[(old >> 8) & 0xFF]);
    uint32_t r = (uint8_t)(tn[(pix >> 16) & 0xFF] + to[(old >> 16) & 0xFF]);
    return 0xFF000000u | r << 16 | g << 8 | b;
}

// The midpoint walk of both disc fills: step(X, Y) for every octant point
// from (r, 0) while Y <= X.
template <typename step_fn>
static void jscode_midpoint(int32_t r, step_fn step)
{
    int64_t X = r, Y = 0, d = 1 - (int64_t)r;
    while (Y <= X) {
        step(X, Y);
        if (d < 0) {
            d += 2 * Y + 3;
        } else {
            d += 2 * (Y - X) + 5;
            X--;
        }
        Y++;
    }
}

void jscode_fill_circle_colour(uint32_t *frame, int32_t cx, int32_t cy, int32_t r, const uint8_t *rgb,
                               uint8_t opacity)
{
    uint8_t marks[4096] = {};
    int32_t rows = std::min(y_res, 4096);
    if (r < 0 || r > jscode_radius_max)
        return;
    jscode_midpoint(r, [&](int64_t X, int64_t Y) {
        const int64_t spans[4][3] = {
            {cy + X, cx - Y, cx + Y}, {cy - X, cx - Y, cx + Y}, {cy + Y, cx - X, cx + X}, {cy - Y, cx - X, cx + X}};
        for (const auto &s : spans) {
            if (s[0] < 0 || s[0] >= rows || marks[s[0]])
                continue;
            marks[s[0]] = 1;
            if (s[2] < 0 || s[1] >= x_res)
                continue;
            int32_t a = (int32_t)std::max<int64_t>(s[1], -1), b = (int32_t)std::min<int64_t>(s[2], x_res);
            gfx_line_aa(frame, a, (int32_t)s[0], b, (int32_t)s[0], rgb, opacity, 0);
        }
    });
}

static void jscode_source_span(uint32_t *frame, const uint32_t *source, int64_t row, int64_t first, int64_t count,
                               const uint8_t *tn, const uint8_t *to)
{
    if (row < 0 || row >= y_res)
        return;
    if (first < 0) {
        count = std::max<int64_t>(first + count, 0);
        first = 0;
    }
    if (first >= x_res)
        count = 0;
    if (first + count >= x_res)
        count = x_res - first;
    if (count <= 0)
        return;
    size_t at = (size_t)row * x_res + (size_t)first;
    uint32_t *dst = frame + at;
    const uint32_t *src = source + at;
    for (int64_t i = 0; i < count; i++)
        dst[i] = jscode_table_blend(tn, to, src[i], dst[i]);
}

// A span of a disc fill: `count` pixels of frame row `row` from `first`.
struct jscode_span {
    int64_t row, first, count;
};

// Discs of this radius or more are blended a band of rows per thread.
constexpr int32_t jscode_disc_banded = 48;

void jscode_fill_circle_source(uint32_t *frame, int32_t cx, int32_t cy, int32_t r, const uint32_t *source,
                               uint8_t opacity)
{
    if (r < 0 || r > jscode_radius_max || !source || !coltab)
        return;
    int k = opacity >> 1;
    const uint8_t *tn = coltab + k * 256, *to = coltab + (127 - k) * 256;
    // The disc's spans in the walk's order, each handed to `span`.
    auto walk = [&](auto &&span) {
        jscode_midpoint(r, [&](int64_t X, int64_t Y) {
            span(jscode_span{cy + X, cx - Y, 2 * Y});
            span(jscode_span{cy - X, cx - Y, 2 * Y});
            span(jscode_span{cy + Y, cx - X, 2 * X});
            span(jscode_span{cy - Y, cx - X, 2 * X});
        });
    };
    if (r < jscode_disc_banded || rows_team_size() <= 1) {
        walk([&](const jscode_span &s) { jscode_source_span(frame, source, s.row, s.first, s.count, tn, to); });
        return;
    }
    // The walk gives some rows more than one span, each blended over the
    // last: the spans are listed in the walk's order and every band of rows
    // blends its own in that order. Kept by the drawing thread.
    thread_local std::vector<jscode_span> spans;
    spans.clear();
    walk([&](const jscode_span &s) { spans.push_back(s); });
    const int64_t top = std::max<int64_t>((int64_t)cy - r, 0), bottom = std::min<int64_t>((int64_t)cy + r + 1, y_res);
    if (top >= bottom)
        return;
    const jscode_span *all = spans.data();
    const size_t n = spans.size();
    rows_for_bands((int32_t)(bottom - top), [&](int32_t first, int32_t end) {
        for (size_t i = 0; i < n; i++)
            if (all[i].row >= top + first && all[i].row < top + end)
                jscode_source_span(frame, source, all[i].row, all[i].first, all[i].count, tn, to);
    });
}

jscode_box jscode_rect_colour_box(int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    int32_t left = std::min(x0, x1), right = std::max(x0, x1);
    int32_t top = std::min(y0, y1), bottom = std::max(y0, y1);
    if (left > x_res || top > y_res || right < 0 || bottom < 0)
        return {0, -1, 0, -1};
    jscode_box box{std::max(left, 0), std::min(right, x_res - 1), std::max(top, 0), std::min(bottom, y_res - 1)};
    return box.c0 > box.c1 ? jscode_box{0, -1, 0, -1} : box;
}

jscode_box jscode_rect_source_box(int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    if (x1 < x0 || y1 < y0 || x0 > x_res || y0 > y_res || x1 < 0 || y1 < 0)
        return {0, -1, 0, -1};
    jscode_box box{std::max(x0, 0), std::min(x1, x_res - 1), std::max(y0, 0), std::min(y1, y_res - 1)};
    return box.c0 > box.c1 ? jscode_box{0, -1, 0, -1} : box;
}

void jscode_fill_rect_colour(uint32_t *frame, int32_t x0, int32_t y0, int32_t x1, int32_t y1, const uint8_t *rgb)
{
    const jscode_box box = jscode_rect_colour_box(x0, y0, x1, y1);
    const jscode_paint paint = jscode_colour_paint(rgb);
    for (int32_t y = box.r0; y <= box.r1; y++)
        jscode_paint_span(frame, y, box.c0, box.c1, paint);
}

void jscode_fill_rect_source(uint32_t *frame, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                             const uint32_t *source)
{
    if (!source)
        return;
    const jscode_box box = jscode_rect_source_box(x0, y0, x1, y1);
    const jscode_paint paint{jscode_paint::source_copy, 0, source, nullptr, nullptr};
    for (int32_t y = box.r0; y <= box.r1; y++)
        jscode_paint_span(frame, y, box.c0, box.c1, paint);
}

void jscode_fill_tables_size(int32_t instance)
{
    size_t rows = (size_t)std::max(y_res, 0);
    if (instance < 0 || instance >= jscode_instance_count || jscode_span_min[instance].size() == rows)
        return;
    jscode_span_min[instance].assign(rows, gfx_span_empty_min);
    jscode_span_max[instance].assign(rows, gfx_span_empty_max);
    jscode_span_first[instance] = 0, jscode_span_last[instance] = -1;
}

// Steps 1 to 3 of every triangle fill: empty the instance's table, reject
// corners beyond `reach` frame sizes, walk the three edges. False: nothing
// to draw.
static bool jscode_triangle_spans(int32_t instance, const gfx_triangle *tri, int32_t reach)
{
    if (instance < 0 || instance >= jscode_instance_count)
        return false;
    // Sized at load; a caller that skipped the load (or a new frame size)
    // gets its tables here, once.
    jscode_fill_tables_size(instance);
    int32_t rows = (int32_t)jscode_span_min[instance].size();
    int32_t *mn = jscode_span_min[instance].data(), *mx = jscode_span_max[instance].data();
    jscode_span_first[instance] = 0, jscode_span_last[instance] = -1;
    int64_t px[3], py[3];
    for (int i = 0; i < 3; i++) {
        px[i] = tri->v[i]->sx, py[i] = tri->v[i]->sy;
        if (px[i] < -(int64_t)reach * x_res || px[i] > (int64_t)reach * x_res - 1 ||
            py[i] < -(int64_t)reach * y_res || py[i] > (int64_t)reach * y_res - 1)
            return false;
    }
    // The edges never leave the rows between the highest and lowest corner.
    int64_t top = std::max<int64_t>(std::min({py[0], py[1], py[2]}), 0);
    int64_t bottom = std::min<int64_t>(std::max({py[0], py[1], py[2]}), rows - 1);
    if (top > bottom)
        return true;
    std::fill(mn + top, mn + bottom + 1, gfx_span_empty_min);
    std::fill(mx + top, mx + bottom + 1, gfx_span_empty_max);
    jscode_span_first[instance] = (int32_t)top, jscode_span_last[instance] = (int32_t)bottom;
    const int edges[3][2] = {{0, 1}, {0, 2}, {1, 2}};
    for (const auto &e : edges) {
        int64_t xa = px[e[0]], ya = py[e[0]], xb = px[e[1]], yb = py[e[1]];
        int64_t dx = std::llabs(xa - xb), dy = std::llabs(ya - yb);
        auto put = [&](int64_t X, int64_t R) {
            if (R < top || R > bottom)
                return;
            mn[R] = (int32_t)std::min<int64_t>(mn[R], X);
            mx[R] = (int32_t)std::max<int64_t>(mx[R], X);
        };
        if (dx > dy) {
            int64_t step = (dy * 65536) / dx * (yb >= ya ? 1 : -1);
            int64_t fy = ya * 65536 + 32768;
            int64_t sx = xb >= xa ? 1 : -1;
            for (int64_t i = 0, X = xa; i <= dx; i++, X += sx, fy += step)
                put(X, fy >> 16);
        } else {
            int64_t step = dy ? (dx * 65536) / dy * (xb >= xa ? 1 : -1) : 0;
            int64_t fx = xa * 65536 + 32768;
            int64_t sy = yb >= ya ? 1 : -1;
            for (int64_t i = 0, R = ya; i <= dy; i++, R += sy, fx += step)
                put(fx >> 16, R);
        }
    }
    return true;
}

// Step 5: calls span(row, first, last) for every row the table holds.
template <typename span_fn>
static void jscode_triangle_rows(int32_t instance, span_fn span)
{
    const int32_t *mn = jscode_span_min[instance].data(), *mx = jscode_span_max[instance].data();
    for (int32_t r = jscode_span_first[instance]; r <= jscode_span_last[instance]; r++) {
        if (mn[r] == gfx_span_empty_min || mx[r] == gfx_span_empty_max || mx[r] < mn[r] || mx[r] < 0 ||
            mn[r] >= x_res)
            continue;
        span(r, std::max(mn[r], 0), std::min(mx[r], x_res - 1));
    }
}

void jscode_paint_span(uint32_t *frame, int32_t row, int32_t a, int32_t b, const jscode_paint &p)
{
    const size_t at = (size_t)row * x_res;
    uint32_t *dst = frame + at;
    switch (p.kind) {
    case jscode_paint::colour:
        std::fill(dst + a, dst + b + 1, p.pix);
        break;
    case jscode_paint::colour_blend:
        for (int32_t x = a; x <= b; x++)
            dst[x] = jscode_table_blend(p.tn, p.to, p.pix, dst[x]);
        break;
    case jscode_paint::source_copy:
        std::copy(p.source + at + a, p.source + at + b + 1, dst + a);
        break;
    case jscode_paint::source_blend:
        for (int32_t x = a; x <= b; x++)
            dst[x] = jscode_table_blend(p.tn, p.to, p.source[at + x], dst[x]);
        break;
    }
}

jscode_span_rows jscode_triangle_span_list(int32_t instance, const gfx_triangle *tri, int32_t reach,
                                           std::vector<int32_t> &spans)
{
    if (!jscode_triangle_spans(instance, tri, reach))
        return {0, -1};
    if (jscode_span_first[instance] > jscode_span_last[instance])
        return {0, 0};
    const int32_t first = jscode_span_first[instance], last = jscode_span_last[instance];
    const size_t at = spans.size();
    spans.resize(at + 2 * (size_t)(last - first + 1));
    int32_t *out = spans.data() + at;
    for (int32_t r = first; r <= last; r++)
        out[2 * (r - first)] = 1, out[2 * (r - first) + 1] = 0;
    jscode_triangle_rows(instance, [&](int32_t r, int32_t a, int32_t b) {
        out[2 * (r - first)] = a, out[2 * (r - first) + 1] = b;
    });
    return {first, last - first + 1};
}

jscode_paint jscode_colour_paint(const uint8_t *rgb)
{
    return {jscode_paint::colour, gfx_pack_rgb(rgb), nullptr, nullptr, nullptr};
}

jscode_paint jscode_blend_paint(jscode_paint::kind_t kind, uint32_t pix, const uint32_t *source, uint8_t opacity)
{
    const int k = opacity >> 1;
    return {kind, pix, source, coltab + k * 256, coltab + (127 - k) * 256};
}

void jscode_fill_triangle_opaque(uint32_t *frame, int32_t instance, const gfx_triangle *tri, const uint8_t *rgb)
{
    if (!jscode_triangle_spans(instance, tri, 4))
        return;
    const gfx_vertex *p1 = tri->v[0], *p2 = tri->v[1], *p3 = tri->v[2];
    gfx_line_aa(frame, p1->sx, p1->sy, p2->sx, p2->sy, rgb, 255, 0);
    gfx_line_aa(frame, p1->sx, p1->sy, p3->sx, p3->sy, rgb, 255, 0);
    gfx_line_aa(frame, p3->sx, p3->sy, p2->sx, p2->sy, rgb, 255, 0);
    const jscode_paint paint = jscode_colour_paint(rgb);
    jscode_triangle_rows(instance, [&](int32_t r, int32_t a, int32_t b) { jscode_paint_span(frame, r, a, b, paint); });
}

void jscode_fill_triangle_alpha(uint32_t *frame, int32_t instance, const gfx_triangle *tri, const uint8_t *rgb,
                                uint8_t opacity)
{
    if (!coltab || !jscode_triangle_spans(instance, tri, 2))
        return;
    const jscode_paint paint = jscode_blend_paint(jscode_paint::colour_blend, gfx_pack_rgb(rgb), nullptr, opacity);
    jscode_triangle_rows(instance, [&](int32_t r, int32_t a, int32_t b) { jscode_paint_span(frame, r, a, b, paint); });
}

void jscode_fill_triangle_source(uint32_t *frame, int32_t instance, const gfx_triangle *tri,
                                 const uint32_t *source, uint8_t opacity)
{
    if (!coltab || !source || !jscode_triangle_spans(instance, tri, 2))
        return;
    const jscode_paint paint = jscode_blend_paint(jscode_paint::source_blend, 0, source, opacity);
    jscode_triangle_rows(instance, [&](int32_t r, int32_t a, int32_t b) { jscode_paint_span(frame, r, a, b, paint); });
}
