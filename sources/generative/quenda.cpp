// The maker-named 3D effect's state, its step, its reset, the paint's
// twenty steps and the three face hooks. The layers the paint combines
// live in quenda_layers.cpp, the resources in quenda_resources.cpp.
//
// The paint juggles three frames by pointer: the output O, the scratch P
// and the work frame K. The engine's own buffers stay where they are: P
// and the first O are the effect's frames, K starts as the output buffer,
// and after the paint's exchanges the final O is that same buffer again.
//
// Threads: see quenda.h.
#include "sources/generative/quenda.h"

#include "core/core_state.h"
#include "core/crand.h"
#include "core/frame_pool.h"
#include "core/log.h"
#include "core/source.h"
#include "gfxlib/gfx_draw.h"
#include "gfxlib/gfx_raster.h"
#include "posteffects/posteffects_blur.h"
#include "sources/generative/generative_frame.h"
#include "sources/generative/mk3d_render.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

uint8_t quenda_on;
quenda_record quenda_state;

uint32_t *quenda_frames[2];

void quenda_tick(source_ctx *ctx)
{
    const float steps = ctx ? (float)ctx->step : 0.0f;
    quenda_record &s = quenda_state;
    s.angle_z += 0.005f * steps;
    s.angle_x += 0.0115f * steps;
    s.phase_c -= 0.0075f * steps;
    s.phase_d += 0.0245436926015625f * steps;
    s.dot_counter = (uint8_t)((s.dot_counter + 1) % 32);
    s.colour_index = (s.colour_index + (ctx ? ctx->step : 0)) % quenda_window_rows;
}

void quenda_reset()
{
    quenda_state = {};
    // The paint's own frames too: an odd height leaves the smear's last row
    // as the frame before left it, and a new start should not show that.
    for (uint32_t *f : {quenda_trail, quenda_frames[0], quenda_frames[1]})
        if (f)
            std::memset(f, 0, quenda_frame_pixels * 4);
    gfx_matrix_identity(&quenda_state.camera);
    gfx_matrix_translate(&quenda_state.camera, 0, 0, -200);
}

// ---- the mesh ----------------------------------------------------------------

namespace {

bool drawable(const gfx_triangle *tri)
{
    for (const gfx_vertex *v : tri->v)
        if (!v || mk3d_no_screen(*v))
            return false;
    return true;
}

// A projected coordinate held to eight frame sizes either side, so that
// the conversion to an integer is defined for any depth.
int32_t screen(float v, int32_t size)
{
    const float lim = 8.0f * (float)size;
    if (!(v > -lim))
        return -8 * size;
    return v < lim ? (int32_t)v : 8 * size;
}

}  // namespace

void quenda_mesh_transform(mk3d_mesh *mesh, const gfx_matrix *camera)
{
    gfx_matrix inv, mv;
    if (!mesh || !invert_matrix(camera, &inv))
        return;
    gfx_matrix_multiply(&mv, mesh->transform, inv);
    mk3d_view_space(mesh, mv, inv);
}

void quenda_mesh_project(mk3d_mesh *mesh)
{
    if (!mesh)
        return;
    for (int32_t i = 0; i < mesh->visible_count; i++) {
        gfx_vertex &v = *static_cast<gfx_vertex *>(mesh->visible_vertices[i].item);
        const float z = v.depth;
        // At or behind the camera there is no screen point.
        const bool behind = !(z > 0.0f);
        mk3d_set_no_screen(v, behind);
        v.sx = behind ? 0 : screen(v.owner_f[0] * 4096.0f / z + (float)x_res * 0.5f, x_res);
        v.sy = behind ? 0 : screen((float)y_res * 0.5f - v.owner_f[1] * 4096.0f / z, y_res);
    }
}

// ---- the face hooks -------------------------------------------------------------

