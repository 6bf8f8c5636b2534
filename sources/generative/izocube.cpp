// The izocube source: the handler, its parameter lines and the paint of the
// box field (see izocube.h).
#include "sources/generative/izocube.h"
#include "sources/generative/generative_frame.h"
#include "sources/generative/generative_sources.h"

#include "core/core_state.h"
#include "core/engine_clock.h"
#include "core/input_event.h"
#include "core/rows.h"
#include "core/source.h"
#include "core/text.h"
#include "gfxlib/gfx_draw.h"
#include "sources/picture/picture_source.h"
#include "sources/picture/source_panel.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

izocube_params izocube_default_block;

namespace {

// The runtime's generator, local to one paint so channels never share it.
struct paint_rand {
    uint32_t state;
    int32_t next()
    {
        state = state * 214013u + 2531011u;
        return (int32_t)(state >> 16 & 0x7FFF);
    }
};

void izocube_defaults()
{
    izocube_params &p = izocube_default_block;
    memset(&p, 0, sizeof p);
    p.num = 999;
    p.size = 16;
    p.size_a = {2000, 32, 1, 128};
    p.size_x = p.size_y = p.size_z = {2000, 32, 1, 0};
    p.move_x = p.move_y = {2000, 0, 1, 0};
    p.mov[0] = 4;
}

// w(i) = sin(2 pi ((t mod P) + i M) / P + i M): the phase is added twice,
// once inside the fraction and once in radians.
double box_wave(const izocube_wave &w, int64_t t, int32_t i)
{
    const int32_t period = std::max(w.period, 1);
    const int64_t m = (int64_t)i * w.phase;
    const float s = (float)(t % period + m);
    return std::sin(6.283185306 * s / period + (double)m);
}

uint32_t packed(const int32_t *col)
{
    return (uint32_t)col[2] << 16 | (uint32_t)col[1] << 8 | (uint32_t)col[0];
}

struct point {
    float x, y;
};

// The face's rows in the band (rows_for_bands: each band draws every cube
// in order over its rows), each filled between pairs of the crossings
// of its four sides. Rows outside the face's height have no crossing, so
// only those between its lowest and highest point are tested.
void izocube_draw_face(uint32_t *frame, const point (&q)[4], uint32_t colour, rows_band band)
{
    const point sides[4][2] = {{q[0], q[3]}, {q[1], q[0]}, {q[2], q[1]}, {q[3], q[2]}};
    float top = q[0].y, bottom = q[0].y;
    for (const point &v : q)
        top = std::min(top, v.y), bottom = std::max(bottom, v.y);
    const int32_t first = std::max({0, (int32_t)std::floor(top), band.first});
    const int32_t last = std::min({y_res - 1, (int32_t)std::ceil(bottom), band.end - 1});
    for (int32_t row = first; row <= last; row++) {
        const float r = (float)row;
        int32_t cross[4], n = 0;
        for (const auto &s : sides) {
            const point a = s[0], b = s[1];
            if ((a.y < r && r <= b.y) || (b.y < r && r <= a.y))
                cross[n++] = (int32_t)(a.x + (r - a.y) / (b.y - a.y) * (b.x - a.x));
        }
        // At most four crossings: an insertion sort (std::sort's small
        // case draws GCC 12's false array-bounds warnings here).
        for (int32_t i = 1; i < n; i++)
            for (int32_t j = i; j > 0 && cross[j] < cross[j - 1]; j--)
                std::swap(cross[j], cross[j - 1]);
        uint32_t *line = frame + (size_t)row * x_res;
        for (int32_t k = 0; k + 1 < n; k += 2) {
            if (cross[k] >= x_res)
                break;
            if (cross[k + 1] > 0)
                std::fill(line + std::max(cross[k], 0), line + std::min(cross[k + 1], x_res - 1) + 1, colour);
        }
    }
}

// The cube's three faces, four corners each: right, left and top.
struct cube_faces {
    point q[3][4];
};

cube_faces izocube_faces(int32_t x, int32_t y, float e_r, float e_l, float e_v)
{
    const point p0 = {(float)x, (float)y - e_v};
    const float rx = (float)(int32_t)((int32_t)e_r * 0.8660253964992068);
    const float ry = (float)(int32_t)((int32_t)e_r * -0.5000000126183913);
    const float lx = (float)(int32_t)((int32_t)-e_l * 0.8660253964992068);
    const float ly = (float)(int32_t)((int32_t)-e_l * 0.5000000126183913);
    const point r = {p0.x + rx, p0.y + ry}, l = {p0.x + lx, p0.y + ly}, v = {p0.x, p0.y + e_v};
    return {{
        {p0, r, {r.x, r.y + e_v}, v},
        {p0, l, {l.x, l.y + e_v}, v},
        {p0, r, {r.x + lx, r.y + ly}, l},
    }};
}

void izocube_draw_cube(uint32_t *frame, const izocube_params &p, const cube_faces &cube, rows_band band)
{
    const auto &faces = cube.q;
    for (int f = 0; f < 3; f++) {
        const int32_t *col = p.col[f];
        izocube_draw_face(frame, faces[f], packed(col), band);
        const uint8_t rgb[3] = {(uint8_t)col[2], (uint8_t)col[1], (uint8_t)col[0]};
        for (int k = 0; k < 4; k++) {
            const point a = faces[f][k], b = faces[f][(k + 1) % 4];
            gfx_line_aa_rows(frame, (int32_t)a.x, (int32_t)a.y, (int32_t)b.x, (int32_t)b.y, rgb, 255, 0, band.first,
                             band.end);
        }
    }
}

// The box's place on one axis: the wobble, then the drift wrapped round a
// span 512 pixels wider than the frame. T x mov is taken in 64 bits, so
// hours of show time never overflow it.
int32_t box_place(const izocube_wave &wobble, int64_t t, int32_t i, int32_t r, int32_t mov, int32_t extent)
{
    const int64_t drift = (r + t * mov / 64) % (extent + 512);
    return (int32_t)(wobble.amplitude * box_wave(wobble, t + (int64_t)i * wobble.offset, i) - 256 + (double)drift);
}

void izocube_paint(source_ctx *ctx)
{
    const izocube_params &p = *static_cast<const izocube_params *>(ctx->params);
    uint32_t *frame = picture_source_frame(ctx);
    if (!frame || x_res < 1 || y_res < 1)
        return;
    generative_fill(frame, packed(p.col[3]));
    const int64_t t = engine_time;
    paint_rand rand = {4919};
    const int32_t h = p.size_a.amplitude / 2;
    const int32_t num = std::min(p.num, izocube_num_max);
    // Each cube's faces, in the order the generator gives them, and the
    // rows its faces and edges may reach (a row more each way than its
    // corners: an edge's pixel pairs reach one row down).
    struct cube {
        cube_faces faces;
        double top, bottom;
    };
    static thread_local std::vector<cube> cubes;
    cubes.resize((size_t)std::max(num, 0));
    for (int32_t i = 0; i < num; i++) {
        const float base = (float)(p.size + h + h * box_wave(p.size_a, t - (int64_t)i * p.size_a.offset, i));
        const auto edge = [&](const izocube_wave &w) {
            return (float)(base + w.amplitude * box_wave(w, t + (int64_t)i * w.offset, i));
        };
        const float e_r = edge(p.size_x), e_l = edge(p.size_y), e_v = edge(p.size_z);
        const int32_t r1 = rand.next(), r2 = rand.next();
        const int32_t x = box_place(p.move_x, t, i, r1, p.mov[0], x_res);
        const int32_t y = box_place(p.move_y, t, i, r2, p.mov[1], y_res);
        cube &c = cubes[(size_t)i];
        c.faces = izocube_faces(x, y, e_r, e_l, e_v);
        double lo = c.faces.q[0][0].y, hi = lo;
        bool finite = true;
        for (const auto &face : c.faces.q)
            for (const point &q : face)
                lo = std::min(lo, (double)q.y), hi = std::max(hi, (double)q.y), finite = finite && std::isfinite(q.y);
        // A corner that is not a finite number keeps the cube in every band.
        c.top = finite ? std::floor(lo) - 1.0 : -HUGE_VAL, c.bottom = finite ? std::ceil(hi) + 2.0 : HUGE_VAL;
    }
    // This thread's cubes (a thread_local named in the loop would be the
    // worker's own).
    const cube *all = cubes.data();
    rows_for_bands(y_res, [&](int32_t first, int32_t end) {
        for (int32_t i = 0; i < num; i++) {
            const cube &c = all[i];
            if (c.bottom < first || c.top >= end)
                continue;
            izocube_draw_cube(frame, p, c.faces, {first, end});
        }
    });
}

void izocube_input(source_ctx *ctx)
{
    izocube_params &d = izocube_default_block;
    int32_t *levels[3] = {&d.level1, &d.level2, &d.level3};
    if (const uint8_t key = picture_source_key(ctx)) {
        static const char rows[3][6] = {"QWERT", "ASDFG", "ZXCVB"};
        static const int32_t values[5] = {0, 64, 128, 192, 255};
        for (int j = 0; j < 3; j++)
            if (const char *at = strchr(rows[j], key))
                *levels[j] = values[at - rows[j]];
    }
    const input_event *ev = ctx->input;
    if (!ev)
        return;
    if (ev->type == input_midi_controller) {
        for (int j = 0; j < 3; j++)
            if (int32_t step; picture_source_encoder(ctx, j, step))
                *levels[j] += step * (ev->lctrl ? 16 : 8);
    } else if (ev->type == input_mouse_event && ev->button1) {
        izocube_params &p = *static_cast<izocube_params *>(ctx->params);
        p.pointer_x = (ev->x - x_res / 2) * 4;
        p.pointer_y = (ev->y - y_res / 2) * 4;
    }
}

// A wave line's four values held to the panel's ranges; a period of 0 or
// less would divide, so it reads as 1.
void read_wave(izocube_wave &w, const int32_t (&v)[4])
{
    w.period = std::clamp(v[0], 1, 40000);
    w.phase = std::clamp(v[1], 0, 1000);
    w.offset = std::clamp(v[2], 0, 512);
    w.amplitude = std::clamp(v[3], 0, 1024);
}

struct wave_line {
    const char *name;       // as the writer spells it
    izocube_wave izocube_params::*wave;
};
constexpr wave_line wave_lines[] = {
    {"sizeA", &izocube_params::size_a}, {"sizeX", &izocube_params::size_x}, {"sizeY", &izocube_params::size_y},
    {"sizeZ", &izocube_params::size_z}, {"moveX", &izocube_params::move_x}, {"moveY", &izocube_params::move_y},
};

void izocube_load_line(source_ctx *ctx)
{
    izocube_params &p = *static_cast<izocube_params *>(ctx->params);
    const std::string name = picture_source_split(ctx).name;
    const std::string_view line = ctx->line ? ctx->line : "";
    int32_t v[4];
    for (int k = 0; k < 4; k++)
        v[k] = text_atoi(text_trim_blanks(text_field(line, k + 1, ',')));
    if (name == "num") {
        p.num = std::clamp(v[0], 0, izocube_num_max);
    } else if (name == "size") {
        p.size = std::clamp(v[0], 0, 512);
    } else if (name == "mov") {
        p.mov[0] = std::clamp(v[0], -izocube_mov_max, izocube_mov_max);
        p.mov[1] = std::clamp(v[1], -izocube_mov_max, izocube_mov_max);
    } else if (name.size() == 4 && name.compare(0, 3, "col") == 0 && name[3] >= '1' && name[3] <= '4') {
        int32_t *col = p.col[name[3] - '1'];
        for (int k = 0; k < 3; k++)
            col[2 - k] = std::clamp(v[k], 0, 255);
    } else {
        for (const wave_line &w : wave_lines)
            if (name == text_lower(w.name))
                read_wave(p.*w.wave, v);
    }
}

void izocube_save(source_ctx *ctx)
{
    const izocube_params &p = *static_cast<const izocube_params *>(ctx->params);
    picture_source_write(ctx, "num,%d", p.num);
    picture_source_write(ctx, "size,%d", p.size);
    picture_source_write(ctx, "mov,%d,%d", p.mov[0], p.mov[1]);
    for (int c = 0; c < 4; c++)
        picture_source_write(ctx, "col%d,%d,%d,%d", c + 1, p.col[c][2], p.col[c][1], p.col[c][0]);
    for (const wave_line &l : wave_lines) {
        const izocube_wave &w = p.*l.wave;
        picture_source_write(ctx, "%s,%d,%d,%d,%d", l.name, w.period, w.phase, w.offset, w.amplitude);
    }
}

}  // namespace

void izocube_handler(uint8_t code, source_ctx *ctx)
{
    if (code == msg_build_panels)
        source_panel_answer(ctx, izocube_panels, izocube_panel);
    else if (code == msg_free)
        source_panel_release_both(izocube_panels);
    switch (ctx->params || code == msg_reset ? code : 0xFF) {
    case msg_reset: izocube_defaults(); break;
    case msg_input: izocube_input(ctx); break;
    case msg_render: izocube_paint(ctx); break;
    case msg_save: izocube_save(ctx); break;
    case msg_load_line: izocube_load_line(ctx); break;
    default: break;
    }
    source_answer(ctx, &izocube_default_block, sizeof izocube_default_block);
}
