#include "platform/plat_waits.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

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

// The count a resting pool asks to tell a machine whose every processor
// other programs want from one where some are free: busy threads must
// show in it (with the calling thread, which runs as it asks).
TEST(plat_waits, runnable_counts_the_threads_that_run)
{
    const int alone = plat_waits_runnable();
    if (alone < 0)
        GTEST_SKIP() << "the system does not say how many threads run";
    EXPECT_GE(alone, 1);
    constexpr int busy_threads = 3;
    std::atomic<int> started{0};
    std::atomic<bool> stop{false};
    std::vector<std::thread> busy;
    for (int k = 0; k < busy_threads; k++)
        busy.emplace_back([&] {
            started.fetch_add(1);
            while (!stop.load(std::memory_order_relaxed)) {
            }
        });
    while (started.load() < busy_threads)
        std::this_thread::yield();
    // A busy thread is running or ready to run at every moment, so it is
    // counted at once; a few reads are allowed for the system's own
    // bookkeeping (bounded, so a count that never shows them fails rather
    // than hangs).
    int seen = 0;
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (seen < busy_threads + 1 && std::chrono::steady_clock::now() < give_up)
        seen = std::max(seen, plat_waits_runnable());
    stop = true;
    for (std::thread &t : busy)
        t.join();
    EXPECT_GE(seen, busy_threads + 1);
}

// The program lends OMP_WAIT_POLICY=passive an entry of the environment it
// was started with while the libraries start, and gives it back before its
// own code runs: what the program (and every program it starts) reads is
// what it was given. /proc/self/environ keeps the environment as given.
TEST(plat_waits, the_environment_read_is_the_one_given)
{
    std::FILE *given = std::fopen("/proc/self/environ", "rb");
    ASSERT_NE(given, nullptr);
    std::string text;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, given)) > 0;)
        text.append(buffer, n);
    std::fclose(given);
    bool policy_given = false;
    for (size_t at = 0; at < text.size();) {
        const std::string entry = text.c_str() + at;
        at += entry.size() + 1;
        const size_t equals = entry.find('=');
        if (equals == std::string::npos)
            continue;
        const std::string name = entry.substr(0, equals);
        policy_given |= name == "OMP_WAIT_POLICY";
        if (name == "_" || name == "OLDPWD" || name == "SHLVL") {
            const char *value = getenv(name.c_str());
            ASSERT_NE(value, nullptr) << name;
            EXPECT_EQ(value, entry.substr(equals + 1)) << name;
        }
    }
    if (!policy_given) {
        EXPECT_EQ(getenv("OMP_WAIT_POLICY"), nullptr);
    }
    EXPECT_TRUE(plat_waits_adaptive() || policy_given || getenv("GOMP_SPINCOUNT"));
}
