/*
 * Renders four differing effect sets for eight rounds, first one slot after another and then on
 * threads, and requires the same frames from both runs. Each run makes its own rig, masks and
 * sets, so nothing held in them passes from the first run to the second. The mask table is global:
 * it is filled before the rounds and emptied after them.
 */
#include "posteffects/posteffects.h"

#include "core/source.h"
#include "posteffects/posteffects_resources.h"
#include "posteffects/slot_sets.h"
#include "posteffects/stage_rig.h"

#include <gtest/gtest.h>

namespace {

// Four sets that use most of the remap, blend, frame-stack and mask paths,
// each a little different.
std::array<posteffect_set, 4> busy_sets()
{
    std::array<posteffect_set, 4> sets = slot_default_sets();
    for (int k = 0; k < 4; k++) {
        posteffect_set &s = sets[k];
        // Even slots mirror and odd slots flip, so neighbouring slots take different remaps.
        s.flip_hor = k & 1;
        s.mirror_ver = !(k & 1);
        s.pos_x = 3 + k;
        s.pos_y = 1;
        s.feedback = 1;
        s.feedback_level = 100 + 20 * k;
        s.feedback_fader = (uint8_t)k;
        s.feedback_level_key = 40;
        s.merge = 1;
        s.merge_level = 128;
        s.merge_fader = (uint8_t)(4 + k);
        s.merge_level_dir = k & 1;
        s.gapper = 1;
        s.gapper_frames = s.gapper_run = 2;
        s.push = s.pop_g = 1;
        s.pop_g_type = 6;
        s.zoom2x = s.zoom2x_dir = k == 2;
        s.rotate_90 = k == 3;
        s.mask = 1;
        s.mask1 = k;
        s.mask_intensity = 200;
    }
    return sets;
}

// Frame f of slot k goes in; every frame each slot shows is kept.
using history = std::vector<std::vector<uint32_t>>;

history render_all(bool threads)
{
    stage_rig rig(64, 48);
    std::vector<std::vector<uint8_t>> masks(2, std::vector<uint8_t>(64 * 48));
    for (size_t i = 0; i < masks[0].size(); i++) {
        // The cast wraps at 256, so the ramp restarts: pixel 51 gives 255 and pixel 52 gives 260 -
        // 256 = 4.
        masks[0][i] = (uint8_t)(i * 5);
        masks[1][i] = (uint8_t)(255 - i);
    }
    for (int m = 0; m < 2; m++)
        posteffects_masks[m].pic = {1, 64, 48, masks[m].data(), nullptr, nullptr, 0};
    posteffects_mask_count = 2;
    const bool loaded = posteffects_masks_loaded;
    posteffects_masks_loaded = true;
    auto sets = busy_sets();
    const history shown = rig.rounds(8, threads, [&](int k) { slot_render(rig, sets[k], k); });
    // The pictures point into the local mask vectors, so they are emptied before those vectors go
    // out of scope.
    for (auto &m : posteffects_masks)
        m.pic = {};
    posteffects_mask_count = 0;
    posteffects_masks_loaded = loaded;
    return shown;
}

TEST(posteffects_render_slots, four_sets_on_threads_match_one_after_another)
{
    const history one_by_one = render_all(false);
    const history together = render_all(true);
    ASSERT_EQ(one_by_one.size(), together.size());
    // The history is flat with four entries a round: entry 28 is round 7, slot 0.
    for (size_t i = 0; i < one_by_one.size(); i++)
        EXPECT_EQ(one_by_one[i], together[i]) << "frame " << i / 4 << " slot " << i % 4;
    // The sets did change their frames.
    EXPECT_NE(one_by_one[4 * 7], stage_rig::pattern(28));
}

} // namespace
