// Wall-clock repeats for the peer programs that time one call against a
// public library's in the same run: the fastest and the median of n runs.
#pragma once

#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

// Runs `fn` `repeats` times; returns the fastest run in ms and stores the
// median in *median.
inline double bench_time_ms(const std::function<void()> &fn, int repeats, double *median)
{
    std::vector<double> t;
    for (int i = 0; i < repeats; i++) {
        auto a = std::chrono::steady_clock::now();
        fn();
        t.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - a).count());
    }
    std::sort(t.begin(), t.end());
    *median = t[(size_t)repeats / 2];
    return t[0];
}
