// The mixer's shared records, as the other subsystems reach them.
//
// Threads: frame_pool slots are filled during start-up on the engine thread
// and exchanged by the engine thread between render turns. A source writes
// only its own row of mixer_input_used; the main loop reads the table
// between turns.
#pragma once

#include <cstdint>

// Frame and buffer pointers in fixed slots shared by the mixer, the
// posteffects and the sources: 6 coltab, 8 to 11 the previous turn's frames
// of channels 2, 3, 1 and 0, 62 and 123 to 125 the sampling grids.
inline constexpr int frame_pool_slots = 256;
extern void *frame_pool[frame_pool_slots];

// [reading slot][channel]: 1 while the slot's source reads that channel's
// frame as its picture this turn.
extern uint8_t mixer_input_used[4][4];
