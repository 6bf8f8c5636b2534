/*
 * Computes one step of a generator and leaves two integers in out_x and out_y. A step first passes
 * the hold test, then takes either the beat-locked path, which derives the phase anew from
 * beat_tick_count, or the free path, which advances the stored phase by the steps given. Both add
 * a random part to a wave part, but only the beat path applies the wave shape, offset, length,
 * inversion, negation and the mixer's generator level.
 */
#include "mixer/lfo_gen.h"

#include "core/crand.h"
#include "core/engine_clock.h"
#include "core/engine_settings.h"
#include "mixer/mixer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

static constexpr double two_pi = 6.283185307179586;
static constexpr double pi = 3.141592653589793;
// 32 beats of 24 ticks: the longest cycle a beat-locked generator has.
static constexpr int32_t beat_cycle_ticks = 768;

void lfo_gen_reset(lfo_gen *g)
{
    // With rand and sin at 0 a reset generator puts out 0 until an amplitude is set.
    memset(g, 0, sizeof *g);
    g->freq = 8;
    g->len = 127;
    g->amp = 127;
}

// True when the step goes on: a held generator recomputes only once its
// counter has gathered k times the hold period.
static bool lfo_hold_passes(lfo_gen *g, int32_t steps, int32_t k)
{
    if (g->hold == 0)
        return true;
    g->hold_counter += steps;
    int64_t period = (int64_t)k * g->hold;
    if (g->hold_counter < period)
        return false;
    // The surplus is carried over to keep the average rate: with hold 10, k 2 and 8 steps a call,
    // the third call reaches 24, passes and leaves 4.
    g->hold_counter = (int32_t)(g->hold_counter - period);
    return true;
}

static void lfo_random_part(const lfo_gen *g, int32_t k, int64_t &rx, int64_t &ry)
{
    rx = ry = 0;
    // Leaving here draws no numbers and also avoids a remainder by zero. For rand 10 and k 1 the
    // results run from 10 down to -8 in twos.
    if (g->rand == 0)
        return;
    int64_t r1 = crand();
    int64_t r2 = crand();
    rx = k * (g->rand - 2 * (r1 % g->rand));
    ry = k * (g->rand - 2 * (r2 % g->rand));
}

static void lfo_wave_part(const lfo_gen *g, double phase, int64_t a, int64_t &wx, int64_t &wy)
{
    switch (g->wave) {
    case lfo_saw:
        wx = (int64_t)(phase * (double)a / two_pi);
        wy = a - wx;
        break;
    case lfo_square:
        wx = phase < pi ? a : 0;
        wy = phase >= pi ? a : 0;
        break;
    default:
        if (g->wave >= lfo_triangle) {
            wx = phase < pi ? (int64_t)(phase * (double)a / pi) : (int64_t)((double)a - (phase - pi) * (double)a / pi);
            wy = a - wx;
        } else {
            wx = (int64_t)(std::sin(phase) * (double)a);
            wy = (int64_t)(std::cos(phase) * (double)a);
        }
        break;
    }
}

static void lfo_step_beat(lfo_gen *g, int32_t k)
{
    // One unit of off is 6 of a beat's 24 ticks. The remainder can be negative, so -6 is brought
    // round to 762.
    int64_t p = (6 * (int64_t)g->off + beat_tick_count) % beat_cycle_ticks;
    if (p < 0)
        p += beat_cycle_ticks;
    double phase = (double)p * two_pi * (double)g->freq / beat_cycle_ticks;
    if (phase > two_pi) {
        // The same as subtracting 2 pi while above it, without a long loop
        // for a large frequency.
        phase = std::fmod(phase, two_pi);
        // A whole number of turns counts as the end of a cycle, not its start, matching a phase of
        // exactly 2 pi, which is not reduced.
        if (phase == 0)
            phase = two_pi;
    }
    if (g->len != 127) {
        // A length below 0 would make the active part empty and divide by
        // zero: it is read as the shortest part.
        double w = (double)(std::clamp(g->len, 0, 127) + 1) * two_pi / 128;
        // With len 63, w is pi: the whole wave runs in the first half of the cycle and then holds
        // its end value.
        phase = std::min(w, phase) * two_pi / w;
    }
    g->phase = (float)phase;

    int64_t rx, ry;
    lfo_random_part(g, k, rx, ry);
    int64_t a = (int64_t)k * g->sin;
    int64_t wx = 0, wy = 0;
    lfo_wave_part(g, phase, a, wx, wy);
    // Inversion comes before negation: a 100 and wx 30 give 70, then -70.
    if (g->inv) {
        wx = a - wx;
        wy = a - wy;
    }
    if (g->neg) {
        wx = -wx;
        wy = -wy;
    }
    int64_t level = mixer_state.gen_level;
    // Level 127 passes the sum unchanged; at 64 a sum of 100 becomes 50.
    g->out_x = (int32_t)((rx + wx) * level / 127);
    g->out_y = (int32_t)((ry + wy) * level / 127);
}

static void lfo_step_free(lfo_gen *g, int32_t steps, int32_t k)
{
    int64_t rx, ry;
    lfo_random_part(g, k, rx, ry);
    if (g->sin != 0) {
        double a = (double)k * g->sin;
        rx = (int64_t)((double)rx + std::sin((double)g->phase) * a);
        ry = (int64_t)((double)ry + std::cos((double)g->phase) * a);
    }
    // The 1 keeps the phase moving at freq 0. With freq 8, k 1 and 20 steps it advances 0.18
    // radians, after the outputs were taken from the old phase.
    g->phase += (float)steps * (float)(k * g->freq + 1) / 1000.0f;
    if (g->phase > (float)two_pi)
        g->phase -= (float)two_pi;
    g->out_x = (int32_t)rx;
    g->out_y = (int32_t)ry;
}

void lfo_gen_step_k(lfo_gen *g, int32_t steps, int32_t k)
{
    // A held step keeps the last outputs and phase.
    if (!lfo_hold_passes(g, steps, k))
        return;
    if (engine_settings.gen_old)
        lfo_step_free(g, steps, k);
    else
        lfo_step_beat(g, k);
}
