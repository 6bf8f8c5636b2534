#include "sources/picture/genetron_paint.h"

#include "core/core_state.h"
#include "core/engine_clock.h"
#include "core/rows.h"
#include "gfxlib/gfx_picture.h"
#include "gfxlib/gfx_tables.h"
#include "sources/picture/picture_source_cut.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr double genetron_unit = 0.01227184630078125;   // 1/512 of a turn

// A tile (a filled rectangle, corners included) or a square of the second
// picture, cut to the frame and the picture, as the walk hands it over.
struct genetron_draw {
    bool square;
    uint32_t colour;
    picture_source_rect r; // a tile's corners: (x, y) to (w, h)
};

// What one paint reads: the frame's size, the span in which the second
// picture's (and type 2's first picture's) byte positions wrap, the clock.
struct genetron_scene {
    uint32_t *frame;
    const uint8_t *P;
    const picture &Q;
    const genetron_params &p;
    int64_t W, H, G, t;
    // The walk's tiles and squares, in order, drawn once it is done.
    std::vector<genetron_draw> *draws;
};

struct genetron_bytes {
    int32_t b0, b1, b2;
    int64_t o;
};

genetron_bytes genetron_at(const genetron_scene &s, int64_t o)
{
    return {s.P[o], s.P[o + 1], s.P[o + 2], o};
}

// The tile's turn in 3D from its bytes and the clock: about the vertical
// axis, the horizontal axis, then in the picture plane, with no
// perspective; the result scaled around the frame's centre.
void genetron_project(const genetron_scene &s, const genetron_bytes &b, double X, double Y, int64_t &sx, int64_t &sy)
{
    const genetron_params &p = s.p;
    const float a1 = (float)(p.rot_ang1 * genetron_unit * picture_source_sine(s.t + b.b0, p.rot_time1));
    const float a2 = (float)(p.rot_ang2 * genetron_unit * picture_source_sine(s.t + b.b1, p.rot_time2));
    const float a3 = (float)(p.rot_ang3 * genetron_unit * picture_source_sine(s.t + b.b2, p.rot_time3));
    const double s1 = std::sin((double)a1), c1 = std::cos((double)a1);
    const double s2 = std::sin((double)a2), c2 = std::cos((double)a2);
    const double s3 = std::sin((double)a3), c3 = std::cos((double)a3);
    const double z = (double)((p.rot_zrnd > 0 ? b.o % p.rot_zrnd : 0) + 1 + p.rot_zpos);
    const float Xr = (float)(X * c2 - s2 * z);
    const float Zr = (float)(s2 * X + c2 * z);
    const float Yr = (float)(s1 * Zr + c1 * Y);
    const float Xs = (float)(c3 * Xr + s3 * Yr);
    const float Ys = (float)(c3 * Yr - s3 * Xr);
    sx = (((int64_t)Xs * p.scale) >> 8) + (s.W >> 1);
    sy = (((int64_t)Ys * p.scale) >> 8) + (s.H >> 1);
}

// The tile from (x1, y1) to (x2, y2), both corners included, in the colour
// of its bytes.
void genetron_fill(const genetron_scene &s, const genetron_bytes &b, int64_t x1, int64_t y1, int64_t x2, int64_t y2)
{
    if (x1 > s.W || y1 > s.H || x2 < 0 || y2 < 0)
        return;
    x1 = std::clamp<int64_t>(x1, 0, s.W - 1), x2 = std::clamp<int64_t>(x2, 0, s.W - 1);
    y1 = std::clamp<int64_t>(y1, 0, s.H - 1), y2 = std::clamp<int64_t>(y2, 0, s.H - 1);
    const uint32_t colour = (uint32_t)b.b2 << 16 | (uint32_t)b.b1 << 8 | (uint32_t)b.b0;
    s.draws->push_back({false, colour, {x1, y1, x2, y2, 0, 0}});
}

