// mk-3d's face hooks (textured, flat, shaded, wire, dots) and the dot
// overlay the dots hook queues into. The paint writes the view's pass
// style before each pass; the hooks only read it.
//
// Threads: everything is per view, and a view is painted by one thread at
// a time (see mk3d_render.h); the dot sprites and coltab are read-only.
#include "sources/generative/mk3d_render.h"

#include "core/core_state.h"
#include "core/engine_clock.h"
#include "core/rows.h"
#include "gfxlib/gfx_blit.h"
#include "gfxlib/gfx_draw.h"
#include "gfxlib/gfx_raster.h"
#include "gfxlib/gfx_tables.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

mk3d_style mk3d_pass_style[mk3d_view_count];

namespace {

// A real screen value as an integer, held to 8 frame sizes (NaN to 0).
int32_t screen_trunc(double v, int32_t size)
{
    const double limit = 8.0 * (double)size;
    if (!(v == v))
        return 0;
    return (int32_t)std::clamp(v, -limit, limit);
}

// A real value truncated to an int32 (held to its range, NaN to 0).
int64_t safe_trunc(double v)
{
    if (!(v == v))
        return 0;
    return (int64_t)std::clamp(v, -2147483648.0, 2147483647.0);
}

bool drawable(const gfx_triangle *tri)
{
    for (const gfx_vertex *v : tri->v)
        if (!v || mk3d_no_screen(*v))
            return false;
    return true;
}

// The dot queue of a view, with an open-addressed index over it so that a
// corner shared by many faces is found in one probe instead of a walk of
// the whole queue. A slot is live when its stamp is the queue's current
// one, so emptying the queue is one increment.
struct overlay_queue {
    static constexpr uint32_t slots = 1u << 15;     // twice the item limit
    std::vector<mk3d_overlay_item> items;
    std::vector<uint32_t> stamp;
    std::vector<int32_t> index;
    uint32_t current = 1;

