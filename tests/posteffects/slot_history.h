// Renders the four channels' sets turn after turn, on four threads at once
// or one after another, and keeps what each slot shows: the same history
// either way is what render workers must give.
#pragma once

#include "core/source.h"
#include "posteffects/posteffects.h"
#include "posteffects/stage_rig.h"

#include <array>
#include <thread>
#include <vector>

using slot_history = std::vector<std::vector<uint32_t>>;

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

// For each of `frames` turns f, slot k shows stage_rig::pattern(f * 4 + k)
// and render(k, f) runs for slots 0..3; afterwards every slot's frame is
// kept (slot k of turn f at f * 4 + k).
template <class R> slot_history slot_history_of(stage_rig &rig, int frames, bool threads, R render)
{
    slot_history shown;
    for (int f = 0; f < frames; f++) {
        for (int k = 0; k < 4; k++)
            rig.show(stage_rig::pattern(f * 4 + k), k);
        if (threads) {
            std::vector<std::thread> workers;
            for (int k = 0; k < 4; k++)
                workers.emplace_back(render, k, f);
            for (auto &w : workers)
                w.join();
        } else {
            for (int k = 0; k < 4; k++)
                render(k, f);
        }
        for (int k = 0; k < 4; k++)
            shown.push_back(rig.shown(k));
    }
    return shown;
}
