// What the posteffect stage benchmarks share: a 1920 x 1080 channel frame
// restored from a pristine video frame before every run (the stages work in
// place or swap), the scratch frame and the blend table in the frame pool,
// the OpenMP team from an environment variable, and one row per measured
// case with the set's parameters it needs.
#pragma once

#include "bench_frames.h"
#include "bench_loop.h"

#include "core/core_state.h"
#include "core/frame_pool.h"
#include "core/source.h"
#include "gfxlib/gfx_isa.h"
#include "gfxlib/gfx_tables.h"
#include "posteffects/posteffects.h"

#include <benchmark/benchmark.h>
#include <omp.h>

#include <functional>
#include <vector>

constexpr int bench_stage_width = 1920, bench_stage_height = 1080;
constexpr size_t bench_stage_pixels = (size_t)bench_stage_width * bench_stage_height;

struct bench_stage_frames {
    std::vector<uint32_t> pristine = std::vector<uint32_t>(bench_stage_pixels);
    std::vector<uint32_t> frame = std::vector<uint32_t>(bench_stage_pixels);
    std::vector<uint32_t> work = std::vector<uint32_t>(bench_stage_pixels);
    std::vector<uint8_t> coltab_rows = std::vector<uint8_t>(coltab_bytes);
    void *frame_ptr = frame.data();
    posteffect_set set{};
    int threads;

    // The team comes from `threads_variable` (default 1). BENCH_ISA_CAP
    // (0 portable, 1 AVX2, 2 AVX-512) caps the instruction set every stage
    // runs at, so an older processor's clones are timed on this one.
    explicit bench_stage_frames(const char *threads_variable) : threads(bench_threads_from(threads_variable))
    {
        if (const char *cap = getenv("BENCH_ISA_CAP"))
            gfx_isa_cap = std::clamp(atoi(cap), (int)gfx_isa_portable, (int)gfx_isa_avx512);
        x_res = bench_stage_width;
        y_res = bench_stage_height;
        omp_set_num_threads(threads);
        bench_video_frame(pristine, bench_stage_width, bench_stage_height);
        bench_coltab(coltab_rows);
        frame_pool[pool_coltab] = coltab_rows.data();
        frame_pool[pool_scratch] = work.data();
    }
};

struct bench_stage_case {
    const char *name;
    void (*stage)(source_ctx *);
    std::function<void(posteffect_set &)> setup;
    // Before every run (outside the timing): what a changing parameter does.
    std::function<void(posteffect_set &)> each = [](posteffect_set &) {};
};

// The floor the stages are set beside: a plain copy of the frame.
inline void bench_stage_copy(benchmark::State &state, bench_stage_frames &f)
{
    bench_copy_loop(state, f.work.data(), f.pristine.data(), bench_stage_pixels * 4);
    bench_report(state, f.threads, bench_stage_pixels * 4);
}

// Times one case on the restored frame with the set as the caller left it
// and then the case's own setup.
inline void bench_stage_run(benchmark::State &state, bench_stage_frames &f, const bench_stage_case &sc)
{
    sc.setup(f.set);
    source_ctx c;
    c.params = &f.set;
    c.frame = &f.frame_ptr;
    bench_restored_loop(state, f.frame_ptr, f.pristine.data(), bench_stage_pixels * 4, [&] { sc.each(f.set); },
                        [&] { sc.stage(&c); });
    state.SetLabel(sc.name);
    bench_report(state, f.threads, bench_stage_pixels * 4);
}