namespace {

// The texture window at this turn's row offset.
const uint32_t *texture_window()
{
    const picture &src = quenda_texture_source;
    if (!src.pixels)
        return nullptr;
    return reinterpret_cast<const uint32_t *>(src.pixels) + (size_t)quenda_state.colour_index * quenda_texture_size;
}

// The face's corners moved toward its middle by the pulse (phase d).
void shrunk_corners(const gfx_triangle &tri, int32_t x[3], int32_t y[3])
{
    const gfx_vertex &a = *tri.v[0], &b = *tri.v[1], &c = *tri.v[2];
    const float mx = (float)(a.sx + b.sx + c.sx) / 3.0f, my = (float)(a.sy + b.sy + c.sy) / 3.0f;
    const float t = 0.5f + 0.5f * std::sin(quenda_state.phase_d);
    for (int k = 0; k < 3; k++) {
        x[k] = screen(mx + ((float)tri.v[k]->sx - mx) * t, x_res);
        y[k] = screen(my + ((float)tri.v[k]->sy - my) * t, y_res);
    }
}

const uint8_t outline_red[3] = {200, 0, 0};

// The band forms of the textured and the outline pass (the shaded pass
// moves the mesh's corners and draws colours from the generator, so its
// faces go one by one). The shrunk outline stays within the face, so the
// rows the face meets hold it.
void band_texture(uint32_t *frame, int view, const gfx_triangle *tri, int32_t first, int32_t end)
{
    const uint32_t *texels = texture_window();
    if (drawable(tri) && texels)
        gfx_textured_triangle_texels_rows(frame, view, tri, texels, quenda_texture_size, quenda_texture_size,
                                          first, end);
}

void band_flat(uint32_t *frame, int, const gfx_triangle *tri, int32_t first, int32_t end)
{
    if (!drawable(tri))
        return;
    int32_t x[3], y[3];
    shrunk_corners(*tri, x, y);
    gfx_line_aa_rows(frame, x[0], y[0], x[1], y[1], outline_red, 255, 0, first, end);
    gfx_line_aa_rows(frame, x[0], y[0], x[2], y[2], outline_red, 255, 0, first, end);
    gfx_line_aa_rows(frame, x[2], y[2], x[1], y[1], outline_red, 255, 0, first, end);
}

}  // namespace

void quenda_face_texture(uint32_t *frame, int view, gfx_triangle *tri)
{
    const uint32_t *texels = texture_window();
    if (drawable(tri) && texels)
        gfx_textured_triangle_texels(frame, view, tri, texels, quenda_texture_size, quenda_texture_size);
}

void quenda_face_flat(uint32_t *frame, int, gfx_triangle *tri)
{
    if (!drawable(tri))
        return;
    int32_t x[3], y[3];
    shrunk_corners(*tri, x, y);
    gfx_line_aa(frame, x[0], y[0], x[1], y[1], outline_red, 255, 0);
    gfx_line_aa(frame, x[0], y[0], x[2], y[2], outline_red, 255, 0);
    gfx_line_aa(frame, x[2], y[2], x[1], y[1], outline_red, 255, 0);
}

namespace {

// One dotted edge: dots every `step` along the longer axis from the end
// with the smaller coordinate there, the other coordinate in 16.16.
void dotted_edge(uint32_t *frame, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t step, uint32_t colour)
{
    if (gfx_clip_line(&x0, &y0, &x1, &y1) != 0)
        return;
    const bool along_x = std::abs(x1 - x0) > std::abs(y1 - y0);
    if (along_x ? x0 > x1 : y0 > y1)
        std::swap(x0, x1), std::swap(y0, y1);
    const int64_t major = along_x ? x1 - x0 : y1 - y0, minor = along_x ? y1 - y0 : x1 - x0;
    const int64_t add = major == 0 ? 0 : (minor * 65536 / major) * step;
    int64_t pos = (int64_t)(along_x ? y0 : x0) * 65536;
    for (int64_t d = 0; d <= major; d += step, pos += add) {
        const int64_t x = along_x ? x0 + d : pos >> 16, y = along_x ? pos >> 16 : y0 + d;
        frame[y * x_res + x] = colour;
    }
}

}  // namespace

void quenda_face_shaded(uint32_t *frame, int, gfx_triangle *tri)
{
    if (!drawable(tri))
        return;
    const uint32_t red = (uint32_t)crand() % 32, green = (uint32_t)crand() % 128, blue = (uint32_t)crand() % 192;
    const uint32_t colour = red << 16 | green << 8 | blue;
    // The mesh's own vertices move: a corner several faces share moves
    // again with each of them (the next projection starts afresh).
    const float f = std::sin(quenda_state.phase_d) / 6.0f + 1.2f;
    for (gfx_vertex *v : tri->v) {
        v->sx = screen(((float)v->sx - 320.0f) * f + 320.0f, x_res);
        v->sy = screen(((float)v->sy - 240.0f) * f + 240.0f, y_res);
    }
    const int32_t dc = quenda_state.dot_counter;
    const int32_t step = (dc < 16 ? dc : 31 - dc) + 2;
    const gfx_vertex &a = *tri->v[0], &b = *tri->v[1], &c = *tri->v[2];
    dotted_edge(frame, a.sx, a.sy, b.sx, b.sy, step, colour);
    dotted_edge(frame, a.sx, a.sy, c.sx, c.sy, step, colour);
    dotted_edge(frame, c.sx, c.sy, b.sx, b.sy, step, colour);
}

