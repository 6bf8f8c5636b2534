#include "platform/plat_waits.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

// Holds the calling thread to one processor (the first it may run on) and
// gives back the set it had.
struct one_processor {
    cpu_set_t before{};
    int cpu = -1;
    one_processor()
    {
        if (pthread_getaffinity_np(pthread_self(), sizeof before, &before) != 0)
            return;
        for (int c = 0; c < CPU_SETSIZE; c++)
            if (CPU_ISSET(c, &before)) {
                cpu = c;
                break;
            }
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(cpu, &one);
        if (pthread_setaffinity_np(pthread_self(), sizeof one, &one) != 0)
            cpu = -1;
    }
    ~one_processor() { pthread_setaffinity_np(pthread_self(), sizeof before, &before); }
};

} // namespace

// The wait for a processor is what tells the row loops' pool that another
// program shares its processors: it must grow by whole slices while
// another busy thread shares the processor, and never go back.
TEST(plat_waits, run_delay_grows_while_another_thread_shares_the_processor)
{
    const int64_t first = plat_waits_run_delay();
    if (first < 0)
        GTEST_SKIP() << "the system does not say how long a thread waited for a processor";
    one_processor held;
    ASSERT_GE(held.cpu, 0);
    std::atomic<bool> stop{false};
    std::thread busy([&] {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(held.cpu, &one);
        pthread_setaffinity_np(pthread_self(), sizeof one, &one);
        while (!stop.load(std::memory_order_relaxed)) {
        }
    });
    // Runs until the system has kept this thread waiting a millisecond in
    // all: with the busy thread on the same processor it comes within a few
    // slices (bounded, so a system that never says fails rather than hangs).
    int64_t last = first, now = first;
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (now - first < 1'000'000 && std::chrono::steady_clock::now() < give_up) {
        now = plat_waits_run_delay();
        ASSERT_GE(now, last);
        last = now;
    }
    stop = true;
    busy.join();
    EXPECT_GE(now - first, 1'000'000);
}
