// mk-3d's paint: the kept and cleared background, up to two models each
// moved, culled, projected and drawn in its textured, flat, wire and dots
// passes, the merge layer between them, the levels and the kept frame.
//
// Threads: a channel paints with the view numbered like it on its own
// render thread; everything written here is that channel's (its block, its
// kept frame, its view's tables, its merge index, its channel pictures).
#include "sources/generative/mk3d_render.h"

#include "core/core_state.h"
#include "core/engine_clock.h"
#include "core/frame_pool.h"
#include "sources/generative/generative_frame.h"
#include "core/source.h"
#include "gfxlib/gfx_picture.h"
#include "sources/picture/picture_source.h"

#include <algorithm>
#include <climits>
#include <vector>

namespace {

constexpr double two_pi = 6.283185306, pi = 3.141592653;

// The fields one model's steps read, with model 1's or model 2's names.
struct model_fields {
    int32_t txt;
    uint8_t tmap, flat, on, dots, master;
    int32_t flat_level, line, line_width, alfa, dots_alfa, effect, effect_level;
    const uint8_t *line_colour, *flat_colour;
    uint8_t *show;
    int32_t show_time, show_start;
    const mk3d_transform *t;
    const mk3d_dot_style_record *dots_style;
};

model_fields fields_of(mk3d_params &p, int second)
{
    if (second == 0)
        return {p.model_txt,        p.model_tmap,     p.model_flat,          p.model_on,
                p.model_dots,       p.master_obj1_on, p.model_flat_level,    p.model_line,
                p.model_line_width, p.model_alfa,     p.model_dots_alfa,     p.render_effect,
                p.render_effect_level, &p.col[0],     &p.col[9],             &p.show_effect_obj1,
                p.show_effect_obj1_time, p.show_effect_obj1_start, &p.t1,    &mk3d_dot_style[0]};
    return {p.model2_txt,        p.model2_tmap,     p.model2_flat,         p.model2_on,
            p.model2_dots,       p.master_obj2_on,  p.model2_flat_level,   p.model2_line,
            p.model2_line_width, p.model2_alfa,     p.model2_dots_alfa,    p.render2_effect,
            p.render2_effect_level, &p.col[3],      &p.col[12],            &p.show_effect_obj2,
            p.show_effect_obj2_time, p.show_effect_obj2_start, &p.t2,    &mk3d_dot_style[1]};
}

// Per channel and model, the picture record a channel frame is seen through.
picture channel_pictures[mk3d_channel_count][2];

// Step B: the mesh's texture, or false when it is drawn untextured.
bool set_texture(const model_fields &f, int second, int channel, mk3d_mesh *mesh, uint32_t *frame)
{
    if (!f.tmap || !(mk3d_texture_count > 0 || f.txt < 0))
        return false;
    picture *pic = nullptr;
    if (f.txt >= -4 && f.txt <= -1) {
        const int from = -f.txt - 1;
        void *pixels = frame_pool[pool_prev_channel[from]];
        if (from == channel) {
            // The channel's own frame as it stands now, through its kept copy.
            pixels = frame_pool[pool_scratch + channel];
            frame_copy(pixels, frame);
        } else if (pixels) {
            mixer_input_used[channel][from] = 1;
        }
        if (!pixels)
            return false;
        pic = &channel_pictures[channel][second];
        *pic = picture{gfx_kind_32bit, x_res, y_res, static_cast<uint8_t *>(pixels), nullptr, nullptr, 0};
    } else if (f.txt >= 0 && f.txt < mk3d_texture_count) {
        pic = mk3d_textures[f.txt];
    }
    if (!pic || !pic->pixels || pic->kind != gfx_kind_32bit)
        return false;
    for (int32_t i = 0; i < mesh->face_count; i++)
        mesh->faces[i].texture = pic;
    return true;
}

// Step C: the motion values, blended from the stored ones while a master
// morph runs. The product of a long morph's elapsed time and a large step
// passes 32 bits, so the blend is done in 64.
struct motion {
    int32_t scale, hor_s, hor_e, pos[3], rot[3];
};

motion motion_of(const mk3d_params &p, const mk3d_transform &now_t, const mk3d_transform &stored, int32_t now)
{
    const mk3d_transform &t = now_t;
    motion m{t.scale, t.hor_s, t.hor_e, {t.pos_x, t.pos_y, t.pos_z}, {t.rot_x, t.rot_y, t.rot_z}};
    const int64_t s = p.master_morph_start, time = p.master_morph_time;
    if (s == -1 || time == 0 || (int64_t)now >= s + time)
        return m;
    const motion from{stored.scale, stored.hor_s, stored.hor_e, {stored.pos_x, stored.pos_y, stored.pos_z},
                      {stored.rot_x, stored.rot_y, stored.rot_z}};
    auto blend = [&](int32_t a, int32_t b) {
        const int64_t v = a + ((int64_t)now - s) * ((int64_t)b - a) / time;
        return (int32_t)std::clamp<int64_t>(v, INT32_MIN, INT32_MAX);
    };
    m.scale = blend(from.scale, m.scale);
    m.hor_s = blend(from.hor_s, m.hor_s);
    m.hor_e = blend(from.hor_e, m.hor_e);
    for (int a = 0; a < 3; a++) {
        m.pos[a] = blend(from.pos[a], m.pos[a]);
        m.rot[a] = blend(from.rot[a], m.rot[a]);
    }
    return m;
}

// Step D: the mesh matrix, translation first, then the homogeneous scale
// and the three rotations (each factor acts before those already in).
gfx_matrix mesh_matrix(const mk3d_params &p, const model_fields &f, const motion &m, int second, int32_t now)
{
    const mk3d_transform &t = *f.t;
    const double m1 = f.master ? 1.0 : 0.0;
    const int32_t amp[3] = {t.pos_xa, t.pos_ya, t.pos_za}, period[3] = {t.pos_xs, t.pos_ys, t.pos_zs};
    const int32_t master_pos[3] = {p.master_pos_x, p.master_pos_y, p.master_pos_z};
    const int32_t drift_by[3] = {p.pos_x_add, p.pos_y_add, p.pos_z_add};
    const int32_t drift_from[3] = {p.pos_x_add_start, p.pos_y_add_start, p.pos_z_add_start};
    double at[3];
    for (int a = 0; a < 3; a++) {
        at[a] = m.pos[a] / 10.0 + amp[a] * mk3d_wave(now, period[a]) + m1 * master_pos[a];
        if (second == 0 && drift_by[a] != 0)
            at[a] += ((double)now - drift_from[a]) / drift_by[a];
    }
    gfx_matrix out;
    gfx_matrix_identity(&out);
    gfx_matrix_translate(&out, (float)at[0], (float)at[1], (float)at[2]);
    double scale = (m.scale + m1 * p.master_scale) / 2048.0;
    if (t.scale_time != 0)
        scale += t.scale_amp / 2048.0 * mk3d_wave(now, t.scale_time);
    gfx_matrix_scale_w(&out, (float)scale);

    const int32_t rot_amp[3] = {t.rot_xa, t.rot_ya, t.rot_za}, rot_period[3] = {t.rot_xs, t.rot_ys, t.rot_zs};
    const int32_t spin[3] = {t.rot_xadd, t.rot_yadd, t.rot_zadd};
    const int32_t master_rot[3] = {p.master_rot_x, p.master_rot_y, p.master_rot_z};
    void (*rotate[3])(gfx_matrix *, float) = {gfx_matrix_rotate_x, gfx_matrix_rotate_y, gfx_matrix_rotate_z};
    for (int a = 0; a < 3; a++) {
        double angle = (two_pi * m.rot[a] + rot_amp[a] * mk3d_wave(now, rot_period[a])) / 1024.0;
        if (spin[a] != 0)
            angle += 2.0 * pi * (double)((int64_t)now % spin[a]) / spin[a];
        angle += m1 * master_rot[a] * pi / 4096.0;
        rotate[a](&out, (float)angle);
    }
    return out;
}

// Step F: cull, then the listed vertices into view space and onto the
// screen, the listed normals turned by the matrix's rotation. A vertex at
// or behind the camera gets no screen point.
bool place(int view, mk3d_mesh *mesh, const gfx_matrix &m)
{
    mesh->transform = m;
    gfx_matrix camera;
    gfx_matrix_identity(&camera);
    if (!gfx_mesh_cull(view, mesh, &camera))
        return false;
    mk3d_view_space(mesh, m, m);
    for (int32_t i = 0; i < mesh->visible_count; i++) {
        gfx_vertex &v = *static_cast<gfx_vertex *>(mesh->visible_vertices[i].item);
        const bool behind = !(v.depth > 0.0f);
        mk3d_set_no_screen(v, behind);
        v.sx = behind ? 0 : mk3d_screen_x(v.owner_f[0], v.depth);
        v.sy = behind ? 0 : mk3d_screen_y(v.owner_f[1], v.depth);
    }
    return true;
}

void run_pass(uint32_t *frame, int view, mk3d_mesh *mesh, mk3d_face_hook hook, int mode, int32_t level)
{
    mk3d_face_hooks[view] = hook;
    mk3d_build_triangles(frame, view, mesh, mode, level);
}

// Steps A to H for one model; the mesh drawn, or null when there is none.
mk3d_mesh *draw_model(mk3d_params &p, int second, int channel, uint32_t *frame, int32_t now)
{
    mk3d_mesh *mesh = mk3d_vertex_effects(p, second, channel, now);
    if (!mesh)
        return nullptr;
    const model_fields f = fields_of(p, second);
    const int view = channel;
    const bool textured = set_texture(f, second, channel, mesh, frame);
    const motion m = motion_of(p, *f.t, mk3d_morph_store[channel][second], now);
    const gfx_matrix matrix = mesh_matrix(p, f, m, second, now);
    gfx_view_near[view] = f.master && p.master_hor_s > m.hor_s ? p.master_hor_s : m.hor_s;
    gfx_view_far[view] = m.hor_e;
    if (!place(view, mesh, matrix))
        return mesh;

    // Step G: the show effect builds the model up (1) or hides it (other
    // values) until its time has passed; a time of 0 has passed at once.
    int mode = 0;
    int32_t level = 0;
    if (*f.show) {
        const int64_t start = f.show_start, time = f.show_time;
        if (time != 0 && (int64_t)now < start + time) {
            mode = *f.show;
            level = (int32_t)std::clamp<int64_t>(10000 * ((int64_t)now - start) / time, INT32_MIN, INT32_MAX);
        } else {
            *f.show = 0;
        }
    }

    mk3d_style &s = mk3d_pass_style[view];
    s.opacity = f.alfa;
    s.effect = f.effect;
    s.effect_level = f.effect_level;
    if (f.tmap && textured)
        run_pass(frame, view, mesh, mk3d_face_texture, mode, level);
    if (f.flat) {
        s.flat_level = f.flat_level;
        s.colour = f.flat_colour;
        run_pass(frame, view, mesh, f.tmap && textured ? mk3d_face_shade : mk3d_face_flat, mode, level);
    }
    if (f.on) {
        s.colour = f.line_colour;
        s.line_mode = f.line;
        s.line_width = f.line_width;
        run_pass(frame, view, mesh, mk3d_face_wire, mode, level);
    }
    if (f.dots) {
        s.opacity = f.dots_alfa;
        s.dots = *f.dots_style;
        run_pass(frame, view, mesh, mk3d_face_dots, 0, 0);
        mk3d_draw_overlay(frame, view);
        mk3d_overlay_clear(view);
    }
    return mesh;
}

// The merge layer's index of model 2: for every vertex index, the places
// in model 2's visible list (those its stride visits) that hold it, in
// list order. The pairs then come in the order of the two nested walks
// without comparing every vertex of one model with every one of the other.
struct merge_index {
    std::vector<int32_t> first;     // vertex index -> start in places
    std::vector<int32_t> places;
};
merge_index merge_indexes[mk3d_channel_count];

void build_merge_index(merge_index &x, const mk3d_mesh &b, int32_t step)
{
    const int32_t n = std::max(b.vertex_count, 0);
    x.first.assign((size_t)n + 2, 0);
    for (int32_t j = 0; j < b.visible_count; j += step) {
        const int32_t k = static_cast<const gfx_vertex *>(b.visible_vertices[j].item)->owner_i;
        if (k >= 0 && k < n)
            x.first[(size_t)k + 2]++;
    }
    for (int32_t k = 0; k < n; k++)
        x.first[(size_t)k + 2] += x.first[(size_t)k + 1];
    x.places.resize((size_t)x.first[(size_t)n + 1]);
    for (int32_t j = 0; j < b.visible_count; j += step) {
        const int32_t k = static_cast<const gfx_vertex *>(b.visible_vertices[j].item)->owner_i;
        if (k >= 0 && k < n)
            x.places[(size_t)x.first[(size_t)k + 1]++] = j;
    }
    // first[k + 1] now ends vertex k's run, and first[k] starts it.
}

void merge_layer(const mk3d_params &p, int channel, uint32_t *frame, const mk3d_mesh &a, const mk3d_mesh &b,
                 int32_t now)
{
    const int32_t skip = std::max(p.merge_skip, 0);
    const int32_t step_i = 1 + (p.merge_dir ? 0 : skip), step_j = 1 + (p.merge_dir ? skip : 0);
    merge_index &x = merge_indexes[channel];
    build_merge_index(x, b, step_j);
    const int32_t n = std::max(b.vertex_count, 0);
    const mk3d_dot_style_record &style = mk3d_dot_style[2];
    for (int32_t i = 0; i < a.visible_count; i += step_i) {
        const gfx_vertex &va = *static_cast<const gfx_vertex *>(a.visible_vertices[i].item);
        if (va.owner_i < 0 || va.owner_i >= n || mk3d_no_screen(va))
            continue;
        for (int32_t at = x.first[(size_t)va.owner_i]; at < x.first[(size_t)va.owner_i + 1]; at++) {
            const int32_t j = x.places[(size_t)at];
            const gfx_vertex &vb = *static_cast<const gfx_vertex *>(b.visible_vertices[j].item);
            if (mk3d_no_screen(vb))
                continue;
            if (p.merge_on)
                mk3d_line(frame, va.sx, va.sy, vb.sx, vb.sy, p.merge_line, p.merge_line_width, &p.col[6],
                          p.merge_alfa);
            if (p.merge_dots) {
                const int32_t c = mk3d_dot_colour(style, (int64_t)now - (int64_t)i * style.mul);
                const int32_t s = mk3d_dot_size(style, (int64_t)now - (int64_t)j * style.size_mul, va.depth);
                mk3d_dot_blit(frame, va.sx, va.sy, c, s, p.merge_dots_alfa);
                mk3d_dot_blit(frame, vb.sx, vb.sy, c, s, p.merge_dots_alfa);
            }
        }
    }
}

}  // namespace