// One square of the second picture blended at level alfa as if its fourth
// bytes were all 255: the picture itself is never written, since it may be
// a cache picture or another channel's frame that others read meanwhile.
void genetron_square(const genetron_scene &s, int64_t x, int64_t y, int64_t size, int64_t ax, int64_t ay)
{
    picture_source_rect r{x, y, size, size, ax, ay};
    if (size <= 0 || !picture_source_clip(r, s.Q))
        return;
    s.draws->push_back({true, 0, r});
}

// The walk's draws in order over frame rows first .. end - 1.
void genetron_draw_rows(const genetron_scene &s, const genetron_draw *draws, size_t count, int64_t first, int64_t end)
{
    const int32_t level = s.p.alfa & 255;
    const int32_t k = level == 255 ? 127 : (255 * level) >> 9;
    const uint8_t *ts = coltab + k * 256, *td = coltab + (127 - k) * 256;
    for (size_t i = 0; i < count; i++) {
        const picture_source_rect &r = draws[i].r;
        if (!draws[i].square) {
            for (int64_t y = std::max(r.y, first); y <= std::min(r.h, end - 1); y++)
                std::fill(s.frame + y * s.W + r.x, s.frame + y * s.W + r.w + 1, draws[i].colour);
            continue;
        }
        for (int64_t j = std::max<int64_t>(0, first - r.y); j < std::min(r.h, end - r.y); j++) {
            uint8_t *d = reinterpret_cast<uint8_t *>(s.frame + (r.y + j) * x_res + r.x);
            const uint8_t *q = s.Q.pixels + ((r.sy + j) * s.Q.width + r.sx) * 4;
            for (int64_t x = 0; x < r.w; x++, q += 4, d += 4) {
                for (int c = 0; c < 3; c++)
                    d[c] = (uint8_t)(ts[q[c]] + td[d[c]]);
                if (level == 255)
                    d[3] = 255;
            }
        }
    }
}

// The tiles and squares overlap: a few go on the calling thread, many a
// band of rows per thread, every band drawing all of them in order.
void genetron_draw_all(const genetron_scene &s)
{
    const std::vector<genetron_draw> &draws = *s.draws;
    if (draws.size() < 64)
        genetron_draw_rows(s, draws.data(), draws.size(), 0, s.H);
    else
        rows_for_bands((int32_t)s.H, [&](int32_t first, int32_t end) {
            genetron_draw_rows(s, draws.data(), draws.size(), first, end);
        });
}

// The list a paint on this thread records its draws in (render workers
// paint their channels at once).
std::vector<genetron_draw> *genetron_draw_list()
{
    static thread_local std::vector<genetron_draw> list;
    list.clear();
    return &list;
}

// The row of squares that trails a tile, from (xs, ys), counted, sized and
// walked by the second picture's bytes from position p on.
void genetron_squares(const genetron_scene &s, int64_t xs, int64_t ys, int64_t pos)
{
    const genetron_params &p = s.p;
    const uint8_t *Q = s.Q.pixels;
    pos = picture_source_wrap(pos, s.G);
    const int64_t n = ((int64_t)(Q[pos] + Q[pos + 1] + Q[pos + 2]) * p.row_len) / 768;
    const int64_t size = ((int64_t)(Q[pos + 4] + Q[pos + 5] + Q[pos + 6]) * p.row_wid) / 768;
    const int64_t dx = ((int64_t)p.cross3_x * size) >> 9, dy = ((int64_t)p.cross3_y * size) >> 9;
    int64_t x = xs, y = ys, ax = xs, ay = ys, r = pos + 4;
    for (int64_t k = 0; k < n; k++) {
        x += dx, y += dy;
        if (x < 0)
            x += s.W;
        if (y < 0)
            y += s.H;
        if (x >= s.W) {
            x %= s.W;
            y = (y + dy) % s.H;
        }
        const int64_t v = Q[r];
        ax = picture_source_wrap(((v - p.cross2_x) >> 2) + ax, s.W);
        ay = picture_source_wrap(((v - p.cross2_y) >> 2) + ay, s.H);
        genetron_square(s, x, y, size, ax, ay);
        r = (r + 4) % s.G;
    }
}

