// The copper source: raster bars. Up to 32 bands swing along sine curves
// inside a rectangle that wanders and breathes on four more waves; each
// band is 2 x half blended lines, rising to its opacity at the centre and
// falling back, horizontal bands moving up and down and vertical ones
// sideways. The frame can fade, keep an accumulating background per
// channel, or pass through the mixer's time distortion.
//
// Threads: see copper.h.
#include "sources/generative/copper.h"
#include "sources/generative/generative_frame.h"
#include "sources/generative/generative_sources.h"

#include "core/core_state.h"
#include "core/engine_clock.h"
#include "core/frame_pool.h"
#include "core/rows.h"
#include "core/source.h"
#include "gfxlib/gfx_draw.h"
#include "gfxlib/gfx_tables.h"
#include "mixer/effects/mixer_effects.h"
#include "mixer/mixer.h"
#include "sources/picture/picture_source.h"
#include "sources/picture/picture_source_cut.h"
#include "sources/picture/picture_source_pair.h"
#include "sources/picture/source_panel.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>

copper_params copper_default_block;
std::mutex copper_history_lock;
uint8_t copper_history_filled;

namespace {

constexpr int32_t bar_max = 32;

// The lines in the order the source writes them; w and h have the frame as
// their bound and are read apart.
#define CB(f) {#f, offsetof(copper_params, f), 1, 0, 1}
#define CI(f, lo, hi) {#f, offsetof(copper_params, f), 4, lo, hi}
const picture_source_number copper_numbers[] = {
    CI(bar_cnt, 0, bar_max), CI(bar_size, 0, 20000), CI(time2, 1, 20000), CI(amp2, 0, 20000),
    CI(time1, 1, 20000), CI(mul1, 0, 20000), CI(alfa, 0, 20000), CI(alfa_time, 1, 20000),
    CI(alfa_amp, 0, 20000), CI(levels, 0, 255), CB(dir_h), CB(dir_v), CB(shade), CI(shade_size, 0, 20000),
    CB(keep_bg), CB(clear_bg), CB(erase), CB(time_ds),
    CI(x, 0, 20000), CI(sx, 1, 20000), CI(ax, 0, 20000), CI(y, 0, 20000), CI(sy, 1, 20000), CI(ay, 0, 20000),
    CI(w, 0, 0), CI(sw, 1, 20000), CI(aw, 0, 20000), CI(h, 0, 0), CI(sh, 1, 20000), CI(ah, 0, 20000),
    CI(col_r, 0, 20000), CI(col_rs, 1, 20000), CI(col_ra, 0, 20000), CI(col_rm, 0, 20000),
    CI(col_g, 0, 20000), CI(col_gs, 1, 20000), CI(col_ga, 0, 20000), CI(col_gm, 0, 20000),
    CI(col_b, 0, 20000), CI(col_bs, 1, 20000), CI(col_ba, 0, 20000), CI(col_bm, 0, 20000),
    {nullptr, 0, 0, 0, 0},
};
#undef CB
#undef CI

void copper_defaults()
{
    copper_params &p = copper_default_block;
    p = {};
    p.erase = 1, p.dir_h = 1;
    p.levels = 255, p.shade_size = 64, p.bar_cnt = 5, p.alfa = 128, p.alfa_time = 2000;
    p.time1 = 5000, p.mul1 = 500, p.bar_size = 32, p.time2 = 10000, p.amp2 = 8;
    p.w = x_res, p.h = y_res;
    p.sx = p.sy = p.sw = p.sh = 5000;
    p.col_r = p.col_g = p.col_b = 128;
    p.col_rs = 5000, p.col_gs = 6000, p.col_bs = 7000;
    p.col_ra = p.col_ga = p.col_ba = 32;
    p.col_rm = p.col_gm = p.col_bm = 500;
}

// base + amplitude x wave, truncated toward zero.
int32_t swing(int32_t base, int32_t amplitude, int64_t t, int32_t period)
{
    return (int32_t)(base + amplitude * picture_source_sine(t, period));
}

// The per-frame rectangle of step 1: raised to 0 below 1, then held inside
// the frame.
struct rect {
    int32_t x, y, w, h;
};
rect copper_rect(const copper_params &p, int64_t t)
{
    rect r = {swing(p.x, p.ax, t, p.sx), swing(p.y, p.ay, t, p.sy), swing(p.w, p.aw, t, p.sw),
              swing(p.h, p.ah, t, p.sh)};
    for (int32_t *v : {&r.x, &r.y, &r.w, &r.h})
        if (*v < 1)
            *v = 0;
    r.x = std::min(r.x, x_res - 1);
    r.y = std::min(r.y, y_res - 1);
    r.w = std::min(r.w, x_res);
    r.h = std::min(r.h, y_res);
    if (r.x + r.w > x_res)
        r.w = x_res - r.x;
    if (r.y + r.h > y_res)
        r.h = y_res - r.y;
    return r;
}

// One colour of bar i: base + a + a x wave with a = amplitude / 2, held in
// 0..255.
uint8_t bar_colour(int32_t base, int32_t period, int32_t amplitude, int32_t step, int32_t i, int64_t t)
{
    const int32_t half = amplitude / 2;
    const int32_t v = (int32_t)(base + half + half * picture_source_sine(t - (int64_t)i * step, period));
    return (uint8_t)(v < 1 ? 0 : v > 254 ? 255 : v);
}

// One bar line from `start` over `length` pixels at `at` (a row of a
// horizontal pass, a column of a vertical one), in one piece or shaded
// toward both ends in 32 steps of shade_size >> 5 pixels; only the rows of
// `band` are drawn (rows_for_bands: each band draws every line in order
// over its rows, so every pixel sees the blends the whole pass gives).
void bar_line(uint32_t *frame, bool vertical, int32_t at, int32_t start, int32_t length, const uint8_t *rgb,
              int32_t alpha, bool shade, int32_t shade_size, rows_band band)
{
    if (!vertical && (at < band.first || at >= band.end))
        return;
    auto segment = [&](int32_t from, int32_t to, int32_t a) {
        if (!vertical) {
            copper_line(frame, from, at, to, at, rgb, a);
            return;
        }
        // The rows of the segment (either order) in the band; a column
        // line covers the same pixels whichever way it runs.
        const int32_t top = std::max(std::min(from, to), band.first);
        const int32_t bottom = std::min(std::max(from, to), band.end - 1);
        if (top <= bottom)
            copper_line(frame, at, top, at, bottom, rgb, a);
    };
    if (!shade) {
        segment(start, start + length - 1, alpha);
        return;
    }
    const int32_t step = shade_size >> 5;
    for (int32_t s = 0; s < 32; s++)
        segment(start + s * step, start + (s + 1) * step - 1, (s * alpha) >> 5);
    segment(start + 32 * step, start + length - 32 * step - 1, alpha);
    const int32_t out = start + length - 32 * step;
    for (int32_t j = 0; j < 32; j++)
        segment(out + j * step, out + (j + 1) * step - 1, ((31 - j) * alpha) >> 5);
}

void copper_paint_bars(uint32_t *frame, const copper_params &p, const rect &r, bool vertical, int64_t t,
                       rows_band band)
{
    const int32_t half = (int32_t)(p.bar_size + p.amp2 * picture_source_sine(t, p.time2)) >> 1;
    const int32_t ha = p.alfa_amp / 2;
    const int32_t a = std::clamp((int32_t)(p.alfa + ha + ha * picture_source_sine(t, p.alfa_time)), 0, 128);
    const int32_t bars = std::clamp(p.bar_cnt, 0, bar_max);
    uint8_t colours[bar_max][3];
    for (int32_t i = 0; i < bars; i++) {
        colours[i][0] = bar_colour(p.col_r, p.col_rs, p.col_ra, p.col_rm, i, t);
        colours[i][1] = bar_colour(p.col_g, p.col_gs, p.col_ga, p.col_gm, i, t);
        colours[i][2] = bar_colour(p.col_b, p.col_bs, p.col_ba, p.col_bm, i, t);
    }
    if (p.erase && r.h >= 1)
        for (int32_t y = std::max(r.y, band.first); y < std::min(r.y + r.h, band.end); y++)
            std::fill_n(frame + (size_t)y * x_res + r.x, r.w, 0u);
    const int32_t centre_base = vertical ? r.x + (r.w >> 1) : r.y + (r.h >> 1);
    const int32_t reach = (vertical ? r.w >> 1 : r.h >> 1) - half;
    const int32_t start = vertical ? r.y : r.x, length = vertical ? r.h : r.w;
    const int32_t extent = vertical ? x_res : y_res;
    for (int32_t i = 0; i < bars && half > 0; i++) {
        const double s = picture_source_sine((int64_t)i * p.mul1 + t, p.time1);
        const int32_t centre = (int32_t)(centre_base + reach * s);
        // Lines off the frame draw nothing: only the k that land on it are
        // walked, so a bar thousands of lines thick costs what it shows.
        const int32_t lo1 = std::max(0, half - centre);
        const int32_t hi1 = (int32_t)std::min<int64_t>(half, (int64_t)extent - centre + half);
        for (int32_t k = lo1; k < hi1; k++)
            bar_line(frame, vertical, centre - half + k, start, length, colours[i], (k * a) / half, p.shade,
                     p.shade_size, band);
        const int32_t lo2 = std::max(0, -centre), hi2 = std::min(half, extent - centre);
        for (int32_t k = lo2; k < hi2; k++)
            bar_line(frame, vertical, centre + k, start, length, colours[i], a - (k * a) / half, p.shade,
                     p.shade_size, band);
    }
}

// Step 5: the frame into the mixer's history and back out distorted. Two
// channels may do this at once on two threads, and the ring, its index and
// the filled flag are one for all, so the whole step runs under the lock.
void copper_time_distort(uint32_t *frame)
{
    const mixer_state_record &m = mixer_state;
    int32_t level = m.time_distort;
    if (m.time_distort_gen)
        level = std::clamp(level + m.gen.out_x, 0, 127);
    std::lock_guard<std::mutex> hold(copper_history_lock);
    if (!time_distort_store(frame, !copper_history_filled))
        return;
    copper_history_filled = 1;
    if (level != 0)
        time_distort(level, frame);
    time_distort_advance();
}

void copper_paint(source_ctx *ctx)
{
    const copper_params &p = *static_cast<const copper_params *>(ctx->params);
    uint32_t *frame = picture_source_frame(ctx);
    if (!frame || x_res < 1 || y_res < 1)
        return;
    const int64_t t = engine_time;
    const rect r = copper_rect(p, t);
    void *kept = generative_kept_frame(ctx);
    // A cleared frame needs nothing of the kept one.
    if (p.keep_bg && kept && !p.clear_bg)
        frame_copy(frame, kept);
    if (p.clear_bg)
        picture_source_clear(frame);
    else
        generative_levels(frame, p.levels);
    if (p.dir_h || p.dir_v)
        rows_for_bands(y_res, [&](int32_t first, int32_t end) {
            if (p.dir_h)
                copper_paint_bars(frame, p, r, false, t, {first, end});
            if (p.dir_v)
                copper_paint_bars(frame, p, r, true, t, {first, end});
        });
    if (p.time_ds)
        copper_time_distort(frame);
    if (p.keep_bg && kept)
        frame_copy(kept, frame);
}

void copper_load_line(source_ctx *ctx)
{
    copper_params &p = *static_cast<copper_params *>(ctx->params);
    const picture_source_line line = picture_source_split(ctx);
    if (line.name == "w")
        p.w = picture_source_int(line.value, 0, x_res);
    else if (line.name == "h")
        p.h = picture_source_int(line.value, 0, y_res);
    else
        picture_source_read_number(copper_numbers, &p, line.name.c_str(), line.value.c_str());
}

}  // namespace

