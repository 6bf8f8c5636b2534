// The engine clock (show time in milliseconds), the beat clock (24 ticks a
// beat) and the frame limiter.
//
// Threads: engine thread only; other threads may read the values as
// statistics.
#pragma once

#include <cstdint>

extern int32_t engine_time;             // show time, ms
extern double engine_time_exact;        // the same with its fraction
extern int32_t engine_time_base;        // show time at which the running clock started
extern uint32_t engine_start_ms;        // tick at the end of the settings start-up
extern uint32_t clock_start_stamp;      // tick at which the running clock started
inline constexpr uint32_t clock_stamp_unset = 0xFFFFFFFFu;
extern int32_t engine_run_time;         // ms since engine_start_ms (or fixed steps)
extern double engine_run_time_exact;
extern int32_t frame_prev_time;         // engine_time at the previous frame tick
extern float frame_rate;
extern int32_t frame_delta;             // engine_time - frame_prev_time of this turn

extern double beat_period;              // ms per tick
extern double beat_time;                // engine_run_time of the last tick
extern int32_t beat_tick;               // 0..23
extern int32_t beat_tick_count;         // ticks since the last reset

extern uint32_t limiter_last;           // tick at which the last turn was let go

// The millisecond tick the clocks read; tests drive it themselves.
extern uint32_t (*engine_clock_source)();
uint32_t engine_clock_now();

// Step 4 of a turn: the running clock, or one fixed step with fps25 or
// saveavi; then frame_delta.
void engine_clock_advance();
// The beat clock's ticks up to engine_run_time_exact (not with an external
// tempo or bpm 0).
void beat_clock_advance();
// Waits until 1000 / fps_max ms have passed since the previous turn, unless
// fps25 or fps_nolimit.
void engine_frame_limiter();

// Every clock value back to its start (engine thread start).
void engine_clock_clear();
