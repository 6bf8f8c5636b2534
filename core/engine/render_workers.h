// The render workers: threads that render channels 1..3 while the engine
// thread renders channel 0. Each worker renders its channels exactly once
// per turn, between the engine thread's release and its collect.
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
// workers); returns at once. Until the collect the calling thread's OpenMP
// team is a worker's share of the processors.
void render_workers_release(uint8_t wanted = 0x0F);
// Waits until every worker has rendered this turn; the calling thread has
// its whole team again.
void render_workers_collect();
// Lets the workers leave their loops and joins them.
void render_workers_stop();
