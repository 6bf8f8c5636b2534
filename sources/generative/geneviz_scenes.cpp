// Geneviz's node scenes: at every linked node a small animated picture
// chosen by the node's links (end pieces, straights, corners, the cross),
// drawn into a cell-sized part of a scratch frame and added to the frame.
// Five families share one procedure: a colour picked from the palette by
// the sound controls and desaturated by the narrative, the canvas cleared,
// the generator reseeded by the canvas position, a pitch and a scroll
// offset with their jitter, the drawing, the add. A scene is recorded as
// steps first (every colour and random draw taken then, in order) and the
// steps drawn after, over the whole frame or a band of its rows.
//
// Threads: renders only, under geneviz_render_lock. The canvas is the
// rendering channel's own scratch frame, so channels never draw into each
// other's (or into channel 0's kept frames). Steps recorded at their cells
// may be drawn by any threads at once, each over its own band of rows.
#include "sources/generative/geneviz.h"

#include "core/core_state.h"
#include "core/crand.h"
#include "core/engine_clock.h"
#include "gfxlib/gfx_draw.h"
#include "gfxlib/gfx_picture.h"
#include "mixer/effects/fx_blit.h"

#include <algorithm>
#include <cmath>

thread_local uint32_t *geneviz_canvas;

namespace {

geneviz_state_record &S = geneviz_state;
constexpr uint8_t black[3] = {0, 0, 0};

enum scene_id {
    end_up, end_right, end_down, end_left, straight_v, straight_h, corner_ur, corner_rd, corner_ul, corner_dl, cross,
    no_scene
};

// The scene of each link mask and the narrative it needs.
struct scene_row {
    scene_id scene;
    int32_t needs;
};
constexpr scene_row scene_of_mask[16] = {
    {no_scene, 0},    {end_up, 20},     {end_right, 22},  {corner_ur, 30}, {end_down, 21}, {straight_v, 25},
    {corner_rd, 30},  {no_scene, 0},    {end_left, 23},   {corner_ul, 30}, {straight_h, 27}, {no_scene, 0},
    {corner_dl, 30},  {no_scene, 0},    {no_scene, 0},    {cross, 40},
};

// One scene's call: where its canvas lands, its size and pitch, and the
// steps it records.
struct scene_call {
    geneviz_steps *steps;
    bool at_cell;       // the canvas's pixels kept at their frame places
    int32_t x, y, w, h;
    int32_t v;          // the pitch, at least 1
    uint8_t rgb[3];
    int32_t a = 0;      // the jitter's random factor
};

int32_t positive_mod(int64_t value, int64_t m)
{
    const int64_t r = value % m;
    return (int32_t)(r < 0 ? r + m : r);
}

void palette_colour(int32_t column, int32_t row, uint8_t rgb[3])
{
    geneviz_palette_rgb(positive_mod(column, 1024), positive_mod(row, 1024), rgb);
    geneviz_desaturate(rgb, S.narativ);
}

// A canvas shape's step. Canvas shapes are clipped to the frame, not to
// the canvas; the shake has moved the scene before its first shape.
void canvas_step(const scene_call &c, geneviz_step::kind_t kind, int32_t a, int32_t b, int32_t d0, int32_t d1,
                 const uint8_t rgb[3])
{
    c.steps->push_back({kind, true, c.at_cell ? c.x : 0, c.at_cell ? c.y : 0, a, b, d0, d1, gfx_pack_rgb(rgb)});
}

void canvas_rect(const scene_call &c, int32_t x0, int32_t y0, int32_t x1, int32_t y1, const uint8_t rgb[3])
{
    canvas_step(c, geneviz_step::rect, x0, y0, x1, y1, rgb);
}

void canvas_disc(const scene_call &c, int32_t cx, int32_t cy, int32_t radius, const uint8_t rgb[3])
{
    canvas_step(c, geneviz_step::disc, cx, cy, radius, 0, rgb);
}

void canvas_clear(const scene_call &c)
{
    canvas_rect(c, 0, 0, c.w, c.h, black);
}

void canvas_add(const scene_call &c, int32_t level)
{
    c.steps->push_back({geneviz_step::add, false, c.at_cell ? c.x : 0, c.at_cell ? c.y : 0, c.x, c.y, c.w, c.h,
                        (uint32_t)std::clamp(level, 0, 255)});
}

// The canvas's rows of the scene added to frame rows [first, end), as
// fx_blit_add adds the whole canvas from its top-left: the same clip, the
// canvas's pixels read where the step keeps them.
void add_rows(uint32_t *frame, const uint32_t *canvas, const geneviz_step &s, int32_t first, int32_t end)
{
    int32_t x = s.a, y = s.b, w = s.c, h = s.d, col = 0, sy = 0;
    if ((int64_t)x + w < 0 || x >= x_res || (int64_t)y + h < 0 || y >= y_res || w <= 0 || h <= 0)
        return;
    if (x < 0)
        col = -x, w += x, x = 0;
    if (y < 0)
        sy = -y, h += y, y = 0;
    if (col >= x_res || sy >= y_res)
        return;
    w = std::min({w, x_res - col, x_res - x});
    h = std::min({h, y_res - sy, y_res - y});
    const int32_t r0 = std::max(y, first) - y, r1 = (int32_t)(std::min<int64_t>((int64_t)y + h, end) - y);
    if (w <= 0 || r0 >= r1)
        return;
    picture rows{};
    rows.kind = gfx_kind_32bit;
    rows.width = x_res;
    rows.height = r1 - r0;
    rows.pixels = reinterpret_cast<uint8_t *>(
        const_cast<uint32_t *>(canvas + (size_t)(s.oy + sy + r0) * x_res + (size_t)(s.ox + col)));
    fx_blit_add(frame, x, y + r0, w, r1 - r0, &rows, 0, 0, (int32_t)s.value);
}

// The scroll offset: (speed x clock) / 4064 mod v, in 64 bits so a long
// show does not overflow.
int64_t scroll(int32_t v)
{
    return ((int64_t)S.speed * engine_time / 4064) % v;
}

// J x sqrt((rand mod M) x a) / D with J = 2v x chaos / 127; none when M or
// D is 0.
double jitter(const scene_call &c, int32_t M, int32_t D)
{
    if (M <= 0 || D == 0)
        return 0.0;
    const int32_t J = 2 * c.v * S.chaos / 127;
    return J * std::sqrt((double)(crand() % M) * c.a) / D;
}

// Moves the canvas by up to b x chaos / 127 each way.
void shake(scene_call &c, int32_t b)
{
    c.x += ((crand() % (2 * b)) - b) * S.chaos / 127;
    c.y += S.chaos * ((crand() % (2 * b)) - b) / 127;
}

int32_t bright_level(const scene_call &c, const uint8_t rgb[3])
{
    return std::min(255, rgb[0] / 2 + rgb[1] / 2 + rgb[2] / 2 + (c.x + c.y) % 255);
}

// How far a spectrum value reaches into the bar: none when the spectrum is
// flat (silence) or missing.
double spectrum_share(int32_t index, double scale)
{
    if (!S.spectrum || !(S.spec_range > 0.0f) || !std::isfinite(S.spec_range))
        return 0.0;
    const float value = S.spectrum[positive_mod(index, 1024)];
    if (!std::isfinite(value))
        return 0.0;
    return scale / S.spec_range * (value - S.spec_min) / 127.0;
}

void end_scene(scene_call c, scene_id id)
{
    const bool vertical_bars = id == end_right || id == end_left;
    uint8_t rgb[3];
    if (vertical_bars)
        geneviz_scene_colour(rgb);
    else
        palette_colour(2 * S.snd1, 2 * S.snd1_mod, rgb);
    csrand((uint32_t)(c.x * S.chaos + c.y));
    c.a = crand() % std::max(S.chaos, 1);
    const int32_t b = std::max(crand() % std::max(S.chaos, 1), 1);
    if (S.narativ > (vertical_bars ? 90 : 100))
        shake(c, b);
    const int32_t v = c.v;
    const int32_t Q = (int32_t)(scroll(v) + jitter(c, S.chaos, S.chaos));
    const uint8_t flipped[3] = {(uint8_t)(rgb[0] ^ 63), rgb[1], rgb[2]};
    const uint8_t *colour = id == end_up || id == end_left ? flipped : rgb;
    canvas_clear(c);
    const int32_t along = vertical_bars ? c.w : c.h;
    for (int32_t j = 0; -v + j * v < along; j++) {
        if (vertical_bars) {
            const int32_t x0 = id == end_right ? -v + j * v + Q : c.w - Q + v - j * v - v / 3;
            const double H = spectrum_share(c.x + j * v, (double)S.narativ * c.h * 16.0);
            canvas_rect(c, x0, (int32_t)H, x0 + v / 3, (int32_t)(c.h - H), colour);
        } else {
            const int32_t y0 = id == end_down ? -v + j * v + Q : c.h - Q + v - j * v - v / 3;
            const double H = spectrum_share(c.y + j * v, (double)S.time_ctl * c.w * 4.0);
            canvas_rect(c, (int32_t)H, y0, (int32_t)(c.w - H), y0 + v / 3, colour);
        }
    }
    canvas_add(c, vertical_bars ? positive_mod(c.x + c.y, 96) + 128 : bright_level(c, rgb));
}

void straight_scene(scene_call c, scene_id id)
{
    const bool v_scene = id == straight_v;
    uint8_t rgb[3];
    if (v_scene)
        palette_colour(1023 - 2 * S.snd1, 1023 - 2 * S.snd1_mod, rgb);
    else
        palette_colour(768 - 2 * S.snd2, 768 - 2 * S.snd2_mod, rgb);
    csrand((uint32_t)(3 * c.y + c.x + c.x * S.chaos));
    c.a = crand() % std::max(S.chaos, 1);
    const int32_t v = c.v;
    const int32_t d1 = v_scene ? S.snd1_mod : S.snd2_mod, d2 = v_scene ? S.snd2_mod : S.snd1_mod;
    const int32_t Q1 = (int32_t)(scroll(v) + jitter(c, S.chaos + 1, d1));
    const int32_t q2 = (int32_t)(scroll(v) + jitter(c, S.chaos + 1, d2));
    const int32_t Q2 = v_scene ? q2 : v - q2;
    const int32_t step = v_scene ? engine_time / 64 : engine_time / (S.speed + 1);
    int32_t i = positive_mod((int64_t)crand() + step, 32);
    canvas_clear(c);
    const int32_t half = v / 2, along = v_scene ? c.h : c.w;
    for (int32_t j = 0; -v + j * v < along; j++, i = (i + 1) % 32) {
        const int32_t a0 = -v + j * v + Q1;
        const int32_t b0 = (v_scene ? c.h : c.w) + v - j * v + Q2;
        if (v_scene) {
            const int32_t x1 = S.ring_a[i] - 43 + S.snd1_mod * half / 127;
            const int32_t e = S.ring_b[31 - i] - 43 + S.snd2_mod * half / 127;
            canvas_rect(c, x1, a0, x1 + S.snd1 / 8 + half, a0 + half, rgb);
            canvas_rect(c, c.w - e, b0, c.w - half - e - S.snd2 / 8, b0 + half, rgb);
        } else {
            const int32_t y1 = S.ring_a[i] - 43 + S.snd2_mod * half / 127;
            const int32_t e = S.ring_b[31 - i] - 43 + S.snd1_mod * half / 127;
            canvas_rect(c, a0, y1, a0 + half, y1 + S.snd2 * v / 32 + half, rgb);
            canvas_rect(c, b0, c.h - e, b0 + half, c.h - half - e - S.snd1 * v / 32, rgb);
        }
    }
    canvas_add(c, bright_level(c, rgb));
}

void corner_scene(scene_call c, scene_id id)
{
    uint8_t rgb[3];
    palette_colour(1023 - S.snd1 - S.snd2, S.snd2_mod + 2 * S.time_ctl, rgb);
    const int32_t v = c.v;
    rgb[0] = (uint8_t)std::max(0, rgb[0] - v / 4);
    rgb[1] = (uint8_t)std::min(255, rgb[1] + v / 4);
    csrand((uint32_t)(c.x + c.y));
    c.a = crand() % std::max(S.chaos, 1);
    const int32_t b = std::max(crand() % std::max(v, 1), 1);
    if (S.narativ > 110)
        shake(c, b);
    // Away from the node's two links: up and right drift to the lower left.
    const int32_t sx = id == corner_ur || id == corner_rd ? -1 : 1;
    const int32_t sy = id == corner_ur || id == corner_ul ? 1 : -1;
    const bool quiet = S.spec_max <= 0.15f;
    const int32_t M = quiet ? S.narativ + 1 : S.chaos, D = quiet ? S.narativ : S.chaos;
    auto drift = [&] { return (int32_t)(scroll(v) + jitter(c, M, D)); };
    canvas_clear(c);
    for (int32_t row = -v; row < c.h + v; row += v)
        for (int32_t col = -v; col < c.w + v; col += v) {
            const int32_t dx = drift(), dy = drift();
            canvas_disc(c, col + sx * dx, row + sy * dy, v / 2 - 1, rgb);
            const int32_t ex = drift(), ey = drift();
            canvas_disc(c, col + sx * ex, row + sy * ey, v / 3, black);
        }
    canvas_add(c, 192);
}

void cross_scene(scene_call c)
{
    const int32_t v = c.v;
    const uint8_t light[3] = {255, (uint8_t)((v + 32) % 256), 128};
    const int32_t grow = (int32_t)((((int64_t)S.chaos + engine_time) * S.speed / 4064) % v);
    canvas_clear(c);
    bool lit = true;
    for (int32_t r = (int32_t)(std::sqrt((double)c.w * c.w + (double)c.h * c.h) * 0.25) + v; r > -v; r -= v) {
        canvas_disc(c, c.w / 2, c.h / 2, r + grow, lit ? light : black);
        lit = !lit;
    }
    canvas_add(c, 192);
}

}  // namespace

