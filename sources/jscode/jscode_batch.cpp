// The instances' lists of shapes still to draw (see the header).
//
// Threads: the thread running the instance; a large list is drawn over the
// row threads.
#include "sources/jscode/jscode_batch.h"

#include "core/core_state.h"
#include "core/rows.h"
#include "gfxlib/gfx_3d.h"
#include "gfxlib/gfx_draw.h"
#include "gfxlib/gfx_tables.h"
#include "sources/jscode/jscode.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

struct jscode_shape {
    enum kind_t : uint8_t { line, spans, box } kind;
    uint8_t rgb[3], opacity;  // a line's colour and opacity
    // A line's ends; a box's columns x0 .. x1 and rows y0 .. y1; the spans'
    // rows y0 .. y1, their pairs from `at` in the list's span store.
    int32_t x0, y0, x1, y1;
    size_t at;
    jscode_paint paint;
};

struct jscode_batch {
    uint32_t *frame = nullptr;
    std::vector<jscode_shape> shapes;
    std::vector<int32_t> spans;
    int64_t pixels = 0;  // about how many pixels the shapes touch
};

jscode_batch jscode_batches[jscode_instance_count];

// A list this long is drawn before it grows: a script that draws without
// end keeps a bounded list.
constexpr size_t jscode_batch_shapes = 1 << 14;
constexpr size_t jscode_batch_span_store = 1 << 22;
// Lists touching fewer pixels are drawn on the running thread: a band loop
// costs more than they do.
constexpr int64_t jscode_batch_banded = 1 << 16;

// The instance's list, ready for a shape on `frame`; null: nothing is drawn.
jscode_batch *jscode_batch_for(int32_t instance, uint32_t *frame)
{
    if (instance < 0 || instance >= jscode_instance_count || !frame)
        return nullptr;
    jscode_batch &b = jscode_batches[instance];
    // Room for a triangle's four shapes.
    if (b.frame != frame || b.shapes.size() + 4 > jscode_batch_shapes || b.spans.size() >= jscode_batch_span_store)
        jscode_batch_flush(instance);
    b.frame = frame;
    return &b;
}

// Every shape in order over frame rows first .. end - 1.
void jscode_batch_draw(const jscode_batch &b, int32_t first, int32_t end)
{
    for (const jscode_shape &s : b.shapes) {
        switch (s.kind) {
        case jscode_shape::line:
            // Over all the frame's rows this is gfx_line_aa itself.
            if (gfx_line_meets_rows(s.y0, s.y1, first, end))
                gfx_line_aa_rows(b.frame, s.x0, s.y0, s.x1, s.y1, s.rgb, s.opacity, 0, first, end);
            break;
        case jscode_shape::spans: {
            const int32_t *pair = b.spans.data() + s.at;
            for (int32_t r = std::max(s.y0, first), last = std::min(s.y1, end - 1); r <= last; r++) {
                const int32_t a = pair[2 * (r - s.y0)], z = pair[2 * (r - s.y0) + 1];
                if (a <= z)
                    jscode_paint_span(b.frame, r, a, z, s.paint);
            }
            break;
        }
        case jscode_shape::box:
            for (int32_t r = std::max(s.y0, first), last = std::min(s.y1, end - 1); r <= last; r++)
                jscode_paint_span(b.frame, r, s.x0, s.x1, s.paint);
            break;
        }
    }
}

void jscode_batch_push_line(jscode_batch &b, int32_t x0, int32_t y0, int32_t x1, int32_t y1, const uint8_t *rgb,
                            uint8_t opacity)
{
    b.shapes.push_back({jscode_shape::line, {rgb[0], rgb[1], rgb[2]}, opacity, x0, y0, x1, y1, 0, {}});
    b.pixels += 2 * std::max(std::llabs((int64_t)x1 - x0), std::llabs((int64_t)y1 - y0)) + 2;
}

// The spans the list's span store holds from `at` for `rows`, painted by
// `paint`.
void jscode_batch_push_spans(jscode_batch &b, size_t at, jscode_span_rows rows, const jscode_paint &paint)
{
    if (rows.rows <= 0)
        return;
    for (int32_t r = 0; r < rows.rows; r++)
        b.pixels += std::max(b.spans[at + 2 * (size_t)r + 1] - b.spans[at + 2 * (size_t)r] + 1, 0);
    b.shapes.push_back({jscode_shape::spans, {}, 0, 0, rows.first, 0, rows.first + rows.rows - 1, at, paint});
}

} // namespace

void jscode_batch_line(int32_t instance, uint32_t *frame, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                       const uint8_t *rgb, uint8_t opacity)
{
    if (jscode_batch *b = jscode_batch_for(instance, frame))
        jscode_batch_push_line(*b, x0, y0, x1, y1, rgb, opacity);
}

void jscode_batch_triangle_opaque(int32_t instance, uint32_t *frame, const gfx_triangle *tri, const uint8_t *rgb)
{
    jscode_batch *b = jscode_batch_for(instance, frame);
    if (!b)
        return;
    // Refused corners draw nothing, not even the outline; a triangle off
    // the frame's rows still draws the outline's pixels that reach them.
    const size_t at = b->spans.size();
    const jscode_span_rows rows = jscode_triangle_span_list(instance, tri, 4, b->spans);
    if (rows.rows < 0)
        return;
    const gfx_vertex *p1 = tri->v[0], *p2 = tri->v[1], *p3 = tri->v[2];
    jscode_batch_push_line(*b, p1->sx, p1->sy, p2->sx, p2->sy, rgb, 255);
    jscode_batch_push_line(*b, p1->sx, p1->sy, p3->sx, p3->sy, rgb, 255);
    jscode_batch_push_line(*b, p3->sx, p3->sy, p2->sx, p2->sy, rgb, 255);
    jscode_batch_push_spans(*b, at, rows, jscode_colour_paint(rgb));
}

void jscode_batch_triangle_blend(int32_t instance, uint32_t *frame, const gfx_triangle *tri,
                                 const jscode_paint &paint)
{
    jscode_batch *b = jscode_batch_for(instance, frame);
    if (!b)
        return;
    const size_t at = b->spans.size();
    jscode_batch_push_spans(*b, at, jscode_triangle_span_list(instance, tri, 2, b->spans), paint);
}

void jscode_batch_box(int32_t instance, uint32_t *frame, const jscode_box &box, const jscode_paint &paint)
{
    if (box.r0 > box.r1 || box.c0 > box.c1)
        return;
    jscode_batch *b = jscode_batch_for(instance, frame);
    if (!b)
        return;
    b->shapes.push_back({jscode_shape::box, {}, 0, box.c0, box.r0, box.c1, box.r1, 0, paint});
    b->pixels += (int64_t)(box.c1 - box.c0 + 1) * (box.r1 - box.r0 + 1);
}

void jscode_batch_flush(int32_t instance)
{
    if (instance < 0 || instance >= jscode_instance_count)
        return;
    jscode_batch &b = jscode_batches[instance];
    if (b.frame && !b.shapes.empty()) {
        if (b.pixels < jscode_batch_banded || rows_team_size() <= 1)
            jscode_batch_draw(b, 0, y_res);
        else
            rows_for_bands(y_res, [&b](int32_t first, int32_t end) { jscode_batch_draw(b, first, end); });
    }
    b.shapes.clear();
    b.spans.clear();
    b.pixels = 0;
    b.frame = nullptr;
}
