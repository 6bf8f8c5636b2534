// vecwrl's frame: the view window projected onto the frame with the tilt
// pivoting about the fixed point (640, 360), then in order the background,
// the fade, the textured map, the relief scan lines, the dotted box of
// meridians and parallels with its front and back planes, the event marker,
// the outline with its copies on both planes, and the cities.
//
// Threads: see vecwrl.h. A render reads the tables and pictures and writes
// only its frame; the textured map uses the channel's render slot.
#include "sources/generative/vecwrl.h"

#include "core/core_state.h"
#include "core/rows.h"
#include "gfxlib/gfx_3d.h"
#include "gfxlib/gfx_draw.h"
#include "gfxlib/gfx_raster.h"
#include "gfxlib/gfx_text.h"
#include "sources/generative/generative_frame.h"
#include "sources/picture/picture_source.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

struct point {
    float x, y;
};

// The projection of one frame (all single precision, as the box is laid
// out): the window, the tilt's sines and cosines, the depth and the scales
// of the front (F) and back (K) planes.
struct projection {
    float left, right, top, bottom;
    float ca, sa, cb, sb;
    float d, front, back;

    float ox(float lon) const { return (lon - left) * (float)x_res / (right - left) - 640.0f; }
    float oy(float lat) const { return (top - lat) * (float)y_res / (top - bottom) - 360.0f; }
    point map(float lon, float lat) const { return {640.0f + ox(lon) * ca, 360.0f + oy(lat) * cb}; }
    // A map point carried to the front (side 1) or back (side -1) plane.
    point plane(point p, int side) const
    {
        const float f = side > 0 ? front : back, s = (float)side;
        return {640.0f + f * (p.x - 640.0f) * ca + s * d * sa, 360.0f + f * (p.y - 360.0f) * cb - s * d * sb};
    }
};

// Frame coordinates for the line routines: far-off and non-finite values
// are held well outside the frame instead of overflowing.
int32_t px(float v)
{
    constexpr float limit = 1 << 24;
    if (!(v > -limit))
        return -(int32_t)limit;
    return v < limit ? (int32_t)v : (int32_t)limit;
}

void line(uint32_t *frame, const rows_band &rows, point a, point b, const uint8_t *rgb, int32_t opacity)
{
    const int32_t y0 = px(a.y), y1 = px(b.y);
    if (gfx_line_meets_rows(y0, y1, rows.first, rows.end))
        gfx_line_aa_rows(frame, px(a.x), y0, px(b.x), y1, rgb, (uint8_t)opacity, 0, rows.first, rows.end);
}

void dotted(uint32_t *frame, const rows_band &rows, point a, point b, const uint8_t *rgb, int32_t opacity)
{
    const int32_t y0 = px(a.y), y1 = px(b.y);
    if (gfx_line_meets_rows(y0, y1, rows.first, rows.end))
        gfx_line_aa_step_rows(frame, px(a.x), y0, px(b.x), y1, 2, rgb, (uint8_t)opacity, rows.first, rows.end);
}

// A midpoint ring set in one colour, eight symmetric pixels a step; pixels
// outside the frame are skipped.
void ring(uint32_t *frame, int32_t cx, int32_t cy, int32_t radius, const uint8_t *rgb)
{
    const uint32_t colour = (uint32_t)rgb[0] << 16 | (uint32_t)rgb[1] << 8 | rgb[2];
    auto set = [&](int64_t x, int64_t y) {
        if (x >= 0 && y >= 0 && x < x_res && y < y_res)
            frame[y * x_res + x] = colour;
    };
    int64_t x = 0, y = radius, e = 1 - (int64_t)radius;
    while (x <= y) {
        set(cx + x, cy + y), set(cx - x, cy + y), set(cx + x, cy - y), set(cx - x, cy - y);
        set(cx + y, cy + x), set(cx - y, cy + x), set(cx + y, cy - x), set(cx - y, cy - x);
        if (e < 0) {
            e += 2 * x + 3;
        } else {
            e += 2 * (x - y) + 5;
            y--;
        }
        x++;
    }
}