void geneviz_scene_colour(uint8_t rgb[3])
{
    static constexpr int32_t towards[3] = {0, 128, 255};
    uint8_t p[3];
    geneviz_palette_rgb(positive_mod(S.snd1 + S.snd2, 1024), positive_mod(3 * S.snd1_mod + 3 * S.snd2_mod, 1024), p);
    for (int k = 0; k < 3; k++)
        rgb[k] = (uint8_t)(p[k] + (towards[k] - p[k]) * S.snd1 / 127);
    geneviz_desaturate(rgb, S.narativ);
}

void geneviz_scene_record(geneviz_steps &steps, int32_t x, int32_t y, int32_t w, int32_t h, uint8_t mask,
                          bool at_cell)
{
    const scene_row &row = scene_of_mask[mask & 15];
    if (row.scene == no_scene || S.narativ < row.needs || !geneviz_canvas || w <= 0 || h <= 0)
        return;
    const bool corner = row.scene >= corner_ur && row.scene <= corner_dl;
    // A cell under one pixel a side still scrolls by a pitch of 1.
    const int32_t pitch = std::max(1, (int32_t)std::sqrt((double)(w + h)) * (corner ? 2 : 1));
    const scene_call c{&steps, at_cell, x, y, w, h, pitch, {0, 0, 0}};
    switch (row.scene) {
    case end_up:
    case end_right:
    case end_down:
    case end_left: end_scene(c, row.scene); break;
    case straight_v:
    case straight_h: straight_scene(c, row.scene); break;
    case cross: cross_scene(c); break;
    default: corner_scene(c, row.scene); break;
    }
}

