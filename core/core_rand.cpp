#include "core/core_rand.h"

// Each thread has its own state, as each thread of the original runtime did.
static thread_local uint32_t rand_state = 1;

void core_rand_seed(uint32_t seed)
{
    rand_state = seed;
}

int32_t core_rand()
{
    rand_state = rand_state * 214013u + 2531011u;
    return (int32_t)((rand_state >> 16) & 0x7FFF);
}
