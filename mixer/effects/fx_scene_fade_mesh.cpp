// The scene fades that draw meshes, and what they need prepared once at
// the mixer start-up: the blow grid of 2,400 triangles that fly apart, the
// frame store of the motion fade, and the four banner bands that turn into
// place in perspective. Banner variants 0..3 slide the bands flat.
//
// Threads: engine thread (the mixer start-up and mixer_do). The meshes
// draw through render slot 0, whose channel renders on the engine thread
// too, never at the same time; the blow fade shares the frame's rows out
// over the row loops' threads.
#include "mixer/effects/fx_scene.h"

#include "core/config.h"
#include "core/core_state.h"
#include "core/crand.h"
#include "core/frame_pool.h"
#include "core/log.h"
#include "core/rows.h"
#include "gfxlib/gfx_raster.h"

#include <algorithm>
#include <cmath>
#include <cstring>

gfx_vertex blow_vertices[(fx_blow_rows + 1) * (fx_blow_cols + 1)];
gfx_triangle blow_triangles[fx_blow_particle_count];
fx_blow_particle blow_particles[fx_blow_particle_count];
void *motion_frames[fx_motion_frames_max];
int32_t motion_times[fx_motion_frames_max];
int32_t motion_count;
int32_t motion_max = 1;
gfx_vertex banner_vertices[16];
gfx_triangle banner_triangles[8];

// Screen positions beyond this draw nothing; holding them there keeps the
// conversion to int32 defined (a band seen edge-on projects to infinity).
static constexpr double fx_screen_limit = 1 << 20;

static int32_t fx_screen(double v)
{
    if (!(v > -fx_screen_limit))
        return (int32_t)-fx_screen_limit;
    if (!(v < fx_screen_limit))
        return (int32_t)fx_screen_limit;
    return (int32_t)v;
}

// ---- set-up ----

static gfx_vertex &fx_grid(int r, int k)
{
    return blow_vertices[r * (fx_blow_cols + 1) + k];
}

static void fx_blow_grid_build()
{
    const int32_t w = x_res, h = y_res;
    for (int r = 0; r <= fx_blow_rows; r++) {
        for (int k = 0; k <= fx_blow_cols; k++) {
            gfx_vertex &v = fx_grid(r, k);
            v = gfx_vertex{};
            v.sx = k < fx_blow_cols ? w * k / fx_blow_cols : w - 1;
            v.sy = h * r / fx_blow_rows;
            if (v.sy == h)
                v.sy = h - 1;
            v.owner_i = 1;
            v.u = k < fx_blow_cols ? (float)k / fx_blow_cols : 1.0f;
            v.v = (float)r / fx_blow_rows;
            v.depth = 10.0f;
        }
    }
    // Two triangles per cell, split from the upper-right to the lower-left
    // corner; each is one particle with its centre.
    for (int r = 0; r < fx_blow_rows; r++) {
        for (int k = 0; k < fx_blow_cols; k++) {
            const int n = r * fx_blow_cols + k;
            gfx_triangle &a = blow_triangles[2 * n];
            gfx_triangle &b = blow_triangles[2 * n + 1];
            a = gfx_triangle{};
            b = gfx_triangle{};
            a.v[0] = &fx_grid(r, k);
            a.v[1] = &fx_grid(r, k + 1);
            a.v[2] = &fx_grid(r + 1, k);
            b.v[0] = &fx_grid(r, k + 1);
            b.v[1] = &fx_grid(r + 1, k);
            b.v[2] = &fx_grid(r + 1, k + 1);
            blow_particles[2 * n].cx = (float)((fx_grid(r, k).sx + fx_grid(r, k + 1).sx) / 2);
            blow_particles[2 * n].cy = (float)((fx_grid(r, k).sy + fx_grid(r + 1, k).sy) / 2);
            blow_particles[2 * n + 1].cx = (float)((fx_grid(r + 1, k).sx + fx_grid(r + 1, k + 1).sx) / 2);
            blow_particles[2 * n + 1].cy = (float)((fx_grid(r, k + 1).sy + fx_grid(r + 1, k).sy) / 2);
        }
    }
}

// The store belongs to the fades and lives until exit; building it again
// (a new frame size) first returns the frames of the last build.
static size_t motion_frame_bytes;