void paint_textured(uint32_t *frame, int slot, const projection &pr)
{
    if (vecwrl_map.kind != gfx_kind_32bit || !vecwrl_map.pixels || slot < 0 || slot >= gfx_render_slots)
        return;
    gfx_vertex v[4]{};
    const float corner[4][2] = {{-180, 90}, {180, 90}, {-180, -90}, {180, -90}};
    for (int i = 0; i < 4; i++) {
        const point p = pr.map(corner[i][0], corner[i][1]);
        v[i].sx = px(p.x);
        v[i].sy = px(p.y);
        v[i].depth = 10.0f;
        v[i].u = (float)(i & 1);
        v[i].v = (float)(i >> 1);
    }
    gfx_triangle a{}, b{};
    a.v[0] = &v[0], a.v[1] = &v[1], a.v[2] = &v[2];
    b.v[0] = &v[1], b.v[1] = &v[2], b.v[2] = &v[3];
    a.texture = b.texture = &vecwrl_map;
    gfx_textured_triangle(frame, slot, &a);
    gfx_textured_triangle(frame, slot, &b);
}

// The relief's places on the frame: each picture column's x and each
// picture row's y, worked out once a frame (the calling thread's own,
// grown once) and read by every band.
struct relief_places {
    std::vector<float> xs, ys;
};

const relief_places &relief_places_of(const projection &pr)
{
    thread_local relief_places places;
    if (!vecwrl_relief_fits)
        return places;
    const int32_t W = vecwrl_relief.width, H = W / 2;
    const float s = 360.0f / (float)W;
    places.xs.resize((size_t)W), places.ys.resize((size_t)H);
    for (int32_t c = 0; c < W; c++)
        places.xs[(size_t)c] = pr.map(-180.0f + s * 0.5f + (float)c * s, 0).x;
    for (int32_t r = 0; r < H; r++)
        places.ys[(size_t)r] = pr.map(0, 90.0f - s * 0.5f - (float)r * s).y;
    return places;
}

// The relief's scan lines: each picture row along its latitude and each
// column down its longitude, every byte lifting its point by (g x b) >> 6.
// Columns and rows are counted as integers, so the walk reads exactly W
// bytes a row over W / 2 rows. A band draws only the lines that meet its
// rows, in the order of the whole walk: a picture row's points lie within
// (g x 255) >> 6 of its latitude's height, so a row whose whole reach
// misses the band is passed over, and a column's line between two rows
// sits at those rows' heights whatever the bytes, so only the row pairs
// that meet the band are walked down the columns. The places come from
// relief_places_of.
void paint_lines_b(uint32_t *frame, const rows_band &rows, const relief_places &places, int32_t v3)
{
    if (!vecwrl_relief_fits)
        return;
    static const uint8_t colour[3] = {128, 192, 255};
    const int32_t W = vecwrl_relief.width, H = W / 2;
    const int64_t g = 32 - (int64_t)(v3 >> 5);   // a huge zoom must not overflow g x b
    const uint8_t *bytes = vecwrl_relief.pixels;
    const std::vector<float> &xs = places.xs, &ys = places.ys;
    // The row pairs walked down, per thread, grown once.
    thread_local std::vector<int32_t> pairs;
    pairs.clear();
    const float lift_low = (float)std::min<int64_t>(0, (g * 255) >> 6);
    const float lift_high = (float)std::max<int64_t>(0, (g * 255) >> 6);
    auto lift = [&](int64_t b) { return (float)((g * b) >> 6); };
    for (int32_t r = 0; r < H; r++) {
        const float y = ys[(size_t)r];
        if (!gfx_line_meets_rows(px(y + lift_low), px(y + lift_high), rows.first, rows.end))
            continue;
        point prev{};
        for (int32_t c = 0; c < W; c++) {
            const int64_t b = bytes[(int64_t)r * W + c];
            const point p{xs[(size_t)c], y + lift(b)};
            if (b != 0 && c > 0)
                line(frame, rows, p, prev, colour, 64);
            prev = p;
        }
    }
    for (int32_t r = 1; r < H; r++)
        if (gfx_line_meets_rows(px(ys[(size_t)r]), px(ys[(size_t)r - 1]), rows.first, rows.end))
            pairs.push_back(r);
    for (int32_t c = 0; c < W; c++) {
        const float x = xs[(size_t)c];
        for (int32_t r : pairs) {
            const int64_t b = bytes[(int64_t)r * W + c];
            if (b == 0)
                continue;
            const point p{x + lift(b), ys[(size_t)r]};
            const point prev{x + lift(bytes[(int64_t)(r - 1) * W + c]), ys[(size_t)r - 1]};
            line(frame, rows, p, prev, colour, 64);
        }
    }
}

