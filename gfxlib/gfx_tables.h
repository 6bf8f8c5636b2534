// Start-up tables of the graphics library that the engine core reads.
//
// Threads: filled on the engine thread at start-up, read-only afterwards.
#pragma once

#include <cstdint>

// Bilinear weights [fy][fx] of the four neighbours (top-left, top-right,
// bottom-left, bottom-right) at 4-bit fractions; users form
// (sum of pixel x weight) >> 8 per channel.
extern uint8_t gfx_bilinear[16][16][4];
void gfx_init_bilinear();
