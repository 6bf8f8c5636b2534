// Applying a combo to a render slot, at once or through the set
// cross-fade, and the two shares of the posteffect tick that combos drive:
// the running fade and the autochange.
//
// Threads: engine thread.
#include "posteffects/posteffects_combos.h"

#include "core/core_state.h"
#include "core/crand.h"

#include <algorithm>
#include <cstring>

void combo_copy_set(posteffect_set *set, const posteffect_set *source)
{
    if (!set || !source || set == source)
        return;
    memcpy(set, source, sizeof *set);
    posteffects_mark_rebuild(set);
}

// The set of a row, null when the row holds none (unused, deleted, or its
// allocation failed).
static const posteffect_set *combo_set_of(int32_t row)
{
    if (row < 0 || row > combo_row_default)
        return nullptr;
    return combo_slots[row].set;
}

// A combo installed at once ends a fade still running on the slot, which
// would otherwise write over it on the next tick.
static void combo_install(posteffect_set *live, int32_t slot, const posteffect_set *target)
{
    combo_fade &f = combo_fades[slot];
    f.active = 0;
    f.position = 0;
    combo_copy_set(live, target);
    live->flag_xfade_level = 0;
}

void combo_fade_start(int32_t slot, int32_t row)
{
    posteffect_set *live = posteffects_set_of(slot);
    const posteffect_set *target = combo_set_of(row);
    if (!live || !target)
        return;
    combo_fade &f = combo_fades[slot];
    f.from = *live;
    posteffect_default_set.flag_xfade_level = 0;
    f.combo = row;
    f.active = 1;
    f.elapsed = 0;
    f.position = 0;
    // Where the target's own SHIFT motion would have brought it by the end
    // of the fade, so the position does not jump when the fade ends.
    int64_t m = 256 - (int64_t)target->shift_delay;
    int64_t d = posteffects_fade_length(f);
    f.to_pos_x = posteffects_scroll(target->pos_x, target->shift_x, m, d, x_res);
    f.to_pos_y = posteffects_scroll(target->pos_y, target->shift_y, m, d, y_res);
}

bool combo_apply(int32_t slot, int32_t row)
{
    posteffect_set *live = posteffects_set_of(slot);
    const posteffect_set *target = combo_set_of(row);
    if (!live || !target)
        return false;
    if (combo_fades[slot].xfade_on)
        combo_fade_start(slot, row);
    else
        combo_install(live, slot, target);
    posteffect_default_set = *live;
    return true;
}

bool posteffects_fade_tick(posteffect_set *s, int32_t slot, int32_t steps)
{
    if (slot < 0 || slot > 3 || !combo_fades[slot].active)
        return false;
    combo_fade &f = combo_fades[slot];
    const posteffect_set *target = combo_set_of(f.combo);
    if (!target) {
        // The target was deleted under the running fade: it ends where it is.
        f.active = 0;
        f.position = 0;
        s->flag_xfade_level = 0;
        return false;
    }
    int64_t length = posteffects_fade_length(f);
    if (f.position_driven)
        f.elapsed = (int32_t)(std::clamp(f.position, 0, 255) * length / 255);
    else
        f.position = (int32_t)std::min<int64_t>((int64_t)f.elapsed * 255 / length, 255);
    if (f.position_shown)
        s->flag_xfade_level = f.position;
    posteffects_crossfade_set(s, slot);
    f.elapsed += steps;
    if (f.elapsed < length || f.position_driven) {
        for (lfo_gen &g : s->gen)
            lfo_gen_step(&g, steps);
        return true;
    }
    combo_copy_set(s, target);
    s->pos_x = f.to_pos_x;
    s->pos_y = f.to_pos_y;
    f.active = 0;
    f.position = 0;
    s->flag_xfade_level = 0;
    return true;
}

// The k-th selected combo slot (from slot 0 upward), -1 when none.
static int32_t combo_selected_nth(const combo_fade &f, int32_t k)
{
    for (int32_t row = 0; row < combo_slot_count; row++)
        if (f.selected[row] && k-- == 0)
            return row;
    return -1;
}

void posteffects_autochange_tick(posteffect_set *s, int32_t slot, int32_t steps)
{
    if (slot < 0 || slot > 3 || !combo_fades[slot].autochange)
        return;
    combo_fade &f = combo_fades[slot];
    f.autochange_clock += steps;
    int32_t count = (int32_t)std::count_if(std::begin(f.selected), std::end(f.selected),
                                           [](uint8_t b) { return b != 0; });
    if (count == 0)
        return;
    int32_t time = std::clamp(f.autochange_time, 1, 255);
    int32_t period = time * 50;
    int32_t cycle = f.autochange_mode == 2 ? (100 * count - 50) * time : period * count;
    if (f.autochange_clock >= cycle || f.autochange_clock < 0)
        f.autochange_clock = 0;
    int32_t k = f.autochange_clock / period;
    if (k == f.autochange_index)
        return;
    f.autochange_index = k;
    switch (f.autochange_mode) {
    case 1: k = count - 1 - k; break;
    case 2: k = k >= count ? 2 * count - 1 - k : k; break;
    case 3: k = crand() % count; break;
    default: break;
    }
    int32_t row = combo_selected_nth(f, k);
    const posteffect_set *target = combo_set_of(row);
    if (!target)
        return;
    if (f.xfade_on)
        combo_fade_start(slot, row);
    else
        combo_install(s, slot, target);
    posteffect_default_set = *s;
}