    void ready()
    {
        if (stamp.empty()) {
            items.reserve(mk3d_overlay_max);
            stamp.assign(slots, 0);
            index.assign(slots, 0);
        }
    }
    static bool same(const mk3d_overlay_item &a, const mk3d_overlay_item &b)
    {
        return a.x0 == b.x0 && a.y0 == b.y0 && a.size == b.size && a.colour_index == b.colour_index;
    }
    void add(const mk3d_overlay_item &item)
    {
        ready();
        uint32_t h = (uint32_t)item.x0 * 0x9E3779B1u ^ (uint32_t)item.y0 * 0x85EBCA77u ^
                     ((uint32_t)item.size << 8 | item.colour_index) * 0xC2B2AE3Du;
        h ^= h >> 15;
        for (uint32_t at = h & (slots - 1);; at = (at + 1) & (slots - 1)) {
            if (stamp[at] != current) {
                if ((int32_t)items.size() >= mk3d_overlay_max)
                    return;
                stamp[at] = current;
                index[at] = (int32_t)items.size();
                items.push_back(item);
                return;
            }
            if (same(items[(size_t)index[at]], item))
                return;
        }
    }
    void clear()
    {
        items.clear();
        if (++current == 0) {
            std::fill(stamp.begin(), stamp.end(), 0u);
            current = 1;
        }
    }
};

overlay_queue overlays[mk3d_view_count];

void edge(uint32_t *frame, const mk3d_style &s, const gfx_vertex &a, const gfx_vertex &b)
{
    mk3d_line(frame, a.sx, a.sy, b.sx, b.sy, s.line_mode, s.line_width, s.colour, s.opacity);
}

// The fold of render effect 3: the corners' screen points folded about
// (1000, 500) with the level as divisor, written back into the records.
void fold(gfx_triangle *tri, int32_t level)
{
    gfx_vertex &a = *tri->v[0], &b = *tri->v[1], &c = *tri->v[2];
    const double l = level;
    double d[3];
    for (int k = 0; k < 3; k++)
        d[k] = std::hypot((double)tri->v[k]->sx - 1000.0, (double)tri->v[k]->sy - 500.0);
    auto mirror_x = [&](int32_t x) { return screen_trunc(1000.0 - (x - 1000.0) / l, x_res); };
    auto mirror_y = [&](int32_t y) { return screen_trunc(500.0 - (y - 500.0) / l, y_res); };
    if (a.sx > a.sx / 50 + 1000 || d[0] < 150)
        a.sx = mirror_x(a.sx);
    if (a.sy > a.sy / 100 + 500 || d[0] < 100)
        a.sy = mirror_y(a.sy);
    if (b.sx > 968 || d[1] < 50)
        b.sx = screen_trunc((2000.0 - b.sx) - b.sy / l, x_res);
    if (b.sy > 468 || d[1] < 100)
        b.sy = screen_trunc((1000.0 - b.sy) - b.sx / l, y_res);
    if (c.sx > 936 || d[2] < 100)
        c.sx = mirror_x(c.sx);
    if (c.sy > 436 || d[2] < 100)
        c.sy = mirror_y(c.sy);
}

// Render effect 4 on a copy of the face: rows pushed up and sheared, the
// face turned about its centre, all by its index and the level.
void wobble(uint32_t *frame, int view, const gfx_triangle *tri, int32_t level)
{
    gfx_vertex v[3] = {*tri->v[0], *tri->v[1], *tri->v[2]};
    gfx_triangle copy = *tri;
    for (int k = 0; k < 3; k++)
        copy.v[k] = &v[k];
    const double g = level / 10.0, f = mk3d_face_index(*tri), l = g * f;
    const int32_t x_first = v[0].sx;
    const double shift = (g + std::trunc(f / 128.0)) * std::sin(5.0 * g / (f + 2.0));
    int64_t sum_x = 0, sum_y = 0;
    for (gfx_vertex &c : v) {
        c.sy = screen_trunc(c.sy - g * 0.125 - (l + x_first) / 512.0, y_res);
        c.sx = screen_trunc(c.sx + shift, x_res);
        sum_x += c.sx;
        sum_y += c.sy;
    }
    const int64_t cx = sum_x / 3, cy = sum_y / 3;
    const double angle = l / 204800.0, co = std::cos(angle), si = std::sin(angle);
    for (gfx_vertex &c : v) {
        const double dx = (double)(c.sx - cx), dy = (double)(c.sy - cy);
        c.sx = screen_trunc((double)cx + dx * co - dy * si, x_res);
        c.sy = screen_trunc((double)cy + dx * si + dy * co, y_res);
    }
    gfx_textured_triangle(frame, view, &copy);
}

// The flat and the shaded hook: the face in its shaded pass colour, filled
// opaque or multiplied over what is drawn.
using fill_fn = void (*)(uint32_t *frame, int slot, const gfx_triangle *tri, const uint8_t *rgb);
void shaded_rgb(int view, const gfx_triangle *tri, uint8_t rgb[3])
{
    const mk3d_style &s = mk3d_pass_style[view];
    const gfx_vertex *normal = static_cast<const gfx_vertex *>(tri->face_data);
    mk3d_shaded_colour(s.colour, s.flat_level, normal ? normal->owner_f[0] : 0.0f, rgb);
}

void shaded_fill(uint32_t *frame, int view, const gfx_triangle *tri, fill_fn fill)
{
    if (!drawable(tri))
        return;
    uint8_t rgb[3];
    shaded_rgb(view, tri, rgb);
    fill(frame, view, tri, rgb);
}

}  // namespace

void mk3d_line(uint32_t *frame, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t mode, int32_t width,
               const uint8_t *rgb, int32_t opacity)
{
    if (mode != 1)
        gfx_line_aa_step(frame, x0, y0, x1, y1, mode, rgb, (uint8_t)opacity);
    else if (width == 1)
        gfx_line_aa(frame, x0, y0, x1, y1, rgb, (uint8_t)opacity, 0);
    else
        gfx_line_wide(frame, x0, y0, x1, y1, (float)width, rgb, (uint8_t)opacity);
}

void mk3d_shaded_colour(const uint8_t *rgb, int32_t flat_level, float nx, uint8_t out[3])
{
    const uint32_t e = (uint32_t)std::llabs(safe_trunc((double)nx * 255.0));
    const uint32_t f = (uint32_t)std::clamp(flat_level, 0, 255);
    const uint32_t factor = (((e ^ 255u) * f) >> 8) + 255u - f;
    for (int k = 0; k < 3; k++)
        out[k] = (uint8_t)(((uint32_t)rgb[k] * factor) >> 8);
}

