// OVERLAY: a cached picture over the channel, centred and shifted, stepping
// through a run of the overlay list as an animation. "alfa" draws it
// straight into the channel through its own alpha; the ten other modes
// copy it into a black work frame and let the stage fader blend combine
// the two.
//
// Threads: the thread rendering the set. The picture cache and the overlay
// list are only read here; the work frame is the render slot's own.
#include "posteffects/stages/posteffects_stages.h"

#include "core/core_state.h"
#include "core/frame_pool.h"
#include "core/rows.h"
#include "core/source.h"
#include "gfxlib/gfx_blit.h"
#include "gfxlib/gfx_cache.h"
#include "posteffects/posteffects.h"
#include "posteffects/posteffects_blend.h"
#include "posteffects/posteffects_gen.h"
#include "posteffects/posteffects_resources.h"
#include "posteffects/posteffects_rows.h"
#include "show/midi.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr uint8_t overlay_mode_alfa = 10;

// Below this many pixels (1 MB) the picture's rows are copied on the
// calling thread: waking a team of eight cost 28-35 us on a busy machine,
// about what one thread takes to copy 1 MB, and a 100 x 50 picture copies
// in 2 us.
constexpr int64_t overlay_parallel_pixels = 262144;

// The step 0..n of the run: a generator's output wrapped into the run, or
// the pad's or the hand sensor's position scaled onto it. The sensor wins
// when it is on; otherwise the pad only while it steers this slot.
int32_t overlay_step(const posteffect_set *set, int32_t slot)
{
    const int32_t n = set->overlay_pic_len;
    const uint8_t g = set->overlay_pic_len_gen;
    if (!g || n <= 0)
        return 0;
    if (g >= 1 && g <= 8)
        return posteffects_wrap(set->gen[g - 1].out_x, 0, n);
    if (g != 76 && g != 77)
        return 0;
    auto sensor = [n](double v) {
        if (!(v == v))
            return 0;
        return (int32_t)std::clamp(std::trunc(v), 0.0, (double)n);
    };
    if (hand_sensor.on)
        return g == 76 ? sensor(hand_sensor.level[0]) : sensor((double)n - hand_sensor.level[1]);
    if (midi_touchpad.active && midi_touchpad.slot == slot) {
        const int64_t p = std::min<int64_t>(g == 76 ? midi_touchpad.x : midi_touchpad.y, 127);
        return (int32_t)(p * n / 127);
    }
    return 0;
}

// The picture at list position overlay_pic + k. A position past the list
// shows its last entry, a cache row past the cache the last row; with no
// list or no cache there is nothing to draw.
const picture *overlay_picture(const posteffect_set *set, int32_t k)
{
    const int32_t count = std::min(posteffects_overlay_count, posteffects_overlay_max);
    if (count <= 0 || gfx_cache_count <= 0)
        return nullptr;
    const int32_t j = (int32_t)std::clamp<int64_t>((int64_t)set->overlay_pic + k, 0, count - 1);
    const int32_t i = std::min(posteffects_overlay_list[j], gfx_cache_count - 1);
    if (i < 0 || !gfx_cache[i] || !gfx_cache[i]->pic)
        return nullptr;
    const picture *p = gfx_cache[i]->pic;
    if (!p->pixels || p->width <= 0 || p->height <= 0 ||
        (p->kind != gfx_kind_8bit && p->kind != gfx_kind_32bit))
        return nullptr;
    return p;
}

int32_t overlay_floor_half(int32_t v)
{
    return v >= 0 ? v / 2 : -((1 - v) / 2);
}

// The picture into the cleared work frame at (x, y), clipped: 32-bit
// pixels whole, grey as blue = green = red with a fourth byte of 0.
void overlay_copy(uint32_t *work, const picture &p, int32_t x, int32_t y)
{
    frame_clear(work);
    if ((int64_t)x + p.width < 0 || x >= x_res || (int64_t)y + p.height < 0 || y >= y_res)
        return;
    const int32_t c0 = std::max(0, -x), c1 = std::min(p.width, x_res - x);
    const int32_t r0 = std::max(0, -y), r1 = std::min(p.height, y_res - y);
    if (c1 <= c0 || r1 <= r0)
        return;
    const size_t w = (size_t)x_res;
    const picture *pic = &p;
    const bool parallel = (int64_t)(c1 - c0) * (r1 - r0) >= overlay_parallel_pixels;
    rows_for(
        r0, r1,
        [&](int64_t r) {
            uint32_t *to = work + (size_t)(y + r) * w + (size_t)(x + c0);
            const size_t from = (size_t)r * (size_t)pic->width + (size_t)c0;
            const size_t n = (size_t)(c1 - c0);
            if (pic->kind == gfx_kind_32bit) {
                memcpy(to, pic->pixels + from * 4, n * 4);
            } else {
                const uint8_t *grey = pic->pixels + from;
                for (size_t i = 0; i < n; i++)
                    to[i] = grey[i] * 0x010101u;
            }
        },
        parallel);
}

} // namespace

void posteffects_stage_overlay(source_ctx *ctx)
{
    posteffect_set *set = static_cast<posteffect_set *>(ctx->params);
    const int32_t s = ctx->slot;
    const picture *pic = overlay_picture(set, overlay_step(set, s));
    if (!pic)
        return;
    int32_t x = overlay_floor_half(x_res - pic->width) + set->overlay_pos_x;
    int32_t y = overlay_floor_half(y_res - pic->height) + set->overlay_pos_y;
    posteffects_pos_gen(set->overlay_pos_gen, x, y, set, -9999, 9999, -9999, 9999, s);
    auto *frame = static_cast<uint32_t *>(*ctx->frame);

    if (set->overlay_fader == overlay_mode_alfa) {
        const int32_t level =
            posteffects_gen_level(set, set->overlay_level, set->overlay_level_gen, 0, 255, s);
        if (level <= 0)
            return;
        const uint8_t l = (uint8_t)std::min(level, 255);
        if (pic->kind == gfx_kind_32bit)
            gfx_blit(frame, x, y, -1, -1, pic, 0, 0, pic->alpha, 0, l);
        else
            gfx_blit8(frame, x, y, -1, -1, pic, 0, 0, l);
        return;
    }
    // The blend applies the level rule itself (and the pad's selectors
    // write the field there); a copy asks whether anything will show.
    int32_t probe = set->overlay_level;
    uint32_t *work = posteffects_work_frame(ctx);
    if (!work || set->overlay_fader >= posteffects_blend_mode_count ||
        posteffects_gen_level(set, probe, set->overlay_level_gen, 0, 255, s) <= 0)
        return;
    overlay_copy(work, *pic, x, y);
    posteffects_blend(ctx, &frame_pool[pool_scratch + s], set->overlay_level, set->overlay_level_gen,
                      set->overlay_level_dir, set->overlay_level_key, set->overlay_fader);
}