void geneviz_steps_draw(const geneviz_steps &steps, uint32_t *frame, uint32_t *canvas, int32_t first, int32_t end)
{
    for (const geneviz_step &s : steps) {
        uint32_t *target = s.on_canvas ? canvas : frame;
        if (!target)
            continue;
        switch (s.kind) {
        case geneviz_step::rect:
            geneviz_fill_rect_at(target, s.ox, s.oy, s.a, s.b, s.c, s.d, s.value, first, end);
            break;
        case geneviz_step::disc:
            geneviz_fill_disc_at(target, s.ox, s.oy, s.a, s.b, s.c, s.value, first, end);
            break;
        case geneviz_step::add:
            if (canvas)
                add_rows(frame, canvas, s, first, end);
            break;
        case geneviz_step::line:
            if (gfx_line_meets_rows(s.b, s.d, first, end)) {
                const uint8_t rgb[3] = {(uint8_t)(s.value >> 16), (uint8_t)(s.value >> 8), (uint8_t)s.value};
                gfx_line_aa_rows(frame, s.a, s.b, s.c, s.d, rgb, 255, 0, first, end);
            }
            break;
        }
    }
}

void geneviz_scene_draw(uint32_t *frame, int32_t x, int32_t y, int32_t w, int32_t h, uint8_t mask)
{
    thread_local geneviz_steps steps;
    steps.clear();
    geneviz_scene_record(steps, x, y, w, h, mask, false);
    geneviz_steps_draw(steps, frame, geneviz_canvas, 0, INT32_MAX);
}
