/*
 * Checks in which order the post effect stages run, and how the handler answers its messages. The
 * fixture installs a stage table whose apply functions append their id to a shared list, while the
 * real enabled tests decide from the set's fields which of them run. A test changes the set, sends
 * a message through a source_ctx and compares the list, the context or the set afterwards. A
 * second fixture puts marked frames in the frame pool to follow what copy, swap and rotate do with
 * them. Table, list, default set and pool are shared by the process, so setup prepares them and
 * teardown takes the fixture's pointers out again.
 */
#include "posteffects/posteffects.h"
#include "posteffects/posteffects_tables.h"

#include "core/config.h"
#include "core/engine_settings.h"
#include "core/engine/source_registry.h"
#include "mixer/mixer.h"
#include "support/frame_size.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <atomic>
#include <cstring>
#include <thread>
#include <utility>
#include <vector>

namespace {

// The stage ids in the order their apply ran.
std::vector<int> stages_run;

// An apply function receives only the context and cannot tell which row called it. Making the id a
// template argument gives each row a function of its own.
template <int id>
void record_stage(source_ctx *)
{
    // There is no lock here, so this recorder suits renders on one thread; the threaded test
    // replaces the apply of the one stage it enables.
    stages_run.push_back(id);
}

// The built-in table with every apply replaced by a recorder; the enabled
// tests stay the real ones.
struct recording_stages {
    // One row more than there are stages, for the closing row with a null display_name.
    posteffect_stage rows[posteffect_stage_count + 1];

    recording_stages()
    {
        const posteffect_stage *builtin = posteffect_stages_builtin();
        // The sequence 0 to posteffect_stage_count - 1 turns into template arguments, which an
        // ordinary loop variable could not be.
        fill(builtin, std::make_integer_sequence<int, posteffect_stage_count>{});
        // The closing row is copied unchanged; a recorder there would make it look like a stage.
        rows[posteffect_stage_count] = builtin[posteffect_stage_count];
    }

    // The fold over the comma operator writes one row per id, keeping the names and the enabled
    // test and swapping only the apply.
    template <int... ids>
    void fill(const posteffect_stage *builtin, std::integer_sequence<int, ids...>)
    {
        ((rows[ids] = {builtin[ids].display_name, builtin[ids].id_name, record_stage<ids>, builtin[ids].enabled}),
         ...);
    }
};

// Holds the set, a frame of 8 x 4 and the recording table. The globals point into this object
// while a test runs.
class posteffects_test : public ::testing::Test {
protected:
    // The reset fills posteffect_default_set, so the copy into set has to follow it. Each test
    // thus begins with defaults, whatever the one before did.
    void SetUp() override
    {
        stages_run.clear();
        posteffect_stages = table.rows;
        source_ctx reset;
        posteffects_reset(&reset);
        set = posteffect_default_set;
        frame_pointer = frame.data();
    }

    void TearDown() override
    {
        // The release comes while the table and the set still exist; the pointers to them are
        // dropped after it.
        posteffects_release();
        // The installed table is a member of the fixture and ends with it, so the global has to go
        // back to the built-in one.
        posteffect_stages = posteffect_stages_builtin();
        // A render leaves the address of its set in entry 144 + slot, as the chained render test
        // checks for slot 1. The set dies with the fixture, so all four entries are emptied.
        for (int slot = 144; slot < 148; slot++)
            frame_pool[slot] = nullptr;
    }

    // msg_render of `s` in render slot `slot`; answers next_set.
    int32_t render(posteffect_set &s, uint8_t slot = 0, int32_t next_set = -1)
    {
        // next_set carries a value both ways: -1 going in is a plain render, and coming back it
        // names the set to chain to, or -1 for none.
        source_ctx ctx;
        ctx.slot = slot;
        ctx.params = &s;
        ctx.frame = &frame_pointer;
        ctx.next_set = next_set;
        posteffects_handler(msg_render, &ctx);
        return ctx.next_set;
    }

