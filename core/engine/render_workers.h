// The render workers of the threaded render modes: the channels of a turn
// are rendered side by side, each share of them by a part of the engine
// thread's OpenMP team.
//
// Mode 4 has four shares: the engine thread's (channel 0) and one for each
// of channels 1, 2 and 3. Mode 2 has two: the engine thread's (channel 0,
// and channel 2 when it is needed) and one for channels 1 then 3. The team
// the engine thread uses for its own loops (the mix, the output) is split
// into as many parts as there are shares; each part's loops run over that
// part alone (core/rows.h). The team stays the engine thread's, the same
// size all along, so OpenMP starts no thread after the first turn and no
// more threads wait than there are processors.
//
// Side by side is not always faster: a channel whose stages run over a
// third of the team takes three times as long, its frame is left in the
// caches of processors the mix will not read it on, and beside a busy
// program a part whose leader is held off its processor holds the others
// up. So each turn takes one of two ways (render_workers_way.h): the
// shares in parts, or the channels one after another over the whole team
// as mode 0 renders them, each just before the fader that mixes it. The
// turns are timed both ways and the faster kept. A team with no more
// threads than shares, where each part would be one thread, always takes
// the second way.
//
// Threads: started, run and stopped by the engine thread only.
#pragma once

#include "core/engine/render_workers_way.h"
#include "core/frame_pool.h"

#include <cstdint>

// Sets the shares of a resolved mode (4, 2; 0: none, the engine thread
// renders every channel itself).
void render_workers_start(uint8_t mode);
// The way this turn's channels are rendered. In parts the caller renders
// them with render_workers_run before the mix; one after another it
// renders as mode 0 does, leaving the channels to the mix.
render_way render_workers_begin();
// Renders the shares in parts: the workers' channels of the bits of
// `wanted` (a channel left out is rendered on demand by the mix, as without
// workers) and the engine thread's share `engine_share` (may be null).
// Returns when all are done. A team with no more threads than shares runs
// them one after another.
void render_workers_run(uint8_t wanted = 0x0F, void (*engine_share)() = nullptr);
// The turn is done and took `seconds` (its frame limiter's wait aside),
// the way render_workers_begin gave: the chooser counts it when it chose
// that way by time. The whole turn is timed, not the render alone: a way's
// cost shows in the mix (where a channel's rows are in the caches) and in
// what the turn's other threads (a clip's decoding) get of the processors.
void render_workers_end(double seconds);
// Back to no workers.
void render_workers_stop();
// Holds the turns to one way (a render_way; -1: the faster by time), for
// tests and benches that want one way alone. Kept across starts.
void render_workers_hold(int way);
// The way the last turn took (one after another without workers).
render_way render_workers_way();
