// Textured-plane stages: 3D PLANE shows the frame on a rectangle turned in
// space, STRETCH on a stretched or skewed quadrilateral, KALEIDO fills the
// frame with mirrored tiles of a small region around its centre. Each
// swaps the input into the slot's work frame, where it serves as the
// texture, and draws textured triangles into the frame.
//
// Threads: the thread rendering the set; KALEIDO's tiles are made a row of
// tiles per thread and drawn a band of rows per thread of the row loops.
// The rasterizer keeps its scratch per render slot and thread, so sets of
// different slots draw at the same time.
#include "posteffects/stages/posteffects_stages.h"

#include "core/core_state.h"
#include "core/frame_pool.h"
#include "core/rows.h"
#include "core/source.h"
#include "gfxlib/gfx_3d.h"
#include "gfxlib/gfx_raster.h"
#include "posteffects/posteffects.h"
#include "posteffects/posteffects_gen.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// A screen point with its texture place; depth 1 unless given.
struct plane_point {
    double x, y;
    float u, v;
    float depth = 1.0f;
};

// Screen coordinates far outside the frame are held where an int holds
// them; the rasterizer clips the rest.
int32_t plane_coord(double v)
{
    if (!std::isfinite(v))
        return 0;
    return (int32_t)std::clamp(std::trunc(v), -1e7, 1e7);
}

gfx_vertex plane_vertex(const plane_point &p)
{
    gfx_vertex v{};
    v.sx = plane_coord(p.x);
    v.sy = plane_coord(p.y);
    v.depth = p.depth;
    v.u = p.u;
    v.v = p.v;
    return v;
}

struct plane_target {
    uint32_t *frame;
    const uint32_t *texture;
    int slot;
    // KALEIDO's many small triangles, made by plane_batch_rows and drawn
    // together by plane_draw_batch.
    std::vector<gfx_vertex> *batch = nullptr;

    // One triangle, drawn at once.
    void triangle(const plane_point &a, const plane_point &b, const plane_point &c) const
    {
        gfx_vertex v[3] = {plane_vertex(a), plane_vertex(b), plane_vertex(c)};
        gfx_triangle t{};
        t.v[0] = &v[0];
        t.v[1] = &v[1];
        t.v[2] = &v[2];
        gfx_textured_triangle_texels(frame, slot, &t, texture, x_res, y_res);
    }
};

// The batch made of `rows` rows of `per_row` triangles each, the rows in
// parallel: row(k, at) writes row k's 3 * per_row vertices from `at`
// (plane_put), so the batch holds the triangles in the order a loop over
// the rows would make them.
template <class Row> void plane_batch_rows(const plane_target &target, int32_t rows, int32_t per_row, Row row)
{
    const size_t per = 3 * (size_t)std::max(per_row, 0);
    target.batch->resize((size_t)std::max(rows, 0) * per);
    gfx_vertex *v = target.batch->data();
    rows_for(0, std::max(rows, 0), [&](int64_t k) { row((int32_t)k, v + (size_t)k * per); });
}

// One triangle's vertices at `at`; returns the place after them.
gfx_vertex *plane_put(gfx_vertex *at, const plane_point &a, const plane_point &b, const plane_point &c)
{
    at[0] = plane_vertex(a);
    at[1] = plane_vertex(b);
    at[2] = plane_vertex(c);
    return at + 3;
}

// The steps from `from` below `to`, `step` apart.
int32_t plane_steps(int32_t from, int32_t to, int32_t step)
{
    return to > from && step > 0 ? (int32_t)(((int64_t)to - from + step - 1) / step) : 0;
}

// The batch's triangles (three vertices each), in order: the tiles are
// many and small, so every band of rows draws all of them over its own
// rows.
void plane_draw_batch(const plane_target &target)
{
    gfx_vertex *v = target.batch->data();
    const size_t count = target.batch->size() / 3;
    rows_for_bands(y_res, [&](int32_t first, int32_t end) {
        for (size_t i = 0; i < count; i++) {
            gfx_vertex *k = v + 3 * i;
            gfx_triangle t{};
            t.v[0] = &k[0];
            t.v[1] = &k[1];
            t.v[2] = &k[2];
            if (gfx_triangle_meets_rows(t, first, end))
                gfx_textured_triangle_texels_rows(target.frame, target.slot, &t, target.texture, x_res, y_res, first, end);
        }
    });
}

