// The picture walks at 1920 x 1080: picplasma (rows in parallel, the
// team size given as the argument), picwave and genetron (one thread each,
// as they run in a channel), beside a plain copy of the same bytes.
// bench/walks_ratio.sh times picplasma against the frei0r plasma generator
// through ffmpeg in the same run.
#include "bench_frames.h"
#include "bench_loop.h"
#include "bench_source.h"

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

struct walks_setup : bench_source {
    picture pic{}, pic2{};

    walks_setup() : bench_source(1920, 1080, 16520)
    {
        x_res = 1920;
        y_res = 1080;
        gfxlib_init(false);
        bench_opaque_picture(&pic, 1920, 1080, 7);
        bench_opaque_picture(&pic2, 1920, 1080, 11);
        gfx_cache_add(&pic, "bench", "picblur");
        gfx_cache_add(&pic2, "bench2", "picblur");
    }

    // The walks' own lines: keep_bg off, the second picture in.
    void start(source_handler handler, const char *name)
    {
        bench_source::start(handler, name);
        line(handler, "keep_bg,0");
        line(handler, "pic2,1");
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
    bench_loop(state, [&] {
        engine_time = t += 16;
        s.render(handler);
    });
}

void bm_picplasma(benchmark::State &state)
{
    layer_blend_threads = (int32_t)state.range(0);
    setup().start(picplasma_handler, "picplasma");
    run(state, picplasma_handler);
    bench_report(state, (int)state.range(0), 0);
    layer_blend_threads = 0;
}
BENCHMARK(bm_picplasma)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

void bm_picwave(benchmark::State &state)
{
    setup().start(picwave_handler, "picwave");
    run(state, picwave_handler);
    bench_report(state, 1, 0);
}
BENCHMARK(bm_picwave)->Unit(benchmark::kMillisecond)->UseRealTime();

void bm_genetron(benchmark::State &state)
{
    walks_setup &s = setup();
    s.start(genetron_handler, "genetron");
    s.line(genetron_handler, ("type," + std::to_string(state.range(0))).c_str());
    run(state, genetron_handler);
    bench_report(state, 1, 0);
}
BENCHMARK(bm_genetron)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor: the same bytes copied once.
void bm_plain_copy(benchmark::State &state)
{
    walks_setup &s = setup();
    bench_copy_loop(state, s.frame.data(), s.pic.pixels, s.frame.size() * 4);
}
BENCHMARK(bm_plain_copy)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