// The dotted box: pillars from the front to the back plane at every grid
// crossing, then the meridians and parallels on the map and on both planes.
void paint_lines_wu(uint32_t *frame, const rows_band &rows, const projection &pr)
{
    static const uint8_t colour_a[3] = {0, 255, 128}, colour_b[3] = {128, 255, 0};
    for (int i = 0; i < 17; i++) {
        const float lon = -180.0f + 22.5f * (float)i;
        for (int j = 0; j < 9; j++) {
            const float lat = -90.0f + 22.5f * (float)j;
            const float ox = pr.ox(lon), oy = pr.oy(lat);
            const point f{640.0f + pr.ca * pr.front * ox + pr.d * pr.sa, 360.0f + pr.cb * pr.front * oy - pr.d * pr.sb};
            const point k{640.0f + pr.ca * pr.back * ox - pr.d * pr.sa, 360.0f + pr.cb * pr.back * oy + pr.d * pr.sb};
            dotted(frame, rows, f, k, colour_b, 128);
        }
    }
    auto planes = [&](point a, point b, const uint8_t *map_colour) {
        dotted(frame, rows, a, b, map_colour, 255);
        dotted(frame, rows, pr.plane(a, 1), pr.plane(b, 1), colour_a, 96);
        dotted(frame, rows, pr.plane(a, -1), pr.plane(b, -1), colour_a, 96);
    };
    for (int i = 0; i < 17; i++) {
        const float lon = -180.0f + 22.5f * (float)i;
        planes(pr.map(lon, -90), pr.map(lon, 90), colour_b);
    }
    for (int j = 0; j < 9; j++) {
        const float lat = -90.0f + 22.5f * (float)j;
        planes(pr.map(-180, lat), pr.map(180, lat), colour_a);
    }
}

// A ring radius from data: none for a non-finite or negative value, and
// never wider than the frame's width and height together.
bool ring_radius(double r, int32_t &out)
{
    if (!std::isfinite(r) || r < 0)
        return false;
    out = (int32_t)std::min<double>(r, (double)x_res + y_res);
    return true;
}

void paint_text_b(uint32_t *frame, const projection &pr, const vecwrl_params &p)
{
    const vecwrl_quake &q = vecwrl_quakes[p.counter & (vecwrl_record_max - 1)];
    const point at = pr.map(q.f20, q.f19);
    const int32_t x = px(at.x), y = px(at.y);
    int32_t radius;
    if (ring_radius(std::trunc((double)q.f10 * 10.0), radius)) {
        const uint8_t colour[3] = {p.col_r, p.col_g, p.col_b};
        ring(frame, x, y, radius, colour);
    }
    gfx_text_printf(frame, x, y, gfx_font_block, "%s", q.text_b);
}

