// The render workers: threads that render channels 1..3 while the engine
// thread renders channel 0, handing over through one run lock and one gate
// lock per worker so that each worker renders exactly once per turn.
//
// Threads: started, driven and stopped by the engine thread only.
#pragma once

#include <cstdint>

// Starts the workers of a resolved mode (4: three workers, channels 1, 2
// and 3; 2: one worker, channels 1 then 3; 0: none) and returns once every
// worker waits for its first turn.
void render_workers_start(uint8_t mode);
// Lets every worker render its channels once; returns at once.
void render_workers_release();
// Waits until every worker has rendered this turn.
void render_workers_collect();
// Lets the workers leave their loops and joins them.
void render_workers_stop();
int render_workers_count();
