/*
 * Exercises the stages that keep a frame, or a grey map made from one, for a later call:
 * screenshot, push and pop, feedback, merge and the fader snapshot. Each test fills a
 * posteffect_set, has a small rig wrap it in a source_ctx and calls the stage functions directly,
 * so enabled() gates nothing here and is asked separately where it matters. The context refers to
 * the test's own set: a field changed after rig.ctx() counts in the next call, and a flag the
 * stage clears shows in the test. Results are read from the rig's channel, the frame pool or the
 * fader map.
 */
#include "posteffects/stages/posteffects_stages.h"

#include "core/core_state.h"
#include "mixer/fader_maps.h"
#include "posteffects/posteffects.h"
#include "posteffects/stage_rig.h"

#include <gtest/gtest.h>

namespace {

const posteffect_stage &stage(const char *id)
{
    return posteffect_stages_builtin()[posteffects_stage_find(id)];
}

// The take flag works once: the first call stores the frame and trades take for hold, and later
// calls put the stored frame back over whatever the channel shows. A new pattern goes in before
// each of those calls, so a stage that took again would return that pattern and fail.
TEST(posteffects_frame_stack, screenshot_takes_once_then_holds)
{
    stage_rig rig(6, 4, 1);
    posteffect_set set{};
    set.screenshot_take = 1;
    const auto first = rig.shown();
    source_ctx c = rig.ctx(set);
    posteffects_stage_screenshot(&c);
    EXPECT_EQ(rig.shown(), first);
    EXPECT_EQ(set.screenshot_hold, 1);
    EXPECT_EQ(set.screenshot_take, 0);
    for (int k = 2; k < 5; k++) {
        rig.show(stage_rig::pattern(k));
        ASSERT_TRUE(stage("screenshot").enabled(&set));
        posteffects_stage_screenshot(&c);
        EXPECT_EQ(rig.shown(), first);
    }
    set.screenshot_hold = 0;
    EXPECT_FALSE(stage("screenshot").enabled(&set));
}

// r, g and b switch the lanes on; rt, gt and bt choose the plane each carries. At shift 0 the r
// lane lands in byte 2, g in byte 1 and b in byte 0. The shift is added to that byte number modulo
// 4, so shift 1 sends r to byte 3, and shift -1 sends b to byte 3 and g to byte 0.
struct pop_case {
    uint8_t r, g, b, rt, gt, bt;
    int32_t shift;
    // per byte 0..3 of the result: -1 the frame's own byte, else a plane
    // type 0..13 of the pushed pixel
    int32_t byte_type[4];
};

// The expected plane of one pixel. Types 7 to 13 are types 0 to 6 subtracted from 255, so type 12
// is the inverse of type 5.
uint8_t plane(uint32_t p, int32_t t)
{
    const uint32_t b = p & 255, g = p >> 8 & 255, r = p >> 16 & 255;
    uint32_t v;
    switch (t % 7) {
    case 0: v = r; break;
    case 1: v = g; break;
    case 2: v = b; break;
    case 3: v = (66 * b + 189 * g) >> 8; break;
    // Types 4 and 5 shift each product before adding, which can end one lower than shifting the
    // sum. With red and green at 255 this gives 164 + 89 = 253, where (165 + 90) * 255 >> 8 would
    // give 254.
    case 4: v = ((165 * g) >> 8) + ((90 * r) >> 8); break;
    case 5: v = ((103 * b) >> 8) + ((152 * r) >> 8); break;
    default: v = (28 * b + 151 * g + 76 * r) >> 8; break;
    }
    return (uint8_t)(t >= 7 ? 255 - v : v);
}

TEST(posteffects_frame_stack, pop_lanes_types_and_shifts)
{
    const pop_case cases[] = {
        {1, 0, 0, 0, 0, 0, 0, {-1, -1, 0, -1}},          // r into red
        {1, 0, 0, 7, 0, 0, 0, {-1, -1, 7, -1}},          // ri inverted
        {1, 1, 0, 1, 8, 0, 0, {-1, 8, 1, -1}},           // g and gi share a plane
        {1, 1, 1, 3, 4, 5, 0, {5, 4, 3, -1}},
        {1, 1, 1, 6, 13, 2, 1, {-1, 2, 13, 6}},          // shift 1: lane 1 to the fourth byte
        {1, 1, 1, 0, 1, 2, -1, {1, 0, -1, 2}},           // -1 is 3: lanes to 1, 0, 3
        {1, 1, 1, 0, 1, 2, -6, {0, -1, 2, 1}},           // -6 is 2: lanes to 0, 3, 2
        {0, 0, 1, 0, 0, 12, 0, {12, -1, -1, -1}},
    };
    for (const pop_case &c : cases) {
        SCOPED_TRACE(testing::Message() << "shift " << c.shift << " types " << (int)c.rt << " " << (int)c.gt << " "
                                        << (int)c.bt);
        stage_rig rig(6, 3, 1);
        posteffect_set set{};
        set.pop_r = c.r, set.pop_g = c.g, set.pop_b = c.b;
        set.pop_r_type = c.rt, set.pop_g_type = c.gt, set.pop_b_type = c.bt;
        set.pop_shift = c.shift;
        const auto pushed = rig.shown();
        source_ctx ctx = rig.ctx(set);
        posteffects_stage_push(&ctx);
        // The frame under the pop differs from the pushed one, so a byte taken from the wrong
        // source shows up.
        const auto own = stage_rig::pattern(9);
        rig.show(own);
        posteffects_stage_pop(&ctx);
        const auto out = rig.shown();
        for (size_t i = 0; i < out.size(); i++)
            for (int k = 0; k < 4; k++) {
                uint32_t expect = c.byte_type[k] < 0 ? own[i] >> (8 * k) & 255 : plane(pushed[i], c.byte_type[k]);
                ASSERT_EQ(out[i] >> (8 * k) & 255, expect) << "pixel " << i << " byte " << k;
            }
    }
}

// The copy depends on the pop lanes and not on the push flag alone: with every lane off the
// snapshot buffer keeps its bytes although push is 1.
TEST(posteffects_frame_stack, push_without_pop_lane_copies_nothing)
{
    stage_rig rig(6, 3, 1);
    posteffect_set set{};
    set.push = 1;
    source_ctx c = rig.ctx(set);
    const auto before = stage_rig::read(frame_pool[pool_snapshot]);
    posteffects_stage_push(&c);
    EXPECT_EQ(stage_rig::read(frame_pool[pool_snapshot]), before);
}

TEST(posteffects_frame_stack, feedback_out_off_at_level_0_while_in_copies)
{
    stage_rig rig(6, 3, 1);
    posteffect_set set{};
    set.feedback = 1;
    EXPECT_FALSE(stage("feedback_out").enabled(&set));
    ASSERT_TRUE(stage("feedback_in").enabled(&set));
    source_ctx c = rig.ctx(set);
    posteffects_stage_feedback_in(&c);
    EXPECT_EQ(stage_rig::read(frame_pool[pool_feedback]), rig.shown());
    // The stored level is still 0, but a generator may raise it during the frame, so a chosen
    // generator is enough to enable the stage.
    set.feedback_level_gen = 3;
    EXPECT_TRUE(stage("feedback_out").enabled(&set));
}

TEST(posteffects_frame_stack, merge_in_swap_out)
{
    stage_rig rig(6, 3, 1);
    posteffect_set set{};
    set.merge = set.merge_swap = 1;
    set.merge_level = 255;
    set.merge_level_dir = 1;   // down: the store shows exactly at 255 with cross
    const auto dry = rig.shown();
    source_ctx c = rig.ctx(set);
    posteffects_stage_merge_in(&c);
    void *channel = rig.frame_ptr[0], *store = frame_pool[pool_merge];
    // The swap exchanges the two pointers and moves no pixels. The channel still shows the dry
    // frame because merge_in has just copied it into the store.
    posteffects_stage_merge_swap(&c);
    EXPECT_EQ(rig.frame_ptr[0], store);
    EXPECT_EQ(frame_pool[pool_merge], channel);
    EXPECT_EQ(rig.shown(), dry);
    rig.show(stage_rig::pattern(5));    // the stages after the swap work on the copy
    posteffects_stage_merge_out(&c);
    EXPECT_EQ(rig.shown(), dry);        // the processed frame waited in the store
}

TEST(posteffects_frame_stack, fader_snap_live_changes_the_map)
{
    stage_rig rig(64, 48, 1);
    fader_map_fixture maps;
    posteffect_set set{};
    set.fader_snap_live = 1;
    source_ctx c = rig.ctx(set);
    for (int k = 1; k <= 2; k++) {
        rig.show(stage_rig::pattern(k));
        posteffects_stage_fader_snap(&c);
        const auto px = rig.shown();
        // A step of 97 on rows of 64 moves the sample 33 columns each time, so the check does not
        // stay in one column.
        for (size_t i = 0; i < px.size(); i += 97) {
            const uint32_t p = px[i];
            ASSERT_EQ(fader_maps[0].map.pixels[i],
                      (28 * (p & 255) + 151 * (p >> 8 & 255) + 76 * (p >> 16 & 255)) >> 8);
        }
    }
    // The GUI's thumbnail and the previews showing this map follow.
    gui_active = 1;
    // Preview 0 shows the map about to be rewritten and must be reset to -1; preview 1 shows map 3
    // and must keep its number.
    gui_fadermap_preview_index[0] = 0;
    gui_fadermap_preview_index[1] = 3;
    set.fader_snap_live = 0;
    set.fader_snap_take = 1;
    posteffects_stage_fader_snap(&c);
    EXPECT_EQ(set.fader_snap_take, 0);
    EXPECT_EQ(gui_fadermap_preview_index[0], -1);
    EXPECT_EQ(gui_fadermap_preview_index[1], 3);
    ASSERT_NE(fader_maps[0].thumbnail.pixels, nullptr);
    EXPECT_EQ(fader_maps[0].thumbnail.width, 32);
    // A map number past the maps: nothing is written.
    const std::vector<uint8_t> kept(fader_maps[0].map.pixels, fader_maps[0].map.pixels + 64 * 48);
    rig.show(stage_rig::pattern(7));
    for (int32_t m : {1, -1, 300}) {
        set.fader_snap_map = m;
        posteffects_stage_fader_snap(&c);
    }
    EXPECT_TRUE(std::equal(kept.begin(), kept.end(), fader_maps[0].map.pixels));
}

} // namespace
