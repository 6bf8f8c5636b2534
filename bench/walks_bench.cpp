// The picture walks at 1920 x 1080: picplasma (rows in parallel, the
// team size given as the argument), picwave and genetron (one thread each,
// as they run in a channel), beside a plain copy of the same bytes.
// bench/walks_ratio.sh times picplasma against the frei0r plasma generator
// through ffmpeg in the same run.
#include "bench_frames.h"

#include "core/core_state.h"
#include "core/engine_clock.h"
#include "core/source.h"
#include "gfxlib/gfx_cache.h"
#include "gfxlib/gfx_picture.h"
#include "gfxlib/gfx_tables.h"
#include "sources/picture/layer_blend.h"
#include "sources/picture/picture_sources.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

struct walks_setup {
    picture pic{}, pic2{};
    std::vector<uint32_t> frame;
    std::vector<uint8_t> block = std::vector<uint8_t>(16520);

    walks_setup()
    {
        x_res = 1920;
        y_res = 1080;
        gfxlib_init(false);
        for (picture *p : {&pic, &pic2}) {
            gfx_picture_alloc32(p, 1920, 1080);
            bench_fill(p->pixels, (size_t)1920 * 1080 * 4, p == &pic ? 7 : 11);
            for (size_t i = 3; i < (size_t)1920 * 1080 * 4; i += 4)
                p->pixels[i] = 255;
        }
        gfx_cache_add(&pic, "bench", "picblur");
        gfx_cache_add(&pic2, "bench2", "picblur");
        frame.assign((size_t)1920 * 1080, 0);
    }

    void start(source_handler handler, const char *name)
    {
        source_ctx loaded;
        loaded.name = name;
        handler(msg_loaded, &loaded);
        source_ctx reset;
        handler(msg_reset, &reset);
        memcpy(block.data(), reset.default_block, (size_t)reset.default_size);
        line(handler, "keep_bg,0");
        line(handler, "pic2,1");
    }

    void line(source_handler handler, const char *text)
    {
        source_ctx ctx;
        ctx.params = block.data();
        ctx.line = text;
        handler(msg_load_line, &ctx);
    }

    void render(source_handler handler)
    {
        source_ctx ctx;
        ctx.params = block.data();
        void *f = frame.data();
        ctx.frame = &f;
        handler(msg_render, &ctx);
    }
};

walks_setup &setup()
{
    static walks_setup s;
    return s;
}

// The clock moves on every frame, as in a show, so the sway and the row
// delays change.
void run(benchmark::State &state, source_handler handler)
{
    walks_setup &s = setup();
    int32_t t = 1000;
    for (auto _ : state) {
        engine_time = t += 16;
        s.render(handler);
        benchmark::DoNotOptimize(s.frame.data());
    }
}

void bm_picplasma(benchmark::State &state)
{
    layer_blend_threads = (int32_t)state.range(0);
    setup().start(picplasma_handler, "picplasma");
    run(state, picplasma_handler);
    state.counters["threads"] = (double)state.range(0);
    layer_blend_threads = 0;
}
BENCHMARK(bm_picplasma)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

void bm_picwave(benchmark::State &state)
{
    setup().start(picwave_handler, "picwave");
    run(state, picwave_handler);
    state.counters["threads"] = 1;
}
BENCHMARK(bm_picwave)->Unit(benchmark::kMillisecond)->UseRealTime();

void bm_genetron(benchmark::State &state)
{
    walks_setup &s = setup();
    s.start(genetron_handler, "genetron");
    s.line(genetron_handler, ("type," + std::to_string(state.range(0))).c_str());
    run(state, genetron_handler);
    state.counters["threads"] = 1;
}
BENCHMARK(bm_genetron)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor: the same bytes copied once.
void bm_plain_copy(benchmark::State &state)
{
    walks_setup &s = setup();
    for (auto _ : state) {
        memcpy(s.frame.data(), s.pic.pixels, s.frame.size() * 4);
        benchmark::DoNotOptimize(s.frame.data());
    }
}
BENCHMARK(bm_plain_copy)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