namespace {

// Frame rows top .. bottom multiplied by the colour over their spans
// (row y's at min_x[y - at], max_x[y - at]).
void multiply_spans(uint32_t *frame, const uint8_t *rgb, const int32_t *min_x, const int32_t *max_x, int32_t at,
                    int32_t top, int32_t bottom)
{
    const uint8_t *row_r = coltab + 256 * (rgb[0] >> 1), *row_g = coltab + 256 * (rgb[1] >> 1),
                  *row_b = coltab + 256 * (rgb[2] >> 1);
    for (int32_t y = top; y <= bottom; y++) {
        int32_t lo = min_x[(size_t)(y - at)], hi = max_x[(size_t)(y - at)];
        if (hi < lo || hi < 0 || lo >= x_res)
            continue;
        lo = std::max(lo, 0);
        hi = std::min(hi, x_res - 1);
        uint32_t *row = frame + (size_t)y * (size_t)x_res;
        for (int32_t x = lo; x <= hi; x++) {
            const uint32_t p = row[x];
            row[x] = (uint32_t)row_r[p >> 16 & 255] << 16 | (uint32_t)row_g[p >> 8 & 255] << 8 | row_b[p & 255];
        }
    }
}

}  // namespace

void mk3d_fill_multiply(uint32_t *frame, int view, const gfx_triangle *tri, const uint8_t *rgb)
{
    if (!frame || !coltab || !gfx_triangle_spans(view, tri, 8))
        return;
    const gfx_span_table &span = gfx_span_tables[view];
    multiply_spans(frame, rgb, span.min_x.data(), span.max_x.data(), 0, span.first_row, span.last_row);
}

void mk3d_face_texture(uint32_t *frame, int view, gfx_triangle *tri)
{
    if (!drawable(tri))
        return;
    const mk3d_style &s = mk3d_pass_style[view];
    if (s.effect == 4)
        wobble(frame, view, tri, s.effect_level);
    else
        gfx_textured_triangle(frame, view, tri);
}

void mk3d_face_flat(uint32_t *frame, int view, gfx_triangle *tri)
{
    shaded_fill(frame, view, tri, gfx_fill_triangle);
}

void mk3d_face_shade(uint32_t *frame, int view, gfx_triangle *tri)
{
    shaded_fill(frame, view, tri, mk3d_fill_multiply);
}

void mk3d_face_wire(uint32_t *frame, int view, gfx_triangle *tri)
{
    if (!drawable(tri))
        return;
    const mk3d_style &s = mk3d_pass_style[view];
    // A fold at level 0 would divide by zero: the face stays unfolded.
    if (s.effect == 3 && s.effect_level != 0)
        fold(tri, s.effect_level);
    edge(frame, s, *tri->v[0], *tri->v[1]);
    edge(frame, s, *tri->v[0], *tri->v[2]);
    edge(frame, s, *tri->v[2], *tri->v[1]);
}

namespace {

void band_texture(uint32_t *frame, int view, const gfx_triangle *tri, int32_t first, int32_t end)
{
    if (drawable(tri))
        gfx_textured_triangle_rows(frame, view, tri, first, end);
}

void band_edge(uint32_t *frame, const mk3d_style &s, const gfx_vertex &a, const gfx_vertex &b, int32_t first,
               int32_t end)
{
    if (s.line_mode != 1)
        gfx_line_aa_step_rows(frame, a.sx, a.sy, b.sx, b.sy, s.line_mode, s.colour, (uint8_t)s.opacity, first, end);
    else
        gfx_line_aa_rows(frame, a.sx, a.sy, b.sx, b.sy, s.colour, (uint8_t)s.opacity, 0, first, end);
}

// The flat and the shaded pass over a band: the colour as shaded_fill
// makes it, the spans from the band's own table.
void band_shaded(uint32_t *frame, int view, const gfx_triangle *tri, int32_t first, int32_t end, bool multiply)
{
    if (!drawable(tri))
        return;
    uint8_t rgb[3];
    shaded_rgb(view, tri, rgb);
    if (!multiply) {
        gfx_fill_triangle_rows(frame, tri, rgb, first, end);
        return;
    }
    static thread_local gfx_band_spans own;
    gfx_band_spans &spans = own;
    if (frame && coltab && gfx_triangle_spans_rows(spans, tri, 8, first, end))
        multiply_spans(frame, rgb, spans.min_x.data(), spans.max_x.data(), spans.first, spans.top, spans.bottom);
}

void band_flat(uint32_t *frame, int view, const gfx_triangle *tri, int32_t first, int32_t end)
{
    band_shaded(frame, view, tri, first, end, false);
}

void band_shade(uint32_t *frame, int view, const gfx_triangle *tri, int32_t first, int32_t end)
{
    band_shaded(frame, view, tri, first, end, true);
}

void band_wire(uint32_t *frame, int view, const gfx_triangle *tri, int32_t first, int32_t end)
{
    if (!drawable(tri))
        return;
    const mk3d_style &s = mk3d_pass_style[view];
    band_edge(frame, s, *tri->v[0], *tri->v[1], first, end);
    band_edge(frame, s, *tri->v[0], *tri->v[2], first, end);
    band_edge(frame, s, *tri->v[2], *tri->v[1], first, end);
}

}  // namespace

