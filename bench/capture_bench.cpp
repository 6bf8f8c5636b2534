// The capture source's two full-frame costs: the YUYV conversion of a
// 1920 x 1080 frame into a ring slot, and the scale-map path drawing that
// slot onto a 1280 x 720 frame; a plain copy of the same bytes beside each.
// bench/capture_ratio.sh compares both with ffmpeg on the same data.
#include "core/config.h"
#include "core/core_state.h"
#include "core/source.h"
#include "platform/plat_capture.h"
#include "sources/picture/capture.h"
#include "sources/picture/picture_sources.h"

#include <benchmark/benchmark.h>

#include <array>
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
    for (auto _ : state)
        capture_store_frame(b.yuyv.data(), b.yuyv.size());
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)b.yuyv.size());
}

void bm_copy_yuyv_1080(benchmark::State &state)
{
    std::vector<uint8_t> to((size_t)1920 * 1080 * 4);
    auto &b = capture_bench();
    for (auto _ : state) {
        memcpy(to.data(), b.yuyv.data(), b.yuyv.size());
        memcpy(to.data() + b.yuyv.size(), b.yuyv.data(), b.yuyv.size());
        benchmark::ClobberMemory();
    }
}

void bm_capture_scale_720(benchmark::State &state)
{
    auto &b = capture_bench();
    std::vector<uint32_t> frame((size_t)x_res * y_res);
    void *frame_ptr = frame.data();
    for (auto _ : state) {
        source_ctx ctx;
        ctx.params = b.block.data();
        ctx.frame = &frame_ptr;
        capture_handler(msg_render, &ctx);
    }
}

void bm_copy_720(benchmark::State &state)
{
    std::vector<uint32_t> from((size_t)1280 * 720), to(from.size());
    for (auto _ : state) {
        memcpy(to.data(), from.data(), to.size() * 4);
        benchmark::ClobberMemory();
    }
}

} // namespace

BENCHMARK(bm_capture_yuyv_1080)->Unit(benchmark::kMillisecond);
BENCHMARK(bm_copy_yuyv_1080)->Unit(benchmark::kMillisecond);
BENCHMARK(bm_capture_scale_720)->Unit(benchmark::kMillisecond);
BENCHMARK(bm_copy_720)->Unit(benchmark::kMillisecond);
