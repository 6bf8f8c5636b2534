// The black source's parameter record, which its panel edits.
//
// Threads: the default block is written on the engine thread (messages
// outside rendering, the panels).
#pragma once

#include <cstdint>

struct black_params {
    int32_t red_level;
    int32_t green_level;
    int32_t blue_level;
    int32_t note_velocity[128];     // 0: no square
    int32_t controller_value[128];  // 0: nothing to draw
    int32_t reserved;
};
static_assert(sizeof(black_params) == 1040);

extern black_params black_default_block;
