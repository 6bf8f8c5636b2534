// The render workers of the threaded render modes: the channels of a turn
// are rendered side by side, each share of them by a part of the engine
// thread's OpenMP team.
//
// Mode 4 has four shares: the engine thread's (channel 0) and one for each
// of channels 1, 2 and 3. Mode 2 has two: the engine thread's (channel 0,
// and channel 2 when it is needed) and one for channels 1 then 3. The team
// the engine thread uses for its own loops (the mix, the output) is split
// into as many parts as there are shares, or as many as it has threads;
// each part's loops run over that part alone (core/rows.h). A team with no
// more threads than shares, where each part would be one thread, renders
// the shares one after another over the whole team instead, as mode 0 does:
// on two processors parts of one thread lost to mode 0. A larger team
// times the stretch both ways and keeps the faster (render_workers_way.h). The team stays
// the engine thread's, the same size all along, so OpenMP starts no thread
// after the first turn and no more threads wait than there are processors.
//
// Threads: started, run and stopped by the engine thread only.
#pragma once

#include "core/engine/render_workers_way.h"
#include "core/frame_pool.h"

#include <cstdint>

// Sets the shares of a resolved mode (4, 2; 0: none, the engine thread
// renders every channel itself).
void render_workers_start(uint8_t mode);
// Renders the shares once: the workers' channels of the bits of `wanted`
// (a channel left out is rendered on demand by the mix, as without
// workers) and the engine thread's share `engine_share` (may be null).
// Returns when all are done.
void render_workers_run(uint8_t wanted = 0x0F, void (*engine_share)() = nullptr);
// Back to no workers.
void render_workers_stop();
// Holds the stretch to one way (a render_way; -1: the faster by time), for
// tests and benches that want one way alone. Kept across starts.
void render_workers_hold(int way);
// The way the last stretch took (one team without workers).
render_way render_workers_way();
