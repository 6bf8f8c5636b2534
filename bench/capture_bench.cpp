// The capture source's two full-frame costs: the YUYV conversion of a
// 1920 x 1080 frame into a ring slot, and the scale-map path drawing that
// slot onto a 1280 x 720 frame; a plain copy of the same bytes beside each.
// bench/capture_ratio.sh compares both with ffmpeg on the same data: it
// names the raw frame in CAPTURE_BENCH_FRAME (1920 x 1080 YUYV); without it
// the synthetic device's pattern is converted. The argument of each
// benchmark is the OpenMP thread count, reported in its name.
#include "bench_teams.h"

#include "core/config.h"
#include "core/core_state.h"
#include "core/source.h"
#include "platform/plat_capture.h"
#include "sources/picture/capture.h"
#include "sources/picture/picture_sources.h"

#include <benchmark/benchmark.h>

#include <omp.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

struct capture_bench_setup {
    std::array<uint8_t, 64> block{};
    std::vector<uint8_t> yuyv;
    capture_bench_setup()
    {
        x_res = 1280;
        y_res = 720;
        config_clear();
        config_add_line("capture_buffer_size=2");
        plat_capture_synthetic.enabled = true;
        plat_capture_synthetic.interval_ms = 0;
        plat_capture_synthetic.format = {1920, 1080, 16, plat_capture_yuy2, 3840};
        source_ctx load;
        capture_handler(msg_load, &load);
        source_ctx reset;
        capture_handler(msg_reset, &reset);
        memcpy(block.data(), reset.default_block, 24);
        plat_capture_pattern(plat_capture_synthetic.format, 0, yuyv);
        if (const char *path = getenv("CAPTURE_BENCH_FRAME")) {
            FILE *f = fopen(path, "rb");
            if (!f || fread(yuyv.data(), 1, yuyv.size(), f) != yuyv.size()) {
                fprintf(stderr, "capture_bench: %s does not hold a 1920x1080 YUYV frame\n", path);
                exit(1);
            }
            fclose(f);
        }
    }
};

capture_bench_setup &capture_bench() 
{
    static capture_bench_setup setup;
    return setup;
}

void bm_capture_yuyv_1080(benchmark::State &state)
{
    auto &b = capture_bench();
    omp_set_num_threads((int)state.range(0));
    for (auto _ : state)
        capture_store_frame(b.yuyv.data(), b.yuyv.size());
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)b.yuyv.size());
}

void bm_copy_yuyv_1080(benchmark::State &state)
{
    // The conversion's traffic: the YUYV frame read, twice its size written;
    // rows split over the threads as the conversion splits them.
    std::vector<uint8_t> to((size_t)1920 * 1080 * 4);
    auto &b = capture_bench();
    const size_t row = 1920 * 2;
    omp_set_num_threads((int)state.range(0));
    for (auto _ : state) {
#pragma omp parallel for schedule(static)
        for (int y = 0; y < 1080; y++) {
            memcpy(to.data() + y * row * 2, b.yuyv.data() + y * row, row);
            memcpy(to.data() + y * row * 2 + row, b.yuyv.data() + y * row, row);
        }
        benchmark::ClobberMemory();
    }
}

void bm_capture_scale_720(benchmark::State &state)
{
    auto &b = capture_bench();
    std::vector<uint32_t> frame((size_t)x_res * y_res);
    void *frame_ptr = frame.data();
    omp_set_num_threads((int)state.range(0));
    for (auto _ : state) {
        source_ctx ctx;
        ctx.params = b.block.data();
        ctx.frame = &frame_ptr;
        capture_handler(msg_render, &ctx);
    }
}

void bm_copy_720(benchmark::State &state)
{
    std::vector<uint32_t> from((size_t)1280 * 720, 1), to(from.size());
    omp_set_num_threads((int)state.range(0));
    for (auto _ : state) {
#pragma omp parallel for schedule(static)
        for (int y = 0; y < 720; y++)
            memcpy(to.data() + y * 1280, from.data() + y * 1280, 1280 * 4);
        benchmark::ClobberMemory();
    }
}

} // namespace

BENCHMARK(bm_capture_yuyv_1080)->Arg(1)->Arg(2)->Arg(4)->Apply(bench_teams_all)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(bm_copy_yuyv_1080)->Arg(1)->Arg(2)->Arg(4)->Apply(bench_teams_all)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(bm_capture_scale_720)->Arg(1)->Arg(2)->Arg(4)->Apply(bench_teams_all)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(bm_copy_720)->Arg(1)->Arg(2)->Arg(4)->Apply(bench_teams_all)->Unit(benchmark::kMillisecond)->UseRealTime();