void mk3d_paint(source_ctx *ctx)
{
    if (!ctx->params)
        return;
    mk3d_params &p = *static_cast<mk3d_params *>(ctx->params);
    uint32_t *frame = picture_source_frame(ctx);
    if (!frame)
        return;
    // The tool slot has no kept frame, view or model copies: it only
    // clears and fades.
    const int channel = ctx->slot;
    const bool own = channel < mk3d_channel_count;
    void *kept = own ? generative_kept_frame(ctx) : nullptr;
    // A cleared frame needs nothing of the kept one.
    if (p.keep_bg && kept && !p.clear_bg)
        frame_copy(frame, kept);
    if (p.clear_bg)
        picture_source_clear(frame);
    if (own && p.master_on) {
        const int32_t now = engine_time;
        const mk3d_mesh *a = draw_model(p, 0, channel, frame, now);
        if (p.merge_on || p.merge_dots || p.model2_tmap || p.model2_flat || p.model2_on || p.model2_dots) {
            const mk3d_mesh *b = draw_model(p, 1, channel, frame, now);
            if ((p.merge_on || p.merge_dots) && a && b && a->visible_count > 0)
                merge_layer(p, channel, frame, *a, *b, now);
        }
    }
    generative_levels(frame, p.levels);
    if (p.keep_bg && kept)
        frame_copy(kept, frame);
}

void mk3d_view_space(mk3d_mesh *mesh, const gfx_matrix &m, const gfx_matrix &turn)
{
    for (int32_t i = 0; i < mesh->visible_count; i++) {
        gfx_vertex &v = *static_cast<gfx_vertex *>(mesh->visible_vertices[i].item);
        const float in[3] = {v.x, v.y, v.z};
        float out[3];
        gfx_matrix_apply(m, in, out);
        v.owner_f[0] = out[0];
        v.owner_f[1] = out[1];
        v.depth = out[2];
    }
    const float *e = turn.e;
    for (int32_t i = 0; i < mesh->face_data_count; i++) {
        gfx_vertex *n = static_cast<gfx_vertex *>(mesh->face_data[i].item);
        if (!n)
            continue;
        const float x = n->x, y = n->y, z = n->z;
        n->owner_f[0] = x * e[0] + y * e[4] + z * e[8];
        n->owner_f[1] = x * e[1] + y * e[5] + z * e[9];
        n->depth = x * e[2] + y * e[6] + z * e[10];
    }
}
