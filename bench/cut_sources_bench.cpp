// mk-schm's zooming window (type 1, rows in parallel) and picslicer's
// slices at 1920 x 1080, beside a plain copy of the same bytes. The window
// is 960 x 540 at (480, 270) of a 1920 x 1080 picture: the same work as
// ffmpeg's crop=960:540,scale=1920:1080:flags=bilinear, which
// bench/cut_ratio.sh times on the very same picture.
//
// The argument is the OpenMP team size, set explicitly. With
// CUT_BENCH_FRAMES set to a folder, the picture is written there raw (bgra)
// for the script.
#include "bench_frames.h"

#include "core/core_state.h"
#include "core/engine_clock.h"
#include "core/frame_pool.h"
#include "core/source.h"
#include "gfxlib/gfx_cache.h"
#include "gfxlib/gfx_picture.h"
#include "gfxlib/gfx_tables.h"
#include "sources/picture/picture_sources.h"

#include <benchmark/benchmark.h>
#include <omp.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

struct bench_setup {
    picture pic{};
    std::vector<uint32_t> frame;
    std::vector<uint8_t> block = std::vector<uint8_t>(1040);

    bench_setup()
    {
        x_res = 1920;
        y_res = 1080;
        gfxlib_init(false);
        gfx_picture_alloc32(&pic, 1920, 1080);
        bench_fill(pic.pixels, (size_t)1920 * 1080 * 4, 7);
        for (size_t i = 3; i < (size_t)1920 * 1080 * 4; i += 4)
            pic.pixels[i] = 255;
        gfx_cache_add(&pic, "bench", "picblur");
        frame.assign((size_t)1920 * 1080, 0);
        if (const char *dir = getenv("CUT_BENCH_FRAMES"))
            bench_write_raw(std::string(dir) + "/picture.raw",
                            std::vector<uint32_t>(reinterpret_cast<uint32_t *>(pic.pixels),
                                                  reinterpret_cast<uint32_t *>(pic.pixels) + 1920 * 1080));
    }

    void start(source_handler handler, const char *name)
    {
        source_ctx loaded;
        loaded.name = name;
        handler(msg_loaded, &loaded);
        source_ctx reset;
        handler(msg_reset, &reset);
        memcpy(block.data(), reset.default_block, (size_t)reset.default_size);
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

bench_setup &setup()
{
    static bench_setup s;
    return s;
}

void bm_mkschm_type1_crop_scale(benchmark::State &state)
{
    bench_setup &s = setup();
    omp_set_num_threads((int)state.range(0));
    s.start(mkschm_handler, "mk-schm");
    // type, then the window: zoom_x, zoom_y, win_w, win_h of the record.
    int32_t *fields = reinterpret_cast<int32_t *>(s.block.data());
    fields[4] = 1;
    fields[14] = 480, fields[15] = 270, fields[16] = 960, fields[17] = 540;
    for (auto _ : state) {
        s.render(mkschm_handler);
        benchmark::DoNotOptimize(s.frame.data());
    }
    state.counters["threads"] = (double)state.range(0);
}
BENCHMARK(bm_mkschm_type1_crop_scale)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

void bm_picslicer_defaults(benchmark::State &state)
{
    bench_setup &s = setup();
    omp_set_num_threads((int)state.range(0));
    s.start(picslicer_handler, "picslicer");
    engine_time = 1234;
    for (auto _ : state) {
        s.render(picslicer_handler);
        benchmark::DoNotOptimize(s.frame.data());
    }
    state.counters["threads"] = (double)state.range(0);
}
BENCHMARK(bm_picslicer_defaults)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor: the same bytes copied once.
void bm_plain_copy(benchmark::State &state)
{
    bench_setup &s = setup();
    for (auto _ : state) {
        memcpy(s.frame.data(), s.pic.pixels, s.frame.size() * 4);
        benchmark::DoNotOptimize(s.frame.data());
    }
}
BENCHMARK(bm_plain_copy)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
