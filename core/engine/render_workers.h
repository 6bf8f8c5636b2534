// The render workers: threads that render channels 1..3 while the engine
// thread's share (channel 0, and channel 2 in mode 2) is rendered beside
// them. Each worker renders its channels exactly once per turn, between the
// engine thread's release and its collect.
//
// The engine thread's share runs on a stand-in thread with a team of its
// own while the engine thread waits: the engine thread's OpenMP team keeps
// its full size for the mix (libgomp ends a team's spare threads when a
// smaller team is asked for, and starts new ones for the next larger one).
//
// Threads: started, driven and stopped by the engine thread only.
#pragma once

#include "core/frame_pool.h"

#include <cstdint>

// Starts the workers of a resolved mode (4: three workers, channels 1, 2
// and 3; 2: one worker, channels 1 then 3; 0: none).
void render_workers_start(uint8_t mode);
// Lets every worker render its channels once (those of the bits of
// `wanted`; a channel left out is rendered on demand by the mix, as without
// workers) and the stand-in run `engine_share` (may be null); returns at
// once.
void render_workers_release(uint8_t wanted = 0x0F, void (*engine_share)() = nullptr);
// Waits until every worker and the stand-in are done with this turn.
void render_workers_collect();
// Lets the workers leave their loops and joins them.
void render_workers_stop();
