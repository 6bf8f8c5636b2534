// The drawing natives' fills against cairo drawing the same shapes into a
// frame of the same size, in the same run: filled discs, opaque and
// half-transparent triangles and rectangles, plus a plain copy of the frame
// bytes as the floor. One thread on both sides; five repeats, min and
// median; the ratio is ours / cairo's (below 1: ours is faster).
//
// What differs: cairo works on premultiplied ARGB and rasterises exact
// coverage (antialiasing off here, so pixel centres decide); ours draws the
// discs by midpoint spans and the triangles through span tables, blending
// through the 8-bit coltab rows.
#include "core/core_state.h"
#include "gfxlib/gfx_tables.h"
#include "sources/jscode/jscode_fill.h"
#include "gfxlib/gfx_3d.h"

#include <cairo.h>

#include "bench_repeats.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

namespace {

constexpr int W = 1920, H = 1080, shapes = 2000, repeats = 5;

struct shape {
    int32_t x[3], y[3], r;
};

std::vector<shape> make_shapes()
{
    std::vector<shape> s(shapes);
    uint32_t seed = 12345;
    auto next = [&](int m) { seed = seed * 214013u + 2531011u; return (int32_t)((seed >> 16) % (uint32_t)m); };
    for (shape &e : s) {
        for (int k = 0; k < 3; k++)
            e.x[k] = next(W), e.y[k] = next(H);
        e.r = 8 + next(60);
    }
    return s;
}

double time_ms(const std::function<void()> &fn, double *median)
{
    return bench_time_ms(fn, repeats, median);
}

} // namespace

int main()
{
    x_res = W;
    y_res = H;
    // The blend table by its rule (rows 0..255, then 127..0 again).
    std::vector<uint8_t> table(coltab_bytes);
    for (int k = 0; k < coltab_rows; k++)
        for (int v = 0; v < 256; v++)
            table[k * 256 + v] = gfx_coltab_value(k < 256 ? k : 383 - k, v);
    coltab = table.data();
    std::vector<shape> s = make_shapes();
    std::vector<uint32_t> ours((size_t)W * H), copy_src((size_t)W * H, 0x123456);
    cairo_surface_t *surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, W, H);
    cairo_t *cr = cairo_create(surface);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    const uint8_t rgb[3] = {200, 120, 40};

    struct row {
        const char *name;
        std::function<void()> ours, cairo;
    };
    auto tri = [&](const shape &e, gfx_vertex *v, gfx_triangle *t) {
        for (int k = 0; k < 3; k++)
            v[k].sx = e.x[k], v[k].sy = e.y[k], t->v[k] = &v[k];
    };
    auto cairo_tri = [&](const shape &e) {
        cairo_move_to(cr, e.x[0], e.y[0]);
        cairo_line_to(cr, e.x[1], e.y[1]);
        cairo_line_to(cr, e.x[2], e.y[2]);
        cairo_close_path(cr);
        cairo_fill(cr);
    };
    const row rows[] = {
        {"disc (opaque)",
         [&] { for (const shape &e : s) jscode_fill_circle_colour(ours.data(), e.x[0], e.y[0], e.r, rgb, 255); },
         [&] {
             cairo_set_source_rgb(cr, 200 / 255.0, 120 / 255.0, 40 / 255.0);
             for (const shape &e : s) {
                 cairo_arc(cr, e.x[0], e.y[0], e.r, 0, 6.283185307);
                 cairo_fill(cr);
             }
         }},
        {"triangle (opaque)",
         [&] {
             for (const shape &e : s) {
                 gfx_vertex v[3] = {};
                 gfx_triangle t = {};
                 tri(e, v, &t);
                 jscode_fill_triangle_opaque(ours.data(), 0, &t, rgb);
             }
         },
         [&] { cairo_set_source_rgb(cr, 200 / 255.0, 120 / 255.0, 40 / 255.0); for (const shape &e : s) cairo_tri(e); }},
        {"triangle (alpha 128)",
         [&] {
             for (const shape &e : s) {
                 gfx_vertex v[3] = {};
                 gfx_triangle t = {};
                 tri(e, v, &t);
                 jscode_fill_triangle_alpha(ours.data(), 0, &t, rgb, 128);
             }
         },
         [&] { cairo_set_source_rgba(cr, 200 / 255.0, 120 / 255.0, 40 / 255.0, 0.5); for (const shape &e : s) cairo_tri(e); }},
        {"rectangle (opaque)",
         [&] { for (const shape &e : s) jscode_fill_rect_colour(ours.data(), e.x[0], e.y[0], e.x[0] + 2 * e.r, e.y[0] + e.r, rgb); },
         [&] {
             cairo_set_source_rgb(cr, 200 / 255.0, 120 / 255.0, 40 / 255.0);
             for (const shape &e : s) {
                 cairo_rectangle(cr, e.x[0], e.y[0], 2 * e.r + 1, e.r + 1);
                 cairo_fill(cr);
             }
         }},
        {nullptr, nullptr, nullptr},
    };
    double copy_median;
    double copy_min = time_ms([&] { std::memcpy(ours.data(), copy_src.data(), ours.size() * 4); }, &copy_median);
    std::printf("%d shapes per run at %dx%d, one thread each side, %d repeats (ms)\n", shapes, W, H, repeats);
    std::printf("plain copy of the frame bytes: min %.3f median %.3f\n", copy_min, copy_median);
    std::printf("%-22s %10s %10s %10s %10s %8s\n", "shape", "ours min", "ours med", "cairo min", "cairo med", "ratio");
    for (const row *r = rows; r->name; r++) {
        double om, cm;
        double o = time_ms(r->ours, &om);
        double c = time_ms([&] { r->cairo(); cairo_surface_flush(surface); }, &cm);
        std::printf("%-22s %10.3f %10.3f %10.3f %10.3f %8.2f\n", r->name, o, om, c, cm, o / c);
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return 0;
}
