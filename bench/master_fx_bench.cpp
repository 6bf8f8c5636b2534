// The master effects at 1920 x 1080, each beside a plain copy of the same
// bytes: colorize with a tint, brightness, contrast and key band, the six
// master blur modes (a turn as mixer_do runs it: the step, then the
// exchange of mix_frame and slot 43) and time distortion over a fader map
// and over the frame's own brightness. The OpenMP team is set by
// MASTER_FX_BENCH_THREADS (default 1) and reported as a counter. With
// MASTER_FX_BENCH_FRAMES set to a folder, the input frame goes there as raw
// bytes (frame.raw) and colorize's three tables as text (tables.txt: red,
// green and blue, 256 numbers a line) so bench/master_fx_ratio.sh can run
// ffmpeg on the very same input and tables.
#include "core/core_state.h"
#include "core/frame_pool.h"
#include "gfxlib/gfx_tables.h"
#include "mixer/effects/mixer_effects.h"
#include "mixer/fader_maps.h"
#include "mixer/mixer.h"

#include "bench_frames.h"
#include "bench_loop.h"

#include <benchmark/benchmark.h>
#include <omp.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int FW = 1920, FH = 1080;
constexpr size_t pixels = (size_t)FW * FH;

struct master_setup {
    std::vector<uint32_t> pristine = std::vector<uint32_t>(pixels), mix = std::vector<uint32_t>(pixels);
    std::vector<uint32_t> out = std::vector<uint32_t>(pixels), work = std::vector<uint32_t>(pixels);
    std::vector<uint32_t> accumulation = std::vector<uint32_t>(pixels);
    std::vector<uint32_t> ring = std::vector<uint32_t>(pixels * 17);
    std::vector<uint8_t> map = std::vector<uint8_t>(pixels), fader = std::vector<uint8_t>(pixels);
    std::vector<uint8_t> coltab_rows = bench_coltab_rows();
    int threads = bench_threads_from("MASTER_FX_BENCH_THREADS");

    master_setup()
    {
        x_res = FW;
        y_res = FH;
        omp_set_num_threads(threads);
        bench_video_frame(pristine.data(), FW, FH, 777);
        // A ring map: the squared distance from the centre.
        for (int y = 0; y < FH; y++)
            for (int x = 0; x < FW; x++) {
                const int dx = x - FW / 2, dy = y - FH / 2;
                fader[(size_t)y * FW + x] = (uint8_t)((dx * dx + dy * dy) / 256 & 255);
            }
        frame_pool[pool_coltab] = coltab_rows.data();
        frame_pool[pool_scratch] = work.data();
        frame_pool[pool_master_blur] = accumulation.data();
        frame_pool[pool_time_distort] = ring.data();
        frame_pool[pool_time_distort_map] = map.data();
        fader_maps[0].map = picture{gfx_kind_8bit, FW, FH, fader.data(), nullptr, nullptr, 0};
        mixer_fader_map_count = 1;
        mix_frame = mix.data();
        out_frame = out.data();
        mixer_reset();
        for (int k = 0; k < 256; k++)
            mixer_clamp_table[k] = (uint8_t)k, mixer_clamp_table[k + 256] = 255;
        colorize_settings();
        mixer_do_colorize();
        if (const char *dir = getenv("MASTER_FX_BENCH_FRAMES"))
            write_files(dir);
    }

    // A tint towards blue, lifted brightness and contrast and a key band.
    static void colorize_settings()
    {
        mixer_state.colorize = 90;
        mixer_state.colorize_color = 160;
        mixer_state.brightness = 100;
        mixer_state.contrast = 30;
        mixer_state.key_down = 96;
        mixer_state.key_up = 140;
        mixer_state.key_color = 41;
    }

    void write_files(const std::string &dir) const
    {
        bench_write_raw(dir + "/frame.raw", pristine);
        if (FILE *f = fopen((dir + "/tables.txt").c_str(), "w")) {
            for (int t : {2, 1, 0}) {
                for (int k = 0; k < 256; k++)
                    fprintf(f, "%d%c", colorize_tables[t][k], k < 255 ? ' ' : '\n');
            }
            fclose(f);
        }
    }
};

master_setup &setup()
{
    static master_setup s;
    return s;
}

void report(benchmark::State &state)
{
    state.counters["threads"] = setup().threads;
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)pixels * 4);
}

// The floor every effect stands on: one pass over the frame's bytes.
void bm_copy(benchmark::State &state)
{
    master_setup &s = setup();
    bench_copy_loop(state, out_frame, s.pristine.data(), pixels * 4);
    report(state);
}

void bm_colorize(benchmark::State &state)
{
    master_setup &s = setup();
    mixer_reset();
    master_setup::colorize_settings();
    memcpy(mix_frame, s.pristine.data(), pixels * 4);
    for (auto _ : state) {
        mixer_do_colorize();
        benchmark::ClobberMemory();
    }
    report(state);
}

// Strengths: motion 96 keeps 193 / 256 of the trail (lagfun's decay 0.75),
// the box blurs a window of 32.
struct blur_case {
    const char *mode;
    int32_t strength;
} const blur_cases[] = {
    {"motion", 96}, {"lumasatur", 96}, {"luma", 96}, {"horizontal", 32}, {"vertical", 32}, {"gausian", 32},
};

void bm_blur(benchmark::State &state)
{
    master_setup &s = setup();
    const blur_case &c = blur_cases[state.range(0)];
    mixer_blur_step(0, c.mode);
    for (auto _ : state) {
        state.PauseTiming();
        memcpy(mix_frame, s.pristine.data(), pixels * 4);
        state.ResumeTiming();
        if (mixer_blur_step(c.strength, c.mode))
            std::swap(mix_frame, frame_pool[pool_master_blur]);
        benchmark::ClobberMemory();
    }
    state.SetLabel(c.mode);
    report(state);
}

// Type 1 over the fader map, type 2 over it, type 3 over the frame's own
// brightness; every turn stores the frame, distorts and advances.
void bm_time_distort(benchmark::State &state)
{
    master_setup &s = setup();
    mixer_reset();
    mixer_state.time_distort_type = (int32_t)state.range(0);
    mixer_state.time_distort = 127;
    for (auto _ : state) {
        state.PauseTiming();
        memcpy(out_frame, s.pristine.data(), pixels * 4);
        state.ResumeTiming();
        time_distort_step();
        benchmark::ClobberMemory();
    }
    state.SetLabel(state.range(0) == 1 ? "norm" : state.range(0) == 2 ? "fast" : "framemap");
    report(state);
}

BENCHMARK(bm_copy)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(bm_colorize)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(bm_blur)->DenseRange(0, 5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(bm_time_distort)->DenseRange(1, 3)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
