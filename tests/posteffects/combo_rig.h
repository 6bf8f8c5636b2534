// A small rig for the combo tests: four live sets of a 64 x 48 frame (in
// place of the engine's), reset combo records, and combo rows filled from
// sets the test builds. Everything is put back when the rig goes.
#pragma once

#include "core/log.h"
#include "core/source.h"
#include "posteffects/posteffects.h"
#include "posteffects/posteffects_combos.h"
#include "support/frame_size.h"
#include "support/posteffect_sets_fixture.h"

#include <gtest/gtest.h>

class combo_rig : public ::testing::Test {
protected:
    // The default set, for a test to change.
    static posteffect_set clean()
    {
        source_ctx reset;
        reset.slot = 3;
        posteffects_reset(&reset);
        return posteffect_default_set;
    }
    // Row `row` in use holding a copy of `set`.
    static void put_combo(int32_t row, const posteffect_set &set)
    {
        combo_slots[row].used = 1;
        combo_slots[row].set = static_cast<posteffect_set *>(mem_alloc(sizeof(posteffect_set)));
        *combo_slots[row].set = set;
    }
    // One tick of `steps` on render slot `slot`.
    void tick(int32_t slot, int32_t steps)
    {
        source_ctx ctx;
        ctx.slot = (uint8_t)slot;
        ctx.step = (uint8_t)steps;
        ctx.params = &live[slot];
        posteffects_tick(&ctx);
    }

    frame_size_guard size{64, 48};
    posteffect_sets_fixture sets;
    posteffect_set (&live)[4] = sets.live;
};
