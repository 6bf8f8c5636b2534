// The lumatron source: two pictures keyed by the brightness of the first.
// Every frame the first picture's pixels whose luma lies in a first range,
// and the second picture's pixels whose (first-picture) luma lies in a
// second range, are laid down as two layers, each at a place that drifts
// with the ticks.
//
// Globals: lumatron_pictures is written on the engine thread (msg_loaded);
// renders only read it. The luma and the keyed layer live in the caller's
// own slot buffers, so channels never share them.
#include "sources/picture/rotozoom_typer_panels.h"
#include "sources/picture/picture_sources.h"
#include "sources/picture/lumatron.h"

#include "core/core_state.h"
#include "core/rows.h"
#include "core/source.h"
#include "gfxlib/gfx_blit.h"
#include "mixer/mixer.h"
#include "sources/picture/picture_source.h"
#include "sources/picture/picture_source_pair.h"

#include <cstddef>
#include <cstring>

lumatron_params lumatron_default_block;
collected_pictures lumatron_pictures{{}, 1024, picture_source_frame_sized};

namespace {

#define LT(f, hi) {#f, offsetof(lumatron_params, f), 1, 0, hi}
const picture_source_number lumatron_numbers[] = {
    LT(keep_bg, 1), LT(overlay, 1), LT(col_r, 255), LT(col_g, 255), LT(col_b, 255), {nullptr, 0, 0, 0, 0},
};
#undef LT

const picture_source_pair_lines lumatron_lines{
    lumatron_pictures, "lumatron: image %s not found", offsetof(lumatron_params, pic1),
    offsetof(lumatron_params, pic2), lumatron_numbers};

lumatron_params &block_of(source_ctx *ctx)
{
    return *static_cast<lumatron_params *>(ctx->params);
}

void lumatron_defaults()
{
    lumatron_params &p = lumatron_default_block;
    memset(&p, 0, sizeof p);
    p.keep_bg = 1;
    p.col_r = p.col_g = p.col_b = 255;
}

void lumatron_tick(lumatron_params &p, uint8_t steps)
{
    auto drift = [steps](int32_t &at, int32_t d, int32_t size) {
        at = (int32_t)((int64_t)at + (int64_t)steps * d);
        if (at < 0)
            at += size;
        else if (at >= size)
            at -= size;
    };
    drift(p.layer1_x, p.layer1_dx, x_res);
    drift(p.layer1_y, p.layer1_dy, y_res);
    drift(p.layer2_x, p.layer2_dx, x_res);
    drift(p.layer2_y, p.layer2_dy, y_res);
}

// One layer: the pixels of `pixels` whose luma lies in lo..hi (the low
// bytes), opaque, the rest clear, laid whole at (x, y).
void lumatron_layer(uint32_t *frame, uint32_t *layer, const uint8_t *luma, const uint32_t *pixels, uint32_t lo,
                    uint32_t hi, int32_t x, int32_t y)
{
    const uint8_t min = (uint8_t)lo, max = (uint8_t)hi;
    const size_t w = (size_t)x_res;
    rows_for(0, y_res, [=](int64_t row) {
        const size_t first = (size_t)row * w;
        uint32_t *out = layer + first;
        const uint8_t *l = luma + first;
        const uint32_t *in = pixels + first;
#pragma omp simd
        for (size_t i = 0; i < w; i++)
            out[i] = l[i] >= min && l[i] <= max ? in[i] | 0xFF000000u : 0;
    });
    picture pic{};
    pic.kind = gfx_kind_32bit, pic.width = x_res, pic.height = y_res;
    pic.pixels = reinterpret_cast<uint8_t *>(layer);
    gfx_blit(frame, x, y, x_res, y_res, &pic, 0, 0, 1, 0, 255);
}

void lumatron_render(source_ctx *ctx)
{
    lumatron_params &p = block_of(ctx);
    picture_source_render_kept(ctx, p.keep_bg, [&](uint32_t *frame) {
        uint8_t *luma = ctx->slot < 5 ? static_cast<uint8_t *>(frame_pool[ctx->slot]) : nullptr;
        uint32_t *layer = ctx->slot < 5 ? static_cast<uint32_t *>(slot_work_b[ctx->slot]) : nullptr;
        picture first, second;
        if (!luma || !layer ||
            !picture_source_resolve_frame_pair(ctx, lumatron_pictures, p.pic1, p.pic2, first, second))
            return;
        frame_clear(frame);
        gfx_luma(luma, reinterpret_cast<const uint32_t *>(first.pixels));
        lumatron_layer(frame, layer, luma, reinterpret_cast<const uint32_t *>(first.pixels), p.key1_min, p.key1_max,
                       p.layer1_x, p.layer1_y);
        lumatron_layer(frame, layer, luma, reinterpret_cast<const uint32_t *>(second.pixels), p.key2_min,
                       p.key2_max, p.layer2_x, p.layer2_y);
    });
}

}  // namespace

void lumatron_handler(uint8_t code, source_ctx *ctx)
{
    const bool channel = ctx->params != nullptr;
    switch (code) {
    case msg_reset: lumatron_defaults(); break;
    case msg_tick: if (channel) lumatron_tick(block_of(ctx), ctx->step); break;
    case msg_input:
        if (channel)
            picture_source_step_keys(ctx, lumatron_pictures.count(), block_of(ctx).pic1, block_of(ctx).pic2);
        break;
    case msg_render: if (channel) lumatron_render(ctx); break;
    case msg_save: if (channel) picture_source_pair_save(ctx, lumatron_lines); break;
    case msg_load_line: if (channel) picture_source_pair_load_line(ctx, lumatron_lines); break;
    case msg_loaded:
        lumatron_pictures.pictures.clear();
        picture_source_collect(lumatron_pictures, "lumatron");
        break;
    case msg_build_panels: source_panel_answer(ctx, lumatron_panels, lumatron_panel); break;
    case msg_free: source_panel_release_both(lumatron_panels); break;
    default: break;
    }
    source_answer(ctx, &lumatron_default_block, sizeof lumatron_default_block);
}
