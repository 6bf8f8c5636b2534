// The slider's transitions at 1920 x 1080: the cross-fade and the luma wipe
// of two frame-size slides at level 128 (a half-and-half blend), and a
// plain copy of the same bytes as the floor. The argument is the OpenMP
// team size, set explicitly and reported as the "threads" counter.
//
// With SLIDER_BENCH_FILES set to a folder, the two slides are written there
// for bench/slider_ratio.sh: a.raw and b.raw (1920 x 1080 BGRA).
#include "bench_frames.h"
#include "bench_loop.h"
#include "bench_teams.h"
#include "core/core_state.h"
#include "core/engine/engine_frames.h"
#include "core/source.h"
#include "gfxlib/gfx_tables.h"
#include "mixer/mixer.h"
#include "sources/picture/picture_sources.h"
#include "sources/picture/slider.h"

#include <benchmark/benchmark.h>
#include <omp.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int FW = 1920, FH = 1080;

struct slider_setup {
    slider_params block{};
    void *frame = nullptr;

    slider_setup()
    {
        x_res = FW;
        y_res = FH;
        frame_pool_alloc();
        mix_frame = frame_pool[pool_mix_start];
        frame = mix_frame;
        gfxlib_init(false);
        source_ctx ctx;
        slider_handler(msg_reset, &ctx);
        block = *static_cast<slider_params *>(ctx.default_block);
        picture *slides[2] = {&block.slide_a, &block.slide_b};
        for (int k = 0; k < 2; k++) {
            gfx_picture_alloc32(slides[k], FW, FH);
            bench_fill(slides[k]->pixels, (size_t)FW * FH * 4, (uint32_t)(k + 1));
        }
        block.slide_a_index = 0;
        block.slide_b_index = 1;
        block.bank = 1;
        block.show_time = 100;
        block.fade_time = 255;
        block.phase = 100 + 128;    // level 128
        if (const char *dir = getenv("SLIDER_BENCH_FILES")) {
            for (int k = 0; k < 2; k++) {
                const uint32_t *px = reinterpret_cast<const uint32_t *>(slides[k]->pixels);
                bench_write_raw(std::string(dir) + (k ? "/b.raw" : "/a.raw"),
                                std::vector<uint32_t>(px, px + (size_t)FW * FH));
            }
        }
    }
    void render(uint8_t transition)
    {
        slider_banks[1].transition = transition;
        source_ctx ctx;
        ctx.slot = 0;
        ctx.params = &block;
        ctx.frame = &frame;
        slider_handler(msg_render, &ctx);
    }
};

slider_setup &setup()
{
    static slider_setup s;
    return s;
}

constexpr size_t frame_bytes = (size_t)FW * FH * 4;

void bm_copy(benchmark::State &state)
{
    slider_setup &s = setup();
    bench_team_loop(state, frame_bytes, [&] { frame_copy(s.frame, s.block.slide_a.pixels); });
}

void bm_slider_crossfade(benchmark::State &state)
{
    slider_setup &s = setup();
    bench_team_loop(state, frame_bytes, [&] { s.render(0); });
}

void bm_slider_luma_wipe(benchmark::State &state)
{
    slider_setup &s = setup();
    bench_team_loop(state, frame_bytes, [&] { s.render(2); });
}

}  // namespace

BENCHMARK(bm_copy)->Arg(1)->Arg(2)->Arg(4)->Apply(bench_teams_all)->Unit(benchmark::kMillisecond);
BENCHMARK(bm_slider_crossfade)->Arg(1)->Arg(2)->Arg(4)->Apply(bench_teams_all)->Unit(benchmark::kMillisecond);
BENCHMARK(bm_slider_luma_wipe)->Arg(1)->Arg(2)->Arg(4)->Apply(bench_teams_all)->Unit(benchmark::kMillisecond);
