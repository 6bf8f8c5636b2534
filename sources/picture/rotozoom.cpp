// rotozoom: two endlessly tiled pictures, each turned and zoomed about its
// own animated angle and zoom, mixed by a swinging level through a layer
// blend. The list reader and the parameter-line table are alfapic's.
//
// Threads: the picture table is written on the engine thread only (msg_load,
// msg_loaded, msg_add_picture); renders read it and write only their
// channel's frame and spare frame.
#include "sources/picture/rotozoom.h"

#include "core/core_state.h"
#include "core/engine_clock.h"
#include "core/frame_pool.h"
#include "core/rows.h"
#include "core/source.h"
#include "mixer/mixer.h"
#include "sources/picture/layer_blend.h"
#include "sources/picture/picture_source.h"
#include "sources/picture/rotozoom_typer_panels.h"
#include "sources/picture/picture_sources.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>


collected_pictures rotozoom_pictures{{}, alfapic_list_max, alfapic_accepts};
static alfapic_owned rotozoom_loaded;
rotozoom_params rotozoom_default_block;

static constexpr double rotozoom_two_pi = 6.283185306;

static double rotozoom_phase(int64_t t, int32_t period)
{
    return (double)(float)(t % period) * rotozoom_two_pi / period;
}

// One layer's walk through its picture, in 16.16 texel steps reduced into
// 0 .. W16 - 1 and 0 .. H16 - 1: a reduced step lands where the step itself
// lands after the wrap, and a single wrap then always suffices.
struct rotozoom_walk {
    int64_t du, dv, ru, rv, u0, v0, w16, h16;
};

// A 16.16 step from a floating value, held first so no conversion leaves
// the 64-bit range, then reduced by the picture's size.
static int64_t rotozoom_step(double value, int64_t size)
{
    const int64_t v = (int64_t)std::clamp(value, -0x1p60, 0x1p60);
    return ((v % size) + size) % size;
}

static rotozoom_walk rotozoom_walk_for(const rotozoom_params &p, int layer, int32_t w, int32_t h, int32_t t)
{
    float angle = (float)(2.0 * p.ans[layer] * 0.01227184630078125);
    if (const int32_t period = p.anp[layer])
        angle = (float)(angle + 2.0 * (double)((int64_t)t % period) * 3.141592653 / period);
    if (p.adir[layer])
        angle = -angle;
    if (const int32_t period = p.ant[layer])
        angle = (float)(angle + (double)(float)p.ana[layer] * 0.0078125 * std::sin(rotozoom_phase(t, period)));
    float zoom = (float)(p.zms[layer] * 0.0078125);
    if (const int32_t period = p.zmt[layer])
        zoom = (float)(zoom + (double)(float)p.zma[layer] * 0.00390625 * std::sin(rotozoom_phase(t, period)));
    rotozoom_walk k{};
    k.w16 = (int64_t)w * 65536;
    k.h16 = (int64_t)h * 65536;
    k.du = rotozoom_step(std::sin(angle) * 65536.0f * zoom, k.w16);
    k.dv = rotozoom_step(std::cos(angle) * 65536.0f * zoom, k.h16);
    k.ru = rotozoom_step(std::sin(angle + 1.5707963265) * 65536 * zoom, k.w16);
    k.rv = rotozoom_step(std::cos(angle + 1.5707963265) * 65536 * zoom, k.h16);
    const int64_t x = layer == 0 ? p.x1 : p.x2, y = layer == 0 ? p.y1 : p.y2;
    auto times = [](int64_t n, int64_t step, int64_t size) { return (((n % size) + size) % size) * step % size; };
    const int64_t u = (int64_t)(w & ~1) * 32768 - times(y, k.du, k.w16) - times(y, k.ru, k.w16);
    const int64_t v = (int64_t)(h & ~1) * 32768 - times(x, k.dv, k.h16) - times(x, k.rv, k.h16);
    k.u0 = ((u % k.w16) + k.w16) % k.w16;
    k.v0 = ((v % k.h16) + k.h16) % k.h16;
    return k;
}

// Every frame pixel takes the texel its walk reaches: along a row by
// (du, dv), from row to row by (ru, rv), wrapping around the picture. Rows
// are independent (each starts from u0 + row x ru), so they share out over
// the team and any team size gives the same frame.
//
// Moving right in the frame walks down the picture's rows, so a row at a
// time reads one texel per picture row. The walk goes in bands of eight
// frame rows, column by column: the eight reads of a column lie next to
// each other along one picture row and share its cache lines. A column's
// picture row lies a whole row's stride past the last one's, across pages,
// where the processor's prefetchers do not follow: the band's first and
// last walks run again rotozoom_ahead columns on and fetch their lines
// ahead (with the steps in registers below, a 1920 x 1080 picture turned
// at 0.5 radian takes a fifth to a third less time on one thread).
static constexpr int32_t rotozoom_band = 8, rotozoom_ahead = 16;

