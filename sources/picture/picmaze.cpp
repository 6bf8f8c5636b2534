// The picmaze source: 256 slides wander over the frame on straight runs,
// turning at random at the end of every run and at the frame's edges.
// Type 0 paints at every slide a one-pixel strip across its direction of
// travel, cut from the first or the second picture, so over the kept frame
// the strips leave maze-like trails; circles can mark slides that come
// close. Type 1 joins pairs of slides by lines coloured from the pictures.
//
// Globals: picmaze_pictures is written on the engine thread (msg_loaded);
// renders only read it. Random numbers come from the calling thread's own
// generator; everything else a message touches is its channel's block and
// frames.
#include "sources/picture/picture_sources.h"
#include "sources/picture/picture_panels.h"
#include "sources/picture/picmaze.h"

#include "core/core_state.h"
#include "core/crand.h"
#include "core/engine_clock.h"
#include "core/source.h"
#include "gfxlib/gfx_blit.h"
#include "gfxlib/gfx_draw.h"
#include "mixer/mixer.h"
#include "sources/generative/gfx_circle_aa.h"
#include "sources/picture/picture_source.h"
#include "sources/picture/picture_source_cut.h"
#include "sources/picture/picture_source_pair.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

picmaze_params picmaze_default_block;
collected_pictures picmaze_pictures;

