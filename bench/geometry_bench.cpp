// The geometry stages at 1920 x 1080: LENS/TWIRL, 3D SPHERE, VERTICAL 3D,
// 3D PLANE, STRETCH, KALEIDO, MOSAIC, MOSAIC 8/16, BLOCK SWAP and RASTER,
// each beside a plain copy of the same bytes. The OpenMP team is set by
// GEOM_BENCH_THREADS (default 1) and reported as a counter; BENCH_ISA_CAP
// holds the kernels to an instruction set. With
// GEOM_BENCH_FRAMES set to a folder the input frame goes there as raw
// 32-bit pixels (frame.raw) so bench/geometry_ratio.sh can hand ffmpeg the
// very same bytes.
#include "bench_frames.h"
#include "bench_isa.h"
#include "bench_loop.h"

#include "core/core_state.h"
#include "core/frame_pool.h"
#include "core/input_event.h"
#include "core/rows.h"
#include "core/source.h"
#include "gfxlib/gfx_tables.h"
#include "posteffects/posteffects.h"
#include "posteffects/posteffects_tables.h"
#include "posteffects/stages/posteffects_stages.h"

#include <benchmark/benchmark.h>
#include <omp.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int FW = 1920, FH = 1080;
constexpr size_t pixels = (size_t)FW * FH;

int bench_threads()
{
    const char *t = getenv("GEOM_BENCH_THREADS");
    return t ? std::max(1, atoi(t)) : 1;
}

// Everything the stages of render slot 0 read, at 1920 x 1080. The input
// is restored before every run, so each run filters the same picture.
struct geom_setup {
    std::vector<uint32_t> input = std::vector<uint32_t>(pixels), frame = std::vector<uint32_t>(pixels);
    std::vector<uint32_t> work = std::vector<uint32_t>(pixels), stage = std::vector<uint32_t>(pixels);
    std::vector<int32_t> lens = std::vector<int32_t>((size_t)FW * FW), twirl = std::vector<int32_t>((size_t)FW * FW);
    std::vector<uint8_t> coltab_rows = std::vector<uint8_t>(coltab_bytes);
    void *frame_ptr = frame.data();
    input_event mouse{};
    int threads = bench_threads();

    geom_setup()
    {
        x_res = FW;
        y_res = FH;
        omp_set_num_threads(threads);
        bench_isa_cap_from_env();
        // A picture with smooth areas and edges: gradients plus noise.
        bench_fill(reinterpret_cast<uint8_t *>(input.data()), pixels * 4, 4242);
        for (size_t i = 0; i < pixels; i++) {
            const uint32_t x = (uint32_t)(i % FW), y = (uint32_t)(i / FW);
            const uint32_t n = input[i] & 0x0F0F0F;
            input[i] = (((x * 255 / FW) << 16 | (y * 255 / FH) << 8 | ((x + y) & 255)) & 0xF0F0F0) | n;
        }
        for (int k = 0; k < 384; k++)
            for (int v = 0; v < 256; v++)
                coltab_rows[k * 256 + v] = gfx_coltab_value(k < 256 ? k : 383 - k, v);
        frame_pool[pool_coltab] = coltab_rows.data();
        frame_pool[pool_scratch] = work.data();
        frame_pool[pool_lens_tables] = twirl.data();
        frame_pool[pool_lens_tables + 4] = lens.data();
        stage_frames[0] = stage.data();
        posteffects_alloc_buffers();
        posteffects_build_cell_weights();
        mouse.x = FW / 2;
        mouse.y = FH / 2;
        if (const char *dir = getenv("GEOM_BENCH_FRAMES"))
            bench_write_raw(std::string(dir) + "/frame.raw", input);
    }
    source_ctx ctx(posteffect_set &set)
    {
        source_ctx c;
        c.params = &set;
        c.frame = &frame_ptr;
        c.input = &mouse;
        return c;
    }
};

geom_setup &setup()
{
    static geom_setup s;
    return s;
}

void report(benchmark::State &state)
{
    state.counters["threads"] = setup().threads;
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)pixels * 4);
}

void bm_copy(benchmark::State &state)
{
    geom_setup &s = setup();
    bench_copy_loop(state, s.work.data(), s.input.data(), pixels * 4);
    report(state);
}

// One stage per case: the set it runs with and its label.
struct geom_case {
    const char *label;
    void (*stage)(source_ctx *);
    void (*setup)(posteffect_set &);
};