// A cell's displaced place before the turn, and its tile's size.
struct genetron_cell {
    int64_t px, py, w, h;
};

genetron_cell genetron_cell_at(const genetron_scene &s, const genetron_bytes &b, int64_t x0, int64_t y0)
{
    const genetron_params &p = s.p;
    const int64_t dx = ((int64_t)b.b1 << 8) | (int64_t)(b.b0 - 128);
    const int64_t dy = (int64_t)b.b1 + (int64_t)b.b2 * 256 - 128;
    genetron_cell c;
    c.px = (int64_t)((float)x0 + p.pos_x + (float)dx) % s.W;
    c.py = (int64_t)(p.pos_y + (float)y0 + (float)dy) % s.H;
    c.w = ((int64_t)(b.b0 + b.b1 + b.b2) * p.size_x) >> 9;
    c.h = ((int64_t)(b.b0 ^ b.b1 ^ b.b2) * p.size_y) >> 9;
    return c;
}

// The tile's size cut to the frame: a negative corner moves in, shrinking
// the tile; a tile reaching the right or bottom edge ends `cut` pixels
// before it (1 for cells and particles, 0 for the rows of type 1).
void genetron_clamp(const genetron_scene &s, int64_t &x, int64_t &y, int64_t &w, int64_t &h, int64_t cut)
{
    if (x < 0)
        w += x, x = 0;
    if (y < 0)
        h += y, y = 0;
    if (x + w >= s.W)
        w = s.W - x - cut;
    if (y + h >= s.H)
        h = s.H - y - cut;
}

int64_t genetron_cell_width(const genetron_scene &s)
{
    return std::max<int64_t>(s.W / std::max(s.p.len_x, 1), 1);
}

int64_t genetron_cell_height(const genetron_scene &s)
{
    return std::max<int64_t>(s.H / std::max(s.p.len_y, 1), 1);
}

bool genetron_scene_ok(uint32_t *frame, const uint8_t *first, const picture &second)
{
    return frame && first && second.pixels && second.width == x_res && second.height == y_res &&
           (int64_t)x_res * y_res * 4 - 12 > 0;
}

}  // namespace

// Type 0: a tile per grid cell, row by row.
void genetron_paint_type0(uint32_t *frame, const uint8_t *first, const picture &second, const genetron_params &p)
{
    if (!genetron_scene_ok(frame, first, second))
        return;
    const genetron_scene s{frame, first, second, p, x_res, y_res, (int64_t)x_res * y_res * 4 - 12, engine_time,
                           genetron_draw_list()};
    const int64_t cw = genetron_cell_width(s), ch = genetron_cell_height(s);
    for (int64_t y0 = 0; y0 < s.H; y0 += ch)
        for (int64_t x0 = 0; x0 < s.W; x0 += cw) {
            const genetron_bytes b = genetron_at(s, 4 * (x0 + y0 * s.W));
            genetron_cell c = genetron_cell_at(s, b, x0, y0);
            int64_t sx, sy;
            genetron_project(s, b, (double)(c.px - (s.W >> 1)), (double)(c.py - (s.H >> 1)), sx, sy);
            genetron_clamp(s, sx, sy, c.w, c.h, 1);
            if (c.w > 0 && c.h > 0)
                genetron_fill(s, b, sx, sy, sx + c.w, sy + c.h);
            genetron_squares(s, sx + c.w, sy, b.o);
        }
    genetron_draw_all(s);
}

