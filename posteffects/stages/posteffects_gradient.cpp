// GRAD MAP and VECT GRAD: a 256-colour gradient painted through a byte per
// pixel (a fader map, or VECT GRAD's cached shape map) into the slot's work
// frame, then brought into the channel by the stage fader blend.
//
// Threads: the thread rendering the set. The fader maps are shared by every
// channel and FADER SNAP may rewrite one on another render thread, so GRAD
// MAP paints under that map's lock. The index maps and
// posteffects_grad_vect_renders[s] belong to the thread rendering slot s.
#include "posteffects/posteffects_gradient.h"
#include "posteffects/stages/posteffects_stages.h"

#include "core/core_state.h"
#include "core/crand.h"
#include "core/frame_pool.h"
#include "core/source.h"
#include "mixer/fader_maps.h"
#include "posteffects/posteffects.h"
#include "posteffects/posteffects_blend.h"
#include "posteffects/posteffects_gen.h"
#include "posteffects/posteffects_rows.h"

#include <algorithm>
#include <cmath>
#include <mutex>

int32_t posteffects_grad_vect_renders[4];

namespace {

// A field plus generator k's first output when k is 1..8, clamped.
int32_t grad_with_gen(const posteffect_set *set, int32_t value, uint8_t gen, int32_t lo, int32_t hi)
{
    int64_t v = value;
    if (gen >= 1 && gen <= 8)
        v += set->gen[gen - 1].out_x;
    return (int32_t)std::clamp<int64_t>(v, lo, hi);
}

// The weight 0..q of one entry for d = r + 1.
int32_t grad_weight(uint8_t wave, int32_t d, int32_t q, int32_t h)
{
    switch (wave) {
    case 1: return d < h ? 2 * d : std::max(0, q + 2 * h - 2 * d);
    case 2: {
        const double s = std::sin(6.283185306 * (double)(float)d / (double)(float)q) * (double)(float)h;
        return (int32_t)std::trunc(s) + h;
    }
    case 3: return d >= h ? q : 0;
    case 4: return crand() % q;
    default: return d;
    }
}

// Every pixel of the work frame from the table by the byte map.
void grad_paint(uint32_t *work, const uint8_t *map, const uint32_t *table)
{
    posteffects_for_rows([=](int32_t, size_t begin, size_t end) {
        for (size_t i = begin; i < end; i++)
            work[i] = table[map[i]];
    });
}

posteffect_set *set_of(source_ctx *ctx)
{
    return static_cast<posteffect_set *>(ctx->params);
}

} // namespace

void posteffects_grad_table(const posteffect_set *set, bool inverse, uint32_t table[256])
{
    const int32_t q = grad_with_gen(set, set->grad_interval, set->grad_interval_gen, 1, 256);
    const int32_t p = grad_with_gen(set, set->grad_interval_pos, set->grad_interval_pos_gen, 0, 255);
    // Colours outside a byte (a hand-made combo) would spill into the
    // neighbouring channel of the packed entry.
    auto byte = [](int32_t v) { return std::clamp(v, 0, 255); };
    int32_t low[3] = {byte(set->grad_low_red), byte(set->grad_low_green), byte(set->grad_low_blue)};
    int32_t high[3] = {byte(set->grad_high_red), byte(set->grad_high_green), byte(set->grad_high_blue)};
    if (inverse)
        std::swap(low, high);
    const int32_t h = q / 2;
    int32_t r = p % q;
    for (int i = 0; i < 256; i++) {
        const int32_t d = r + 1;
        const int32_t a = grad_weight(set->grad_interval_type, d, q, h);
        uint32_t entry = 0;
        for (int c = 0; c < 3; c++)
            entry = entry << 8 | (uint32_t)(low[c] + (high[c] - low[c]) * a / q);
        table[i] = entry;
        r = d % q;
    }
}

// The fader map paints even when the blend then finds level 0: its "rnd"
// draws and the work frame are what they would be at any level.
void posteffects_stage_grad_map(source_ctx *ctx)
{
    posteffect_set *set = set_of(ctx);
    const int32_t m = set->grad_map_pic;
    uint32_t *work = posteffects_work_frame(ctx);
    // Without a map by that number there is nothing to paint from.
    if (!work || m < 0 || m >= mixer_fader_map_count || m >= fader_map_max)
        return;
    uint32_t table[256];
    {
        std::lock_guard<std::mutex> hold(fader_map_locks[m]);
        const picture &map = fader_maps[m].map;
        if (!map.pixels || map.kind != gfx_kind_8bit || map.width != x_res || map.height != y_res)
            return;
        posteffects_grad_table(set, set->grad_map_inv != 0, table);
        grad_paint(work, map.pixels, table);
    }
    posteffects_blend(ctx, &frame_pool[pool_scratch + ctx->slot], set->grad_map_level, set->grad_map_level_gen,
                      set->grad_map_level_dir, set->grad_map_level_key, set->grad_map_fader);
}

void posteffects_stage_vect_grad(source_ctx *ctx)
{
    posteffect_set *set = set_of(ctx);
    const int s = ctx->slot;
    uint32_t *work = posteffects_work_frame(ctx);
    uint8_t *map = s <= 3 ? static_cast<uint8_t *>(frame_pool[pool_grad_vect_map + s]) : nullptr;
    if (!work || !map)
        return;
    uint32_t table[256];
    posteffects_grad_table(set, false, table);
    int32_t x1 = set->grad_vect_pos1_x, y1 = set->grad_vect_pos1_y;
    int32_t x2 = set->grad_vect_pos2_x, y2 = set->grad_vect_pos2_y;
    posteffects_pos_gen(set->grad_vect_pos1_gen, x1, y1, set, -x_res, 2 * x_res, -y_res, 2 * y_res, s);
    posteffects_pos_gen(set->grad_vect_pos2_gen, x2, y2, set, -x_res, 2 * x_res, -y_res, 2 * y_res, s);
    // 255 records no map at all, whatever shape the set names.
    if (set->grad_vect_map_type == 255 || set->grad_vect_type != set->grad_vect_map_type || x1 != set->grad_vect_map_pos1_x ||
        y1 != set->grad_vect_map_pos1_y || x2 != set->grad_vect_map_pos2_x || y2 != set->grad_vect_map_pos2_y ||
        set->grad_vect_exp != set->grad_vect_map_exp) {
        posteffects_grad_vect_map(map, x1, y1, x2, y2, set->grad_vect_type,
                                  (uint8_t)std::clamp(set->grad_vect_exp, 0, 255));
        posteffects_grad_vect_renders[s]++;
        set->grad_vect_map_type = set->grad_vect_type;
        set->grad_vect_map_pos1_x = x1;
        set->grad_vect_map_pos1_y = y1;
        set->grad_vect_map_pos2_x = x2;
        set->grad_vect_map_pos2_y = y2;
        set->grad_vect_map_exp = set->grad_vect_exp;
    }
    grad_paint(work, map, table);
    posteffects_blend(ctx, &frame_pool[pool_scratch + s], set->grad_vect_level, set->grad_vect_level_gen,
                      set->grad_vect_level_dir, set->grad_vect_level_key, set->grad_vect_fader);
}
