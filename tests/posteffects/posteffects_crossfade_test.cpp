// The set cross-fade at duration 5 (T = 50, half = 25) and the tick's fade:
// half-time switches, typed stages through their neutral, CONTOUR, the
// single-sided switches, the generators and the end copy.
#include "combo_rig.h"

#include <cstring>

namespace {

// Fixture for fades on slot 0: start() begins one through combo_apply, and at() then reads the set
// at a chosen time without running the tick. Times may be asked for in any order, as each result
// follows from the elapsed time and not from the step before.
class posteffects_crossfade : public combo_rig {
protected:
    // Starts a fade on slot 0 from `from` to combo row 0 holding `to`.
    void start(const posteffect_set &from, const posteffect_set &to, bool shown = false)
    {
        live[0] = from;
        put_combo(0, to);
        // Both switches are set before combo_apply: xfade_on makes it start a fade instead of
        // putting the set in at once, and the fade is to begin with the wanted position_shown.
        combo_fades[0].xfade_on = 1;
        combo_fades[0].position_shown = shown;
        ASSERT_TRUE(combo_apply(0, 0));
        ASSERT_TRUE(combo_fades[0].active);
    }
    // The live set at fade time t.
    const posteffect_set &at(int32_t t)
    {
        // The returned reference is live[0] itself, so the next call changes what an earlier
        // result shows; check one time before asking for the next.
        combo_fades[0].elapsed = t;
        posteffects_crossfade_sets(0);
        return live[0];
    }
};

TEST_F(posteffects_crossfade, half_time_switches_show_the_target_from_t_25)
{
    posteffect_set s = clean(), q = clean();
    q.nega = 1;
    q.blur_size = 5;
    q.font_face = 2;
    q.hue_level_gen = 3;
    q.zoom2x = 1;
    start(s, q);
    // 24 is the last step before half time, so together with the check at 25 it pins the switch to
    // one step.
    for (int t : {0, 24}) {
        const posteffect_set &r = at(t);
        EXPECT_EQ(r.nega, 0) << t;
        EXPECT_EQ(r.blur_size, s.blur_size) << t;
        EXPECT_EQ(r.font_face, 0) << t;
        EXPECT_EQ(r.hue_level_gen, 0) << t;
        // The target sets zoom2x, but the change is read in zoom2x_dir, which turns from 0 to 1 at
        // half time.
        EXPECT_EQ(r.zoom2x_dir, 0) << t;
    }
    const posteffect_set &r = at(25);
    EXPECT_EQ(r.nega, 1);
    EXPECT_EQ(r.blur_size, 5);
    EXPECT_EQ(r.font_face, 2);
    EXPECT_EQ(r.hue_level_gen, 3);
    EXPECT_EQ(r.zoom2x_dir, 1);
}

TEST_F(posteffects_crossfade, linear_fields_and_the_shift_target)
{
    posteffect_set s = clean(), q = clean();
    s.red_level = 0;
    q.red_level = 200;
    q.pipeline[7].key = 100;
    q.pos_x = 10;
    q.shift_x = 4;      // 4 * 256 * 50 / 256 = 200 on: 210 wraps to 210 - 3 * 64 = 18
    start(s, q);
    // The wrapped target is worked out when the fade starts: no fade step has run yet.
    EXPECT_EQ(combo_fades[0].to_pos_x, 18);
    const posteffect_set &r = at(10);
    // A fifth of the way: 200 * 10 / 50 = 40. The position below is cut to a whole number, 180 /
    // 50 = 3.
    EXPECT_EQ(r.red_level, 40);
    EXPECT_EQ(r.pipeline[7].key, s.pipeline[7].key + (100 - s.pipeline[7].key) * 10 / 50);
    EXPECT_EQ(r.pos_x, 18 * 10 / 50);
}

// When both sets have the stage on with different kinds, the level falls to 0 over the first 25
// steps and rises to the target's over the rest, so the kind changes where the level is 0. Emboss
// at t 10 is 200 - 10 * 200 / 25 = 120, and at t 40 it is 15 * 100 / 25 = 60.
TEST_F(posteffects_crossfade, a_typed_stage_of_another_kind_passes_its_neutral_at_half_time)
{
    posteffect_set s = clean(), q = clean();
    s.emboss = 1, s.emboss_type = 0, s.emboss_level = 200;
    q.emboss = 1, q.emboss_type = 2, q.emboss_level = 100;
    s.copper = 1, s.copper_type = 1, s.copper_level = 50, s.copper_shade = 0;
    q.copper = 1, q.copper_type = 3, q.copper_level = 90, q.copper_shade = 1;
    start(s, q);
    // 7 is neither set's value, so a write from either side would show.
    live[0].emboss = 7;     // the flag is never written in this case
    const struct {
        int t;
        int32_t level;
        uint8_t kind, shade;
    } cases[] = {{0, 200, 0, 0}, {10, 120, 0, 0}, {24, 8, 0, 0}, {25, 0, 2, 1}, {40, 60, 2, 1}};
    for (const auto &c : cases) {
        const posteffect_set &r = at(c.t);
        EXPECT_EQ(r.emboss_level, c.level) << c.t;
        EXPECT_EQ(r.emboss_type, c.kind) << c.t;
        EXPECT_EQ(r.emboss, 7) << c.t;
        EXPECT_EQ(r.copper_shade, c.shade) << c.t;
    }
}

// A stage on only in the source stays on and fades over the whole time: feedback at t 24 is 200 -
// 24 * 200 / 50 = 104. A stage off in both sets holds its level at 64, whatever levels the sets
// carry.
TEST_F(posteffects_crossfade, one_sided_and_switched_off_stages)
{
    posteffect_set s = clean(), q = clean();
    s.feedback = 1, s.feedback_level = 200;
    s.saturation = 0, s.saturation_level = 100;
    q.saturation = 0, q.saturation_level = 10;
    // The contour comes on at half time and its step then climbs from 16 to 40: at t 49 it is 16 +
    // 24 * 24 / 25 = 39 in whole numbers.
    q.countour = 1, q.countour_step = 40, q.countour_type = 3;
    start(s, q);
    const struct {
        int t;
        int32_t feedback_level, contour_step;
        uint8_t contour_on;
    } cases[] = {{0, 200, 16, 0}, {10, 160, 16, 0}, {24, 104, 16, 0}, {25, 100, 16, 1}, {49, 4, 39, 1}};
    for (const auto &c : cases) {
        const posteffect_set &r = at(c.t);
        EXPECT_EQ(r.feedback, 1) << c.t;
        EXPECT_EQ(r.feedback_level, c.feedback_level) << c.t;
        EXPECT_EQ(r.saturation_level, 64) << c.t;
        EXPECT_EQ(r.countour, c.contour_on) << c.t;
        EXPECT_EQ(r.countour_step, c.contour_step) << c.t;
        EXPECT_EQ(r.countour_type, c.t < 25 ? s.countour_type : 3) << c.t;
    }
}

// With the position shown, a one-sided flip or difference stays on for the whole fade and its mode
// tells the side: 2 for the target only, 1 for the source only. Without it both are plain switches
// at t 25 and the mode is 0.
TEST_F(posteffects_crossfade, a_flip_only_in_the_target_fades_itself_when_the_position_is_shown)
{
    posteffect_set s = clean(), q = clean();
    q.flip_hor = 1;
    s.difference = 1, s.difference_type = 2;
    for (bool shown : {true, false}) {
        // Releases the row filled in the pass before, as start() puts a combo into row 0 again.
        combo_free_all();
        start(s, q, shown);
        for (int t : {0, 24, 25, 49}) {
            const posteffect_set &r = at(t);
            EXPECT_EQ(r.flip_hor, shown || t >= 25 ? 1 : 0) << shown << " " << t;
            EXPECT_EQ(r.flag_xfade_mode[0], shown ? 2 : 0) << shown << " " << t;
            EXPECT_EQ(r.difference, shown || t < 25 ? 1 : 0) << shown << " " << t;
            EXPECT_EQ(r.difference_xfade_mode, shown ? 1 : 0) << shown << " " << t;
        }
    }
    // The tick publishes the position while it is shown.
    combo_fades[0].position_shown = 1;
    combo_fades[0].elapsed = 20;
    tick(0, 1);
    // The tick publishes the time it found, 20, before its own step counts: 20 * 255 / 50 = 102,
    // where 21 would give 107.
    EXPECT_EQ(live[0].flag_xfade_level, 20 * 255 / 50);
}

TEST_F(posteffects_crossfade, generators_one_to_four_pass_zero_at_half_time)
{
    posteffect_set s = clean(), q = clean();
    for (int i = 0; i < 8; i++) {
        s.gen[i].rand = 40, s.gen[i].sin = 80, s.gen[i].freq = 12, s.gen[i].hold = 6;
        q.gen[i].rand = 20, q.gen[i].sin = 10, q.gen[i].freq = 30, q.gen[i].hold = 2;
    }
    start(s, q);
    const posteffect_set &r = at(25);
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(r.gen[i].rand, 0);
        EXPECT_EQ(r.gen[i].sin, 0);
        EXPECT_EQ(r.gen[i].freq, 0);
        EXPECT_EQ(r.gen[i].hold, 0);
    }
    // The fifth generator still has the source's value at half time. This must be read before the
    // next at(), which rewrites the set r refers to.
    EXPECT_EQ(r.gen[4].sin, 80);
    // Falling half: 80 - 32 = 48. The rising half below gives 15 * 30 / 25 = 18.
    EXPECT_EQ(at(10).gen[0].sin, 80 - 10 * 80 / 25);
    EXPECT_EQ(at(40).gen[1].freq, 15 * 30 / 25);
}

