// The anti-aliased circle outline the generative sources draw with, and
// that picmaze and the test card mark with; and the clip origin it honours.
//
// Threads: touches only the frame it is given; any renderer thread. The
// clip origin is set on the engine thread while nothing draws.
#pragma once

#include <cstdint>

// Left and top edge of the clip rectangle the circles honour (0 unless
// set); the right and bottom edges are the frame's.
extern int32_t gfx_clip_x0, gfx_clip_y0;

// An outline of radius r around (cx, cy): rf = r as a float, n =
// trunc(rf x 0.7071067810822859) + 1 (nothing when n < 0); for each i from
// 0 to n the distance m = sqrt(rf^2 - i^2) (both squares in single
// precision, the root in double; a step where that is negative draws
// nothing) splits into a whole part o and a fraction f. Inner weight
// (1 - f) x alpha and outer weight f x alpha, each truncated and taken as
// a byte. Sixteen pixels per step, inner before outer in each pair:
// (+o, +i) (+o+1, +i); (-o, +i) (-o-1, +i); (-o, -i) (-o-1, -i);
// (+o, -i) (+o+1, -i); (+i, +o) (+i, +o+1); (-i, +o) (-i, +o+1);
// (-i, -o) (-i, -o-1); (+i, -o) (+i, -o-1), around the centre. The order
// decides the pixels blended twice: the axes at i = 0 and the last step's
// overlap near the diagonal. Each pixel with gfx_clip_x0 <= x < x_res and
// gfx_clip_y0 <= y < y_res gets blue, green and red ((c x w) >> 8) +
// ((d x (255 - w)) >> 8) of the colour byte c (rgb: red, green, blue) and
// the frame byte d; the fourth byte is left alone. Steps whose rows and
// columns all miss the clip rectangle are skipped without changing
// anything drawn, so huge radii cost what their visible arcs cost.
void gfx_circle_aa(uint32_t *frame, int32_t cx, int32_t cy, int32_t r, const uint8_t *rgb, int32_t alpha);
