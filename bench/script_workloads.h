// The script workloads bench/script_<name>.js, timed in our interpreter and
// in the peers; each benchmark registers one entry per name.
#pragma once

#include <benchmark/benchmark.h>

#include <functional>
#include <string>

inline const char *const script_workloads[] = {"drawing", "numeric",    "strings", "calls", "members", "arrays",
                                               "arrays_big", "stack", "grid",  "sort",  "table",   nullptr};

// Registers "<a>/<name>" and "<b>/<name>" for every workload, running
// run(state, name, false) and run(state, name, true) respectively.
inline bool script_workloads_register(const char *a, const char *b,
                                      const std::function<void(benchmark::State &, const std::string &, bool)> &run)
{
    for (const char *const *w = script_workloads; *w; w++) {
        const std::string name = *w;
        const char *prefixes[2] = {a, b};
        for (int second = 0; second < 2; second++)
            benchmark::RegisterBenchmark((std::string(prefixes[second]) + "/" + name).c_str(),
                                         [run, name, second](benchmark::State &s) { run(s, name, second != 0); })
                ->Unit(benchmark::kMillisecond);
    }
    return true;
}