TEST_F(posteffects_crossfade, the_tick_ends_the_fade_on_the_target_with_rebuild_markers)
{
    posteffect_set s = clean(), q = clean();
    q.hue = 1, q.hue_level = 99, q.pos_x = 5;
    // A value the end copy must not carry over: the live set gets -1 here instead of 33.
    q.zoom_cache = 33;
    start(s, q);
    // 49 of the 50 steps leave the fade running; the next tick ends it.
    for (int i = 0; i < 49; i++)
        tick(0, 1);
    EXPECT_TRUE(combo_fades[0].active);
    tick(0, 1);
    EXPECT_FALSE(combo_fades[0].active);
    EXPECT_EQ(live[0].hue_level, 99);
    EXPECT_EQ(live[0].zoom_cache, -1);
    EXPECT_EQ(live[0].pos_x, 5);
    EXPECT_EQ(live[0].flag_xfade_level, 0);
    EXPECT_EQ(combo_fades[0].position, 0);
}

TEST_F(posteffects_crossfade, a_fade_of_duration_0_lasts_ten_steps)
{
    posteffect_set s = clean(), q = clean();
    q.nega = 1;
    start(s, q);
    // Set after the start, yet it counts: the length is taken from the duration while the fade
    // runs. Ten steps put half time at 5.
    combo_fades[0].duration = 0;
    EXPECT_EQ(at(4).nega, 0);
    EXPECT_EQ(at(5).nega, 1);
    // at() left the time at 5, so it goes back to 0 for a full count of ten ticks.
    combo_fades[0].elapsed = 0;
    for (int i = 0; i < 10; i++)
        tick(0, 1);
    EXPECT_FALSE(combo_fades[0].active);
}

