// The timed loops the frame benchmarks share: every kernel is timed one
// frame per iteration, reports the OpenMP team it ran with and the bytes
// of a frame, and sits beside a plain copy of the same bytes.
#pragma once

#include "core/rows.h"

#include <benchmark/benchmark.h>
#include <omp.h>

#include <cstdint>
#include <cstring>

// The counters every frame benchmark reports: the team it ran with and
// `bytes` of output per iteration (none when 0).
inline void bench_report(benchmark::State &state, int threads, size_t bytes)
{
    state.counters["threads"] = (double)threads;
    if (bytes)
        state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)bytes);
}

// Times `body` once per iteration; the memory it wrote is clobbered after
// each, so the compiler keeps the work.
template <class F>
inline void bench_loop(benchmark::State &state, F &&body)
{
    for (auto _ : state) {
        body();
        benchmark::ClobberMemory();
    }
}

// `bytes` bytes copied in `team` slices, one a thread of the team.
inline void bench_copy_slices(void *to, const void *from, size_t bytes, int team)
{
    auto *out = static_cast<uint8_t *>(to);
    const auto *in = static_cast<const uint8_t *>(from);
    rows_for(0, team, [&](int64_t t) {
        const size_t first = bytes * (size_t)t / (size_t)team, last = bytes * (size_t)(t + 1) / (size_t)team;
        memcpy(out + first, in + first, last - first);
    });
}

// The floor a kernel is set beside: a plain copy of `bytes` bytes, on as
// many threads as the kernel's loops run on (the team omp_set_num_threads
// gave), one slice each; a one-thread copy beside a kernel on eight
// would flatter the floor's ratio eightfold.
inline void bench_copy_loop(benchmark::State &state, void *to, const void *from, size_t bytes)
{
    const int team = rows_team_size();
    bench_loop(state, [&] { bench_copy_slices(to, from, bytes, team); });
    state.counters["copy_threads"] = (double)team;
}

// Times `body` on a team of state.range(0) threads and reports the team
// with `bytes` per iteration.
template <class F>
inline void bench_team_loop(benchmark::State &state, size_t bytes, F &&body)
{
    const int team = (int)state.range(0);
    omp_set_num_threads(team);
    bench_loop(state, body);
    bench_report(state, team, bytes);
}

// Times `body` after `restore` (the frame put back as it was, and what a
// changing parameter does), which runs outside the timing: in-place
// kernels would otherwise work on their own output.
template <class R, class F>
inline void bench_restored_loop(benchmark::State &state, R &&restore, F &&body)
{
    for (auto _ : state) {
        state.PauseTiming();
        restore();
        state.ResumeTiming();
        body();
        benchmark::ClobberMemory();
    }
}
