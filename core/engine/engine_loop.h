// The main loop of the engine thread: one turn pumps the window events,
// reads the input, advances the clocks, renders the channels (with the
// render workers), runs the frame tick, presents and waits for the frame
// limit.
//
// Threads: engine thread; the render workers write channel_rendered
// (core/frame_pool.h) for their own channels inside the hand-over.
#pragma once

#include "core/frame_pool.h"

#include <atomic>
#include <cstdint>

extern float fps_sum;               // sum of frame_rate over the turns
extern std::atomic<int32_t> turn_count;   // read by other threads as a statistic
extern std::atomic<bool> engine_loop_started;
// Ends the loop after this many turns (0: no limit): headless runs and
// tests; the run command takes it from MORPHOTRACK_TURNS.
extern std::atomic<int32_t> engine_turn_limit;
// Seconds the turns spent presenting (output_present_displays), summed:
// the show benchmark prints the present apart from the rest of the turn.
extern double engine_present_seconds;
// Called on the engine thread after every turn of engine_loop_run when set
// (null in the normal run): the show benchmark and the soak drive the show
// through it, moving the clock or restarting the timeline between turns.
extern void (*engine_turn_hook)();

// Statistics and stamps back to their start values.
void engine_loop_reset();
// One turn.
void engine_loop_turn();
// Turns until engine_state is engine_quitting; the turn in which it changes
// is completed.
void engine_loop_run();
