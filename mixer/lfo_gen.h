// Generators: small modulation sources (a periodic wave plus a random part,
// optionally sampled and held) with two integer outputs per step. The
// mixer owns five; every posteffect set owns eight more.
//
// By default the phase follows the beat clock, so waves stay locked to the
// music; the switch gen_old (engine_settings.gen_old) lets every generator
// run free on elapsed time instead.
//
// Threads: a generator is touched only by the thread that steps it (the
// engine thread for the mixer's five). The random part draws from the
// calling thread's own 15-bit generator.
#pragma once

#include <cstdint>

enum lfo_wave : int32_t {
    lfo_sine = 0,
    lfo_saw = 1,
    lfo_square = 2,
    lfo_triangle = 3,   // and every value above
};

struct lfo_gen {
    int32_t on;             // fader generators: add out_x to the fader value
    int32_t wave;           // lfo_wave
    int32_t rand;           // amplitude of the random part
    int32_t sin;            // amplitude of the wave part
    int32_t freq;           // cycles per 32 beats (beat mode); phase speed (free mode)
    int32_t off;            // beat mode phase offset in quarter beats
    int32_t len;            // active part of the cycle: (len + 1) / 128; 127 whole
    int32_t hold;           // sample-and-hold period in steps; 0 none
    int32_t amp;            // upper bound of sin that posteffect lines keep
    float phase;            // radians, 0..2 pi
    int32_t hold_counter;
    int32_t out_x, out_y;
    uint8_t inv;            // amplitude minus the wave part
    uint8_t neg;            // the wave part negated
};

// Every field 0, then freq 8, len 127, amp 127.
void lfo_gen_reset(lfo_gen *g);
// One step of `steps` units with the wave and random amplitudes scaled by
// `k` (1, 2 or 4). The plain step drives the global and posteffect
// generators, x2 the fader generators and x4 the mouse generator.
void lfo_gen_step_k(lfo_gen *g, int32_t steps, int32_t k);
inline void lfo_gen_step(lfo_gen *g, int32_t steps) { lfo_gen_step_k(g, steps, 1); }
inline void lfo_gen_step_x2(lfo_gen *g, int32_t steps) { lfo_gen_step_k(g, steps, 2); }
inline void lfo_gen_step_x4(lfo_gen *g, int32_t steps) { lfo_gen_step_k(g, steps, 4); }
