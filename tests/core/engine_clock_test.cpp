// The engine clock, the beat clock and the frame limiter, on a millisecond
// tick the test drives.
#include "core/engine_clock.h"
#include "core/engine/engine_restart.h"
#include "engine_fixture.h"

namespace {

// Drives the engine's time code from a counter the test owns: SetUp points engine_clock_source at
// a fake tick, each test moves fake_now or the run time by hand, and the resulting engine, limiter
// and beat globals are checked to the millisecond. The beat tests skip the tick and write
// engine_run_time_exact directly.
uint32_t fake_now;
int fake_reads;

// Every read of the tick lets one millisecond pass.
uint32_t fake_ticking_clock()
{
    // Counting the reads lets a test show that a path did not consult the tick at all.
    fake_reads++;
    return fake_now++;
}

uint32_t fake_still_clock()
{
    fake_reads++;
    return fake_now;
}

// Needs no TearDown of its own: engine_fixture saved the real clock source at construction and
// puts it back, along with default settings.
class engine_clock_test : public engine_fixture {
protected:
    void SetUp() override
    {
        engine_fixture::SetUp();
        engine_clock_clear();
        fake_now = 1000;
        fake_reads = 0;
        engine_clock_source = fake_still_clock;
        engine_settings.fps_max = 50;
        engine_settings.fps_video = 25;
        engine_settings.bpm = 94;
    }
};

TEST_F(engine_clock_test, fps_max_60_holds_each_turn_to_16_ms)
{
    engine_settings.fps_max = 60;
    // The limiter sees time pass only through its own reads, so this test needs the tick that
    // moves on each read.
    engine_clock_source = fake_ticking_clock;
    engine_frame_limiter();     // the first turn does not wait
    uint32_t first = limiter_last;
    engine_frame_limiter();
    // 1000 / 60 is cut to 16, and the lost fraction is not made up later: two turns take 32 ms,
    // not 33.
    EXPECT_EQ(limiter_last - first, 16u);
    engine_frame_limiter();
    EXPECT_EQ(limiter_last - first, 32u);
}

TEST_F(engine_clock_test, fps25_and_fps_nolimit_never_wait)
{
    for (int which = 0; which < 2; which++) {
        engine_settings.fps25 = which == 0;
        engine_settings.fps_nolimit = which == 1;
        // 7 is a marker that must survive, showing the limiter leaves its stamp alone as well as
        // the tick.
        limiter_last = 7;
        fake_reads = 0;
        engine_frame_limiter();
        EXPECT_EQ(fake_reads, 0);
        EXPECT_EQ(limiter_last, 7u);
    }
}

TEST_F(engine_clock_test, fps25_steps_40_ms_whatever_the_wall_time)
{
    engine_settings.fps25 = 1;
    for (int turn = 1; turn <= 3; turn++) {
        fake_now += 500;
        engine_clock_advance();
        EXPECT_EQ(engine_time, 40 * turn);
        EXPECT_EQ(engine_run_time, 40 * turn);
    }
    EXPECT_EQ(fake_reads, 0);
}

TEST_F(engine_clock_test, running_clock_counts_from_its_first_stamp)
{
    engine_time_base = 5000;
    engine_clock_advance();
    EXPECT_EQ(engine_time, 5000);
    fake_now += 33;
    engine_clock_advance();
    EXPECT_EQ(engine_time, 5033);
    // The run time ignores engine_time_base: it is the tick itself, 1000 + 33.
    EXPECT_EQ(engine_run_time, 1033);
}

TEST_F(engine_clock_test, running_clock_survives_the_tick_wrapping)
{
    fake_now = 0xFFFFFFF0u;
    engine_clock_advance();
    fake_now = 0x10;
    engine_clock_advance();
    // 16 ms up to the wrap and 16 after it; unsigned subtraction gives 0x20.
    EXPECT_EQ(engine_time, 0x20);
}

TEST_F(engine_clock_test, restart_counts_from_zero_and_the_delta_is_since_the_restart)
{
    engine_clock_advance();
    fake_now += 5000;
    engine_clock_advance();
    frame_prev_time = engine_time;
    engine_restart_clock();
    fake_now += 20;
    engine_clock_advance();
    EXPECT_EQ(engine_time, 20);
    // Measured against the old frame_prev_time of 5000 the delta would be -4980.
    EXPECT_EQ(frame_delta, 20);
}

struct beat_case {
    int32_t bpm;
    double run_ms;
    int32_t ticks;
};

class beat_clock_test : public engine_clock_test, public ::testing::WithParamInterface<beat_case> {};

TEST_P(beat_clock_test, ticks_in_whole_periods)
{
    const beat_case &c = GetParam();
    engine_settings.bpm = c.bpm;
    beat_clock_reset();
    engine_run_time_exact = c.run_ms;
    beat_clock_advance();
    EXPECT_EQ(beat_tick_count, c.ticks);
    // A beat has 24 ticks, so a count of 24 gives phase 0.
    EXPECT_EQ(beat_tick, c.ticks % 24);
}

INSTANTIATE_TEST_SUITE_P(cases, beat_clock_test,
                         ::testing::Values(beat_case{94, 26.5, 1},   // 26 ms, not 26.6
                                           beat_case{94, 624, 23},   // exactly one beat: not yet
                                           beat_case{94, 624.5, 24}, // past it: phase 0 again
                                           beat_case{94, 100, 3},    // 78 ms of ticks, not 4
                                           beat_case{120, 1000.5, 50},    // 20 ms, not 20.8
                                           beat_case{999, 10, 4})); // period 2 ms: 60000 / 23976

TEST_F(engine_clock_test, beat_clock_stands_still_with_external_tempo)
{
    engine_settings.bpm_external = 1;
    engine_run_time_exact = 10000;
    beat_clock_advance();
    // At 94 bpm these 10 seconds would otherwise hold 384 ticks.
    EXPECT_EQ(beat_tick_count, 0);
}

TEST_F(engine_clock_test, beat_clock_continues_from_its_last_tick)
{
    beat_clock_reset();
    engine_run_time_exact = 30;
    beat_clock_advance();
    engine_run_time_exact = 53;
    beat_clock_advance();
    EXPECT_EQ(beat_tick_count, 2);
    // The second tick falls at 26 + 26; counted from the 30 ms call it would not come until 56.
    EXPECT_EQ(beat_time, 52);
}

} // namespace