static void fx_motion_store_build()
{
    motion_max = 1;
    if (config_has("preset_xfmotion_frames"))
        motion_max = std::clamp(config_int("preset_xfmotion_frames"), 1, fx_motion_frames_max);
    motion_count = 0;
    for (int n = 0; n < fx_motion_frames_max; n++) {
        mem_free(motion_frames[n], motion_frame_bytes);
        motion_frames[n] = nullptr;
        motion_times[n] = 0;
    }
    motion_frame_bytes = frame_bytes();
    for (int n = 0; n < motion_max; n++)
        motion_frames[n] = mem_alloc(motion_frame_bytes);
}

static void fx_banner_mesh_build()
{
    const int32_t w = x_res, h = y_res, q = h >> 2;
    const float hw = (float)(w / 2), hh = (float)(h / 2);
    for (int b = 0; b < 4; b++) {
        const float bottom = (float)(b * q) - hh, top = (float)((b + 1) * q) - hh;
        const float v_bottom = 1.0f - (float)(b * q) / (float)h;
        const float v_top = 1.0f - (float)((b + 1) * q - 1) / (float)h;
        const float xs[4] = {-hw, (float)(w - 1) - hw, (float)(w - 1) - hw, -hw};
        const float ys[4] = {bottom, bottom, top, top};
        const float us[4] = {0, 1, 1, 0};
        const float vs[4] = {v_bottom, v_bottom, v_top, v_top};
        for (int c = 0; c < 4; c++) {
            gfx_vertex &v = banner_vertices[4 * b + c];
            v = gfx_vertex{};
            v.x = xs[c];
            v.y = ys[c];
            v.z = 256.0f;
            v.u = us[c];
            v.v = vs[c];
        }
        gfx_triangle &t0 = banner_triangles[2 * b];
        gfx_triangle &t1 = banner_triangles[2 * b + 1];
        t0 = gfx_triangle{};
        t1 = gfx_triangle{};
        t0.v[0] = &banner_vertices[4 * b];
        t0.v[1] = &banner_vertices[4 * b + 1];
        t0.v[2] = &banner_vertices[4 * b + 2];
        t1.v[0] = &banner_vertices[4 * b];
        t1.v[1] = &banner_vertices[4 * b + 2];
        t1.v[2] = &banner_vertices[4 * b + 3];
    }
}

void fx_scene_fade_setup()
{
    fx_blow_grid_build();
    fx_motion_store_build();
    fx_banner_mesh_build();
}

// ---- blow ----

static float fx_blow_speed()
{
    float magnitude = (float)(crand() % 128) * 0.00390625f + 0.25f;
    return crand() % 2 == 1 ? magnitude : -magnitude;
}

void fx_scene_fade_blow_init(uint32_t *)
{
    for (fx_blow_particle &p : blow_particles) {
        p.vx = fx_blow_speed();
        p.vy = fx_blow_speed();
        p.spin = (float)(crand() % 128 - 64) * 0.0009765625f;
    }
}

// The particles where they have flown to, made by the engine thread each
// step, then drawn a band of rows per thread of the row loops.
static gfx_vertex blow_moved[fx_blow_particle_count][3];
static gfx_triangle blow_moved_triangles[fx_blow_particle_count];

void fx_scene_fade_blow(uint32_t *dst, uint32_t *snap, const uint32_t *live, int32_t elapsed, int32_t, int32_t)
{
    frame_copy(dst, live);
    picture texture = fx_frame_picture(snap);
    const float t = (float)elapsed;
    for (int i = 0; i < fx_blow_particle_count; i++) {
        const fx_blow_particle &p = blow_particles[i];
        const float a = p.spin * t;
        const double tx = p.cx + p.vx * t, ty = p.cy + p.vy * t;
        const double cs = std::cos((double)a), sn = std::sin((double)a);
        gfx_vertex *moved = blow_moved[i];
        gfx_triangle &tri = blow_moved_triangles[i];
        tri = blow_triangles[i];
        for (int c = 0; c < 3; c++) {
            moved[c] = *blow_triangles[i].v[c];
            const double x = moved[c].sx - p.cx, y = moved[c].sy - p.cy;
            moved[c].sx = fx_screen(tx + x * cs + y * sn);
            moved[c].sy = fx_screen(ty - x * sn + y * cs);
            tri.v[c] = &moved[c];
        }
        tri.texture = &texture;
    }
    // The particles overlap as they fly: every band draws all of them in
    // order over its own rows.
    rows_for_bands(y_res, [&](int32_t first, int32_t end) {
        for (int i = 0; i < fx_blow_particle_count; i++) {
            if (gfx_triangle_meets_rows(blow_moved_triangles[i], first, end))
                gfx_textured_triangle_rows(dst, 0, &blow_moved_triangles[i], first, end);
        }
    });
}

