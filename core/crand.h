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
