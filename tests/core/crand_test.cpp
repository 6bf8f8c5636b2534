// The engine's random generator: its sequence and its per-thread state.
#include "core/crand.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

static std::vector<int32_t> crand_draws(int n)
{
    std::vector<int32_t> v;
    for (int i = 0; i < n; i++)
        v.push_back(crand());
    return v;
}

TEST(Crand, ClassicSequenceAndSeeding)
{
    const std::vector<int32_t> from_one = {41, 18467, 6334, 26500, 19169};
    csrand(1);
    EXPECT_EQ(crand_draws(5), from_one);
    csrand(0);
    EXPECT_EQ(crand(), 38);
    // A thread that never seeded starts where seeding with 1 does, and its
    // draws leave other threads' sequences alone.
    std::vector<int32_t> fresh, seeded;
    std::thread a([&] { fresh = crand_draws(5); });
    std::thread b([&] { csrand(1); crand_draws(100); csrand(1); seeded = crand_draws(5); });
    a.join();
    b.join();
    EXPECT_EQ(fresh, from_one);
    EXPECT_EQ(seeded, from_one);
    for (int32_t d : crand_draws(1000))
        ASSERT_TRUE(d >= 0 && d <= crand_max);
}

// Draws shared among threads: a share that starts at the state its first
// draw follows gives the draws one thread makes in order, and the state
// after all of them is the one the drawing thread reaches.
TEST(Crand, StateAfterStepsMatchesDrawing)
{
    const uint32_t start = 12345u;
    csrand(start);
    std::vector<int32_t> drawn = crand_draws(70000);
    const uint32_t end = crand_state_now();
    for (uint64_t steps : {0u, 1u, 2u, 3u, 1000u, 65536u, 69999u}) {
        uint32_t state = crand_state_after(start, steps);
        EXPECT_EQ(crand_next(state), drawn[(size_t)steps]) << steps;
    }
    EXPECT_EQ(crand_state_after(start, drawn.size()), end);
    // A wrap of the 32-bit state: 2^32 steps come back to the start.
    EXPECT_EQ(crand_state_after(start, uint64_t(1) << 32), start);
}