namespace {

#define PM(f, hi) {#f, offsetof(picmaze_params, f), (uint8_t)sizeof(picmaze_params::f), 0, hi}
const picture_source_number picmaze_numbers[] = {
    PM(slides, 255), PM(v1, 100000), PM(v2, 100000), PM(v3, 100000), PM(v4, 100000), PM(v5, 100000),
    PM(v6, 100000), PM(v7, 100000), PM(v8, 100000), PM(v9, 100000), PM(v10, 100000), PM(v11, 100000),
    PM(v12, 100000), PM(v13, 100000), PM(v14, 100000), PM(v15, 100000), PM(v16, 100000), PM(mid, 1),
    PM(skew, 1), PM(type, 100000), PM(keep_bg, 1), PM(levels, 255), PM(overlay, 1), PM(col_r, 255),
    PM(col_g, 255), PM(col_b, 255), {nullptr, 0, 0, 0, 0},
};
#undef PM

const picture_source_pair_lines picmaze_lines{
    picmaze_pictures, "Picmaze: image %s not found", offsetof(picmaze_params, pic1),
    offsetof(picmaze_params, pic2), picmaze_numbers};

picmaze_params &block_of(source_ctx *ctx)
{
    return *static_cast<picmaze_params *>(ctx->params);
}

// A run of v3 + (random mod v4) pixels; a spread of 0 gives runs of v3. The
// random number is drawn either way, so the numbers that follow keep
// their order.
int32_t picmaze_run(const picmaze_params &p)
{
    const int32_t r = crand();
    return p.v4 > 0 ? r % p.v4 + p.v3 : p.v3;
}

void picmaze_defaults(source_ctx *ctx)
{
    picmaze_params &p = picmaze_default_block;
    memset(&p, 0, sizeof p);
    p.slides = 80;
    p.v3 = 7, p.v4 = 66, p.v5 = 20, p.v6 = 10, p.v7 = 10000, p.v10 = 1, p.v13 = 70, p.v14 = 50000, p.v15 = 50000;
    p.v16 = 128;
    p.keep_bg = 1;
    p.levels = 255;
    p.col_r = p.col_g = p.col_b = 255;
    const int32_t w = std::max(x_res, 1), h = std::max(y_res, 1);
    for (picmaze_slide &s : p.slide) {
        s.x0 = crand() % w;
        s.y0 = crand() % h;
        s.dir = crand() % 4;
        s.run = picmaze_run(p);
        s.start = -1;
        s.ms_per_pixel = p.v5;
        s.size = p.v6;
    }
    if (ctx->slot < 5)
        frame_clear(frame_pool[ctx->slot]);
}

// A slide turns where it stands: a new direction (never out through the
// edge it stands on), a new run, from now on.
void picmaze_turn(const picmaze_params &p, picmaze_slide &s, int64_t t)
{
    s.x0 = s.x, s.y0 = s.y;
    int32_t dir = (s.dir + crand() % 3) % 4;
    if (s.x == x_res - 1 && dir == 0)
        dir = 1;
    else if (s.x == 0 && dir == 1)
        dir = 0;
    else if (s.y == 0 && dir == 3)
        dir = 2;
    else if (s.y == y_res - 1 && dir == 2)
        dir = 3;
    s.dir = dir;
    s.run = picmaze_run(p);
    s.ms_per_pixel = p.v5;
    s.start = (int32_t)t;
}

// Motion follows the clock, not the step count. The run's length in
// milliseconds is taken in 64 bits (run x ms_per_pixel reaches 2 x 10^10),
// and a run at 0 ms per pixel ends at once.
void picmaze_tick(picmaze_params &p)
{
    const int64_t t = engine_time;
    for (picmaze_slide &s : p.slide) {
        if (s.start == -1)
            s.start = (int32_t)t;
        const int64_t e = t - s.start;
        if (s.ms_per_pixel > 0 && e < (int64_t)s.run * s.ms_per_pixel) {
            const int64_t moved = e / s.ms_per_pixel;
            int64_t x = s.x0, y = s.y0;
            switch (s.dir) {
            case 0: x += moved; break;
            case 1: x -= moved; break;
            case 2: y += moved; break;
            default: y -= moved; break;
            }
            bool edge = false;
            if (x >= x_res)
                x = x_res - 1, edge = true;
            if (x <= 0)
                x = 0, edge = true;
            if (y >= y_res)
                y = y_res - 1, edge = true;
            if (y <= 0)
                y = 0, edge = true;
            s.x = (int32_t)x, s.y = (int32_t)y;
            if (!edge)
                continue;
        }
        picmaze_turn(p, s, t);
    }
}

// A level of `base` + h + h x sin of a period, h = swing / 2, clamped to a
// byte.
int32_t picmaze_level(int64_t t, int32_t period, int32_t swing, int32_t base)
{
    const double h = (double)(swing / 2);
    return (int32_t)std::clamp<int64_t>((int64_t)((double)base + h + h * picture_source_sine(t, period)), 0, 255);
}

// Type 0: a strip at every painting slide, across its direction of travel.
void picmaze_paint_slides(uint32_t *frame, const picture &first, const picture &second, picmaze_params &p)
{
    const int64_t t = engine_time;
    const int32_t q = picmaze_level(t, p.v10, p.v11, p.v12);
    const int64_t ex = std::max<int64_t>((int64_t)first.width - x_res, 0);
    const double h = (double)(ex / 2);
    const int64_t g = (int64_t)(h + h * picture_source_sine(t, p.v14));
    const int64_t k = p.skew ? (ex - g) >> 1 : 0;
    const double swing = (double)(p.v9 / 2);
    const uint8_t alpha1 = p.pic1 >= 0, alpha2 = p.pic2 >= 0;
    for (int32_t i = 0; i < std::min(p.slides, picmaze_slide_count); i++) {
        picmaze_slide &s = p.slide[i];
        const int64_t j = p.size_jitter > 0 ? crand() % p.size_jitter : 0;
        const int64_t H = std::clamp<int64_t>(
            (int64_t)((double)p.v6 + (double)j + swing + swing * picture_source_sine(t - (int64_t)i * p.v8, p.v7)),
            INT32_MIN, INT32_MAX);
        s.size = (int32_t)H;
        const int64_t o = p.mid ? H >> 1 : 0;
        if (s.dir == 0 || s.dir == 1) {
            const int32_t x = s.x, y = (int32_t)(s.y + k - o), sx = (int32_t)(g + s.x), sy = s.y + 1;
            gfx_blit(frame, x, y, 1, (int32_t)H, &first, sx, sy, alpha1, 0, (uint8_t)(255 - q));
            if (q != 0)
                gfx_blit(frame, x, y, 1, (int32_t)H, &second, sx, sy, alpha2, 0, (uint8_t)q);
        } else {
            const int32_t x = (int32_t)(s.x - o), y = s.y, sx = (int32_t)(s.x + g), sy = s.y + 1;
            gfx_blit(frame, x, y, (int32_t)H, 1, &second, sx, sy, alpha2, 0, (uint8_t)(255 - q));
            if (q != 0)
                gfx_blit(frame, x, y, (int32_t)H, 1, &first, sx, sy, alpha1, 0, (uint8_t)q);
        }
    }
}

// The distance of two slides, in whole pixels.
int32_t picmaze_distance(const picmaze_slide &a, const picmaze_slide &b)
{
    const int64_t dx = (int64_t)a.x - b.x, dy = (int64_t)a.y - b.y;
    return (int32_t)std::sqrt((double)(dx * dx + dy * dy));
}

// Every ordered pair of painting slides closer than v13 gets a circle
// between them: near pairs large and faint, far ones small and strong.
void picmaze_draw_circles(const picmaze_params &p, uint32_t *frame)
{
    const uint8_t rgb[3] = {p.col_r, p.col_g, p.col_b};
    const int32_t n = std::min(p.slides, picmaze_slide_count);
    for (int32_t i = 0; i < n; i++)
        for (int32_t j = 0; j < n; j++) {
            if (i == j)
                continue;
            const picmaze_slide &a = p.slide[i], &b = p.slide[j];
            const int32_t d = picmaze_distance(a, b);
            if (d >= p.v13)
                continue;
            const int32_t alpha = (int32_t)((2 * (int64_t)d * p.v16) >> 8);
            gfx_circle_aa(frame, (a.x + b.x) >> 1, (a.y + b.y) >> 1, 71 - d, rgb, alpha);
        }
}

// One picture line of type 1, from slide a to slide b: every pixel of the
// line (one per step along its longer axis, clipped to the frame) takes the
// line picture's pixel under it moved by the pan, wrapped into the picture,
// and blends it like a one-pixel blit at `level` (with the picture's own
// alpha for a collected picture).
void picmaze_line(uint32_t *frame, const picmaze_params &p, const picmaze_slide &a, const picmaze_slide &b,
                  uint8_t level)
{
    const picture &pic = *p.line_picture;
    const int64_t dx = (int64_t)b.x - a.x, dy = (int64_t)b.y - a.y;
    const int64_t n = std::max(std::abs(dx), std::abs(dy));
    const uint8_t alpha = p.line_choice >= 0;
    for (int64_t k = 0; k <= n; k++) {
        const int64_t x = a.x + (n ? dx * k / n : 0), y = a.y + (n ? dy * k / n : 0);
        if (x < 0 || y < 0 || x >= x_res || y >= y_res)
            continue;
        const int32_t sx = (int32_t)picture_source_wrap(x + p.pan_x, pic.width);
        const int32_t sy = (int32_t)picture_source_wrap(y + p.pan_y, pic.height);
        gfx_blit(frame, (int32_t)x, (int32_t)y, 1, 1, &pic, sx, sy, alpha, 0, level);
    }
}

// The pan of type 1 along one axis: the picture's excess over the frame,
// a share `v` / 256 of it swinging with `period` around its middle.
int32_t picmaze_pan(int64_t t, int64_t excess, int32_t v, int32_t period)
{
    const int64_t w = ((int64_t)v * excess) >> 8;
    const double a = (double)(w / 2);
    return (int32_t)std::clamp<int64_t>((int64_t)((double)((excess - w) >> 1) + a + a * picture_source_sine(t, period)),
                                        INT32_MIN, INT32_MAX);
}

// Type 1: slides 0-1, 2-3, ... joined by picture lines, and, with the
// overlay, the close pairs mirrored through the centre as plain lines.
void picmaze_paint_lines(uint32_t *frame, const picture &first, const picture &second, picmaze_params &p)
{
    const int64_t t = engine_time;
    const int32_t q = picmaze_level(t, p.v10, p.v11, p.v12);
    p.pan_x = picmaze_pan(t, (int64_t)first.width - x_res, p.v1, p.v14);
    p.pan_y = picmaze_pan(t, (int64_t)first.height - y_res, p.v2, p.v15);
    const uint8_t rgb[3] = {p.col_r, p.col_g, p.col_b};
    for (int32_t i = 0; i < p.slides && i + 1 < picmaze_slide_count; i += 2) {
        const picmaze_slide &a = p.slide[i], &b = p.slide[i + 1];
        p.line_picture = &first, p.line_choice = p.pic1;
        picmaze_line(frame, p, a, b, (uint8_t)q);
        p.line_picture = &second, p.line_choice = p.pic2;
        picmaze_line(frame, p, a, b, (uint8_t)(255 - q));
        const int32_t d = picmaze_distance(a, b);
        if (p.overlay && d < p.v13)
            gfx_line_aa(frame, x_res - 1 - a.x, y_res - 1 - a.y, x_res - 1 - b.x, y_res - 1 - b.y, rgb,
                        (uint8_t)((((int64_t)(d >> 1)) * p.v16) >> 9), 0);
    }
    p.line_picture = nullptr;
}

// Every byte of every pixel, the fourth too, scaled by levels / 256.
void picmaze_levels(uint32_t *frame, int32_t levels)
{
    const uint32_t l = (uint32_t)levels;
    const int64_t n = (int64_t)x_res * y_res;
    for (int64_t i = 0; i < n; i++) {
        const uint32_t c = frame[i];
        frame[i] = (((c & 0x00FF00FFu) * l >> 8) & 0x00FF00FFu) | (((c >> 8 & 0x00FF00FFu) * l) & 0xFF00FF00u);
    }
}

void picmaze_render(source_ctx *ctx)
{
    picmaze_params &p = block_of(ctx);
    uint32_t *painted = picture_source_render_kept(ctx, p.keep_bg, [&](uint32_t *frame) {
        picture first, second;
        if (picture_source_resolve_pair(ctx, picmaze_pictures, p.pic1, p.pic2, first, second)) {
            if (p.type == 0)
                picmaze_paint_slides(frame, first, second, p);
            else if (p.type == 1)
                picmaze_paint_lines(frame, first, second, p);
        }
        if (p.levels < 255)
            picmaze_levels(frame, std::max(p.levels, 0));
    });
    if (painted && p.overlay && p.type == 0)
        picmaze_draw_circles(p, painted);
}

}  // namespace

void picmaze_handler(uint8_t code, source_ctx *ctx)
{
    const bool channel = ctx->params != nullptr;
    // The panels edit the default block, so they need no channel.
    if (code == msg_build_panels) {
        source_panel_answer(ctx, picmaze_panels, picmaze_panel);
    } else if (code == msg_free) {
        source_panel_release_both(picmaze_panels);
    }
    switch (code) {
    case msg_reset: picmaze_defaults(ctx); break;
    case msg_tick: if (channel) picmaze_tick(block_of(ctx)); break;
    case msg_input:
        if (channel)
            picture_source_step_keys(ctx, picmaze_pictures.count(), block_of(ctx).pic1, block_of(ctx).pic2);
        break;
    case msg_render: if (channel) picmaze_render(ctx); break;
    case msg_save: if (channel) picture_source_pair_save(ctx, picmaze_lines); break;
    case msg_load_line: if (channel) picture_source_pair_load_line(ctx, picmaze_lines); break;
    case msg_loaded:
        picmaze_pictures.pictures.clear();
        picture_source_collect(picmaze_pictures, "picmaze");
        break;
    default: break;
    }
    source_answer(ctx, &picmaze_default_block, sizeof picmaze_default_block);
}