void copper_line(uint32_t *frame, int32_t x0, int32_t y0, int32_t x1, int32_t y1, const uint8_t *rgb,
                 int32_t alpha)
{
    if (!frame || !coltab || gfx_clip_line(&x0, &y0, &x1, &y1) != 0)
        return;
    const int32_t a = std::clamp(alpha, 0, 127);
    const uint8_t *in = coltab + (size_t)a * 256, *keep = coltab + (size_t)(127 - a) * 256;
    auto blend = [&](int32_t x, int32_t y) {
        auto *px = reinterpret_cast<uint8_t *>(frame + (size_t)y * x_res + x);
        px[0] = (uint8_t)(in[rgb[2]] + keep[px[0]]);
        px[1] = (uint8_t)(in[rgb[1]] + keep[px[1]]);
        px[2] = (uint8_t)(in[rgb[0]] + keep[px[2]]);
    };
    generative_line(x0, y0, x1, y1, blend);
}

void copper_handler(uint8_t code, source_ctx *ctx)
{
    if (code == msg_build_panels) {
        copper_panel();
        ctx->panel_a = &copper_panels[0];
    } else if (code == msg_free) {
        source_panel_release(copper_panels[0]);
    }
    switch (ctx->params || code == msg_reset ? code : 0xFF) {
    case msg_reset: copper_defaults(); break;
    case msg_render: copper_paint(ctx); break;
    case msg_save: picture_source_write_numbers(ctx, copper_numbers, ctx->params); break;
    case msg_load_line: copper_load_line(ctx); break;
    default: break;
    }
    source_answer(ctx, &copper_default_block, sizeof copper_default_block);
}
