// The mk-schm source: a scheme picture shown as a wrapping vertical scroll
// (type 0), a window that zooms and pans (type 1), windows that zoom across,
// down or both (types 3, 4, 5) or a grid of pulsing tiles (type 6). The
// tick moves the window once per turn; the render only draws.
//
// Globals: mkschm_pictures is filled on the engine thread at msg_loaded;
// renders only read it.
#include "sources/picture/rotozoom_typer_panels.h"
#include "sources/picture/picture_sources.h"
#include "sources/picture/mkschm.h"

#include "core/core_state.h"
#include "core/engine_clock.h"
#include "core/source.h"
#include "gfxlib/gfx_blit.h"
#include "mixer/mixer.h"
#include "sources/picture/picture_source.h"
#include "sources/picture/picture_source_cut.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// Keeps a window onto a scheme picture in a parameter block and paints the picture through it. A
// tick turns the clock and v1 to v9 into the window's place and size, and a render reads these;
// type 6 instead works out its tiles from the clock while drawing. Keys and loaded lines can
// change scheme and type between tick and render, so the paint helpers fit the window to the
// picture again. Every message ends by handing mkschm_default_block to source_answer.
mkschm_params mkschm_default_block;
collected_pictures mkschm_pictures;

namespace {

mkschm_params &block_of(source_ctx *ctx)
{
    return *static_cast<mkschm_params *>(ctx->params);
}

void mkschm_defaults()
{
    mkschm_params &p = mkschm_default_block;
    // win_x and win_y outlive the reset, so a type 0 scroll goes on from its old offset. v3 is
    // left at 0, and type 6 draws nothing until v3 gives it a row.
    const int32_t win_x = p.win_x, win_y = p.win_y;
    memset(&p, 0, sizeof p);
    p.win_x = win_x, p.win_y = win_y;
    p.start_time = engine_time;
    p.v1 = 10, p.v2 = 10, p.v4 = 640, p.v5 = 640, p.v6 = 1000, p.v7 = 2000, p.v8 = 1000, p.v9 = 2000;
    p.win_w = p.win_h = 1;
    p.keep_bg = 1;
}

// Converting a double outside the int32_t range is undefined, so the value is held to the range
// first.
int32_t clamp32(double v)
{
    return (int32_t)std::clamp(v, (double)INT32_MIN, (double)INT32_MAX);
}

}  // namespace

