// What a row loop costs the engine beside the work in it, the waits as
// shipped (platform/plat_waits.h):
//
//   bm_empty_loop/T   a loop over a 1080-row frame whose rows do nothing,
//                     on a team of T (the row loops' pool while it serves);
//   bm_empty_omp/T    the same loop as an OpenMP loop over the engine's
//                     team, whose waits are passive: what each loop would
//                     cost without the pool;
//   bm_copy/T         the copy floor the stage benchmarks sit beside: a
//                     1920 x 1080 frame's bytes copied, one slice a thread.
//
// Each pool loop pays the leader's hand-over and the wait for the last
// block; a stage on eight threads takes 30 to 80 us here, so a few
// microseconds a loop show in its ratio to the copy.
#include "bench/bench_loop.h"

#include <benchmark/benchmark.h>
#include <omp.h>

#include <cstdint>
#include <vector>

namespace {

constexpr int64_t bench_rows = 1080;
constexpr size_t bench_frame_bytes = (size_t)1920 * 1080 * 4;

void bm_empty_loop(benchmark::State &state)
{
    omp_set_num_threads((int)state.range(0));
    bench_loop(state, [&] { rows_for(0, bench_rows, [&](int64_t y) { benchmark::DoNotOptimize(y); }); });
    bench_report(state, (int)state.range(0), 0);
}

void bm_empty_omp(benchmark::State &state)
{
    const int team = (int)state.range(0);
    omp_set_num_threads(team);
    bench_loop(state, [&] {
#pragma omp parallel for schedule(dynamic, rows_detail::block_of(0, bench_rows)) num_threads(team)
        for (int64_t y = 0; y < bench_rows; y++)
            benchmark::DoNotOptimize(y);
    });
    bench_report(state, team, 0);
}

void bm_copy(benchmark::State &state)
{
    omp_set_num_threads((int)state.range(0));
    static std::vector<uint8_t> from(bench_frame_bytes, 7), to(bench_frame_bytes);
    bench_copy_loop(state, to.data(), from.data(), bench_frame_bytes);
    bench_report(state, (int)state.range(0), bench_frame_bytes);
}

} // namespace

BENCHMARK(bm_empty_loop)->RangeMultiplier(2)->Range(1, 8)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(bm_empty_omp)->RangeMultiplier(2)->Range(1, 8)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(bm_copy)->RangeMultiplier(2)->Range(1, 8)->Unit(benchmark::kMicrosecond)->UseRealTime();
