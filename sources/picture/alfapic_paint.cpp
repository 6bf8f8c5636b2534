// alfapic's paint: layer 2, then layer 1, each on its path, and the blend.
//
// Paths compute in 64 bits: within the 32-bit range they give what 32-bit
// products give, and long moves or large offsets no longer leave it. Every
// floating value is held to a safe range before it becomes an integer.
#include "sources/picture/alfapic_paint.h"

#include "core/core_state.h"
#include "core/engine_clock.h"
#include "core/frame_pool.h"
#include "core/source.h"
#include "gfxlib/gfx_blit.h"
#include "gfxlib/gfx_raster.h"
#include "mixer/mixer.h"
#include "sources/picture/layer_blend.h"
#include "sources/picture/picture_source.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

// Draws the two picture layers of one frame. alfapic_paint picks the target frame, reads
// engine_time once and calls alfapic_layer for index 1 and then index 0, so both are placed at the
// same moment. For each layer alfapic_path_at runs alfapic_axis for x and for y and adds the
// swing. A flat layer then goes to alfapic_draw_flat, a turned one through alfapic_angle to
// alfapic_draw_rotated. The parameter block is only read; a blend exchanges the channel's frame
// pointer with its spare.
static constexpr double alfapic_two_pi = 6.283185306;
// Maps a progress of 0..65536 onto a quarter circle: 65536 * alfapic_ease is about 1.5708.
static constexpr double alfapic_ease = 2.396844980621338e-05;
static constexpr double alfapic_quarter = 1.5707963265;
// Positions beyond this many pixels are off any frame; holding them there
// keeps every later sum inside 32 bits.
static constexpr double alfapic_far = 1 << 28;

// The clamp comes before the cast because converting a double outside the int32_t range is
// undefined. Fractions are cut towards zero, so -17.9 gives -17.
static int32_t alfapic_trunc(double v)
{
    return (int32_t)std::clamp(v, -alfapic_far, alfapic_far);
}

static int32_t alfapic_hold(int64_t v)
{
    return (int32_t)std::clamp<int64_t>(v, -(int64_t)alfapic_far, (int64_t)alfapic_far);
}

// The remainder of t by a period, taken to single precision as the swings
// and turns use it.
static double alfapic_phase(int64_t t, int32_t period)
{
    // With t = 5000 and a period of 4000 the remainder is 1000, a quarter circle. The caller has
    // to rule out a period of 0.
    return (double)(float)(t % period) * alfapic_two_pi / period;
}

// One coordinate of a path: rest r, start offset s, end offset e.
static void alfapic_axis(int64_t r, int64_t s, int64_t e, const alfapic_params &p, int layer, int64_t t,
                         int32_t &whole, float &fraction)
{
    // The layer waits at r + s until t0, moves to r during d, rests there for st, then leaves for
    // r + e during f and stays there. With t0 = 0, d = 1000, st = 500 and f = 200 it starts to
    // leave after 1500 and is gone at 1700.
    const int64_t t0 = p.time_start[layer], d = p.time_dur[layer], st = p.time_still[layer], f = p.time_fade[layer];
    const bool linear = p.int_lin[layer] != 0;
    const int64_t s2 = t0 + d + st;
    if (t > s2) {
        if (linear) {
            const int64_t x = t >= s2 + f ? r + e : r + (e * (t - s2)) / (f + 1);
            whole = alfapic_hold(x);
            // A linear exit moves in whole pixels, even when smoothing is on.
            fraction = (float)whole;
        } else {
            const int64_t q = t >= s2 + f ? 65536 : ((t - s2) << 16) / (f + 1);
            const float qf = t >= s2 + f ? 65536.0f : (float)(t - s2) * 65536.0f / (float)(f + 1);
            // Adding the quarter circle makes the sine fall from 1 to 0, so the layer leaves r
            // slowly and is fastest when it reaches r + e.
            whole = alfapic_trunc((double)(r + e) - std::sin((double)q * alfapic_ease + alfapic_quarter) * (double)e);
            fraction = (float)std::clamp((double)(r + e) - std::sin((double)qf * alfapic_ease + alfapic_quarter) * (double)e,
                                         -alfapic_far, alfapic_far);
        }
        return;
    }
    if (linear) {
        // With r = 100, s = -400, d = 999 and 500 elapsed, x is -300 + 400 * 500 / 1000 = -100.
        int64_t x;
        if (t <= t0)
            x = r + s;
        else if (t >= t0 + d)
            x = r;
        else
            x = (r + s) + ((r - (r + s)) * (t - t0)) / (d + 1);
        whole = alfapic_hold(x);
        if (layer == 1) {
            fraction = (float)whole;
        } else if (t <= t0) {
            fraction = (float)(s + r);
        } else if (t >= t0 + d) {
            fraction = (float)r;
        } else {
            fraction = (float)(s + r) + (float)(t - t0) * (float)(r - (s + r)) / (float)(d + 1);
        }
        return;
    }
    // The same half-way point gives pr = 32768 and a sine of 0.7071, so the eased layer is already
    // at -17: it starts fast and arrives softly.
    const int64_t pr = t <= t0 ? 0 : t >= t0 + d ? 65536 : ((t - t0) << 16) / (d + 1);
    const float pf = t <= t0 ? 0.0f : t >= t0 + d ? 65536.0f : (float)(t - t0) * 65536.0f / (float)(d + 1);
    whole = alfapic_trunc((double)(r + s) - std::sin((double)pr * alfapic_ease) * (double)s);
    fraction = (float)std::clamp((double)(r + s) - std::sin((double)pf * alfapic_ease) * (double)s, -alfapic_far,
                                 alfapic_far);
}