TEST_F(posteffects_crossfade, a_row_without_a_set_applies_nothing)
{
    posteffect_set before = live[0];
    combo_slots[5].used = 1;    // its set never came
    EXPECT_FALSE(combo_apply(0, 5));
    // Row 17 was never filled and -1 lies outside the table; both are refused like the row without
    // a set.
    EXPECT_FALSE(combo_apply(0, 17));
    EXPECT_FALSE(combo_apply(0, -1));
    EXPECT_EQ(memcmp(&before, &live[0], sizeof before), 0);
}

TEST_F(posteffects_crossfade, a_hard_apply_ends_a_running_fade)
{
    posteffect_set s = clean(), q = clean(), p = clean();
    q.nega = 1;
    p.gray = 1;
    start(s, q);
    put_combo(1, p);
    // start() had turned this on; with it off, combo_apply puts row 1 in at once while the fade to
    // row 0 is still active.
    combo_fades[0].xfade_on = 0;
    ASSERT_TRUE(combo_apply(0, 1));
    // A fade left running would write its own mix over the new set in this tick.
    tick(0, 1);
    EXPECT_FALSE(combo_fades[0].active);
    EXPECT_EQ(live[0].gray, 1);
    EXPECT_EQ(live[0].nega, 0);
}

// Three selected rows (3, 7 and 9) in each mode; the first tick of one step
// starts the cycle, every further tick is one period (50 steps).
TEST_F(posteffects_crossfade, autochange_steps_through_the_selected_combos)
{
    const int rows[] = {3, 7, 9};
    for (int i = 0; i < 3; i++) {
        posteffect_set c = clean();
        // Levels 10, 20 and 30 tell which of the three rows was applied.
        c.hue_level = 10 * (i + 1);
        put_combo(rows[i], c);
    }
    const struct {
        int mode;
        int order[8];
    } cases[] = {
        {0, {0, 1, 2, 0, 1, 2, 0, 1}},
        {1, {2, 1, 0, 2, 1, 0, 2, 1}},
        {2, {0, 1, 2, 2, 1, 0, 1, 2}},
    };
    for (const auto &c : cases) {
        // Each mode starts from a cleared record, so no position or clock is left from the mode
        // before; the combos stay in their rows.
        posteffects_combo_fade_clear(0);
        combo_fade &f = combo_fades[0];
        for (int r : rows)
            f.selected[r] = 1;
        f.autochange = 1;
        f.autochange_mode = c.mode;
        for (int n = 0; n < 8; n++) {
            tick(0, n == 0 ? 1 : 50);
            EXPECT_EQ(live[0].hue_level, 10 * (c.order[n] + 1)) << "mode " << c.mode << " step " << n;
            // Autochange on slot 0 also brings the default set along with the live one.
            EXPECT_EQ(posteffect_default_set.hue_level, live[0].hue_level);
        }
    }
}

