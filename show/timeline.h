// The timeline, as the operator's keys call it.
#pragma once

#include <cstdint>

// 1 when the timeline music is loaded on its sound slot.
extern uint8_t timeline_music_ready;
void timeline_start();
