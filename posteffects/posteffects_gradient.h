// The gradient of GRAD MAP and VECT GRAD: a 256-colour table built from the
// set's two colours, period, phase and wave, and VECT GRAD's index map, the
// byte per pixel that a two-point shape gives.
//
// Threads: the thread rendering the set. "rnd" draws from that thread's
// generator; the index map and the render counter of a slot belong to the
// thread rendering that slot.
#pragma once

#include <cstdint>

struct posteffect_set;

// The set's gradient table: entry i is red << 16 | green << 8 | blue.
// `inverse` exchanges the low and high colours first (GRAD MAP's
// grad_map_inv). Selectors other than 1..8 on the period and the phase
// count as none.
void posteffects_grad_table(const posteffect_set *set, bool inverse, uint32_t table[256]);

// Fills an x_res x y_res byte map with the indices of shape 0..5
// ("radial|linear|reflect|angle|sinus|linear_inf") for P1 = (x1, y1) and
// P2 = (x2, y2) through the curve of exponent weight exp (0 a straight
// line, 255 the eighth power). Rows run in parallel.
void posteffects_grad_vect_map(uint8_t *map, int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint8_t shape,
                               uint8_t exp);

// How many times VECT GRAD rendered the index map of each render slot 0..3:
// the map is costly, so a stage run that only repaints must not add here.
extern int32_t posteffects_grad_vect_renders[4];
