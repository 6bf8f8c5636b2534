// The classic 15-bit rand and srand the engine's effects were tuned with
// (state x 214013 + 2531011, result (state >> 16) & 0x7FFF, start state 1),
// one state per thread.
#pragma once

#include <cstdint>

void core_rand_seed(uint32_t seed);
int32_t core_rand();
