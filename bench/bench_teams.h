// One more team size for a benchmark registered at fixed sizes: every
// processor, when no fixed size already is, for the all-thread rows of the
// peer scripts (bench/*_ratio.sh run at 1 thread and at every processor).
#pragma once

#include <benchmark/benchmark.h>
#include <omp.h>

inline void bench_teams_all(benchmark::internal::Benchmark *b)
{
    const int all = omp_get_num_procs();
    if (all != 1 && all != 2 && all != 4)
        b->Arg(all);
}
