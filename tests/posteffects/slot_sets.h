// The four channels' sets for the tests that render them on four threads
// at once and one after another (stage_rig::rounds): the same frames either
// way is what render workers must give.
#pragma once

#include "core/source.h"
#include "posteffects/posteffects.h"
#include "posteffects/stage_rig.h"

#include <array>

// Four copies of the unit's default set (after a reset), each switched on,
// for the caller to make different.
inline std::array<posteffect_set, 4> slot_default_sets()
{
    source_ctx reset;
    posteffects_reset(&reset);
    std::array<posteffect_set, 4> sets;
    for (posteffect_set &s : sets) {
        s = posteffect_default_set;
        s.allfx = 1;
    }
    return sets;
}

// The set's chain over slot k's frame (msg_render).
inline void slot_render(stage_rig &rig, posteffect_set &set, int k)
{
    source_ctx ctx = rig.ctx(set, (uint8_t)k);
    ctx.next_set = -1;
    posteffects_handler(msg_render, &ctx);
}