// Swaps the input into the work frame and hands back where to draw; the
// frame is cleared when asked. False when a buffer is missing.
bool plane_begin(source_ctx *ctx, plane_target &target, bool clear)
{
    uint32_t *work = posteffects_work_frame(ctx);
    if (!work || !*ctx->frame)
        return false;
    posteffects_swap_work(ctx);
    target.frame = static_cast<uint32_t *>(*ctx->frame);
    target.texture = static_cast<const uint32_t *>(frame_pool[pool_scratch + ctx->slot]);
    target.slot = ctx->slot;
    if (clear)
        frame_clear(target.frame);
    return true;
}

} // namespace

// ---- 3D PLANE ----

void posteffects_stage_plane3d(source_ctx *ctx)
{
    posteffect_set *set = static_cast<posteffect_set *>(ctx->params);
    int32_t angle[3] = {set->plane3d_angle_x, set->plane3d_angle_y, set->plane3d_angle_z};
    const uint8_t gen = set->plane3d_angle_gen;
    if (gen && set->plane3d_angle_control < 3) {
        // The selector moves the chosen angle for this frame only.
        int32_t &a = angle[set->plane3d_angle_control];
        int32_t held = a;
        const int32_t used = posteffects_gen_level(set, held, gen, 0, 511, ctx->slot);
        a = gen == 76 || gen == 77 ? held : used;
    }
    plane_target target{};
    if (!plane_begin(ctx, target, true))
        return;
    gfx_matrix m;
    gfx_matrix_identity(&m);
    auto radians = [](int32_t a) { return (float)((a - 256) / 162.9746617566972); };
    gfx_matrix_rotate_x(&m, radians(angle[0]));
    gfx_matrix_rotate_y(&m, radians(angle[1]));
    gfx_matrix_rotate_z(&m, radians(angle[2]));
    const float q = (float)(32 * y_res / x_res);
    const float f = (float)x_res * (float)set->plane3d_scale / 64.0f;
    const float cx[4] = {-32, 32, 32, -32}, cy[4] = {-q, -q, q, q};
    const float tu[4] = {0.0025f, 0.9975f, 0.9975f, 0.0025f}, tv[4] = {0.0025f, 0.0025f, 0.9975f, 0.9975f};
    plane_point p[4];
    for (int k = 0; k < 4; k++) {
        const float x = cx[k] * m.e[0] + cy[k] * m.e[4];
        const float y = cx[k] * m.e[1] + cy[k] * m.e[5];
        const float z = cx[k] * m.e[2] + cy[k] * m.e[6] + 64.0f;
        p[k].x = (double)plane_coord(x * f / z + (float)(x_res / 2)) - 5.0 * set->plane3d_pos_x;
        p[k].y = (double)plane_coord(y * f / z + (float)(y_res / 2)) - 5.0 * set->plane3d_pos_y;
        p[k].u = tu[k];
        p[k].v = tv[k];
        p[k].depth = z;
    }
    target.triangle(p[0], p[1], p[2]);
    target.triangle(p[2], p[3], p[0]);
}

// ---- STRETCH ----

void posteffects_stage_stretch(source_ctx *ctx)
{
    posteffect_set *set = static_cast<posteffect_set *>(ctx->params);
    const int32_t level =
        posteffects_gen_level(set, set->stretch_level, set->stretch_level_gen, 0, 255, ctx->slot);
    const int32_t type = set->stretch_type;
    if (type > 3)
        return;
    plane_target target{};
    if (!plane_begin(ctx, target, true))
        return;
    const double m = 128 - level, w = x_res - 1, h = y_res - 1;
    // Corners top-left, top-right, bottom-left, bottom-right per type.
    const double at[4][4][2] = {
        {{m, 0}, {w - m, 0}, {m, h}, {w - m, h}},
        {{0, m}, {w, m}, {0, h - m}, {w, h - m}},
        {{m, 0}, {w + m, 0}, {-m, h}, {w - m, h}},
        {{0, -m}, {w, m}, {0, h - m}, {w, h + m}},
    };
    plane_point p[4];
    for (int k = 0; k < 4; k++)
        p[k] = {at[type][k][0], at[type][k][1], (float)(k & 1), (float)(k >> 1)};
    target.triangle(p[0], p[1], p[2]);
    target.triangle(p[1], p[3], p[2]);
}

// ---- KALEIDO ----

