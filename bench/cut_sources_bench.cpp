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
#include "bench_loop.h"
#include "bench_source.h"
#include "bench_teams.h"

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

struct bench_setup : bench_source {
    picture pic{};

    bench_setup() : bench_source(1920, 1080, 1040)
    {
        x_res = 1920;
        y_res = 1080;
        gfxlib_init(false);
        bench_opaque_picture(&pic, 1920, 1080, 7);
        gfx_cache_add(&pic, "bench", "picblur");
        if (const char *dir = getenv("CUT_BENCH_FRAMES"))
            bench_write_raw(std::string(dir) + "/picture.raw",
                            std::vector<uint32_t>(reinterpret_cast<uint32_t *>(pic.pixels),
                                                  reinterpret_cast<uint32_t *>(pic.pixels) + 1920 * 1080));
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
    s.start(mkschm_handler, "mk-schm");
    // type, then the window: zoom_x, zoom_y, win_w, win_h of the record.
    int32_t *fields = reinterpret_cast<int32_t *>(s.block.data());
    fields[4] = 1;
    fields[14] = 480, fields[15] = 270, fields[16] = 960, fields[17] = 540;
    bench_team_loop(state, 0, [&] { s.render(mkschm_handler); });
}
BENCHMARK(bm_mkschm_type1_crop_scale)->Arg(1)->Arg(2)->Arg(4)->Apply(bench_teams_all)->Unit(benchmark::kMillisecond)->UseRealTime();

void bm_picslicer_defaults(benchmark::State &state)
{
    bench_setup &s = setup();
    s.start(picslicer_handler, "picslicer");
    engine_time = 1234;
    bench_team_loop(state, 0, [&] { s.render(picslicer_handler); });
}
BENCHMARK(bm_picslicer_defaults)->Arg(1)->Arg(2)->Arg(4)->Apply(bench_teams_all)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor: the same bytes copied once.
void bm_plain_copy(benchmark::State &state)
{
    bench_setup &s = setup();
    bench_copy_loop(state, s.frame.data(), s.pic.pixels, s.frame.size() * 4);
}
BENCHMARK(bm_plain_copy)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