// One step along a walk, wrapped back into the picture (a reduced step
// needs one wrap at most).
static inline void rotozoom_advance(int64_t &u, int64_t &v, int64_t du, int64_t dv, int64_t w16, int64_t h16)
{
    u += du;
    if (u >= w16)
        u -= w16;
    v += dv;
    if (v >= h16)
        v -= h16;
}

// `rows` frame rows from `first`, column by column. The walk's steps are
// copies, held in registers: the compiler cannot tell that a store to
// the frame leaves them alone when it reads them through a reference.
template <int32_t rows>
static void rotozoom_band_walk(uint32_t *frame, const uint32_t *texels, size_t w, int32_t width,
                               const rotozoom_walk k, int32_t first)
{
    const int64_t du = k.du, dv = k.dv, w16 = k.w16, h16 = k.h16;
    int64_t u[rows], v[rows];
    uint32_t *out[rows];
    for (int32_t r = 0; r < rows; r++) {
        u[r] = (k.u0 + (int64_t)(first + r) * k.ru % w16) % w16;
        v[r] = (k.v0 + (int64_t)(first + r) * k.rv % h16) % h16;
        out[r] = frame + (size_t)(first + r) * (size_t)width;
    }
    // The first and last walks again, rotozoom_ahead columns on (the
    // product stays far inside 64 bits: du < w16 < 2^31).
    int64_t au[2], av[2];
    for (int i = 0; i < 2; i++) {
        au[i] = (u[i ? rows - 1 : 0] + rotozoom_ahead * du % w16) % w16;
        av[i] = (v[i ? rows - 1 : 0] + rotozoom_ahead * dv % h16) % h16;
    }
    for (int32_t x = 0; x < width; x++) {
        for (int i = 0; i < 2; i++) {
            __builtin_prefetch(texels + (size_t)(av[i] >> 16) * w + (size_t)(au[i] >> 16));
            rotozoom_advance(au[i], av[i], du, dv, w16, h16);
        }
        for (int32_t r = 0; r < rows; r++) {
            out[r][x] = texels[(size_t)(v[r] >> 16) * w + (size_t)(u[r] >> 16)];
            rotozoom_advance(u[r], v[r], du, dv, w16, h16);
        }
    }
}

static void rotozoom_layer(uint32_t *frame, const rotozoom_params &p, int layer, int32_t t)
{
    const int32_t index = p.p[layer];
    if (index < 0 || index >= rotozoom_pictures.count())
        return;
    const picture *pic = rotozoom_pictures.pictures[(size_t)index];
    if (!pic || pic->kind != gfx_kind_32bit || !pic->pixels || pic->width <= 0 || pic->height <= 0 ||
        pic->width > alfapic_side_max || pic->height > alfapic_side_max)
        return;
    const int32_t w = pic->width;
    const rotozoom_walk k = rotozoom_walk_for(p, layer, w, pic->height, t);
    const auto *texels = reinterpret_cast<const uint32_t *>(pic->pixels);
    const int32_t width = x_res, height = y_res, bands = (height + rotozoom_band - 1) / rotozoom_band;
    rows_for_dynamic(0, bands, 1, [&](int64_t b) {
        const int32_t first = (int32_t)b * rotozoom_band, rows = std::min(rotozoom_band, height - first);
        if (rows == rotozoom_band)
            rotozoom_band_walk<rotozoom_band>(frame, texels, w, width, k, first);
        else
            for (int32_t r = 0; r < rows; r++)
                rotozoom_band_walk<1>(frame, texels, w, width, k, first + r);
    }, layer_blend_team() > 1);
}

static void rotozoom_paint(source_ctx *ctx)
{
    const rotozoom_params &p = *static_cast<const rotozoom_params *>(ctx->params);
    void **frame = ctx->frame && *ctx->frame ? ctx->frame : &mix_frame;
    void **spare = ctx->slot <= 4 && frame_pool[ctx->slot] ? &frame_pool[ctx->slot] : nullptr;
    const int32_t t = engine_time;
    if (!*frame || !spare)
        return;
    double level = p.alfa;
    if (p.alfa_t != 0)
        level = std::trunc(level + p.alfa_a * std::sin(rotozoom_phase(t, p.alfa_t)));
    const int32_t a = (int32_t)std::clamp(level, 0.0, 255.0);
    const int32_t count = rotozoom_pictures.count();
    if (a != 0 && p.p[0] >= 0 && p.p[0] < count)
        rotozoom_layer(static_cast<uint32_t *>(*spare), p, 0, t);
    if (a == 255) {
        std::swap(*frame, *spare);
    } else if (p.p[1] >= 0 && p.p[1] < count) {
        rotozoom_layer(static_cast<uint32_t *>(*frame), p, 1, t);
    } else {
        std::swap(*frame, *spare);
    }
    if (a >= 1 && a <= 254 && p.blend >= 0 && p.blend <= 9)
        layer_blend(p.blend, a, frame, spare);
}