TEST_F(posteffects_crossfade, autochange_with_nothing_selected_changes_nothing)
{
    posteffect_set c = clean();
    c.gray = 1;
    // Row 0 is filled but not selected, so a pick that fell back to the first row would turn gray
    // on.
    put_combo(0, c);
    combo_fades[0].autochange = 1;
    for (int n = 0; n < 5; n++)
        tick(0, 50);
    EXPECT_EQ(live[0].gray, 0);
    // The clock runs on with nothing to pick: 5 * 50 = 250, not set back at each period.
    EXPECT_EQ(combo_fades[0].autochange_clock, 250);
}

TEST_F(posteffects_crossfade, autochange_by_fade)
{
    posteffect_set c = clean();
    c.nega = 1;
    put_combo(4, c);
    combo_fade &f = combo_fades[0];
    f.selected[4] = 1;
    f.autochange = 1;
    f.xfade_on = 1;
    // The first tick only picks row 4 and starts the fade, so nega is still off; the fifty ticks
    // after it carry the fade to its end.
    tick(0, 1);
    EXPECT_TRUE(f.active);
    EXPECT_EQ(f.combo, 4);
    EXPECT_EQ(live[0].nega, 0);
    for (int i = 0; i < 50; i++)
        tick(0, 1);
    EXPECT_FALSE(f.active);
    EXPECT_EQ(live[0].nega, 1);
}

}  // namespace
