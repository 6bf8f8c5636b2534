// The hue wheel: 256 saturated colours (red, green, blue bytes) running
// red, yellow, green, cyan, blue, magenta and back towards red. The GUI's
// colour picker and the mixer's colorize both index it.
//
// Threads: a constant table, read from any thread.
#pragma once

#include <array>
#include <cstdint>

struct gfx_rgb {
    uint8_t r, g, b;
};
extern const std::array<gfx_rgb, 256> hue_palette;
