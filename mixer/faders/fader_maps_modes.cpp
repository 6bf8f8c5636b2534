// The fader-map modes: a grey map decides pixel by pixel how far the
// transition has come. "map" switches a pixel to the right input once the
// fader passes its map value (with an optional outline along the edge);
// "mapalfa" and "mapalfarot" turn the map value into a blend weight. The
// map is the calling fader's fader map picture, or with fader_map_3rd (only
// fader 1 has it) the brightness of channel 2's frame. The rotate position
// shifts which map values go first.
//
// Threads: engine thread; the tables of each kind are rebuilt at every
// render and only read by the parallel loops.
#include "mixer/faders/fader_modes.h"

#include "core/core_state.h"
#include "core/log.h"
#include "gfxlib/gfx_blit.h"
#include "gfxlib/gfx_picture.h"
#include "mixer/fader_maps.h"
#include "mixer/mixer.h"

#include <algorithm>
#include <utility>

// [kind][map value]: "map"'s on flags; the blend weights of the others.
static uint8_t fader_map_flags[3][256];
static uint8_t fader_map_weights[3][256];

static int fader_kind_index(const fader_ctx *ctx)
{
    return ctx->kind == 2 ? 2 : 1;
}

// The brightness of every pixel of `frame` into the scratch frame as bytes
// (gfx_pixel_luma, 0..253).
static const uint8_t *fader_map_brightness(const uint32_t *frame)
{
    auto *m = static_cast<uint8_t *>(frame_pool[pool_scratch]);
    if (!frame || !m)
        return nullptr;
    fader_four_parts((int64_t)x_res * y_res, [&](int64_t begin, int64_t end) {
#pragma omp simd
        for (int64_t p = begin; p < end; p++)
            m[p] = (uint8_t)gfx_pixel_luma(frame[p]);
    });
    return m;
}

// Channel 2's frame of this turn: rendered now into its slot when no one
// rendered it yet, and marked, so fader 2's right input does not render
// it a second time.
static const uint32_t *fader_channel2_now()
{
    if (!channel_rendered[2]) {
        channel_rendered[2] = 1;
        std::swap(mix_frame, frame_pool[pool_channel2]);
        mixer_render_channel(2, nullptr);
        std::swap(mix_frame, frame_pool[pool_channel2]);
    }
    return static_cast<const uint32_t *>(frame_pool[pool_channel2]);
}

// The selected map picture, when it holds one byte per frame pixel; null
// (said once per map and size) when it does not.
static const uint8_t *fader_map_picture()
{
    static int32_t refused = -1, refused_x = -1, refused_y = -1;
    const int32_t index = mixer_state.fader[0].map;
    if (index >= 0 && index < mixer_fader_map_count) {
        const picture &p = fader_maps[index].map;
        if (p.pixels && p.kind == gfx_kind_8bit && p.width == x_res && p.height == y_res)
            return p.pixels;
    }
    if (refused != index || refused_x != x_res || refused_y != y_res) {
        engine_log("! fader map %d is no %dx%d grey map, the fader shows its left input", index, x_res, y_res);
        refused = index;
        refused_x = x_res;
        refused_y = y_res;
    }
    return nullptr;
}

// "map" takes channel 2 of the previous turn (slot 8), the weighted modes
// channel 2 of this turn.
static const uint8_t *fader_map_choose(bool this_turn)
{
    if (!mixer_state.fader_map_3rd)
        return fader_map_picture();
    const uint32_t *frame = this_turn ? fader_channel2_now() : static_cast<const uint32_t *>(frame_pool[pool_prev_channel2]);
    return fader_map_brightness(frame);
}

// A map value m is on when (rot - 1 - m) mod 256 <= v: at v = 0 only
// rot - 1, each step adds the next lower value, wrapping from 0 to 255.
void fader_map_flags_build(uint8_t *flag, int32_t value, int32_t rot)
{
    std::fill(flag, flag + 256, 0);
    for (int32_t i = 0; i <= std::clamp(value, -1, 255); i++)
        flag[(rot + 255 - i) & 255] = 1;
}

// From the ramp w0 of d = (m - rot) mod 256 (d itself, or with `ring`
// 0, 2, .., 254, 254, .., 2, 0 once about the ring): the first half of the
// travel brings the highest values in, the second saturates them.
void fader_map_weights_build(uint8_t *weight, int32_t value, int32_t rot, bool ring)
{
    for (int32_t m = 0; m < 256; m++) {
        const int32_t d = (m - rot) & 255;
        const int32_t base = !ring ? d : d <= 127 ? 2 * d : 2 * (255 - d);
        weight[m] = (uint8_t)std::clamp(value < 128 ? base - (255 - 2 * value) : base + 2 * value - 256, 0, 255);
    }
}

void fader_map_do(uint8_t code, fader_ctx *ctx)
{
    if (!fader_plain_message(code, ctx))
        return;
    uint8_t *flag = fader_map_flags[fader_kind_index(ctx)];
    fader_map_flags_build(flag, ctx->value, mixer_state.fader[0].rotate_pos);
    uint32_t *left;
    const uint32_t *right;
    if (!fader_fetch(ctx->value, &left, &right))
        return;
    const uint8_t *m = fader_map_choose(false);
    if (!m)
        return;
    fader_cut_outlined_filled(left, right,
                              [&](uint8_t *f, int64_t lo, int64_t hi) { fader_map_pass_flags(f, m, flag, lo, hi); });
}

// mapalfa and mapalfarot: weights from the rotated ramp w0, brought in by
// the first half of the travel and saturated by the second.
static void fader_map_blend(uint8_t code, fader_ctx *ctx, bool ring)
{
    if (!fader_plain_message(code, ctx))
        return;
    uint8_t *weight = fader_map_weights[fader_kind_index(ctx)];
    fader_map_weights_build(weight, ctx->value, mixer_state.fader[0].rotate_pos, ring);
    uint32_t *left;
    const uint32_t *right;
    if (!fader_fetch(ctx->value, &left, &right))
        return;
    const uint8_t *map = fader_map_choose(true);
    if (!map)
        return;
    fader_four_parts((int64_t)x_res * y_res, [=](int64_t begin, int64_t end) {
        fader_map_blend_span(left, right, map, weight, begin, end);
    });
}

void fader_map_alfa(uint8_t code, fader_ctx *ctx)
{
    fader_map_blend(code, ctx, false);
}

void fader_map_alfarot(uint8_t code, fader_ctx *ctx)
{
    fader_map_blend(code, ctx, true);
}
