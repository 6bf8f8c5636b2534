// The two-layer sources at 1920 x 1080: layer_blend's cross, add, dif and
// lumakey, rotozoom's one-layer walk (alfa 0: layer 2 alone, turned 0.5
// radian), alfapic's unrotated layer (a frame-size picture with alpha
// blitted at full opacity), and a plain copy of the same bytes for scale.
// The argument is the thread count of the row loops (the blit runs on one
// thread whatever it says). With LAYERS_BENCH_FRAMES set, the frames and
// the picture are written there as raw BGRA, for bench/layers_ratio.sh.
#include "bench_frames.h"
#include "bench_loop.h"
#include "bench_teams.h"

#include "core/core_state.h"
#include "core/engine_clock.h"
#include "core/source.h"
#include "gfxlib/gfx_blit.h"
#include "gfxlib/gfx_cache.h"
#include "gfxlib/gfx_tables.h"
#include "mixer/mixer.h"
#include "sources/picture/layer_blend.h"
#include "sources/picture/picture_sources.h"

#include <benchmark/benchmark.h>
#include <omp.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct layers_workload {
    static constexpr int32_t width = 1920, height = 1080;
    static constexpr size_t pixels = (size_t)width * height;
    std::vector<uint32_t> first, second, out, spare, texels;
    std::vector<uint8_t> table;
    picture pic{};
    uint8_t block[1040] = {};

    layers_workload() : first(pixels), second(pixels), out(pixels), spare(pixels), texels(pixels), table(coltab_bytes)
    {
        x_res = width;
        y_res = height;
        bench_fill(reinterpret_cast<uint8_t *>(first.data()), pixels * 4, 1);
        bench_fill(reinterpret_cast<uint8_t *>(second.data()), pixels * 4, 2);
        bench_fill(reinterpret_cast<uint8_t *>(texels.data()), pixels * 4, 3);
        for (int k = 0; k < 256; k++)
            for (int v = 0; v < 256; v++)
                table[(size_t)k * 256 + v] = gfx_coltab_value(k, v);
        for (int i = 0; i < 128; i++)
            memcpy(&table[(size_t)(256 + i) * 256], &table[(size_t)(127 - i) * 256], 256);
        coltab = table.data();
        pic = picture{gfx_kind_32bit, width, height, reinterpret_cast<uint8_t *>(texels.data()), nullptr, nullptr, 2};
        gfx_cache_add(&pic, "bench", "bench");
        source_ctx ctx;
        ctx.name = "rotozoom";
        rotozoom_handler(msg_loaded, &ctx);
        ctx.name = "alfapic";
        alfapic_handler(msg_loaded, &ctx);
        frame_pool[0] = spare.data();
        if (const char *dir = getenv("LAYERS_BENCH_FRAMES")) {
            bench_write_raw(std::string(dir) + "/first.raw", first);
            bench_write_raw(std::string(dir) + "/second.raw", second);
            bench_write_raw(std::string(dir) + "/picture.raw", texels);
        }
    }

    // A source's defaults, then its lines, into the channel block.
    void set_up(source_handler handler, std::initializer_list<const char *> lines)
    {
        source_ctx ctx;
        handler(msg_reset, &ctx);
        memcpy(block, ctx.default_block, (size_t)ctx.default_size);
        for (const char *line : lines) {
            source_ctx l;
            l.params = block;
            l.line = line;
            handler(msg_load_line, &l);
        }
    }

    void render(source_handler handler)
    {
        source_ctx ctx;
        ctx.params = block;
        void *frame = out.data();
        ctx.frame = &frame;
        handler(msg_render, &ctx);
    }

    static layers_workload &get()
    {
        static layers_workload w;
        return w;
    }
};

// The floor on the blends' thread counts (state.range(0) threads); the
// team is put back after, so the other benchmarks keep theirs.
void bm_copy(benchmark::State &state)
{
    layers_workload &w = layers_workload::get();
    const int team = omp_get_max_threads();
    omp_set_num_threads((int)state.range(0));
    bench_copy_loop(state, w.out.data(), w.first.data(), layers_workload::pixels * 4);
    omp_set_num_threads(team);
}

void blend_mode(benchmark::State &state, int32_t mode, int32_t level = 128)
{
    layers_workload &w = layers_workload::get();
    layer_blend_threads = (int32_t)state.range(0);
    void *first = w.first.data(), *second = w.second.data();
    for (auto _ : state) {
        layer_blend(mode, level, &first, &second);
        benchmark::DoNotOptimize(first);
    }
}

void bm_cross(benchmark::State &state) { blend_mode(state, layer_blend_cross); }
void bm_add(benchmark::State &state) { blend_mode(state, layer_blend_add); }
void bm_dif(benchmark::State &state) { blend_mode(state, layer_blend_dif); }
void bm_lumakey(benchmark::State &state) { blend_mode(state, layer_blend_lumakey); }
// The displacement alone (below the middle level nothing is crossed back).
void bm_offset(benchmark::State &state) { blend_mode(state, layer_blend_offset, 127); }

void bm_rotozoom(benchmark::State &state)
{
    layers_workload &w = layers_workload::get();
    layer_blend_threads = (int32_t)state.range(0);
    // 0.5 radian is 20.37 of the 256 steps of a turn.
    w.set_up(rotozoom_handler, {"alfa,0", "ans2,20"});
    for (auto _ : state)
        w.render(rotozoom_handler);
}

void bm_alfapic_layer(benchmark::State &state)
{
    layers_workload &w = layers_workload::get();
    w.set_up(alfapic_handler, {"on1,0"});
    for (auto _ : state)
        w.render(alfapic_handler);
}

}  // namespace

BENCHMARK(bm_copy)->Arg(1)->Arg(4)->Apply(bench_teams_all)->Unit(benchmark::kMillisecond);
BENCHMARK(bm_cross)->Arg(1)->Arg(4)->Apply(bench_teams_all)->Unit(benchmark::kMillisecond);
BENCHMARK(bm_add)->Arg(1)->Arg(4)->Apply(bench_teams_all)->Unit(benchmark::kMillisecond);
BENCHMARK(bm_dif)->Arg(1)->Arg(4)->Apply(bench_teams_all)->Unit(benchmark::kMillisecond);
BENCHMARK(bm_lumakey)->Arg(1)->Arg(4)->Apply(bench_teams_all)->Unit(benchmark::kMillisecond);
BENCHMARK(bm_offset)->Arg(1)->Arg(4)->Apply(bench_teams_all)->Unit(benchmark::kMillisecond);
// rotozoom also on every processor, for its all-thread row against rotate.
BENCHMARK(bm_rotozoom)->Arg(1)->Arg(4)->Apply(bench_teams_all)->Unit(benchmark::kMillisecond);
BENCHMARK(bm_alfapic_layer)->Arg(1)->Unit(benchmark::kMillisecond);