const geom_case geom_cases[] = {
    {"lens 440", posteffects_stage_lens_twirl,
     [](posteffect_set &s) { s.lens_level = 200, s.lens_size = 440, s.lens_cache_level = -1; }},
    {"twirl 440", posteffects_stage_lens_twirl,
     [](posteffect_set &s) { s.twirl_mode = 1, s.twirl_level = 20, s.twirl_size = 440, s.twirl_cache_level = -1; }},
    {"3dsphere 128", posteffects_stage_sphere3d, [](posteffect_set &s) { s.sphere3d_size = 128; }},
    {"vertical3d line_luma", posteffects_stage_vertical3d, [](posteffect_set &s) { s.vertical3d_size = 60; }},
    {"vertical3d line_rgb", posteffects_stage_vertical3d,
     [](posteffect_set &s) { s.vertical3d_size = 60, s.vertical3d_type = 1; }},
    {"vertical3d alfa_luma", posteffects_stage_vertical3d,
     [](posteffect_set &s) { s.vertical3d_size = 30, s.vertical3d_type = 4; }},
    {"3dplane turned", posteffects_stage_plane3d,
     [](posteffect_set &s) {
         s.plane3d_angle_x = 220, s.plane3d_angle_y = 280, s.plane3d_angle_z = 256, s.plane3d_scale = 64;
     }},
    {"stretch skew_hor", posteffects_stage_stretch, [](posteffect_set &s) { s.stretch_level = 60, s.stretch_type = 2; }},
    {"kaleido v1 256", posteffects_stage_kaleido, [](posteffect_set &s) { s.kaleido_size = 256; }},
    {"kaleido v2 64", posteffects_stage_kaleido, [](posteffect_set &s) { s.kaleido_size = 64, s.kaleido_type = 1; }},
    {"mosaic sqr 16", posteffects_stage_mosaic, [](posteffect_set &s) { s.mosaic_size = 16; }},
    {"mosaic816 16", posteffects_stage_mosaic_816, [](posteffect_set &s) { s.mosaic816_type = 3; }},
    {"mosaic816 8_interpol", posteffects_stage_mosaic_816, [](posteffect_set &s) { s.mosaic816_type = 1; }},
    {"mosaic816 16_smooth", posteffects_stage_mosaic_816, [](posteffect_set &s) { s.mosaic816_type = 5; }},
    {"block_swap 64", posteffects_stage_block_swap,
     [](posteffect_set &s) { s.block_swap_size = 64, s.block_swap_rand = 128, s.block_swap_rand_seed = 23; }},
    {"raster 5", posteffects_stage_raster, [](posteffect_set &s) { s.raster_type = 5; }},
    {"raster 7", posteffects_stage_raster, [](posteffect_set &s) { s.raster_type = 7; }},
    {"vertical3d line_luma 20", posteffects_stage_vertical3d, [](posteffect_set &s) { s.vertical3d_size = 20; }},
    {"vertical3d line_rgb 20", posteffects_stage_vertical3d,
     [](posteffect_set &s) { s.vertical3d_size = 20, s.vertical3d_type = 1; }},
    {"vertical3d line_luma 255", posteffects_stage_vertical3d, [](posteffect_set &s) { s.vertical3d_size = 255; }},
    {"vertical3d line_rgb 255", posteffects_stage_vertical3d,
     [](posteffect_set &s) { s.vertical3d_size = 255, s.vertical3d_type = 1; }},
};

// The input is put back before every run (outside the timing), so a
// stage that works in place filters the same picture each time. It is put
// back over the team, as the stage before in a chain leaves it: put back
// by one thread, every row would sit in that thread's caches and the other
// threads would fetch theirs from there.
void bm_stage(benchmark::State &state)
{
    geom_setup &s = setup();
    const geom_case &k = geom_cases[state.range(0)];
    posteffect_set set{};
    k.setup(set);
    source_ctx c = s.ctx(set);
    for (auto _ : state) {
        state.PauseTiming();
        rows_for(0, FH, [&](int64_t y) {
            memcpy(static_cast<uint32_t *>(s.frame_ptr) + (size_t)y * FW, s.input.data() + (size_t)y * FW, FW * 4);
        });
        state.ResumeTiming();
        k.stage(&c);
        benchmark::ClobberMemory();
    }
    state.SetLabel(k.label);
    report(state);
}

BENCHMARK(bm_copy)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(bm_stage)->DenseRange(0, (int)(sizeof geom_cases / sizeof geom_cases[0]) - 1)
    ->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