mk3d_face_band_hook mk3d_band_hook(mk3d_face_hook hook, int view)
{
    const mk3d_style &s = mk3d_pass_style[view];
    // The wobble draws a moved copy; the fold moves the face's corners,
    // which every band would fold again; wide lines have no band form.
    if (hook == mk3d_face_texture && s.effect != 4)
        return band_texture;
    if (hook == mk3d_face_flat)
        return band_flat;
    if (hook == mk3d_face_shade)
        return band_shade;
    if (hook == mk3d_face_wire && !(s.effect == 3 && s.effect_level != 0) && (s.line_mode != 1 || s.line_width == 1))
        return band_wire;
    return nullptr;
}

int32_t mk3d_dot_colour(const mk3d_dot_style_record &s, int64_t phase)
{
    const int32_t a = s.amp / 2;
    const int64_t c = safe_trunc((double)s.col + a + a * mk3d_wave(phase, s.sin));
    return (int32_t)(((c % 32) + 32) % 32);
}

int32_t mk3d_dot_size(const mk3d_dot_style_record &s, int64_t phase, float z)
{
    const int32_t b = s.size_amp / 2;
    const int64_t size =
        safe_trunc((double)s.size + b + b * mk3d_wave(phase, s.size_sin) - (double)s.zsub * (double)z / 1024.0);
    if (s.size_wrap)
        return (int32_t)(((size % 40) + 40) % 40);
    return (int32_t)std::clamp<int64_t>(size, 0, 39);
}

void mk3d_face_dots(uint32_t *, int view, gfx_triangle *tri)
{
    const mk3d_style &s = mk3d_pass_style[view];
    const int64_t f = mk3d_face_index(*tri), now = engine_time;
    mk3d_overlay_item item{};
    item.colour_index = (uint8_t)mk3d_dot_colour(s.dots, now - f * s.dots.mul);
    item.size = (uint8_t)mk3d_dot_size(s.dots, now - f * s.dots.size_mul, tri->v[0]->depth);
    item.opacity = (uint8_t)s.opacity;
    for (const gfx_vertex *v : tri->v) {
        if (mk3d_no_screen(*v))
            continue;
        item.x0 = v->sx;
        item.y0 = v->sy;
        overlays[view].add(item);
    }
}

int32_t mk3d_overlay_count(int view)
{
    return (int32_t)overlays[view].items.size();
}

const mk3d_overlay_item &mk3d_overlay_at(int view, int32_t i)
{
    return overlays[view].items[(size_t)i];
}

void mk3d_overlay_clear(int view)
{
    overlays[view].clear();
}

namespace {

// The dot sprite centred on (x, y), its rows on frame rows first .. end - 1
// only: each pixel as the whole sprite's blit leaves it.
void dot_blit_rows(uint32_t *frame, int32_t x, int32_t y, int32_t colour, int32_t size, int32_t opacity,
                   int32_t first, int32_t end)
{
    const picture &dot = gfx_dot_sprites[colour & 31][std::clamp(size, 0, 39)];
    const int64_t top = (int64_t)y - dot.height / 2;
    const int64_t from = std::max<int64_t>(top, first), to = std::min<int64_t>(top + dot.height, end);
    if (from >= to)
        return;
    gfx_blit(frame, x - dot.width / 2, (int32_t)from, dot.width, (int32_t)(to - from), &dot, 0, (int32_t)(from - top),
             1, 0, (uint8_t)opacity);
}

}  // namespace

void mk3d_draw_overlay(uint32_t *frame, int view)
{
    const std::vector<mk3d_overlay_item> &items = overlays[view].items;
    auto draw = [&](int32_t first, int32_t end) {
        for (const mk3d_overlay_item &item : items) {
            if (!(item.x0 > 1 && item.x0 < x_res - 2 && item.y0 > 0 && item.y0 < y_res - 2))
                continue;
            dot_blit_rows(frame, item.x0, item.y0, item.colour_index, item.size, item.opacity, first, end);
        }
    };
    // The dots overlap: a few go on the calling thread, many a band of
    // rows per thread, every band blitting all of them in order.
    if (items.size() < 256)
        draw(0, y_res);
    else
        rows_for_bands(y_res, draw);
}

void mk3d_dot_blit(uint32_t *frame, int32_t x, int32_t y, int32_t colour, int32_t size, int32_t opacity)
{
    dot_blit_rows(frame, x, y, colour, size, opacity, 0, y_res);
}
