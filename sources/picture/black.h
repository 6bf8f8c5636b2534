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

// The three level lines of black and of the sources that share its fill
// ("red_level" or "red" and so on, 0..255).
struct source_ctx;
void black_levels_load_line(source_ctx *ctx, int32_t &red, int32_t &green, int32_t &blue);
void black_levels_save(source_ctx *ctx, int32_t red, int32_t green, int32_t blue);