// Type 1: one tile per frame row, the mean of the row's cells (over a
// fixed 12, not the count), turned by the bytes of the row's last cell.
// The cells are not turned, so their cut to the frame takes their
// displaced place.
void genetron_paint_type1(uint32_t *frame, const uint8_t *first, const picture &second, const genetron_params &p)
{
    if (!genetron_scene_ok(frame, first, second))
        return;
    const genetron_scene s{frame, first, second, p, x_res, y_res, (int64_t)x_res * y_res * 4 - 12, engine_time,
                           genetron_draw_list()};
    const int64_t cw = genetron_cell_width(s);
    for (int64_t y = 0; y < s.H; y++) {
        int64_t sum_x = 0, sum_y = 0, sum_w = 0, sum_h = 0;
        genetron_bytes b{};
        for (int64_t x0 = 0; x0 < s.W; x0 += cw) {
            b = genetron_at(s, 4 * (x0 + y * s.W));
            genetron_cell c = genetron_cell_at(s, b, x0, y);
            genetron_clamp(s, c.px, c.py, c.w, c.h, 1);
            if (c.w > 0 && c.h > 0)
                sum_x += c.px, sum_y += c.py, sum_w += c.w, sum_h += c.h;
        }
        int64_t sx, sy, tw = sum_w / 12, th = sum_h / 12;
        genetron_project(s, b, (double)(sum_x / 12 - (s.W >> 1)), (double)(sum_y / 12 - (s.H >> 1)), sx, sy);
        genetron_clamp(s, sx, sy, tw, th, 0);
        if (tw > 0 && th > 0)
            genetron_fill(s, b, sx, sy, sx + tw, sy + th);
        genetron_squares(s, sx + tw, sy, 4 * y * s.W);
    }
    genetron_draw_all(s);
}

// Type 2: a tile per grid cell, placed by a particle that the cell's bytes
// push along; tiles that leave one edge come back at the other.
void genetron_paint_type2(uint32_t *frame, const uint8_t *first, const picture &second, genetron_params &p)
{
    if (!genetron_scene_ok(frame, first, second))
        return;
    const genetron_scene s{frame, first, second, p, x_res, y_res, (int64_t)x_res * y_res * 4 - 12, engine_time,
                           genetron_draw_list()};
    const int64_t cw = genetron_cell_width(s), ch = genetron_cell_height(s);
    const int64_t cells = std::max<int64_t>((int64_t)std::max(p.len_x, 1) * std::max(p.len_y, 1), 1);
    const float fx = (float)p.pos_xspeed * 0.00390625f, fy = (float)p.pos_yspeed * 0.00390625f;
    // A true remainder: the single wrap at an edge for every move shorter
    // than the frame (at most 1,534 pixels), and on a smaller frame it
    // still keeps the particles inside.
    auto wrap = [](float v, float size) {
        const float r = std::fmod(v, size);
        return r < 0 ? r + size : r;
    };
    int64_t cy = 0;
    for (int64_t y0 = 0; y0 < s.H; y0 += ch, cy++) {
        int64_t cx = 0;
        for (int64_t x0 = 0; x0 < s.W; x0 += cw, cx++) {
            const int64_t k = std::min<int64_t>((cy * std::max(p.len_x, 1) + cx) % cells, genetron_particles - 1);
            const int64_t o = (4 * (x0 + y0 * s.W)) % s.G;
            const genetron_bytes b = genetron_at(s, o);
            const int32_t b3 = first[o + 3], b4 = first[o + 4];
            float *particle = p.particle[k];
            particle[0] = wrap(particle[0] + fx * (float)(b.b0 - p.cross_x), (float)s.W);
            particle[1] = wrap(particle[1] + fy * (float)(b.b1 - p.cross_y), (float)s.H);
            int64_t sx, sy;
            genetron_project(s, b, (double)((int64_t)particle[0] - (s.W >> 1)),
                             (double)((int64_t)particle[1] - (s.H >> 1)), sx, sy);
            sx = picture_source_wrap(sx, s.W), sy = picture_source_wrap(sy, s.H);
            int64_t w = ((int64_t)(b.b1 + b.b2 + b3) * p.size_x) >> 9;
            int64_t h = ((int64_t)(b.b2 + b3 + b4) * p.size_y) >> 9;
            genetron_clamp(s, sx, sy, w, h, 1);
            if (w > 0 && h > 0)
                genetron_fill(s, b, sx, sy, sx + w, sy + h);
            genetron_squares(s, sx + w, sy, o);
        }
    }
    genetron_draw_all(s);
}
