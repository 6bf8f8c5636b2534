// The frame tick: the show logic of one turn, after the channels rendered
// and before the outputs present.
#pragma once

void engine_frame_tick();
