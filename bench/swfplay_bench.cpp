// The Flash player's draw at 1920 x 1080: one frame of each sample movie
// (the movies the production's generator writes), stepping through the
// frames so every iteration draws a different display list. The argument
// is the OpenMP team size, reported as the "threads" counter.
#include "platform/plat_swf.h"
#include "tools/swfplay_movies.h"

#include <benchmark/benchmark.h>
#include <omp.h>

#include <vector>

namespace {

constexpr int FW = 1920, FH = 1080;

void draw_movie(benchmark::State &state, const swf_bytes &movie)
{
    omp_set_num_threads((int)state.range(0));
    plat_swf_player *player = plat_swf_create(FW, FH);
    plat_swf_load_bytes(player, movie.data(), movie.size(), "sample", 0);
    std::vector<uint32_t> pixels((size_t)FW * FH);
    const int32_t frames = plat_swf_total_frames(player);
    int32_t frame = 0;
    for (auto _ : state) {
        plat_swf_draw(player, frame, pixels.data());
        benchmark::DoNotOptimize(pixels.data());
        frame = frames > 0 ? (frame + 1) % frames : 0;
    }
    state.counters["threads"] = (double)state.range(0);
    plat_swf_destroy(player);
}

void bm_orbit(benchmark::State &state)
{
    static const swf_bytes movie = swfplay_sample::orbit();
    draw_movie(state, movie);
}

void bm_bloom(benchmark::State &state)
{
    static const swf_bytes movie = swfplay_sample::bloom();
    draw_movie(state, movie);
}

void bm_bars(benchmark::State &state)
{
    static const swf_bytes movie = swfplay_sample::bars();
    draw_movie(state, movie);
}

}  // namespace

BENCHMARK(bm_orbit)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);
BENCHMARK(bm_bloom)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);
BENCHMARK(bm_bars)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);
