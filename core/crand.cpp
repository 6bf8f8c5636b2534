// The engine's pseudo-random generator (see crand.h).
#include "core/crand.h"

// Each thread draws from its own state; no lock.
static thread_local uint32_t crand_state = 1;

int32_t crand()
{
    crand_state = crand_state * 214013u + 2531011u;
    return (int32_t)((crand_state >> 16) & 0x7fff);
}

void csrand(uint32_t seed) { crand_state = seed; }