    // Declared ahead of the frame, whose 8 * 4 pixels must match this size.
    frame_size_guard size{8, 4};
    recording_stages table;
    posteffect_set set{};
    std::vector<uint32_t> frame = std::vector<uint32_t>(8 * 4);
    void *frame_pointer = nullptr;
};

// Ids run from 0 to 64, which makes 65 stages. The keyword lookup respects case and answers -1 for
// a word it does not have.
TEST_F(posteffects_test, table_has_65_named_stages_found_by_keyword)
{
    const posteffect_stage *builtin = posteffect_stages_builtin();
    for (int id = 0; id < posteffect_stage_count; id++) {
        ASSERT_NE(builtin[id].display_name, nullptr) << id;
        EXPECT_NE(builtin[id].apply, nullptr);
        EXPECT_NE(builtin[id].enabled, nullptr);
    }
    EXPECT_EQ(builtin[posteffect_stage_count].display_name, nullptr);
    EXPECT_EQ(posteffects_stage_find("rotate_90"), 0);
    EXPECT_EQ(posteffects_stage_find("mosaic_8/16"), 16);
    EXPECT_EQ(posteffects_stage_find("3dsphere"), 43);
    EXPECT_EQ(posteffects_stage_find("jscode"), 64);
    EXPECT_EQ(posteffects_stage_find("JSCODE"), -1);
}

// nega is stage 22 and flip_ver stage 10, so the expected trace follows the table and not the
// order in which the fields are set.
TEST_F(posteffects_test, only_enabled_stages_run_in_table_order_while_keys_are_equal)
{
    render(set);
    EXPECT_TRUE(stages_run.empty()) << "the default set enables no stage";

    set.nega = 1;
    set.flip_ver = 1;
    set.zoom_size = 0;      // ZOOM on but without a size stays off
    set.saturation = 1;     // at level 64 it changes nothing and stays off
    set.saturation_level = 64;
    // Repeated because the order array is kept in the set between renders: sorting equal keys must
    // not shift anything from frame to frame.
    for (int frame = 0; frame < 3; frame++) {
        stages_run.clear();
        render(set);
        EXPECT_EQ(stages_run, (std::vector<int>{10, 22}));
    }
    for (int i = 0; i < posteffect_stage_count; i++)
        EXPECT_EQ(set.order[i], i);
}

TEST_F(posteffects_test, a_pipeline_key_above_the_others_moves_the_stage_to_the_end)
{
    set.nega = 1;           // 22
    set.flip_hor = 1;       // 10
    set.gray = 1;           // 20
    // The second member climbs by five a stage, up to 64 * 5 = 320. The 360 given to stage 10
    // further down is above all of them.
    posteffect_set::pipeline_entry keys[posteffect_stage_count];
    for (int i = 0; i < posteffect_stage_count; i++)
        keys[i] = {0, i * 5};
    // Copies the whole block, so these entries replace every pipeline entry of the set at once.
    memcpy(set.pipeline, keys, sizeof keys);
    render(set);
    EXPECT_EQ(stages_run, (std::vector<int>{10, 20, 22}));

    set.pipeline[10].key = 360;
    stages_run.clear();
    render(set);
    EXPECT_EQ(stages_run, (std::vector<int>{20, 22, 10}));
    // Stage 10 takes the very last place, behind disabled stages too: sorting covers all stages,
    // not only those that run.
    EXPECT_EQ(set.order[posteffect_stage_count - 1], 10);
}

// The sort starts from the order the last render left, not from the table. After the first render
// 22 is last, and equal keys leave it there; raising 10 and 20 to 5 then moves both behind it,
// still in their own order.
TEST_F(posteffects_test, tied_keys_keep_their_previous_relative_order)
{
    set.nega = set.gray = set.flip_hor = 1;
    set.pipeline[22].key = 5;
    render(set);    // 22 after every stage of key 0
    set.pipeline[22].key = 0;
    stages_run.clear();
    render(set);
    EXPECT_EQ(stages_run, (std::vector<int>{10, 20, 22}));
    set.pipeline[10].key = 5;
    set.pipeline[20].key = 5;
    stages_run.clear();
    render(set);
    EXPECT_EQ(stages_run, (std::vector<int>{22, 10, 20}));
}

// allfx stops the stages, but the chain position is still read: -1 without plusfx, then 2 once
// plusfx and its position are set.
TEST_F(posteffects_test, allfx_off_runs_nothing_but_still_chains)
{
    set.nega = 1;
    set.allfx = 0;
    EXPECT_EQ(render(set), -1);
    EXPECT_TRUE(stages_run.empty());

    set.plusfx = 1;
    set.plusfx_pos = 2;
    EXPECT_EQ(render(set), 2);
    EXPECT_TRUE(stages_run.empty());
}

// A next_set other than -1 on the way in marks the render as a chained one, and that overrides
// allfx. On the way out the same field holds this set's own chain position, 3.
TEST_F(posteffects_test, a_chained_render_runs_the_set_even_with_allfx_off)
{
    set.nega = 1;
    set.allfx = 0;
    set.plusfx = 1;
    set.plusfx_pos = 3;
    // Asked for as a chained set: it runs, and its own chain is reported
    // but the caller runs one chained set only.
    EXPECT_EQ(render(set, 1, 1), 3);
    EXPECT_EQ(stages_run, (std::vector<int>{22}));
    EXPECT_EQ(frame_pool[145], &set);
}

// Order values must lie in 0 to 64. Two bad ones are planted, yet stage 22 must run, and exactly
// once. Position 200 names no set, so no chain is reported.
TEST_F(posteffects_test, broken_order_entries_and_chain_positions_are_ignored)
{
    set.nega = 1;
    set.order[0] = 999;
    set.order[1] = -7;
    set.plusfx = 1;
    set.plusfx_pos = 200;
    EXPECT_EQ(render(set), -1);
    EXPECT_EQ(stages_run, (std::vector<int>{22}));
    EXPECT_EQ(render(set, 9), -1) << "no render slot 9";
}

// The answer gives the address of the shared default set, not of the set passed in params, and
// does so for different message codes alike.
TEST_F(posteffects_test, every_answer_reports_the_default_set)
{
    posteffect_default_set.screenshot_hold = 1;
    for (int code : {2, 4, 7, 40}) {
        source_ctx ctx;
        ctx.params = &set;
        posteffects_handler((uint8_t)code, &ctx);
        EXPECT_EQ(ctx.default_block, &posteffect_default_set);
        EXPECT_EQ(ctx.default_size, posteffect_set_size);
        EXPECT_EQ(ctx.result, 1);
    }
    posteffect_default_set.screenshot_hold = 0;
}

// The keys are all 0 here, and since ties keep their order, the identity in order is what makes
// the stages run as the table lists them.
TEST_F(posteffects_test, reset_writes_the_defaults_and_the_table_order)
{
    const posteffect_set &d = posteffect_default_set;
    EXPECT_EQ(d.allfx, 1);
    EXPECT_EQ(d.zoom2x_pos_x, 4);
    EXPECT_EQ(d.red_level, 255);
    EXPECT_EQ(d.saturation_level, 64);
    EXPECT_EQ(d.stretch_level, 128);
    EXPECT_EQ(d.mask_intensity, 255);
    EXPECT_EQ(d.zoom_cache, -1);
    EXPECT_EQ(d.offset_cache_map, -1);
    EXPECT_EQ(d.grad_vect_map_exp, -1);
    EXPECT_EQ(d.gen[0].freq, 8);
    EXPECT_EQ(d.gen[7].amp, 127);
    for (int i = 0; i < posteffect_stage_count; i++) {
        EXPECT_EQ(d.order[i], i);
        EXPECT_EQ(d.pipeline[i].key, 0) << "no GUI, no layout";
    }
}

// A reset clears its slot's four work frames, wherever a byte stands in
// them; frames already zero stay zero.
TEST_F(posteffects_test, reset_clears_the_slots_work_frames_wherever_they_hold_a_byte)
{
    frame_size_guard big{400, 200};   // 320,000 bytes, past a 256 KB mark
    const size_t bytes = 400 * 200 * 4;
    const int bases[] = {pool_offset_map, pool_feedback, pool_merge, pool_noise};
    // First byte, second byte, middle, offset 262,144 and the last byte, 319,999: a search that
    // skips the ends or stops after a block would miss one of them.
    const size_t marks[] = {0, 1, bytes / 2, 256 * 1024, bytes - 1};
    for (size_t mark : marks) {
        SCOPED_TRACE(mark);
        std::vector<std::vector<uint8_t>> frames(4, std::vector<uint8_t>(bytes, 0));
        // The context below resets slot 2, and each kind of frame has its entry for that slot at
        // base + 2.
        for (int i = 0; i < 4; i++)
            frame_pool[bases[i] + 2] = frames[(size_t)i].data();
        // Only two of the four frames get a byte, so each round covers dirty and already clear
        // frames together.
        frames[1][mark] = 7;   // feedback
        frames[3][mark] = 9;   // noise
        source_ctx ctx;
        ctx.slot = 2;
        posteffects_reset(&ctx);
        for (int i = 0; i < 4; i++) {
            EXPECT_EQ(std::count(frames[(size_t)i].begin(), frames[(size_t)i].end(), 0), (long)bytes) << i;
            // The frames are local to this round, so their addresses must leave the pool before
            // the vectors go.
            frame_pool[bases[i] + 2] = nullptr;
        }
    }
}

// The flag is needed only during the reset, where the keys are written. Keys that rise strictly
// with the id sort back into table order; the other member, a, falls from above 300 to 0 between
// stages 2 and 3 and has no part in that.
TEST_F(posteffects_test, with_a_gui_the_page_layout_keys_keep_the_table_order)
{
    engine_settings.gui_visible = 1;
    source_ctx reset;
    posteffects_reset(&reset);
    engine_settings.gui_visible = 0;
    const posteffect_set &d = posteffect_default_set;
    EXPECT_EQ(d.pipeline[1].key, 5);
    EXPECT_EQ(d.pipeline[63].key, 347);
    EXPECT_EQ(d.pipeline[64].key, 353);
    for (int i = 1; i < posteffect_stage_count; i++)
        EXPECT_GT(d.pipeline[i].key, d.pipeline[i - 1].key);
    EXPECT_EQ(d.pipeline[3].a, 0) << "first column";
    EXPECT_GT(d.pipeline[2].a, 300) << "last column, right-aligned";
}

// posteffects_init looks the switch up again on each call, so adding the line and calling it once
// more is enough. The configuration is emptied again at the end.
TEST_F(posteffects_test, gens_all_follows_the_switch)
{
    config_clear();
    posteffects_init();
    EXPECT_EQ(posteffects_gens_all, 0);
    config_add_line("posteffects_gens_all");
    posteffects_init();
    EXPECT_EQ(posteffects_gens_all, 1);
    config_clear();
}

// A start position, the movement settings, the ticks elapsed and the position expected on a frame
// 8 pixels wide.
struct shift_case {
    int32_t pos, shift, delay, step, expected;
};

TEST_F(posteffects_test, tick_scrolls_the_shift_position_within_the_frame)
{
    // Positions wrap at 8: 6 + 4 = 10 gives 2, and 1 - 4 = -3 gives 5. A delay of 0 means full
    // speed. 1000 * 20 = 20,000 is a multiple of 8 and ends where it began, as does any whole
    // multiple of 2,000,000,000.
    const shift_case cases[] = {
        {6, 4, 0, 1, 2},        // past the right edge
        {1, -4, 0, 1, 5},       // past the left edge
        {0, 4, 128, 3, 6},      // half speed: 4 * 128 * 3 / 256
        {0, 1000, 0, 20, 0},    // many widths in one tick still lands inside
        {3, 0, 0, 5, 3},
        {5, 2000000000, -2000000000, 255, 5},   // a wild set from a file does not overflow
    };
    for (const shift_case &c : cases) {
        set.pos_x = c.pos;
        set.pos_y = 0;
        set.shift_x = c.shift;
        set.shift_y = 0;
        set.shift_delay = c.delay;
        source_ctx ctx;
        ctx.params = &set;
        ctx.step = (uint8_t)c.step;
        posteffects_handler(msg_tick, &ctx);
        EXPECT_EQ(set.pos_x, c.expected) << c.pos << " " << c.shift << " " << c.step;
        EXPECT_EQ(set.pos_y, 0);
    }
}

// Stores of render slots 0..3 in the frame pool, as small marked frames.
class posteffects_store_test : public posteffects_test {
protected:
    // The base setup goes first, as it resets the slots; the marked frames are then put on top.
    void SetUp() override
    {
        posteffects_test::SetUp();
        for (int base : bases)
            for (int s = 0; s < 4; s++) {
                // The mark tells where a frame came from: base 214, slot 2 gives 2142. No two
                // stores share a value.
                stores.emplace_back(8 * 4, (uint32_t)(base * 10 + s));
                frame_pool[base + s] = stores.back().data();
            }
        for (int s = 0; s < 4; s++)
            for (int i = 0; i < 2; i++) {
                // These marks are slot * 2 + index, so slot 2 begins with 4 and slot 3 with 6.
                gapper.emplace_back(8 * 4, (uint32_t)(s * 2 + i));
                posteffect_gapper_stores[s][i] = gapper.back().data();
            }
    }

