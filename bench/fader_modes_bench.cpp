// Every fader mode at 1920 x 1080 and value 128, with a team of one and of
// four threads, beside a plain copy of one frame (the least any mode that
// writes a whole frame costs). The left input is put back before every
// run, outside the timing, so each run mixes the same frames.
#include "bench_loop.h"
#include "fader_workload.h"

#include <benchmark/benchmark.h>
#include <omp.h>

#include <cstring>
#include <memory>

namespace {

// The floor on the modes' team (state.range(0) threads), which is put
// back after so the modes keep theirs.
void bm_frame_copy(benchmark::State &state)
{
    fader_workload w((int32_t)state.range(0));
    const int team = omp_get_max_threads();
    omp_set_num_threads((int)state.range(0));
    bench_copy_loop(state, w.left.data(), w.right.data(), fader_workload::pixels * 4);
    omp_set_num_threads(team);
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)fader_workload::pixels * 4);
}
BENCHMARK(bm_frame_copy)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

void bm_fader_mode(benchmark::State &state, const char *name)
{
    fader_workload w((int32_t)state.range(0));
    const fader_mode *mode = fader_mode_find(name);
    const char *param = strcmp(name, "stripe") == 0 ? "16" : "luma";
    for (auto _ : state) {
        state.PauseTiming();
        w.restore();
        state.ResumeTiming();
        fader_workload::run(mode, 128, param);
        benchmark::DoNotOptimize(w.left.data());
        benchmark::ClobberMemory();
    }
    state.counters["threads"] = (double)state.range(0);
}

const int registered = [] {
    for (const fader_mode *m = fader_modes_builtin(); m->handler; m++)
        benchmark::RegisterBenchmark((std::string("bm_fader/") + m->name).c_str(), bm_fader_mode, m->name)
            ->Arg(1)
            ->Arg(4)
            ->ArgName("threads")
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    return 0;
}();

}  // namespace