void mkschm_tick(mkschm_params &p)
{
    if (mkschm_pictures.count() == 0)
        return;
    // A negative scheme is no entry of the list, so the frame's size serves as the picture's. An
    // index past the end counts as the last entry.
    int64_t W = x_res, H = y_res;
    if (p.scheme >= 0) {
        const picture &P = *mkschm_pictures.pictures[(size_t)std::min(p.scheme, mkschm_pictures.count() - 1)];
        W = P.width, H = P.height;
    }
    const int64_t t = engine_time;
    switch (p.type) {
    case 0: {
        const int64_t el = t - p.start_time;
        const double h4 = p.v4 / 2, h5 = p.v5 / 2;
        // A v2 of 0 gives no steady motion instead of a division by zero. With 500 elapsed, v1 =
        // 10 and v2 = 20 this is 250; the old win_x is added below, so each tick moves on from the
        // last offset.
        const int64_t speed = p.v2 ? el * p.v1 / p.v2 : 0;
        const double r = h4 + h4 * picture_source_sine(t, p.v6) + h5 + h5 * picture_source_sine(t, p.v7) +
                         (double)(speed + p.win_x - p.v3);
        p.win_x = (int32_t)picture_source_wrap((int64_t)r, std::max<int64_t>(H, 1));
        break;
    }
    case 1: {
        const double s1 = picture_source_sine(t, p.v6), s2 = picture_source_sine(t, p.v7);
        const double h4 = p.v4 / 2, h5 = p.v5 / 2;
        p.win_w = clamp32(x_res + h4 + h4 * s1 + h5 + h5 * s2);
        const double b4 = (double)((int64_t)p.v4 * y_res / x_res / 2), b5 = (double)((int64_t)p.v5 * y_res / 900 / 2);
        p.win_h = clamp32(y_res + b4 + b4 * s1 + b5 + b5 * s2);
        if (p.v9 == 0)
            p.v9 = 1000;
        const double S = picture_source_sine(t, p.v8) + picture_source_sine(t, p.v9);
        // A quarter of what the window leaves over. With W = 1000 and win_w = 640, qx is 360 / 2 /
        // 2 = 90, and S = 0 puts zoom_x at 180, the middle. A window wider than the picture makes
        // it negative, and the render lifts a negative corner to 0.
        const int64_t qx = ((W - p.win_w) >> 1) / 2, qy = ((H - p.win_h) >> 1) / 2;
        p.zoom_x = clamp32(S * qx + 2 * qx);
        p.zoom_y = clamp32(S * qy + 2 * qy);
        break;
    }
    case 3:
    case 4:
    case 5: {
        // The margin swings around a quarter of the picture and is taken off both sides, which
        // keeps the window centred: W = 800 gives a = 200, and a sine of 0 gives win_x 200 and
        // win_w 400. Type 4 fixes the width, type 3 the height.
        const int64_t a = (W >> 1) / 2, b = (H >> 1) / 2;
        if (p.type == 4)
            p.win_x = (int32_t)((W - x_res) >> 1);
        else
            p.win_x = clamp32(a + a * picture_source_sine(t, p.v2));
        if (p.type == 3)
            p.win_y = (int32_t)((H - y_res) >> 1);
        else
            p.win_y = clamp32(b + b * picture_source_sine(t, p.v4));
        p.win_w = p.type == 4 ? x_res : (int32_t)(W - 2 * (int64_t)p.win_x);
        p.win_h = p.type == 3 ? y_res : (int32_t)(H - 2 * (int64_t)p.win_y);
        break;
    }
    default: break;
    }
    p.win_h = (int32_t)std::min<int64_t>(p.win_h, H);
    p.win_w = (int32_t)std::min<int64_t>(p.win_w, W);
    if (p.win_h < 0)
        p.win_h = 1;
    if (p.win_w < 0)
        p.win_w = 1;
}

