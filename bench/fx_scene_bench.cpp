// The scene fade steps cross, adds and blow at 1920 x 1080, beside a plain
// copy of the same bytes (the floor any whole-frame step pays). With
// FX_BENCH_FRAMES set to a folder, the snapshot and live frames are written
// there as raw bytes (snap.raw, live.raw), so that bench/scene_fade_ratio.sh
// can time ffmpeg's blends on the very same frames. The OpenMP team size
// comes from OMP_NUM_THREADS and is reported in the context.
#include "core/core_state.h"
#include "core/crand.h"
#include "mixer/effects/fx_scene.h"
#include "mixer/mixer.h"

#include "bench_frames.h"
#include "bench_loop.h"

#include <benchmark/benchmark.h>
#include <omp.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int FW = 1920, FH = 1080;

struct fade_frames {
    std::vector<uint32_t> snap = std::vector<uint32_t>((size_t)FW * FH);
    std::vector<uint32_t> live = std::vector<uint32_t>((size_t)FW * FH);
    std::vector<uint32_t> dst = std::vector<uint32_t>((size_t)FW * FH);
    // The blend table as the data file makes it: without one the blit
    // fades draw nothing.
    std::vector<uint8_t> blend_rows = bench_coltab_rows();

    fade_frames()
    {
        x_res = FW;
        y_res = FH;
        coltab = blend_rows.data();
        bench_fill(reinterpret_cast<uint8_t *>(snap.data()), snap.size() * 4, 12345);
        bench_fill(reinterpret_cast<uint8_t *>(live.data()), live.size() * 4, 54321);
        if (const char *dir = getenv("FX_BENCH_FRAMES")) {
            bench_write_raw(std::string(dir) + "/snap.raw", snap);
            bench_write_raw(std::string(dir) + "/live.raw", live);
        }
        benchmark::AddCustomContext("omp_threads", std::to_string(omp_get_max_threads()));
    }
};

fade_frames &frames()
{
    static fade_frames f;
    return f;
}

void bm_frame_copy(benchmark::State &state)
{
    fade_frames &f = frames();
    bench_copy_loop(state, f.dst.data(), f.live.data(), f.dst.size() * 4);
}
BENCHMARK(bm_frame_copy)->Unit(benchmark::kMillisecond)->UseRealTime();

// Half way: w = 127, the byte rule of a 50 % blend.
void bm_fade_cross(benchmark::State &state)
{
    fade_frames &f = frames();
    for (auto _ : state) {
        fx_scene_fade_cross(f.dst.data(), f.snap.data(), f.live.data(), 500, 1000, 0);
        benchmark::DoNotOptimize(f.dst.data());
    }
}
BENCHMARK(bm_fade_cross)->Unit(benchmark::kMillisecond)->UseRealTime();

// w = 127: the snapshot plus 127/128 of the live frame, saturating.
void bm_fade_adds(benchmark::State &state)
{
    fade_frames &f = frames();
    for (auto _ : state) {
        fx_scene_fade_adds(f.dst.data(), f.snap.data(), f.live.data(), 127, 255, 0);
        benchmark::DoNotOptimize(f.dst.data());
    }
}
BENCHMARK(bm_fade_adds)->Unit(benchmark::kMillisecond)->UseRealTime();

// A mesh or blit fade's step at `elapsed` of `duration`, after its start
// routine on the snapshot (the generator seeded alike every time).
void mesh_fade_loop(benchmark::State &state, void (*init)(uint32_t *),
                    void (*step)(uint32_t *, uint32_t *, const uint32_t *, int32_t, int32_t, int32_t),
                    int32_t elapsed, int32_t duration, int32_t param)
{
    fade_frames &f = frames();
    fx_scene_fade_setup();
    csrand(1);
    init(f.snap.data());
    for (auto _ : state) {
        step(f.dst.data(), f.snap.data(), f.live.data(), elapsed, duration, param);
        benchmark::DoNotOptimize(f.dst.data());
    }
}

// 2,400 textured triangles a quarter second into the fade, over a copy of
// the live frame.
void bm_fade_blow(benchmark::State &state)
{
    mesh_fade_loop(state, fx_scene_fade_blow_init, fx_scene_fade_blow, 250, 1000, 0);
}
BENCHMARK(bm_fade_blow)->Unit(benchmark::kMillisecond)->UseRealTime();

// The 1,200 windows of block_move half way through a fade of 300 pixels,
// each blitted darkened with its two edge lines.
void bm_fade_block_move(benchmark::State &state)
{
    mesh_fade_loop(state, fx_scene_fade_block_move_init, fx_scene_fade_block_move, 750, 1500, 300);
}
BENCHMARK(bm_fade_block_move)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