// ---- banner ----

// Band b of src (rows b x q ..) into dst with its top-left corner at
// (x, y), clipped to the frame.
static void fx_banner_band(uint32_t *dst, const uint32_t *src, int32_t b, int32_t q, int64_t x, int64_t y)
{
    const int64_t w = x_res;
    const int64_t col0 = std::max<int64_t>(0, -x), col1 = std::min<int64_t>(w, w - x);
    if (col0 >= col1)
        return;
    for (int32_t r = 0; r < q; r++) {
        const int64_t to = y + r;
        if (to < 0 || to >= y_res)
            continue;
        const uint32_t *from = src + (size_t)(b * q + r) * x_res;
        memcpy(dst + (size_t)to * x_res + (col0 + x), from + col0, (size_t)(col1 - col0) * 4);
    }
}

// The bands turn about their own centre lines; vertex screen positions are
// held inside the rasterizer's reach before their conversion.
static void fx_banner_turn(uint32_t *dst, const uint32_t *src, int32_t elapsed, int32_t duration)
{
    const int32_t q = y_res >> 2;
    const double turn = 3.141592653 * (double)(float)elapsed / (double)(float)duration;
    for (int n = 0; n < 16; n++) {
        gfx_vertex &v = banner_vertices[n];
        const int b = n >> 2;
        const float a = (float)std::max(0.0, b * 0.4151053221763635 + 0.9497106671333313 - turn);
        const float m = (float)(b * q - (y_res >> 1) + (y_res >> 3));
        const float y1 = v.y - m, z1 = v.z - 256.0f;
        const float ny = std::cos(a) * y1 + std::sin(a) * z1;
        const float nz = std::cos(a) * z1 - std::sin(a) * y1 + 256.0f;
        v.owner_f[0] = v.x;
        v.owner_f[1] = ny + m;
        v.depth = nz;
        const double d = nz <= 0.0001f ? 0.00001 : (double)nz;
        v.sx = fx_screen((double)v.x * 256.0 / d + (double)(x_res >> 1));
        v.sy = fx_screen((double)(y_res >> 1) - ((double)ny + m) * 256.0 / d);
    }
    picture texture = fx_frame_picture(src);
    for (int t = 7; t >= 0; t--) {
        banner_triangles[t].texture = &texture;
        gfx_textured_triangle(dst, 0, &banner_triangles[t]);
        banner_triangles[t].texture = nullptr;
    }
}

void fx_scene_fade_banner(uint32_t *dst, uint32_t *snap, const uint32_t *live, int32_t elapsed,
                          int32_t duration, int32_t param)
{
    const uint32_t *src = param == 0 ? snap : live;
    frame_copy(dst, param == 0 ? live : snap);
    const int64_t w = x_res, q4 = x_res >> 2;
    const int32_t q = y_res >> 2;
    for (int32_t b = 0; b < 4 && param >= 0 && param <= 3; b++) {
        const int64_t top = (int64_t)b * q;
        if (param == 0) {
            const int64_t d = std::min((w + b * q4) * elapsed / duration, w);
            fx_banner_band(dst, src, b, q, b % 2 == 0 ? -d : d, top);
        } else if (param == 1) {
            const int64_t d = (w + 3 * q4) * elapsed / duration;
            const int64_t x = b % 2 == 0 ? std::max<int64_t>(0, w - d + b * q4) : std::min<int64_t>(0, d - w - b * q4);
            fx_banner_band(dst, src, b, q, x, top);
        } else if (param == 2) {
            fx_banner_band(dst, src, b, q, 0, y_res - (int64_t)(4 - b) * q * elapsed / duration);
        } else {
            fx_banner_band(dst, src, b, q, 0, (int64_t)(b + 1) * q * elapsed / duration - q);
        }
    }
    if (param == 4)
        fx_banner_turn(dst, src, elapsed, duration);
}
