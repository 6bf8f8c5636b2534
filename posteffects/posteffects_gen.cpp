// The generator rule, the position generator, the work-frame swap and the
// remap flags' cross-fade (see posteffects_gen.h).
#include "posteffects/posteffects_gen.h"

#include "core/core_state.h"
#include "core/frame_pool.h"
#include "core/source.h"
#include "posteffects/posteffects.h"
#include "posteffects/posteffects_blend.h"
#include "show/midi.h"

#include <algorithm>
#include <cmath>
#include <utility>

// Folds v into lo..hi, both ends included, and gives lo for an empty range. The remainder takes
// the sign of v - lo, so a negative one is moved up by one span: -1 in 0..9 leaves -1, then 9.
int32_t posteffects_wrap(int64_t v, int32_t lo, int32_t hi)
{
    if (hi < lo)
        return lo;
    const int64_t span = (int64_t)hi - lo + 1;
    int64_t r = (v - lo) % span;
    if (r < 0)
        r += span;
    return (int32_t)(lo + r);
}

// The first output of generator k (1..8) of the set.
static int32_t posteffects_gen_out(const posteffect_set *set, int32_t k)
{
    return set->gen[k - 1].out_x;
}

static bool posteffects_pad_steers(int32_t slot)
{
    return midi_touchpad.active && midi_touchpad.slot == slot;
}

static int32_t posteffects_clamp_float(float v, int32_t lo, int32_t hi)
{
    // Only NaN differs from itself; it has no integer value, so it becomes lo.
    if (!(v == v))
        return lo;
    double t = std::trunc((double)v);
    // Clamped while still a double, since casting an out-of-range value to int32_t is undefined.
    return (int32_t)std::clamp(t, (double)lo, (double)std::max(lo, hi));
}

// Returns the level to use now. Generators 1 to 8 offset only the returned value, so the stored
// level does not drift; 76 and 77 overwrite the stored level but return the old one, so a new
// reading shows from the next call.
int32_t posteffects_gen_level(const posteffect_set *set, int32_t &level, uint8_t gen, int32_t lo,
                              int32_t hi, int32_t slot)
{
    const int32_t used = level;
    if (gen >= 1 && gen <= 8)
        return (int32_t)std::clamp((int64_t)level + posteffects_gen_out(set, gen), (int64_t)lo,
                                   (int64_t)std::max(lo, hi));
    if (gen != 76 && gen != 77)
        return used;
    // The pad wins over the sensor when both are there: it is the one a
    // person is touching.
    if (posteffects_pad_steers(slot)) {
        int64_t p = gen == 76 ? midi_touchpad.x : midi_touchpad.y;
        // Readings above 127 count as 127, which maps to hi: with 0..255, a reading of 64 gives
        // 255 * 64 / 127 = 128.
        level = (int32_t)(lo + ((int64_t)hi - lo) * std::min<int64_t>(p, 127) / 127);
    } else if (hand_sensor.on) {
        level = gen == 76 ? posteffects_clamp_float(hand_sensor.level[0], lo, hi)
                          : posteffects_clamp_float((float)hi - hand_sensor.level[1], lo, hi);
    }
    return used;
}

void posteffects_pos_gen(uint8_t gen, int32_t &x, int32_t &y, const posteffect_set *set, int32_t x_min,
                         int32_t x_max, int32_t y_min, int32_t y_max, int32_t slot)
{
    if (gen == 12 || gen == 34 || gen == 56) {
        // The tens digit picks the x generator and the next one drives y: 34 uses 3 and 4. Unlike
        // a level, the position is stored, so the outputs add up from call to call.
        const int32_t first = gen / 10;
        x = posteffects_wrap((int64_t)x + posteffects_gen_out(set, first), x_min, x_max);
        y = posteffects_wrap((int64_t)y + posteffects_gen_out(set, first + 1), y_min, y_max);
        return;
    }
    if (gen != 75)
        return;
    if (posteffects_pad_steers(slot)) {
        x = (int32_t)(x_min + (int64_t)std::min<int32_t>(midi_touchpad.x, 127) * ((int64_t)x_max - x_min) / 127);
        y = (int32_t)(y_min + (int64_t)std::min<int32_t>(midi_touchpad.y, 127) * ((int64_t)y_max - y_min) / 127);
    } else if (hand_sensor.on) {
        // Truncation leaves a dead zone: 0.2 gives no step, 0.3 gives 1.
        auto step = [](float v) { return (int64_t)std::clamp(std::trunc(4.0 * v), -1e9, 1e9); };
        x = posteffects_wrap((int64_t)x + step(hand_sensor.pos[0]), x_min, x_max);
        y = posteffects_wrap((int64_t)y + step(hand_sensor.pos[2]), y_min, y_max);
    }
}

uint32_t *posteffects_work_frame(const source_ctx *ctx)
{
    if (ctx->slot > 4)
        return nullptr;
    return static_cast<uint32_t *>(frame_pool[pool_scratch + ctx->slot]);
}

void posteffects_swap_work(source_ctx *ctx)
{
    // Only the pointers change places, so frame pointers fetched earlier now have the opposite
    // role.
    std::swap(frame_pool[pool_scratch + ctx->slot], *ctx->frame);
}

bool posteffects_flag_fades(const source_ctx *ctx, int index)
{
    const posteffect_set *set = static_cast<const posteffect_set *>(ctx->params);
    return set->flag_xfade_mode[index] != 0 && ctx->slot <= 4 && stage_frames[ctx->slot];
}

void posteffects_flag_xfade(source_ctx *ctx, int index, bool flag, void (*remap)(uint32_t *frame))
{
    const posteffect_set *set = static_cast<const posteffect_set *>(ctx->params);
    auto *frame = static_cast<uint32_t *>(*ctx->frame);
    const uint8_t mode = set->flag_xfade_mode[index];
    auto *copy = ctx->slot <= 4 ? static_cast<uint32_t *>(stage_frames[ctx->slot]) : nullptr;
    const bool fading = mode != 0 && copy;
    // Taken before the remap, which overwrites the frame in place.
    if (fading)
        frame_copy(copy, frame);
    if (flag)
        remap(frame);
    if (!fading || (mode != 1 && mode != 2))
        return;
    const int32_t level = std::clamp(set->flag_xfade_level, 0, 255);
    // The modes run the level in opposite directions: level 64 passes 64 in mode 1 and 191 in mode
    // 2.
    posteffects_lerp_frame(frame, copy, mode == 1 ? level : 255 - level);
}