namespace {

// The scroll: the picture copied unscaled twice, its top at -win_x and at
// ph - win_x. The offset is brought into the picture drawn now, whatever
// picture the tick measured.
void mkschm_paint_type0(const mkschm_params &p, uint32_t *frame, const picture &P)
{
    // With a height of 600 and win_x 250, picture row 250 lands on the frame's top row and the
    // second copy starts at frame row 350, right below the first.
    const int32_t off = (int32_t)std::clamp<int64_t>(p.win_x, 0, P.height - 1);
    picture_source_copy_rect(frame, 0, -off, x_res, P.height, P, 0, 0);
    picture_source_copy_rect(frame, 0, P.height - off, x_res, P.height, P, 0, 0);
}

// The window (corner cx, cy) scaled onto the whole frame. The tick sized
// the window for the picture chosen then; a key, a line or a channel frame
// may have put another picture here since, so the window is cut to this
// picture.
void mkschm_paint_window(const mkschm_params &p, uint32_t *frame, const picture &P, int64_t cx, int64_t cy)
{
    if (p.win_w < 1 || p.win_h < 1)
        return;
    const int32_t w = (int32_t)std::min<int64_t>(p.win_w, P.width), h = (int32_t)std::min<int64_t>(p.win_h, P.height);
    // w and h are at most the picture's sides, so these upper limits are never negative. A picture
    // 400 wide with win_w 640 gives w = 400, and cx can only be 0.
    cx = std::clamp<int64_t>(cx, 0, P.width - w);
    cy = std::clamp<int64_t>(cy, 0, P.height - h);
    picture_source_bilinear(frame, x_res, y_res, x_res, P, (int32_t)cx, (int32_t)cy, w, h, true);
}

// The tiles. At most a column a pixel and a row a pixel, and no tile
// larger than the frame (its scratch is the channel's spare frame).
void mkschm_paint_type6(const mkschm_params &p, uint32_t *frame, const picture &P, uint32_t *scratch)
{
    const int32_t cols = std::min(p.v2, x_res), rows = std::min(p.v3, y_res);
    if (cols <= 0 || rows <= 0 || !scratch)
        return;
    const int32_t cw = x_res / cols, ch = y_res / rows;
    const int32_t sw = P.width / cols, sh = P.height / rows;
    const int64_t t = engine_time;
    const double h1 = p.v1 / 2;
    for (int32_t i = 0; i < rows; i++)
        for (int32_t k = 0; k < cols; k++) {
            // The phase grows with column times row, so the tiles of row 0 and column 0 pulse in
            // step. Without a positive v6 each tile keeps the scale h1.
            const int64_t f = (int64_t)k * i * p.v7;
            double s = 0.0;
            if (p.v6 > 0)
                s = std::sin(6.283185306 * (double)(float)(t % p.v6 + f) / p.v6 + (double)f);
            // sc counts in 256ths of a cell: v1 = 512 gives h1 = 256, so a sine of 0 draws full
            // size and a sine of 1 double. The caps leave room for the + 1 below, which keeps a
            // tile of scale 0 one pixel wide.
            const int64_t sc = (int64_t)(h1 + h1 * s);
            const int32_t tw = (int32_t)std::min<int64_t>((cw * sc) >> 8, x_res - 1);
            const int32_t th = (int32_t)std::min<int64_t>((ch * sc) >> 8, y_res - 1);
            picture tile{};
            tile.kind = gfx_kind_32bit;
            tile.width = tw + 1;
            tile.height = th + 1;
            tile.pixels = reinterpret_cast<uint8_t *>(scratch);
            if (sw >= 1 && sh >= 1)
                picture_source_bilinear(scratch, tw + 1, th + 1, tw + 1, P, k * sw, i * sh, sw, sh, false);
            // Centred on its cell: cw = 80, k = 2 and tw = 80 give 160 + 40 - 40 = 160. Tiles
            // larger than their cell overlap, later ones on top.
            const int32_t x = k * cw + cw / 2 - ((tw + 1) >> 1), y = i * ch + ch / 2 - ((th + 1) >> 1);
            picture_source_copy_rect(frame, x, y, tw + 1, th + 1, tile, 0, 0);
        }
}

void mkschm_render(source_ctx *ctx)
{
    const mkschm_params &p = block_of(ctx);
    uint32_t *frame = picture_source_frame(ctx);
    if (!frame)
        return;
    picture P{};
    const bool listed = p.scheme >= 0 && p.scheme < mkschm_pictures.count();
    // A choice outside the list goes in with a null picture and a count of 0. The size test also
    // serves the painters, whose clamps to height - 1 need at least one row.
    if (!gfx_input_picture(ctx->slot, p.scheme, &P, listed ? mkschm_pictures.pictures[(size_t)p.scheme] : nullptr,
                           listed ? 1 : 0) ||
        !P.pixels || P.width < 1 || P.height < 1) {
        picture_source_clear(frame);
        return;
    }
    switch (p.type) {
    case 0: mkschm_paint_type0(p, frame, P); break;
    case 1: mkschm_paint_window(p, frame, P, std::max(p.zoom_x, 0), std::clamp(p.zoom_y, 0, P.height - 1)); break;
    case 3: mkschm_paint_window(p, frame, P, p.win_x, 0); break;
    case 4: mkschm_paint_window(p, frame, P, 0, p.win_y); break;
    case 5: mkschm_paint_window(p, frame, P, p.win_x, p.win_y); break;
    case 6:
        mkschm_paint_type6(p, frame, P, ctx->slot < 5 ? static_cast<uint32_t *>(frame_pool[ctx->slot]) : nullptr);
        break;
    default: break;
    }
}

void mkschm_input(source_ctx *ctx)
{
    mkschm_params &p = block_of(ctx);
    switch (picture_source_key(ctx)) {
    case 'Q': p.scheme = picture_source_step(p.scheme, -1, mkschm_pictures.count()); break;
    case 'W': p.scheme = picture_source_step(p.scheme, 1, mkschm_pictures.count()); break;
    case 'Z': p.type = p.type - 1 < 0 ? 6 : p.type - 1; break;
    case 'X': p.type = (p.type + 1) % 7; break;
    default: break;
    }
}

void mkschm_load_line(source_ctx *ctx)
{
    mkschm_params &p = block_of(ctx);
    const picture_source_line line = picture_source_split(ctx);
    // Must stay in the order v1 to v9, as the digit of the name is the index: "v3" gives '3' - '1'
    // = 2, the third pointer.
    int32_t *v[] = {&p.v1, &p.v2, &p.v3, &p.v4, &p.v5, &p.v6, &p.v7, &p.v8, &p.v9};
    if (line.name == "scheme")
        picture_source_pick(mkschm_pictures, line.value, -4, "MK-Scheme: image %s not found", p.scheme);
    else if (line.name == "type")
        p.type = picture_source_int(line.value, 0, 100000);
    else if (line.name == "keep_bg")
        p.keep_bg = (uint8_t)picture_source_int(line.value, 0, 1);
    else if (line.name.size() == 2 && line.name[0] == 'v' && line.name[1] >= '1' && line.name[1] <= '9')
        *v[line.name[1] - '1'] = picture_source_int(line.value, 0, 100000);
}

void mkschm_save(source_ctx *ctx)
{
    const mkschm_params &p = block_of(ctx);
    const int32_t v[] = {p.v1, p.v2, p.v3, p.v4, p.v5, p.v6, p.v7, p.v8, p.v9};
    for (int k = 0; k < 9; k++)
        picture_source_write(ctx, "v%d,%d", k + 1, v[k]);
    // A listed picture is saved by its cache name, so the line does not depend on the list's
    // order; a negative choice has no entry and is saved as its number.
    if (p.scheme < 0)
        picture_source_write(ctx, "scheme,%d", p.scheme);
    else
        picture_source_write(ctx, "scheme,%s", picture_source_cache_name(mkschm_pictures, p.scheme).c_str());
    picture_source_write(ctx, "type,%d", p.type);
    picture_source_write(ctx, "keep_bg,%d", p.keep_bg);
}

}  // namespace

void mkschm_handler(uint8_t code, source_ctx *ctx)
{
    // The tick, input, render, save and line messages work on the channel's block and are skipped
    // without one; the others use shared state.
    const bool channel = ctx->params != nullptr;
    switch (code) {
    case msg_reset: mkschm_defaults(); break;
    case msg_tick: if (channel) mkschm_tick(block_of(ctx)); break;
    case msg_input: if (channel) mkschm_input(ctx); break;
    case msg_render: if (channel) mkschm_render(ctx); break;
    case msg_save: if (channel) mkschm_save(ctx); break;
    case msg_load_line: if (channel) mkschm_load_line(ctx); break;
    case msg_loaded:
        mkschm_pictures.pictures.clear();
        picture_source_collect(mkschm_pictures, "mkscheme");
        break;
    case msg_build_panels: source_panel_answer(ctx, mkschm_panels, mkschm_panel); break;
    case msg_free: source_panel_release_both(mkschm_panels); break;
    default: break;
    }
    source_answer(ctx, &mkschm_default_block, sizeof mkschm_default_block);
}
