// The aviplay paint at 1920 x 1080 from a 1280 x 720 MJPEG clip: the fetch
// of the next frame (one decode) with the stretch map onto the frame, the
// same with the cross-fade from the previous output at half weight, and a
// plain copy of the frame's bytes as the floor. The argument is the OpenMP
// team size, set explicitly and reported as the "threads" counter; the
// decoder itself runs one thread, as the engine's does.
//
// The clip (100 frames of our own) is written into the folder named by
// AVIPLAY_BENCH_FILES (a temporary one without it) as dat/aviplay/clip.avi,
// for bench/aviplay_ratio.sh to hand the same file to ffmpeg.
#include "bench_loop.h"
#include "bench_teams.h"

#include "core/core_state.h"
#include "core/engine/engine_frames.h"
#include "core/engine_clock.h"
#include "core/source.h"
#include "mixer/mixer.h"
#include "platform/plat_clip.h"
#include "sources/picture/aviplay.h"

#include <benchmark/benchmark.h>
#include <omp.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int FW = 1920, FH = 1080, CW = 1280, CH = 720, frames = 100;

struct aviplay_setup {
    alignas(16) uint8_t block[aviplay_block_size]{};
    std::vector<uint32_t> out = std::vector<uint32_t>((size_t)FW * FH);
    std::vector<uint32_t> keep = std::vector<uint32_t>((size_t)FW * FH);
    bool ok = false;

    aviplay_setup()
    {
        x_res = FW;
        y_res = FH;
        frame_pool_alloc();
        const char *dir = getenv("AVIPLAY_BENCH_FILES");
        std::filesystem::path root = dir ? dir : std::filesystem::temp_directory_path() / "aviplay_bench";
        std::filesystem::create_directories(root / "dat" / "aviplay");
        std::filesystem::current_path(root);
        std::vector<std::vector<uint32_t>> all(frames);
        for (int t = 0; t < frames; t++) {
            all[t].resize((size_t)CW * CH);
            for (int y = 0; y < CH; y++)
                for (int x = 0; x < CW; x++)
                    all[t][(size_t)y * CW + x] = (uint32_t)((x + 3 * t) & 255) << 16 |
                                                 (uint32_t)((y + x / 4) & 255) << 8 | (uint32_t)((x ^ y ^ t) & 255);
        }
        if (!plat_clip_write("dat/aviplay/clip.avi", "mjpeg", CW, CH, 25, all, 4))
            return;
        aviplay_clear();
        aviplay_clip &c = aviplay_clips[0];
        aviplay_clip_reset(c);
        snprintf(c.path, sizeof c.path, "dat\\aviplay\\clip.avi");
        snprintf(c.name, sizeof c.name, "clip");
        aviplay_clip_count = 1;
        source_ctx ctx;
        aviplay_handler(msg_reset, &ctx);
        memcpy(block, ctx.default_block, aviplay_block_size);
        auto &p = *reinterpret_cast<aviplay_params *>(block);
        aviplay_select_clip(p, 0);
        ok = p.clip == 0 && c.stretch_map;
    }
    // One paint of the next frame.
    void paint(int32_t n)
    {
        auto &p = *reinterpret_cast<aviplay_params *>(block);
        p.frame = n % frames;
        void *f = out.data();
        source_ctx ctx;
        ctx.params = block;
        ctx.frame = &f;
        aviplay_handler(msg_render, &ctx);
    }
};

aviplay_setup &setup()
{
    static aviplay_setup s;
    return s;
}

void bm_copy(benchmark::State &state)
{
    omp_set_num_threads((int)state.range(0));
    aviplay_setup &s = setup();
    bench_copy_loop(state, s.out.data(), s.keep.data(), s.out.size() * 4);
    state.counters["threads"] = (double)state.range(0);
}

void bm_aviplay_fetch_map(benchmark::State &state)
{
    omp_set_num_threads((int)state.range(0));
    aviplay_setup &s = setup();
    if (!s.ok) {
        state.SkipWithError("no clip");
        return;
    }
    slot_work_a[0] = nullptr;
    auto &p = *reinterpret_cast<aviplay_params *>(s.block);
    p.xfd = 0;
    int32_t n = 0;
    for (auto _ : state)
        s.paint(n++);
    state.counters["threads"] = (double)state.range(0);
}

void bm_aviplay_paint_xfd(benchmark::State &state)
{
    omp_set_num_threads((int)state.range(0));
    aviplay_setup &s = setup();
    if (!s.ok) {
        state.SkipWithError("no clip");
        return;
    }
    void *saved = slot_work_a[0];
    slot_work_a[0] = s.keep.data();
    auto &p = *reinterpret_cast<aviplay_params *>(s.block);
    p.xfd = 1;
    p.xfd_time = 5000;
    int32_t n = 0;
    for (auto _ : state) {
        // Half way through a fade: weight 128, as ffmpeg's opacity 0.5.
        engine_time = 100000;
        p.xfd_start = engine_time - 2490;
        s.paint(n++);
    }
    slot_work_a[0] = saved;
    state.counters["threads"] = (double)state.range(0);
}

} // namespace

BENCHMARK(bm_copy)->Arg(1)->Arg(2)->Arg(4)->Apply(bench_teams_all)->Unit(benchmark::kMillisecond);
BENCHMARK(bm_aviplay_fetch_map)->Arg(1)->Arg(2)->Arg(4)->Apply(bench_teams_all)->Unit(benchmark::kMillisecond);
BENCHMARK(bm_aviplay_paint_xfd)->Arg(1)->Arg(2)->Arg(4)->Apply(bench_teams_all)->Unit(benchmark::kMillisecond);
