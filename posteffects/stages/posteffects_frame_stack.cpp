// The frame-stack stages: SCREENSHOT, PUSH and POP, MERGE IN / SWAP / OUT,
// FEEDBACK OUT / IN and FADER SNAP. They keep copies of the channel frame
// in the render slot's stores and bring them back later in the chain or in
// a later frame.
//
// Threads: the thread rendering the set; the stores are the render slot's
// own. FADER SNAP writes a fader map that every channel may read: it holds
// the map's lock while it writes.
#include "posteffects/stages/posteffects_stages.h"

#include "core/core_state.h"
#include "core/frame_pool.h"
#include "core/source.h"
#include "gfxlib/gfx_thumb.h"
#include "mixer/fader_maps.h"
#include "posteffects/posteffects.h"
#include "posteffects/posteffects_blend.h"
#include "posteffects/posteffects_rows.h"

#include <algorithm>
#include <mutex>
#include <utility>

static void *&posteffects_store(source_ctx *ctx, int base)
{
    return frame_pool[base + std::min<int>(ctx->slot, 3)];
}

static posteffect_set *posteffects_params(source_ctx *ctx)
{
    return static_cast<posteffect_set *>(ctx->params);
}

void posteffects_stage_screenshot(source_ctx *ctx)
{
    posteffect_set *set = posteffects_params(ctx);
    void *&store = posteffects_store(ctx, pool_snapshot);
    if (set->screenshot_take) {
        frame_copy(store, *ctx->frame);
        set->screenshot_hold = 1;
        set->screenshot_take = 0;
    } else {
        frame_copy(*ctx->frame, store);
    }
}

// PUSH shares the snapshot store with SCREENSHOT and fills it only for a
// POP lane to read.
void posteffects_stage_push(source_ctx *ctx)
{
    const posteffect_set *set = posteffects_params(ctx);
    if (set->pop_r || set->pop_g || set->pop_b)
        frame_copy(posteffects_store(ctx, pool_snapshot), *ctx->frame);
}

void posteffects_stage_merge_in(source_ctx *ctx)
{
    frame_copy(posteffects_store(ctx, pool_merge), *ctx->frame);
}

void posteffects_stage_feedback_in(source_ctx *ctx)
{
    frame_copy(posteffects_store(ctx, pool_feedback), *ctx->frame);
}

// The channel goes on with MERGE IN's early copy; the processed frame waits
// in the store for MERGE OUT.
void posteffects_stage_merge_swap(source_ctx *ctx)
{
    void *&store = posteffects_store(ctx, pool_merge);
    if (store)
        std::swap(*ctx->frame, store);
}

void posteffects_stage_feedback_out(source_ctx *ctx)
{
    posteffect_set *s = posteffects_params(ctx);
    posteffects_blend(ctx, &posteffects_store(ctx, pool_feedback), s->feedback_level, s->feedback_level_gen,
                      s->feedback_level_dir, s->feedback_level_key, s->feedback_fader);
}

void posteffects_stage_merge_out(source_ctx *ctx)
{
    posteffect_set *s = posteffects_params(ctx);
    posteffects_blend(ctx, &posteffects_store(ctx, pool_merge), s->merge_level, s->merge_level_gen,
                      s->merge_level_dir, s->merge_level_key, s->merge_fader);
}

// ---- POP ----

// Plane value of a pixel for a plane type modulo 7.
static uint8_t posteffects_plane_value(uint32_t p, int32_t type)
{
    const uint32_t b = p & 255, g = p >> 8 & 255, r = p >> 16 & 255;
    switch (type) {
    case 0: return (uint8_t)r;
    case 1: return (uint8_t)g;
    case 2: return (uint8_t)b;
    case 3: return (uint8_t)((66 * b + 189 * g) >> 8);
    case 4: return (uint8_t)(((165 * g) >> 8) + ((90 * r) >> 8));
    case 5: return (uint8_t)(((103 * b) >> 8) + ((152 * r) >> 8));
    default: return (uint8_t)((28 * b + 151 * g + 76 * r) >> 8);
    }
}