    // The pool entries are emptied before the base teardown calls posteffects_release, because
    // these frames belong to the vectors here.
    void TearDown() override
    {
        for (int base : bases)
            for (int s = 0; s < 4; s++)
                frame_pool[base + s] = nullptr;
        for (auto &pair : posteffect_gapper_stores)
            pair = {nullptr, nullptr};
        posteffects_test::TearDown();
    }

    static uint32_t first(int slot) { return *static_cast<uint32_t *>(frame_pool[slot]); }

    const int bases[6] = {214, 196, 200, 184, 188, 192};
    // The inner buffers stay where they are when the outer vectors grow.
    std::vector<std::vector<uint32_t>> stores, gapper;
};

// Slot 2 receives from slot 0 only the stores whose effects are on in the set, so feedback keeps
// its own mark 1962. The cache keys fall to -1 because maps built earlier need not fit the copied
// settings.
TEST_F(posteffects_store_test, copy_takes_the_stores_the_set_uses_and_forces_rebuilds)
{
    set.screenshot_hold = 1;
    set.merge = 1;
    set.zoom_cache = 12;
    source_ctx ctx;
    ctx.params = &set;
    ctx.slot = 2;
    ctx.from_slot = 0;
    posteffects_handler(msg_copy, &ctx);
    EXPECT_EQ(first(214 + 2), 2140u);       // snapshot copied
    EXPECT_EQ(first(200 + 2), 2000u);       // merge copied
    EXPECT_EQ(first(196 + 2), 1962u);       // feedback off: kept
    EXPECT_EQ(*static_cast<uint32_t *>(posteffect_gapper_stores[2][0]), 4u);
    EXPECT_EQ(set.zoom_cache, -1);
    EXPECT_EQ(set.emboss_cache_y, -1);
}

TEST_F(posteffects_store_test, swap_exchanges_every_store_by_pointer)
{
    // Addresses are noted, not pixels, so a swap that copied the contents would fail.
    void *before_a[6], *before_b[6];
    for (int i = 0; i < 6; i++) {
        before_a[i] = frame_pool[bases[i] + 1];
        before_b[i] = frame_pool[bases[i] + 3];
    }
    void *gap1 = posteffect_gapper_stores[1][1];
    source_ctx ctx;
    ctx.params = &set;
    ctx.swap_a = 1;
    ctx.swap_b = 3;
    posteffects_handler(msg_swap, &ctx);
    for (int i = 0; i < 6; i++) {
        EXPECT_EQ(frame_pool[bases[i] + 1], before_b[i]);
        EXPECT_EQ(frame_pool[bases[i] + 3], before_a[i]);
    }
    EXPECT_EQ(posteffect_gapper_stores[3][1], gap1);
}

// Slot 0's message moves everything: slot 2 goes to 0, 0 to 1 and 1 to 2. With rotate_all the
// fourth slot joins, so slot 0 gets feedback 1963 and gapper mark 3 * 2 = 6. Messages for other
// slots only reset the caches.
TEST_F(posteffects_store_test, rotate_moves_the_stores_up_from_slot_0_only)
{
    source_ctx ctx;
    ctx.params = &set;
    ctx.slot = 1;
    posteffects_handler(msg_rotate, &ctx);
    EXPECT_EQ(first(214), 2140u) << "only the rotate of slot 0 moves stores";
    EXPECT_EQ(set.offset_cache_level, -1);

    ctx.slot = 0;
    posteffects_handler(msg_rotate, &ctx);
    EXPECT_EQ(first(214 + 0), 2142u);
    EXPECT_EQ(first(214 + 1), 2140u);
    EXPECT_EQ(first(214 + 2), 2141u);
    EXPECT_EQ(first(214 + 3), 2143u) << "three channels leave slot 3";
    EXPECT_EQ(first(184), 1840u) << "maps stay";

    ctx.rotate_all = 1;
    posteffects_handler(msg_rotate, &ctx);
    EXPECT_EQ(first(196 + 0), 1963u);
    EXPECT_EQ(*static_cast<uint32_t *>(posteffect_gapper_stores[0][0]), 6u);
}

// A stage that notes how many renders of the set run at once.
std::atomic<int> inside{0};
// The highest value inside has reached, kept so that a brief overlap can still be seen after the
// threads are done.
std::atomic<int> most_inside{0};
std::atomic<int> stage_calls{0};

void counting_stage(source_ctx *)
{
    int now = ++inside;
    int seen = most_inside;
    // A failed exchange reloads seen with the current maximum, so the loop retries only while this
    // thread's count is still the higher one.
    while (now > seen && !most_inside.compare_exchange_weak(seen, now)) {
    }
    // Yielding keeps the stage open long enough for the other thread to get in, if nothing holds
    // it back.
    for (int i = 0; i < 200; i++)
        std::this_thread::yield();
    stage_calls++;
    --inside;
}

TEST_F(posteffects_test, one_set_never_renders_on_two_threads_at_once)
{
    // A worker renders channel 1's set while channel 0's set chains to it
    // on the engine thread.
    table.rows[22].apply = counting_stage;
    set.nega = 1;
    // Both threads render the same set in slot 1; they differ only in next_set, -1 for the plain
    // render and 1 for the chained one.
    auto hammer = [this](int32_t next_set) {
        for (int i = 0; i < 300; i++)
            render(set, 1, next_set);
    };
    std::thread worker(hammer, -1);
    hammer(1);
    worker.join();
    // Read after the join, so the counts are final: 2 * 300 calls, none lost and none overlapping.
    EXPECT_EQ(stage_calls, 600);
    EXPECT_EQ(most_inside, 1);
}

}  // namespace
