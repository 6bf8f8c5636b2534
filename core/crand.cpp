// The engine's pseudo-random generator (see crand.h).
#include "core/crand.h"

// Each thread draws from its own state; no lock.
static thread_local uint32_t crand_state = 1;

int32_t crand()
{
    return crand_next(crand_state);
}

void csrand(uint32_t seed) { crand_state = seed; }

uint32_t crand_state_now() { return crand_state; }

// One step is x -> a x + c; two of them in a row are x -> a a x + (a c + c),
// so the steps are taken in doubling leaps.
uint32_t crand_state_after(uint32_t state, uint64_t steps)
{
    uint32_t a = 214013u, c = 2531011u;
    for (; steps; steps >>= 1) {
        if (steps & 1)
            state = state * a + c;
        c = a * c + c;
        a *= a;
    }
    return state;
}