#define ROTOZOOM_AT(field) (uint16_t) offsetof(rotozoom_params, field)
#define ROTOZOOM_TURN_LINES(n, i)                                                    \
    {"ans" #n, ROTOZOOM_AT(ans[i]), alfapic_line_int, i, 0, false},                  \
    {"adir" #n, ROTOZOOM_AT(adir[i]), alfapic_line_byte, i, 0, false},               \
    {"anp" #n, ROTOZOOM_AT(anp[i]), alfapic_line_int, i, 0, false},                  \
    {"ant" #n, ROTOZOOM_AT(ant[i]), alfapic_line_int, i, 0, false},                  \
    {"ana" #n, ROTOZOOM_AT(ana[i]), alfapic_line_int, i, 0, false}
#define ROTOZOOM_ZOOM_LINES(n, i)                                                    \
    {"zms" #n, ROTOZOOM_AT(zms[i]), alfapic_line_int, i, 0, false},                  \
    {"zmt" #n, ROTOZOOM_AT(zmt[i]), alfapic_line_int, i, 0, false},                  \
    {"zma" #n, ROTOZOOM_AT(zma[i]), alfapic_line_int, i, 0, false}

static const alfapic_line rotozoom_lines[] = {
    {"blend", ROTOZOOM_AT(blend), alfapic_line_int, 0, 0, false},
    {"alfa", ROTOZOOM_AT(alfa), alfapic_line_int, 0, 0, false},
    {"alfa_t", ROTOZOOM_AT(alfa_t), alfapic_line_int, 0, 0, false},
    {"alfa_a", ROTOZOOM_AT(alfa_a), alfapic_line_int, 0, 0, false},
    {"p1", ROTOZOOM_AT(p[0]), alfapic_line_picture, 0, 0, false},
    {"p2", ROTOZOOM_AT(p[1]), alfapic_line_picture, 1, 0, false},
    ROTOZOOM_TURN_LINES(1, 0),
    ROTOZOOM_TURN_LINES(2, 1),
    ROTOZOOM_ZOOM_LINES(1, 0),
    ROTOZOOM_ZOOM_LINES(2, 1),
    {"x1", ROTOZOOM_AT(x1), alfapic_line_int, 0, 0, false},
    {"y1", ROTOZOOM_AT(y1), alfapic_line_int, 0, 0, false},
    {"x2", ROTOZOOM_AT(x2), alfapic_line_int, 1, 0, false},
    {"y2", ROTOZOOM_AT(y2), alfapic_line_int, 1, 0, false},
    {nullptr, 0, alfapic_line_int, 0, 0, false},
};

static const alfapic_line_rules rotozoom_rules{
    rotozoom_lines, &rotozoom_pictures, {"Rotozoom: image1 %s not found", "Rotozoom: image2 %s not found"}, true};

static void rotozoom_defaults()
{
    rotozoom_params &p = rotozoom_default_block;
    p = rotozoom_params{};
    p.alfa = 128;
    p.zms[0] = p.zms[1] = 128;
}

void rotozoom_handler(uint8_t code, source_ctx *ctx)
{
    switch (code) {
    case msg_load:
        alfapic_read_list("rotozoom\\list.txt", "rotozoom\\%s", "error loading rotozoom picture %s",
                          rotozoom_pictures, rotozoom_loaded, ctx->name);
        break;
    case msg_reset: rotozoom_defaults(); break;
    case msg_input:
        if (ctx->params) {
            auto &p = *static_cast<rotozoom_params *>(ctx->params);
            alfapic_keys(ctx, rotozoom_pictures.count(), p.p[0], p.p[1], p.blend, false);
        }
        break;
    case msg_render:
        if (ctx->params)
            rotozoom_paint(ctx);
        break;
    case msg_save: alfapic_lines_write(rotozoom_rules, ctx); break;
    case msg_load_line: alfapic_lines_read(rotozoom_rules, ctx); break;
    case msg_loaded: picture_source_collect(rotozoom_pictures, ctx->name); break;
    case msg_add_picture: picture_source_add_picture(rotozoom_pictures, ctx); break;
    case msg_build_panels: source_panel_answer(ctx, rotozoom_panels, rotozoom_panel); break;
    case msg_free: source_panel_release_both(rotozoom_panels); break;
    default: break;
    }
    source_answer(ctx, &rotozoom_default_block, sizeof rotozoom_default_block);
}