alfapic_place alfapic_path_at(const alfapic_params &p, int layer, int32_t t)
{
    const alfapic_path &a = p.path[layer];
    alfapic_place at{};
    alfapic_axis(a.xx, a.xxs, a.xxe, p, layer, t, at.x, at.xf);
    alfapic_axis(a.yy, a.yys, a.yye, p, layer, t, at.y, at.yf);
    // A period of 0 switches the swing off and keeps the remainder in alfapic_phase from dividing
    // by zero.
    if (p.x_addt[layer] != 0)
        at.x = alfapic_trunc(at.x + p.x_add[layer] * std::sin(alfapic_phase(t, p.x_addt[layer])));
    if (p.y_addt[layer] != 0)
        at.y = alfapic_trunc(at.y + p.y_add[layer] * std::sin(alfapic_phase(t, p.y_addt[layer])));
    return at;
}

// Which part of a picture larger than the frame shows: x / 1024 of the
// excess, held to the picture (a start at its edge draws nothing).
static int32_t alfapic_source_offset(int32_t size, int32_t frame_size, int32_t share)
{
    if (size < frame_size)
        return 0;
    // A picture 1920 wide on a frame 1280 wide has an excess of 640, so a share of 512 starts it
    // at column 320.
    return (int32_t)std::clamp<int64_t>(((int64_t)(size - frame_size) * share) >> 10, 0, size);
}

static uint8_t alfapic_smooth_level(float weight, int32_t alfa)
{
    // A weight of 0.25 at alfa 200 gives 64 * 200 >> 8 = 50; a weight of 1 gives alfa unchanged.
    return (uint8_t)(((int64_t)((double)weight * 256.0) * alfa) >> 8);
}

static void alfapic_draw_flat(uint32_t *frame, const alfapic_params &p, int layer, const picture &pic,
                              const alfapic_place &at)
{
    const int32_t alfa = p.alfa[layer];
    if (alfa == 0)
        return;
    // An 8-bit picture takes neither the scroll nor the smoothing, only its place and opacity.
    if (pic.kind == gfx_kind_8bit) {
        gfx_blit8(frame, at.x, at.y, -1, -1, &pic, 0, 0, (uint8_t)alfa);
        return;
    }
    const int32_t sx = alfapic_source_offset(pic.width, x_res, p.x[layer]);
    const int32_t sy = alfapic_source_offset(pic.height, y_res, p.y[layer]);
    const int32_t w = pic.width - sx, h = pic.height - sy;
    gfx_blit(frame, at.x, at.y, w, h, &pic, sx, sy, 1, 0, (uint8_t)alfa);
    if (!p.smooth)
        return;
    const int32_t ix = (int32_t)at.xf, iy = (int32_t)at.yf;
    const float fx = std::fabs(at.xf - (float)ix), fy = std::fabs(at.yf - (float)iy);
    const struct {
        int32_t dx, dy;
        float weight;
    } blits[4] = {
        {-1, -1, fx * fy}, {0, -1, fy * (1 - fx)}, {-1, 0, fx * (1 - fy)}, {0, 0, (1 - fx) * (1 - fy)}};
    for (const auto &b : blits)
        gfx_blit(frame, ix + b.dx, iy + b.dy, w, h, &pic, sx, sy, 1, 0, alfapic_smooth_level(b.weight, alfa));
}

