// Stands in for the generators until the mixer core brings them: a reset
// generator, and a step that leaves its outputs at rest.
#include "mixer/lfo_gen.h"

#include <cstring>

void lfo_gen_reset(lfo_gen *g)
{
    memset(g, 0, sizeof *g);
    g->freq = 8;
    g->len = 127;
    g->amp = 127;
}

void lfo_gen_step_k(lfo_gen *, int32_t, int32_t) {}
