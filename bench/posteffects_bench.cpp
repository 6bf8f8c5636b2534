// The posteffects' start-up at 1920 x 1080: the shared tables (polar, ray
// and sphere tables), the zoom map against a plain copy of the same bytes,
// and the whole start-up over the sample production's pack with the
// switch posteffects_masks_on (which the production's built-in lines leave
// off), so the masks load too. The OpenMP team size is set explicitly and
// reported as "threads".
#include "core/config.h"
#include "core/core_state.h"
#include "core/engine/engine_frames.h"
#include "core/frame_pool.h"
#include "core/pack.h"
#include "posteffects/posteffects.h"
#include "posteffects/posteffects_resources.h"
#include "posteffects/posteffects_tables.h"

#include <benchmark/benchmark.h>
#include <omp.h>

#include <cstring>
#include <vector>

namespace {

void full_hd(benchmark::State &state)
{
    x_res = 1920;
    y_res = 1080;
    omp_set_num_threads((int)state.range(0));
    state.counters["threads"] = (double)state.range(0);
}

void table_startup(benchmark::State &state)
{
    full_hd(state);
    for (auto _ : state) {
        posteffects_alloc_buffers();
        benchmark::DoNotOptimize(frame_pool[pool_polar]);
    }
    posteffects_release();
    frame_pool_release();
}

void zoom_map(benchmark::State &state)
{
    full_hd(state);
    posteffects_take(&frame_pool[pool_zoom_map], frame_bytes());
    int32_t size = 0;
    for (auto _ : state) {
        posteffects_zoom_map(0, size);
        size = (size + 37) % 640;
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)frame_bytes());
    posteffects_release();
    frame_pool_release();
}

// The same bytes written by a plain copy: the floor the map build is
// measured against.
void zoom_map_copy_floor(benchmark::State &state)
{
    full_hd(state);
    std::vector<uint8_t> from(frame_bytes(), 1), to(frame_bytes());
    for (auto _ : state) {
        memcpy(to.data(), from.data(), to.size());
        benchmark::DoNotOptimize(to.data());
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)frame_bytes());
}

void whole_startup(benchmark::State &state)
{
    full_hd(state);
    if (pack_open(nullptr, MORPHOTRACK_PACK_FILE) != 0) {
        state.SkipWithError("no Pallux.dat: build the run_dir target first");
        return;
    }
    config_clear();
    config_add_line("posteffects_masks_on");
    for (auto _ : state)
        posteffects_init();
    posteffects_release();
    frame_pool_release();
    config_clear();
    pack_close();
}

BENCHMARK(table_startup)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Repetitions(3)->UseRealTime();
BENCHMARK(zoom_map)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Repetitions(3)->UseRealTime();
BENCHMARK(zoom_map_copy_floor)->Arg(1)->Unit(benchmark::kMillisecond)->Repetitions(3)->UseRealTime();
BENCHMARK(whole_startup)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

}  // namespace