void alfapic_draw_rotated(uint32_t *frame, int slot, int64_t cx, int64_t cy, float scale, float angle,
                          const picture *pic)
{
    if (!pic || pic->kind != gfx_kind_32bit || !pic->pixels)
        return;
    // An odd size puts the extra pixel on the right or bottom: a width of 5 runs from -2 to 3
    // before scaling.
    const int32_t w = pic->width, h = pic->height, hw = w / 2, hh = h / 2;
    auto corner = [scale](int32_t size) { return alfapic_trunc((double)((float)size * scale)); };
    const int32_t xl = corner(-hw), yt = corner(-hh), xr = corner(w - hw), yb = corner(h - hh);
    const double s = std::sin((double)angle), c = std::cos((double)angle);
    // Vertices held well inside what the rasterizer's doubles carry exactly.
    constexpr double far = 1 << 24;
    auto place = [&](gfx_vertex &v, int32_t px, int32_t py, float u, float tv) {
        v = gfx_vertex{};
        v.sx = (int32_t)std::clamp((double)cx + std::trunc(c * px - s * py), -far, far);
        v.sy = (int32_t)std::clamp((double)cy + std::trunc(s * px + c * py), -far, far);
        v.z = 1.0f;
        v.depth = 1.0f;
        v.u = u;
        v.v = tv;
    };
    gfx_vertex v[4];
    place(v[0], xl, yt, 0.0f, 0.01f);
    place(v[1], xr, yt, 0.99f, 0.01f);
    place(v[2], xl, yb, 0.0f, 0.99f);
    place(v[3], xr, yb, 0.99f, 0.99f);
    gfx_triangle tri{};
    tri.texture = const_cast<picture *>(pic);
    // The two triangles share the edge from v[1] to v[2], the top right and bottom left corners,
    // and together cover the rectangle.
    tri.v[0] = &v[0], tri.v[1] = &v[1], tri.v[2] = &v[2];
    gfx_textured_triangle(frame, slot, &tri);
    tri.v[0] = &v[1], tri.v[1] = &v[2], tri.v[2] = &v[3];
    gfx_textured_triangle(frame, slot, &tri);
}

static float alfapic_angle(const alfapic_params &p, int layer, int64_t t)
{
    // Angles count 1024 to the full turn, so a roto_angle of 256 is a quarter turn.
    float angle = (float)(2.0 * p.roto_angle[layer] * 0.0030679615751953125);
    // Adds a steady spin of one full turn per period; the remainder keeps the angle small however
    // large t grows.
    if (const int32_t period = p.roto_angle_add[layer])
        angle += (float)(2.0 * (double)(t % period) * 3.141592653) / (float)period;
    if (const int32_t period = p.roto_time[layer])
        angle = (float)(angle + p.roto_time_angle[layer] * 0.006135923150390625 * std::sin(alfapic_phase(t, period)));
    return angle;
}

static void alfapic_layer(uint32_t *frame, int slot, const alfapic_params &p, int layer, int32_t t)
{
    const int32_t index = p.pic[layer];
    if (!p.on[layer] || index < 0 || index >= alfapic_pictures.count())
        return;
    const picture *pic = alfapic_pictures.pictures[(size_t)index];
    if (!pic || !pic->pixels)
        return;
    const alfapic_place at = alfapic_path_at(p, layer, t);
    if (!p.roto[layer]) {
        alfapic_draw_flat(frame, p, layer, *pic, at);
        return;
    }
    // The scale is roto_scale * 10 / 1024, so 1024 draws ten times the size and 102 roughly the
    // natural one. The rotated path takes no opacity.
    const float scale = (float)p.roto_scale[layer] * 0.009765625f;
    // An offset of 512 is neutral and leaves the centre in the middle of the frame.
    const int64_t cx = (int64_t)(x_res >> 1) + p.x[layer] - 512 + at.x;
    const int64_t cy = (int64_t)(y_res >> 1) + p.y[layer] - 512 + at.y;
    alfapic_draw_rotated(frame, slot, cx, cy, scale, alfapic_angle(p, layer, t), pic);
}

void alfapic_paint(source_ctx *ctx)
{
    const alfapic_params &p = *static_cast<const alfapic_params *>(ctx->params);
    void **frame = ctx->frame && *ctx->frame ? ctx->frame : &mix_frame;
    // Without a spare frame the pointer stays null and both layers are drawn into the one frame,
    // whatever blend_mode says.
    void **spare = ctx->slot <= 4 && frame_pool[ctx->slot] ? &frame_pool[ctx->slot] : nullptr;
    const int32_t t = engine_time;
    if (!*frame)
        return;
    if (alfapic_pictures.count() == 0) {
        picture_source_clear(static_cast<uint32_t *>(*frame));
        return;
    }
    if (p.clear_bg)
        picture_source_clear(static_cast<uint32_t *>(*frame));
    alfapic_layer(static_cast<uint32_t *>(*frame), ctx->slot, p, 1, t);
    const bool two_frames = p.blend_mode && spare;
    if (two_frames) {
        // Exchanges the buffers themselves, not their pixels: the finished layer of index 1 moves
        // to the spare, and index 0 is drawn into the other buffer.
        std::swap(*frame, *spare);
        if (p.on[0] && !p.roto[0])
            picture_source_clear(static_cast<uint32_t *>(*frame));
    }
    alfapic_layer(static_cast<uint32_t *>(*frame), ctx->slot, p, 0, t);
    if (two_frames && p.level >= 1 && p.level <= 254 && p.blend >= 0 && p.blend <= 9)
        layer_blend(p.blend, p.level, frame, spare);
}
