// The render source's parameter record, which its panel edits.
//
// Threads: the default block is written on the engine thread (messages
// outside rendering, the panels).
#pragma once

#include <cstdint>

struct render_params {
    int32_t skip_once;      // the next render leaves the frame as it is
    int32_t render_pos;     // frames back, 0..7
    uint8_t clear;          // the next render clears the frame first
};
static_assert(sizeof(render_params) == 12);

extern render_params render_default_block;
