// The engine's pseudo-random generator: the classic 15-bit linear
// congruential generator that scripts, macros and effects draw from, so a
// seeded show repeats. glibc's rand is a different sequence, so the engine
// keeps its own.
//
// One state per thread, starting at 1: a thread that never seeded draws the
// same numbers as after csrand(1). Each thread touches only its own state.
#pragma once

#include <cstdint>

constexpr int32_t crand_max = 32767;

// One draw from 0 to crand_max.
int32_t crand();
// Sets this thread's state.
void csrand(uint32_t seed);

// This thread's state, and the state `steps` draws after `state` without
// drawing them: a long run of draws can be shared among threads, each
// share starting where the one before it ends, and the drawing thread
// then set (csrand) to where the whole run ends.
uint32_t crand_state_now();
uint32_t crand_state_after(uint32_t state, uint64_t steps);
// The draw that follows `state`, and the state it leaves.
inline int32_t crand_next(uint32_t &state)
{
    state = state * 214013u + 2531011u;
    return (int32_t)((state >> 16) & 0x7fff);
}