namespace {

// The pattern's turn about the frame centre: a tile point (x, y) of the
// tile at (X, Y) goes to the screen through it.
struct kaleido_turn {
    float co, sn, cx, cy;

    plane_point place(float x, float y, float tx, float ty, float u, float v) const
    {
        const float a = x + tx - cx, b = y + ty - cy;
        return {(double)plane_coord(co * a + cx - sn * b), (double)plane_coord(a * sn + cy + b * co), u, v};
    }

    // Whole grid steps to add on each side so that the tiles, turned,
    // still cover the frame: the turned frame's bounding box in pattern
    // space reaches past the frame by half the growth of each side.
    int32_t extra_steps(float reach, int32_t step) const
    {
        if (step <= 0 || !(reach > 0.0f))
            return 0;
        return (int32_t)std::ceil(reach / (float)step);
    }
    float reach_x() const { return ((float)x_res * std::fabs(co) + (float)y_res * std::fabs(sn) - (float)x_res) / 2; }
    float reach_y() const { return ((float)x_res * std::fabs(sn) + (float)y_res * std::fabs(co) - (float)y_res) / 2; }
};

void posteffects_kaleido_hex(const plane_target &target, int32_t a, int32_t pos_x, int32_t pos_y,
                             const kaleido_turn &turn)
{
    const float g = (float)(a / 2), h = 0.866f * g, G = turn.cx, D = turn.cy;
    const float c = 0.5f, up = 0.5f - 0.866f * g / (float)y_res;
    const float left = 0.5f - g / (float)x_res, right = 0.5f + g / (float)x_res;
    const float px[9] = {-g, 0, g, -g, 0, g, -g, 0, g}, py[9] = {-h, -h, -h, 0, 0, 0, h, h, h};
    const float pu[9] = {c, c, c, left, c, right, c, c, c}, pv[9] = {c, up, c, c, c, c, c, up, c};
    static const int tris[8][3] = {{0, 1, 3}, {1, 4, 3}, {1, 5, 4}, {1, 2, 5},
                                   {3, 7, 6}, {3, 4, 7}, {4, 5, 7}, {5, 8, 7}};
    const int32_t hc = (int32_t)(0.866 * g), rstep = 2 * hc, cstep = 2 * (a / 2), ae = a & ~1;
    if (rstep <= 0 || cstep <= 0) {
        target.batch->clear();
        return;
    }
    const int32_t ny = turn.extra_steps(turn.reach_y(), rstep), nx = turn.extra_steps(turn.reach_x(), cstep);
    const int32_t f0 = (int32_t)(-2.0f * hc + D - 2.0f * hc * ((D - hc) / (2.0f * hc) + 1.0f));
    const float k = (G - g) / (float)a + 1.0f;
    const int32_t i0 = (int32_t)(-(float)ae + G - (float)a * k);
    const int32_t dy = (int32_t)((double)((float)(a / 2) * (float)-pos_y) * 0.01353125);
    const int32_t dx = pos_x * (a / 2) / 64;
    const int32_t fs = f0 - ny * rstep, is = i0 - nx * cstep;
    const int32_t rows = plane_steps(fs, y_res + rstep + ny * rstep, rstep);
    const int32_t cols = plane_steps(is, x_res + ae + nx * cstep, cstep);
    plane_batch_rows(target, rows, cols * 8, [&](int32_t row, gfx_vertex *at) {
        const float ty = (float)(fs + row * rstep + dy);
        int32_t parity = (int32_t)k - nx;
        for (int32_t col = 0; col < cols; col++, parity++) {
            const float tx = (float)(is + col * cstep - dx);
            const float sx = parity % 2 == 0 ? -1.0f : 1.0f;
            for (const auto &t : tris) {
                plane_point p[3];
                for (int n = 0; n < 3; n++)
                    p[n] = turn.place(sx * px[t[n]], py[t[n]], tx, ty, pu[t[n]], pv[t[n]]);
                at = plane_put(at, p[0], p[1], p[2]);
            }
        }
    });
}

void posteffects_kaleido_diamond(const plane_target &target, int32_t a, int32_t pos_x, int32_t pos_y,
                                 const kaleido_turn &turn)
{
    const float g = (float)(a / 2), G = turn.cx, D = turn.cy;
    const float qx[7] = {-g, 0, g, 0, -g, 0, g}, qy[7] = {0, -g, 0, g, 1.5f * g, 2.5f * g, 1.5f * g};
    const float du = g / (float)x_res, dv = g / (float)y_res;
    // Set A (odd rows) and set B (even rows): triangles and texture places.
    static const int tri[2][6][3] = {{{0, 1, 2}, {2, 3, 0}, {0, 3, 4}, {3, 5, 4}, {3, 2, 6}, {3, 6, 5}},
                                     {{0, 1, 3}, {1, 2, 3}, {0, 5, 4}, {0, 3, 5}, {2, 3, 5}, {2, 6, 5}}};
    const float tu[2][7] = {{0.5f, 0.5f + du, 0.5f, 0.5f - du, 0.5f, 0.5f + du, 0.5f},
                            {0.5f - du, 0.5f, 0.5f + du, 0.5f, 0.5f + du, 0.5f, 0.5f - du}};
    const float tv[2][7] = {{0.5f - dv, 0.5f, 0.5f + dv, 0.5f, 0.5f + dv, 0.5f, 0.5f - dv},
                            {0.5f, 0.5f - dv, 0.5f, 0.5f + dv, 0.5f, 0.5f - dv, 0.5f}};
    const int32_t cstep = 2 * (a / 2), ae = a & ~1, r = ae + a / 4;
    if (cstep <= 0 || r <= 0) {
        target.batch->clear();
        return;
    }
    const int32_t x0 = (int32_t)(-2.0f * a + G - (G / (float)cstep) * (float)cstep);
    const int32_t y0 = (int32_t)(-2.0f * r + D - (D / (float)r) * (float)r);
    const int32_t ox = -(pos_x * (a / 2)) / 64, oy = -(pos_y * (a / 2)) / 64;
    const int32_t ny = turn.extra_steps(turn.reach_y(), r), nx = turn.extra_steps(turn.reach_x(), cstep);
    const int32_t row_parity0 = (int32_t)((D - (float)y0) / (float)r) - ny;
    const int32_t ys = y0 - ny * r, xs = x0 - nx * cstep;
    const int32_t rows = plane_steps(ys, y_res + 2 * r + ny * r, r);
    const int32_t cols = plane_steps(xs, x_res + cstep + nx * cstep, cstep);
    plane_batch_rows(target, rows, cols * 6, [&](int32_t row, gfx_vertex *at) {
        const int set = (row_parity0 + row) % 2 != 0 ? 0 : 1;
        const int32_t y = ys + row * r;
        int32_t col_parity = (int32_t)((G - (float)x0) / (float)cstep + 1.0f) - nx;
        for (int32_t col = 0; col < cols; col++, col_parity++) {
            const int32_t x = xs + col * cstep;
            const float sx = col_parity % 2 == 0 ? -1.0f : 1.0f;
            const float shift = set == 0 ? g : 0.0f;
            const float tx = (float)(x + ox), ty = (float)(y + oy);
            for (const auto &t : tri[set]) {
                plane_point p[3];
                for (int n = 0; n < 3; n++)
                    p[n] = turn.place(sx * qx[t[n]] + shift, qy[t[n]], tx, ty, tu[set][t[n]], tv[set][t[n]]);
                at = plane_put(at, p[0], p[1], p[2]);
            }
        }
    });
}

} // namespace

void posteffects_stage_kaleido(source_ctx *ctx)
{
    posteffect_set *set = static_cast<posteffect_set *>(ctx->params);
    const int32_t a = posteffects_gen_level(set, set->kaleido_size, set->kaleido_size_gen, 32,
                                            std::max(32, y_res), ctx->slot);
    plane_target target{};
    if (!plane_begin(ctx, target, false))
        return;
    const float t = (float)(set->kaleido_rot * 0.049087385203125);
    const kaleido_turn turn{std::cos(t), std::sin(t), (float)(x_res / 2), (float)(y_res / 2)};
    // Kept by the rendering thread from frame to frame, and sized afresh by
    // each frame's tiling (a frame of the same tiling overwrites every
    // vertex).
    thread_local std::vector<gfx_vertex> tiles;
    target.batch = &tiles;
    if (set->kaleido_type == 0)
        posteffects_kaleido_hex(target, a, set->kaleido_pos_x, set->kaleido_pos_y, turn);
    else if (set->kaleido_type == 1)
        posteffects_kaleido_diamond(target, a, set->kaleido_pos_x, set->kaleido_pos_y, turn);
    else
        tiles.clear();
    plane_draw_batch(target);
}
