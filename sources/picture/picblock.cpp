// The picblock source: at every step it cuts a rectangle of random size and
// place out of a picture, scales it into a block (square, soft-edged or
// round) and draws it where the rectangle lies in the picture, so with
// keep_bg the blocks pile up into a mosaic of the picture.
//
// Globals: picblock_pictures, picblock_work and picblock_round are written
// on the engine thread (msg_load, msg_loaded, msg_add_picture); renders only
// read them, and each channel draws into its own work picture.
#include "sources/picture/picture_sources.h"
#include "sources/picture/picture_panels.h"
#include "sources/picture/picblock.h"

#include "core/core_state.h"
#include "core/crand.h"
#include "core/engine_clock.h"
#include "core/log.h"
#include "core/source.h"
#include "gfxlib/gfx_blit.h"
#include "gfxlib/gfx_draw.h"
#include "gfxlib/gfx_load.h"
#include "mixer/mixer.h"
#include "sources/picture/picture_source.h"
#include "sources/picture/picture_source_cut.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// Messages arrive at picblock_handler, which passes those for a channel on to functions working on
// that channel's own parameter block. A render takes the frame, puts back the kept one if asked,
// and hands the chosen picture to picblock_paint. There the clock decides whether picblock_make
// must cut a new block before it is blended over the frame. The parameter block remembers the
// step, the source rectangle and the block's size between renders, while the pixels stay in the
// slot's work picture. msg_load has to come first, since it allocates those work pictures and
// painting returns without them.
picblock_params picblock_default_block;
collected_pictures picblock_pictures;

