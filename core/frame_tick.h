// The frame tick: the show logic of one turn, after the channels rendered
// and before the outputs present.
#pragma once

#include <cstdint>

extern int32_t frame_prev_time;     // engine_time of the previous call
extern float frame_rate;            // frames per second, measured here

void engine_frame_tick();