// One plane for every pixel, rows in parallel: any pixel count, no tail
// left out.
static void posteffects_plane_fill(uint8_t *plane, const uint32_t *from, int32_t type)
{
    posteffects_for_rows([=](int32_t, size_t begin, size_t end) {
        for (size_t i = begin; i < end; i++)
            plane[i] = posteffects_plane_value(from[i], type);
    });
}

// Three lanes put planes of the pushed frame into three bytes of every
// pixel; lanes whose types agree modulo 7 share one plane.
void posteffects_stage_pop(source_ctx *ctx)
{
    const posteffect_set *set = posteffects_params(ctx);
    auto *planes = ctx->slot <= 4 ? static_cast<uint8_t *>(frame_pool[pool_scratch + ctx->slot]) : nullptr;
    const auto *pushed = static_cast<const uint32_t *>(posteffects_store(ctx, pool_snapshot));
    if (!planes || !pushed)
        return;
    const size_t count = (size_t)x_res * (size_t)y_res;
    const bool on[3] = {set->pop_r != 0, set->pop_g != 0, set->pop_b != 0};
    int32_t type[3] = {set->pop_r_type, set->pop_g_type, set->pop_b_type};
    for (int32_t &t : type)
        t = std::clamp(t, 0, 13);
    const uint8_t *plane[3] = {nullptr, nullptr, nullptr};
    for (int lane = 0; lane < 3; lane++) {
        if (!on[lane])
            continue;
        for (int other = 0; other < lane && !plane[lane]; other++)
            if (on[other] && type[other] % 7 == type[lane] % 7)
                plane[lane] = plane[other];
        if (!plane[lane]) {
            uint8_t *own = planes + (size_t)lane * count;
            posteffects_plane_fill(own, pushed, type[lane] % 7);
            plane[lane] = own;
        }
    }
    // The lane rotation is taken as a remainder in 0..3 whatever its sign,
    // so every write stays inside its pixel.
    const int32_t shift = (int32_t)(((int64_t)set->pop_shift % 4 + 4) % 4);
    auto *bytes = static_cast<uint8_t *>(*ctx->frame);
    for (int lane = 0; lane < 3; lane++) {
        if (!on[lane])
            continue;
        const int32_t at = (shift + 2 - lane) % 4;
        const uint8_t inv = type[lane] >= 7 ? 255 : 0;
        const uint8_t *p = plane[lane];
        posteffects_for_rows([=](int32_t, size_t begin, size_t end) {
            for (size_t i = begin; i < end; i++)
                bytes[i * 4 + at] = p[i] ^ inv;
        });
    }
}

// ---- FADER SNAP ----

// The frame's luma becomes fader map fader_snap_map; the GUI's thumbnail
// and previews of that map follow. The map's lock keeps a fader or a GRAD
// MAP of another channel from reading half a picture. No map by that
// number, or one not of the frame's size: nothing.
void posteffects_stage_fader_snap(source_ctx *ctx)
{
    posteffect_set *set = posteffects_params(ctx);
    const int32_t m = set->fader_snap_map;
    set->fader_snap_take = 0;
    if (m < 0 || m >= mixer_fader_map_count || m >= fader_map_max)
        return;
    fader_map &map = fader_maps[m];
    const auto *frame = static_cast<const uint32_t *>(*ctx->frame);
    {
        std::lock_guard<std::mutex> hold(fader_map_locks[m]);
        if (!map.map.pixels || map.map.kind != 1 || map.map.width != x_res || map.map.height != y_res)
            return;
        uint8_t *luma = map.map.pixels;
        posteffects_for_rows([=](int32_t, size_t begin, size_t end) {
            for (size_t i = begin; i < end; i++)
                luma[i] = posteffects_plane_value(frame[i], 6);
        });
        if (gui_active)
            gfx_thumb_grey_32x24(&map.map, &map.thumbnail);
    }
    if (gui_active)
        for (auto &shown : gui_fadermap_preview_index) {
            int32_t expected = m;
            shown.compare_exchange_strong(expected, -1);
        }
}