namespace {

// Bounds the block's width and height, and so sizes the work pictures and the opacity ramp alike;
// a larger block would run past both.
constexpr int32_t picblock_side = 800;
constexpr int32_t picblock_round_side = 320;

picture picblock_work[4];
picture picblock_round;
bool picblock_round_ok = false;     // an 8-bit mask of at least 320 x 320

picblock_params &block_of(source_ctx *ctx)
{
    return *static_cast<picblock_params *>(ctx->params);
}

// The zeroed record leaves the block without pixels and with size 0. last_step = -1 differs from
// step 0 and up, so the first render makes a block.
void picblock_defaults()
{
    picblock_params &p = picblock_default_block;
    memset(&p, 0, sizeof p);
    p.last_step = -1;
    // In order: base width and height, random width and height, what the source rectangle adds to
    // them (fixed, then swinging), step length in ms, base opacity, period and size of its swing.
    // Blocks so start at 20..39 by 60..119 pixels, cut from rectangles 160 wider and 120 higher
    // where the picture allows.
    const int32_t v[12] = {20, 60, 20, 60, 160, 120, 0, 0, 1, 255, 200, 32};
    std::copy(std::begin(v), std::end(v), p.v);
    p.keep_bg = 1;
    p.col_r = p.col_g = p.col_b = 255;
}

void picblock_load()
{
    gfx_picture_release(&picblock_round);
    picblock_round = picture{};
    picblock_round_ok = false;
    if (gfx_picture_load_unscaled("picblock\\round.tga", &picblock_round) == 0) {
        // picblock_opacity reads the mask as one byte per pixel over 320 x 320, so another kind or
        // a smaller picture must not pass.
        picblock_round_ok = picblock_round.kind == gfx_kind_8bit && picblock_round.width >= picblock_round_side &&
                            picblock_round.height >= picblock_round_side;
        if (!picblock_round_ok)
            engine_log("Picblock: picblock\\round.tga is not an 8-bit picture of at least 320x320, round blocks are square");
    }
    for (picture &w : picblock_work)
        gfx_picture_alloc32(&w, picblock_side, picblock_side);
}

// Opacities of the block's pixels: the round mask, the ramp of soft edges,
// or 255.
void picblock_opacity(const picblock_params &p, uint32_t *px, int32_t W, int32_t H)
{
    auto set = [](uint32_t &pixel, uint32_t a) { pixel = (pixel & 0xFFFFFFu) | a << 24; };
    // Round wins over the soft edges. Without a usable mask a round block goes through the same
    // two cases below as a square one.
    if (p.round && picblock_round_ok) {
        for (int32_t y = 0; y < H; y++)
            for (int32_t x = 0; x < W; x++)
                set(px[y * W + x], picblock_round.pixels[(int64_t)y * picblock_round.width + x]);
        return;
    }
    if (!p.shad) {
        for (int32_t k = 0; k < W * H; k++)
            set(px[k], 255);
        return;
    }
    // The ramp runs down the block with shad_dir and across it without. It rises from 0 to the
    // middle and mirrors back: for n = 8, half is 4 and the values are 0, 63, 127, 191, 191, 127,
    // 63, 0. With an odd n the last entry keeps the 0 of the initialiser.
    const int32_t n = p.shad_dir ? H : W;
    uint8_t ramp[picblock_side] = {};
    const int32_t half = n / 2;
    for (int32_t k = 0; k < half; k++)
        ramp[k] = ramp[2 * half - 1 - k] = (uint8_t)(255 * k / half);
    for (int32_t y = 0; y < H; y++)
        for (int32_t x = 0; x < W; x++)
            set(px[y * W + x], ramp[p.shad_dir ? y : x]);
}

// A new block from picture P into the channel's work picture: false when
// the block is empty.
bool picblock_make(picblock_params &p, const picture &P, picture &work, int64_t t)
{
    int32_t W0, H0;
    if (p.round) {
        W0 = H0 = picblock_round_side;
    } else {
        // The random part is drawn even from a zero range, so the numbers
        // that follow keep their order.
        const int32_t rw = crand(), rh = crand();
        W0 = p.v[0] + (p.v[2] ? rw % p.v[2] : 0);
        H0 = p.v[1] + (p.v[3] ? rh % p.v[3] : 0);
    }
    const int32_t W = std::min(W0, picblock_side), H = std::min(H0, picblock_side);
    if (W <= 0 || H <= 0)
        return false;
    // The rectangle is the block's size plus v5 or v6, plus a swing with a period of 7000: v7 =
    // 100 adds 50 + 50 * q, which is 0 to 100 while q runs from -1 to 1.
    const double q = picture_source_sine(t, 7000);
    int64_t sw = (int64_t)((double)(p.v[4] + W) + p.v[6] / 2 + (p.v[6] / 2) * q);
    int64_t sh = (int64_t)((double)(p.v[5] + H) + p.v[7] / 2 + (p.v[7] / 2) * q);
    // At most one pixel less than the picture, so the modulo below has a divisor of at least 1. A
    // picture 640 wide and a rectangle of 190 give src_x 0..449, which keeps the rectangle inside.
    sw = std::min<int64_t>(sw, P.width - 1);
    sh = std::min<int64_t>(sh, P.height - 1);
    p.src_w = (int32_t)sw;
    p.src_h = (int32_t)sh;
    p.src_x = crand() % (P.width - p.src_w);
    p.src_y = crand() % (P.height - p.src_h);
    uint32_t *px = reinterpret_cast<uint32_t *>(work.pixels);
    if (p.src_w >= 1 && p.src_h >= 1)
        picture_source_bilinear(px, W, H, W, P, p.src_x, p.src_y, p.src_w, p.src_h, false);
    picblock_opacity(p, px, W, H);
    // The record points at the work picture's pixels and does not own them. W is its width and
    // also the distance between the rows just written.
    p.block = work;
    p.block.width = W;
    p.block.height = H;
    return true;
}

void picblock_paint(source_ctx *ctx, uint32_t *frame, const picture &P)
{
    picblock_params &p = block_of(ctx);
    if (ctx->slot >= 4 || !picblock_work[ctx->slot].pixels || P.width < 1 || P.height < 1)
        return;
    picture &work = picblock_work[ctx->slot];
    const int64_t t = engine_time;
    // A step length of 0 holds the step: one block, made once.
    const int32_t step = p.v[8] ? (int32_t)(t / p.v[8]) : 0;
    const int32_t rem = p.v[8] ? (int32_t)(t % p.v[8]) : 0;
    if (!p.fade_pic && step == p.last_step)
        return;
    // Opacity is v10 plus a swing of 0..v12 with period v11, cut to a byte. The defaults give 255
    // + 16 + 16 * sine, which the clamp holds at 255 while the sine stays within -1..1.
    int32_t level = std::clamp((int32_t)(p.v[11] / 2 + (p.v[11] / 2) * picture_source_sine(t, p.v[10]) + p.v[9]), 0, 255);
    // Rises to the full level over the first half of the step and falls over the second: with
    // steps of 500, H is 250, so rem 125 and 375 both give about half. The bound of 1 avoids a
    // division by zero for steps of 0 and 1.
    if (p.fade_pic) {
        const int32_t H = std::max(p.v[8] / 2, 1);
        level = rem < H ? (int32_t)((int64_t)level * rem / H) : level - (int32_t)((int64_t)level * (rem - H) / H);
    }
    const bool fresh = step != p.last_step;
    p.last_step = step;
    // last_step is already stored, so an empty block is not tried again within this step; its size
    // of 0 makes later fading renders return below.
    if (fresh && !picblock_make(p, P, work, t)) {
        p.block.width = p.block.height = 0;
        return;
    }
    // The block lies in this channel's own work picture, whatever the block
    // record says (a block copied from another channel points elsewhere).
    picture block = work;
    block.width = std::clamp(p.block.width, 0, picblock_side);
    block.height = std::clamp(p.block.height, 0, picblock_side);
    if (block.width == 0 || block.height == 0)
        return;
    // Scales the rectangle's place in its free range to the screen: 640 - 190 leaves 450, so src_x
    // 225 on a screen 1280 wide gives 640. The bound of 1 guards the division when a smaller
    // picture was chosen after the block was cut.
    const int64_t free_w = std::max<int64_t>(P.width - p.src_w, 1), free_h = std::max<int64_t>(P.height - p.src_h, 1);
    int64_t x = (int64_t)x_res * p.src_x / free_w, y = (int64_t)y_res * p.src_y / free_h;
    x -= p.round ? block.width / 2 : block.width / 4;
    y -= p.round ? block.height / 2 : block.height / 4;
    gfx_blit(frame, (int32_t)x, (int32_t)y, block.width, block.height, &block, 0, 0, 1, 0, (uint8_t)level);
}

void picblock_render(source_ctx *ctx)
{
    picblock_params &p = block_of(ctx);
    uint32_t *frame = picture_source_frame(ctx);
    void *keep = ctx->slot < 5 ? slot_work_a[ctx->slot] : nullptr;
    if (!frame)
        return;
    // A cleared frame needs nothing of the kept one.
    if (p.keep_bg && !p.clear_bg)
        picture_source_copy(frame, keep);
    if (p.clear_bg)
        picture_source_clear(frame);
    picture P{};
    const bool listed = p.photo >= 0 && p.photo < picblock_pictures.count();
    if (gfx_input_picture(ctx->slot, p.photo, &P, listed ? picblock_pictures.pictures[(size_t)p.photo] : nullptr,
                          listed ? 1 : 0))
        picblock_paint(ctx, frame, P);
    // Saved after painting, so the next render starts from this one's result. It runs even when no
    // block was drawn.
    if (p.keep_bg && keep)
        frame_copy(keep, frame);
}

// The outlines around the last block, as the default block describes it.
// No parameter line reaches the default block, so in this engine the
// overlay draws nothing; it is kept as the handler always had it.
void picblock_draw_overlay(source_ctx *ctx)
{
    const picblock_params &p = picblock_default_block;
    uint32_t *frame = picture_source_frame(ctx);
    if (!p.overlay || !frame)
        return;
    picture P{};
    const bool listed = p.photo >= 0 && p.photo < picblock_pictures.count();
    if (!gfx_input_picture(ctx->slot, p.photo, &P, listed ? picblock_pictures.pictures[(size_t)p.photo] : nullptr,
                           listed ? 1 : 0))
        return;
    const int64_t t = engine_time;
    const int64_t W = p.block.width, H = p.block.height;
    const int64_t x0 = (int64_t)x_res * p.src_x / std::max<int64_t>(P.width - p.src_w, 1) - W / 4;
    const int64_t y0 = (int64_t)y_res * p.src_y / std::max<int64_t>(P.height - p.src_h, 1) - H / 4;
    const uint8_t rgb[3] = {p.col_r, p.col_g, p.col_b};
    const double n = 8 * picture_source_sine(t, 3000) + 9;
    for (int32_t k = 0; k < n; k++) {
        const uint8_t opacity = (uint8_t)((int64_t)(p.overlay_level * picture_source_sine(t + 32 * k, 4444)) & 255);
        const int32_t g = 8 * k + 1;
        const int32_t l = (int32_t)(x0 - g), r = (int32_t)(x0 + W + g), top = (int32_t)(y0 - g),
                      bottom = (int32_t)(y0 + H + g);
        gfx_line_aa(frame, l, top, r, top, rgb, opacity, 0);
        gfx_line_aa(frame, r, top, r, bottom, rgb, opacity, 0);
        gfx_line_aa(frame, r, bottom, l, bottom, rgb, opacity, 0);
        gfx_line_aa(frame, l, bottom, l, top, rgb, opacity, 0);
    }
}

void picblock_input(source_ctx *ctx)
{
    picblock_params &p = block_of(ctx);
    const uint8_t key = picture_source_key(ctx);
    if (key == 'Q')
        p.photo = picture_source_step(p.photo, -1, picblock_pictures.count());
    else if (key == 'W')
        p.photo = picture_source_step(p.photo, 1, picblock_pictures.count());
}

// Maps a line's name to a field of picblock_params. The loader writes one byte at the offset, so
// only uint8_t fields may be listed, and the row with a null name ends the search.
struct picblock_flag_row {
    const char *name;
    size_t offset;
};
const picblock_flag_row picblock_flags[] = {
    {"keep_bg", offsetof(picblock_params, keep_bg)}, {"fade_pic", offsetof(picblock_params, fade_pic)},
    {"clear_bg", offsetof(picblock_params, clear_bg)}, {"round", offsetof(picblock_params, round)},
    {"overlay", offsetof(picblock_params, overlay)}, {"shad", offsetof(picblock_params, shad)},
    {"shad_dir", offsetof(picblock_params, shad_dir)}, {"col_r", offsetof(picblock_params, col_r)},
    {"col_g", offsetof(picblock_params, col_g)}, {"col_b", offsetof(picblock_params, col_b)},
    {nullptr, 0},
};

void picblock_load_line(source_ctx *ctx)
{
    picblock_params &p = block_of(ctx);
    const picture_source_line line = picture_source_split(ctx);
    if (line.name == "photo") {
        picture_source_pick(picblock_pictures, line.value, -4, "Picblock: image %s not found", p.photo);
        return;
    }
    for (int k = 1; k <= 12; k++)
        if (line.name == "v" + std::to_string(k)) {
            // Keeps negative sizes and periods out: making and painting a block use these values
            // as ranges and divisors and test them for 0 at most.
            p.v[k - 1] = picture_source_int(line.value, 0, 100000);
            return;
        }
    for (const picblock_flag_row *row = picblock_flags; row->name; row++)
        if (line.name == row->name) {
            const bool colour = row->name[0] == 'c';
            reinterpret_cast<uint8_t *>(&p)[row->offset] = (uint8_t)picture_source_int(line.value, 0, colour ? 255 : 1);
            return;
        }
}

// A listed picture is saved by name, because its index depends on what was collected; negative
// photos have no name and go out as numbers. The step, rectangle and block are left out, since
// rendering makes them anew.
void picblock_save(source_ctx *ctx)
{
    const picblock_params &p = block_of(ctx);
    if (p.photo < 0)
        picture_source_write(ctx, "photo,%d", p.photo);
    else
        picture_source_write(ctx, "photo,%s", picture_source_cache_name(picblock_pictures, p.photo).c_str());
    for (int k = 1; k <= 12; k++)
        picture_source_write(ctx, "v%d,%d", k, p.v[k - 1]);
    picture_source_write(ctx, "overlay,%d", p.overlay);
    picture_source_write(ctx, "keep_bg,%d", p.keep_bg);
    picture_source_write(ctx, "clear_bg,%d", p.clear_bg);
    picture_source_write(ctx, "shad,%d", p.shad);
    picture_source_write(ctx, "shad_dir,%d", p.shad_dir);
    picture_source_write(ctx, "round,%d", p.round);
    picture_source_write(ctx, "fade_pic,%d", p.fade_pic);
    picture_source_write(ctx, "col_r,%d", p.col_r);
    picture_source_write(ctx, "col_g,%d", p.col_g);
    picture_source_write(ctx, "col_b,%d", p.col_b);
}

}  // namespace

void picblock_handler(uint8_t code, source_ctx *ctx)
{
    const bool channel = ctx->params != nullptr;
    // The panels edit the default block, so they need no channel.
    if (code == msg_build_panels) {
        source_panel_answer(ctx, picblock_panels, picblock_panel);
    } else if (code == msg_free) {
        source_panel_release_both(picblock_panels);
    }
    switch (code) {
    case msg_load: picblock_load(); break;
    case msg_reset:
        picblock_defaults();
        if (ctx->slot < 5)
            frame_clear(frame_pool[ctx->slot]);
        break;
    case msg_input: if (channel) picblock_input(ctx); break;
    case msg_render: if (channel) picblock_render(ctx); break;
    case msg_save: if (channel) picblock_save(ctx); break;
    case msg_load_line: if (channel) picblock_load_line(ctx); break;
    case msg_overlay: picblock_draw_overlay(ctx); break;
    case msg_loaded:
        picblock_pictures.pictures.clear();
        picture_source_collect(picblock_pictures, "picblock");
        break;
    case msg_add_picture: picture_source_add_picture(picblock_pictures, ctx); break;
    default: break;
    }
    source_answer(ctx, &picblock_default_block, sizeof picblock_default_block);
}
