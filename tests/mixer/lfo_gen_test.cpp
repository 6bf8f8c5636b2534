// Generators on the beat clock and free-running, and the fader values they
// move.
#include "mixer_fixture.h"

#include "show/records.h"

#include <cmath>

using lfo_gen_test = mixer_fixture;

// Only the frequency and sine amplitude are set here; the tests rely on lfo_gen_reset for every
// other field and then override what they need.
static lfo_gen sine_gen(int32_t freq, int32_t sin)
{
    lfo_gen g;
    lfo_gen_reset(&g);
    g.freq = freq;
    g.sin = sin;
    return g;
}

// At frequency 32 a cycle is 768 / 32 = 24 ticks, exactly one beat, so each downbeat is phase 0:
// sine 0 on x, cosine 100 on y.
TEST_F(lfo_gen_test, a_beat_locked_sine_is_zero_on_every_downbeat)
{
    lfo_gen g = sine_gen(32, 100);
    for (int beat = 0; beat < 40; beat++) {
        beat_tick_count = beat * 24;
        lfo_gen_step(&g, 20);
        EXPECT_EQ(g.out_x, 0) << beat;
        EXPECT_EQ(g.out_y, 100) << beat;
        beat_tick_count = beat * 24 + 6;     // a quarter beat on: the peak
        lfo_gen_step(&g, 20);
        EXPECT_EQ(g.out_x, 100) << beat;
    }
}

TEST_F(lfo_gen_test, frequency_one_spans_32_beats_and_the_offset_shifts_it)
{
    lfo_gen g = sine_gen(1, 100);
    beat_tick_count = 192;   // a quarter of 768 ticks
    lfo_gen_step(&g, 1);
    EXPECT_EQ(g.out_x, 100);
    // The offset adds to the clock's phase: 192 + 384 = 576 ticks, three quarters of 768, which is
    // the trough.
    g.off = 64;              // 384 ticks: half the cycle
    lfo_gen_step(&g, 1);
    EXPECT_EQ(g.out_x, -100);
}

TEST_F(lfo_gen_test, a_half_length_saw_rises_then_stays_at_its_top)
{
    lfo_gen g = sine_gen(1, 128);
    g.wave = lfo_saw;
    g.len = 63;
    // Starting below 0 lets the first sample, at tick 0, pass the strictly rising check.
    int32_t last = -1;
    for (int tick = 0; tick < 768; tick += 48) {
        beat_tick_count = tick;
        lfo_gen_step(&g, 1);
        if (tick < 384) {
            EXPECT_GT(g.out_x, last) << tick;
        } else {
            EXPECT_GE(g.out_x, 127) << tick;
        }
        last = g.out_x;
    }
}

// Time past the hold period carries over: 16 ms turns reach 48 on turn 3, leaving 8, then 8 + 32 =
// 40 on turn 5, leaving 0, and the pattern repeats. Restarting from 0 each time would give 3, 6,
// 9.
TEST_F(lfo_gen_test, hold_recomputes_on_the_turns_the_period_is_reached)
{
    lfo_gen g = sine_gen(32, 100);
    g.hold = 40;
    std::vector<int> changed;
    for (int turn = 1; turn <= 10; turn++) {
        beat_tick_count = turn * 6;      // every turn a new phase
        int32_t before = g.out_x;
        // A sentinel outside the sine's range of -100 to 100 shows whether the step wrote an
        // output, even one equal to the last.
        g.out_x = -999;
        lfo_gen_step(&g, 16);
        if (g.out_x != -999)
            changed.push_back(turn);
        else
            g.out_x = before;
    }
    EXPECT_EQ(changed, (std::vector<int>{3, 5, 8, 10}));
}

TEST_F(lfo_gen_test, fader_generators_step_only_on_whole_20_ms)
{
    lfo_gen &g = mixer_state.fader_gen[0];
    g.sin = 50;
    g.hold = 1;
    g.out_x = 7;
    // The 30 turns add up to 480 ms, yet no single one reaches 20 ms; the output stays at 7
    // because the short turns are not accumulated.
    for (int turn = 0; turn < 30; turn++) {
        frame_delta = 16;
        beat_tick_count = turn * 5;
        mixer_modulators_step();
    }
    EXPECT_EQ(g.out_x, 7);
}

TEST_F(lfo_gen_test, generator_level_zero_silences_beat_mode)
{
    mixer_state.gen_level = 0;
    lfo_gen g = sine_gen(32, 100);
    g.rand = 50;
    // A quarter beat, where the sine would otherwise peak at 100.
    beat_tick_count = 6;
    lfo_gen_step(&g, 1);
    EXPECT_EQ(g.out_x, 0);
    EXPECT_EQ(g.out_y, 0);
}

TEST_F(lfo_gen_test, a_fader_generator_moves_the_effective_value_only)
{
    mixer_state.cross_fade[0] = 250;
    lfo_gen &g = mixer_state.fader_gen[0];
    g.sin = 10;              // x2 makes its peak 20
    beat_tick_count = 24;    // freq 8: a quarter of a 4-beat cycle
    frame_delta = 40;
    mixer_modulators_step();
    EXPECT_EQ(g.out_x, 20);
    // The exchange has to follow the modulator step, as it adds the fresh output to the fader: 250
    // + 20 = 270, held to 255.
    mixer_crossfaders_exchange();
    EXPECT_EQ(mixer_state.cross_fade_eff[0], 255);
    EXPECT_EQ(mixer_state.cross_fade[0], 250);
    EXPECT_EQ(mixer_state.tick_steps, 40);
}

TEST_F(lfo_gen_test, free_mode_runs_on_elapsed_steps)
{
    engine_settings.gen_old = 1;
    lfo_gen g = sine_gen(999, 100);
    lfo_gen_step(&g, 1);                 // the output of the phase before the step
    EXPECT_EQ(g.out_x, 0);
    EXPECT_EQ(g.out_y, 100);
    EXPECT_FLOAT_EQ(g.phase, 1.0f);      // (999 + 1) / 1000
    // One more step gives 7, past a full turn, so the phase wraps by 2 pi to about 0.717.
    g.phase = 6.0f;
    lfo_gen_step(&g, 1);
    EXPECT_NEAR(g.phase, 7.0 - 6.283185307, 1e-5);
}

TEST_F(lfo_gen_test, the_mouse_generator_moves_handed_out_positions_on_the_frame)
{
    input_event copy{};
    copy.target_x[3] = 6;
    copy.target_y[3] = 1;
    mixer_state.mouse_gen.out_x = 5;
    mixer_state.mouse_gen.out_y = -1;
    // x becomes 6 + 5 = 11 and is held to the last column, 7; y becomes 1 - 1 = 0, just on the
    // edge.
    records_fill_input_event(copy, 3);
    EXPECT_EQ(copy.x, 7);    // x_res 8
    EXPECT_EQ(copy.y, 0);
}