// ---- the paint -------------------------------------------------------------------

namespace {

void pass(uint32_t *frame, int view, mk3d_face_hook hook, mk3d_face_band_hook band = nullptr)
{
    mk3d_face_hooks[view] = hook;
    mk3d_build_triangles(frame, view, quenda_mesh, 0, 0, band);
}

// Steps 2 to 4 and 7: the mesh placed for this frame and drawn with the
// given hooks.
void place_mesh(int view)
{
    const quenda_record &s = quenda_state;
    gfx_matrix &m = quenda_mesh->transform;
    gfx_matrix_identity(&m);
    gfx_matrix_rotate_z(&m, s.angle_z);
    gfx_matrix_scale_w(&m, 0.1f);
    gfx_matrix_translate(&m, 0, 0, 100);
    gfx_matrix_rotate_x(&m, s.angle_x);
    gfx_view_near[view] = 100;
    gfx_view_far[view] = 1000;
    gfx_mesh_cull(view, quenda_mesh, &s.camera);
    quenda_mesh_transform(quenda_mesh, &s.camera);
    quenda_mesh_project(quenda_mesh);
}

// Step 11: the light-luma blur writes into the slot's scratch frame and
// exchanges it with the frame it read. The slot lends the effect's own
// frame for the call and gets its buffer back at once.
void blur(uint32_t *&o, uint32_t *&p, int view, int32_t level)
{
    void *&slot = frame_pool[pool_scratch + view];
    void *const kept = slot;
    slot = p;
    void *frame = o;
    posteffects_luma_blur(&frame, view, level);
    slot = kept;
    p = o;
    o = static_cast<uint32_t *>(frame);
}

bool too_small_logged;

}  // namespace

void quenda_paint(source_ctx *ctx)
{
    if (!ctx || !ctx->frame || !*ctx->frame || x_res <= 0 || y_res <= 0)
        return;
    auto *const out = static_cast<uint32_t *>(*ctx->frame);
    const int view = ctx->slot;
    const size_t pixels = (size_t)x_res * (size_t)y_res;
    if (x_res < quenda_min_width || y_res < quenda_min_height || view >= mk3d_view_count || !quenda_trail ||
        !quenda_frames[0] || !quenda_frames[1] || quenda_frame_pixels != pixels) {
        if (!too_small_logged)
            engine_log("quenda: needs a %dx%d frame and its buffers; the output is cleared", quenda_min_width,
                       quenda_min_height);
        too_small_logged = true;
        std::memset(out, 0, pixels * 4);
        return;
    }
    const mk3d_face_hook kept_hook = mk3d_face_hooks[view];
    uint32_t *o = quenda_frames[0], *p = quenda_frames[1], *k = out, *const t = quenda_trail;
    // Whole frames (quenda_frame_pixels is the frame's size) are cleared
    // and copied over the row threads.
    auto clear = [](uint32_t *f) { frame_clear(f); };

    clear(o);                                                       // 1
    if (quenda_mesh) {
        place_mesh(view);                                           // 2, 3
        pass(o, view, quenda_face_texture, band_texture);           // 4
        pass(o, view, quenda_face_flat, band_flat);
    }
    const int32_t h = y_res / 2;                                    // 5
    quenda_smear_rows(p, o + (size_t)(h - 1) * x_res, h, 1);
    quenda_smear_rows(p + (size_t)h * x_res, o + (size_t)(h - 1) * x_res, h, 2);
    std::swap(o, p), std::swap(o, k);                               // 6
    clear(o);
    if (quenda_mesh)
        pass(o, view, quenda_face_shaded);                          // 7
    quenda_trail_step(t, o, k);                                     // 8, 9
    std::swap(o, k), std::swap(o, p);                               // 10
    const double lift = 0.5 + 0.5 * std::sin((double)quenda_state.phase_c);
    blur(o, p, view, (uint8_t)(int32_t)(32.0 + 64.0 * lift));       // 11
    std::swap(o, k);                                                // 12
    quenda_add_scaled_twice(o, k, p, 127);
    const int32_t gain = 256 - std::abs((int32_t)(256.0f * std::sin(quenda_state.phase_c)));
    quenda_wobble(k, p, o, gain);                                   // 13
    std::swap(o, k);                                                // 14
    quenda_draw_credits(o);                                         // 15
    quenda_add_overlay(o);                                          // 16
    std::swap(o, k);                                                // 17
    quenda_zoom(p, k);                                              // 18
    quenda_outline(o, p);                                           // 19, 20
    mk3d_face_hooks[view] = kept_hook;
    // The exchanges bring the output buffer back as the final frame.
    frame_copy(out, o);
}