// The outline polylines with their tenth-point chords, and the front and
// back copies whose hundredth points are joined by a zig-zag.
void paint_lines_a(uint32_t *frame, const rows_band &rows, const projection &pr, const vecwrl_params &p)
{
    const uint8_t colour1[3] = {p.col_r, p.col_g, p.col_b}, colour2[3] = {p.col2_r, p.col2_g, p.col2_b};
    const int32_t alfa = p.alfa, half = p.alfa / 2;
    const int32_t n = vecwrl_outline_count;
    int32_t i = 0;
    while (i < n) {
        bool tenth_set = false, front_set = false, back_set = false, zig = false;
        point tenth{}, front_mark{}, back_mark{};
        for (; i < n; i++) {
            const vecwrl_point &a = vecwrl_outline[i];
            if (a.end || i + 1 >= n)
                break;
            const vecwrl_point &b = vecwrl_outline[i + 1];
            if (b.move)
                continue;
            const point A = pr.map(a.lon, a.lat), N = pr.map(b.lon, b.lat);
            line(frame, rows, A, N, colour1, alfa);
            if (i % 10 == 0) {
                if (tenth_set)
                    line(frame, rows, A, tenth, colour2, alfa);
                tenth = A, tenth_set = true;
            }
            const bool hundredth = i % 100 == 0;
            for (int side : {1, -1}) {
                const point ca = pr.plane(A, side);
                line(frame, rows, ca, pr.plane(N, side), colour1, half);
                if (!hundredth)
                    continue;
                point &mark = side > 0 ? front_mark : back_mark;
                bool &set = side > 0 ? front_set : back_set;
                if (set) {
                    line(frame, rows, mark, zig ? A : ca, colour1, half);
                    mark = zig ? A : ca;
                    if (side < 0)
                        zig = !zig;
                } else {
                    mark = A, set = true;
                }
            }
        }
        i++;
    }
}

void paint_text_a(uint32_t *frame, const projection &pr, const vecwrl_params &p)
{
    const uint8_t colour2[3] = {p.col2_r, p.col2_g, p.col2_b};
    const int64_t k = p.v3 / 16 > 32 ? 0 : 32 - p.v3 / 16;
    const uint8_t font = p.v3 <= 255 ? gfx_font_block : gfx_font_small_prop;
    const int64_t named = (int64_t)p.v3 * 4000;
    for (int32_t i = 0; i < vecwrl_city_count; i++) {
        const vecwrl_city &c = vecwrl_cities[i];
        const point at = pr.map(c.lon, c.lat);
        if (!(at.x >= 0 && at.y >= 0 && at.x < (float)x_res && at.y < (float)y_res))
            continue;
        const int32_t x = px(at.x), y = px(at.y);
        int32_t radius;
        if (c.weight >= 0 && ring_radius((double)(k * c.weight / 20000000 + 2), radius))
            ring(frame, x, y, radius, colour2);
        if (c.weight > named) {
            gfx_text_colour = 0;
            gfx_text_printf(frame, x + 1, y + 9, font, "%s", c.name);
            gfx_text_colour = 0xFFFFFF;
            gfx_text_printf(frame, x, y + 8, font, "%s", c.name);
        }
    }
}

}  // namespace

void vecwrl_render(vecwrl_params &p, uint32_t *frame, int slot)
{
    if (!frame || x_res < 1 || y_res < 1)
        return;
    if (p.keep_bg)
        picture_source_clear(frame);
    generative_levels(frame, p.levels);
    // A window under a degree wide has no scale to draw with (and an empty
    // one would divide by zero): the frame keeps its background.
    const projection pr = [&] {
        const float ax = (float)p.tilt_x * 0.0030679617f, ay = (float)p.tilt_y * 0.0030679617f;
        const float d = (float)p.depth;
        return projection{p.view_left, p.view_right, p.view_top, p.view_bottom, std::cos(ax), std::sin(ax),
                          std::cos(ay), std::sin(ay), d, 1.0f + d / 640.0f, 1.0f - d / 640.0f};
    }();
    const float span = pr.right - pr.left, height = pr.top - pr.bottom;
    if (!(span >= 1.0f) || !(height > 0.0f) || !std::isfinite(span) || !std::isfinite(height) ||
        !std::isfinite(pr.left) || !std::isfinite(pr.top))
        return;
    paint_textured(frame, slot, pr);
    // The line passes draw thousands of short lines: each goes a band of
    // rows per thread, every band drawing all of them in order over its own
    // rows. The marker and the cities' rings and names come between and
    // after, on this thread.
    const relief_places &relief = relief_places_of(pr);
    rows_for_bands(y_res, [&](int32_t first, int32_t end) {
        paint_lines_b(frame, {first, end}, relief, p.v3);
        paint_lines_wu(frame, {first, end}, pr);
    });
    if (p.show_seismic)
        paint_text_b(frame, pr, p);
    rows_for_bands(y_res, [&](int32_t first, int32_t end) { paint_lines_a(frame, {first, end}, pr, p); });
    if (p.show_cities)
        paint_text_a(frame, pr, p);
}
