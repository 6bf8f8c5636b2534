// Geneviz's composer on a 1920 x 1080 frame at the richest narrative stage
// with the whole 13 x 14 window drawn (every link, rectangles, full
// blocks, runners, node scenes), and the two shapes it draws most (filled
// discs, rectangle blends), which bench/compare_draw.sh sets against cairo.
#include "bench/geneviz_window.h"
#include "bench/geneviz_workload.h"
#include "core/core_state.h"
#include "core/engine_clock.h"
#include "core/source.h"
#include "gfxlib/gfx_tables.h"
#include "sources/generative/geneviz.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

using namespace geneviz_workload;

struct bench_frame {
    std::vector<uint8_t> blend_table = std::vector<uint8_t>(coltab_bytes);
    std::vector<uint32_t> frame = std::vector<uint32_t>((size_t)frame_w * frame_h, 0);
    std::vector<uint32_t> canvas = std::vector<uint32_t>((size_t)frame_w * frame_h, 0);
    bench_frame()
    {
        x_res = frame_w, y_res = frame_h;
        for (int k = 0; k < coltab_rows; k++)
            for (int v = 0; v < 256; v++)
                blend_table[k * 256 + v] = gfx_coltab_value(k < 256 ? k : 383 - k, v);
        coltab = blend_table.data();
        geneviz_canvas = canvas.data();
    }
};

void geneviz_compose(benchmark::State &state)
{
    bench_frame f;
    source_ctx load;
    geneviz_handler(msg_load, &load);
    geneviz_handler(msg_reset, &load);
    geneviz_state_record &S = geneviz_state;
    S.narativ = S.time_ctl = 127, S.chaos = 40, S.speed = 90, S.snd1 = 60, S.snd2 = 30;
    geneviz_window();
    // Every link of the window, then the lists as a frame finds them.
    geneviz_window_fill();
    geneviz_upkeep();
    geneviz_rect_pass();
    geneviz_pairing();
    geneviz_runners_step();
    geneviz_block_pass();
    geneviz_shade_rebuild(geneviz_grid, geneviz_shade_map);
    engine_time = 1000;
    for (auto _ : state) {
        geneviz_paint_scene(f.frame.data());
        benchmark::DoNotOptimize(f.frame.data());
    }
}
BENCHMARK(geneviz_compose)->UseRealTime();

void geneviz_discs(benchmark::State &state)
{
    bench_frame f;
    const std::vector<disc> list = discs();
    const uint8_t rgb[3] = {255, 32, 32};
    for (auto _ : state)
        for (const disc &d : list)
            geneviz_fill_disc(f.frame.data(), d.x, d.y, d.r, rgb);
    state.SetItemsProcessed(state.iterations() * disc_count);
}
BENCHMARK(geneviz_discs);

void geneviz_blends(benchmark::State &state)
{
    bench_frame f;
    const std::vector<box> list = boxes();
    const uint8_t rgb[3] = {40, 200, 120};
    for (auto _ : state)
        for (const box &b : list)
            geneviz_blend_rect(f.frame.data(), b.x0, b.y0, b.x1, b.y1, rgb, blend_weight);
    state.SetItemsProcessed(state.iterations() * blend_count);
}
BENCHMARK(geneviz_blends);

}  // namespace
