// What the posteffect stage benchmarks share: a 1920 x 1080 channel frame
// restored from a pristine video frame before every run (the stages work in
// place or swap), the scratch frame and the blend table in the frame pool,
// the OpenMP team from an environment variable, and one row per measured
// case with the set's parameters it needs.
#pragma once

#include "bench_frames.h"
#include "bench_isa.h"
#include "bench_loop.h"

#include "core/core_state.h"
#include "core/frame_pool.h"
#include "core/mem.h"
#include "core/source.h"
#include "gfxlib/gfx_tables.h"
#include "posteffects/posteffects.h"

#include <benchmark/benchmark.h>
#include <omp.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>
#include <vector>

constexpr int bench_stage_width = 1920, bench_stage_height = 1080;
constexpr size_t bench_stage_pixels = (size_t)bench_stage_width * bench_stage_height;

// The frames start where the engine's do, on a 64-byte line, or
// BENCH_FRAME_SHIFT bytes (a multiple of 4, below 64) past one: 16 puts
// them where calloc's large blocks started before the engine aligned its
// frames, so one build times both.
template <class T> struct bench_line_allocator {
    using value_type = T;
    bench_line_allocator() = default;
    template <class U> bench_line_allocator(const bench_line_allocator<U> &) {}
    static size_t shift()
    {
        static const size_t bytes = [] {
            const char *v = getenv("BENCH_FRAME_SHIFT");
            return v ? (size_t)std::clamp(atoi(v), 0, 60) & ~(size_t)3 : 0;
        }();
        return bytes;
    }
    T *allocate(size_t n)
    {
        auto *block = static_cast<uint8_t *>(mem_block_new(n * sizeof(T) + mem_line_bytes, false));
        if (!block)
            throw std::bad_alloc();
        return reinterpret_cast<T *>(block + shift());
    }
    void deallocate(T *p, size_t) { mem_block_free(reinterpret_cast<uint8_t *>(p) - shift()); }
    template <class U> bool operator==(const bench_line_allocator<U> &) const { return true; }
};
using bench_line_frame = std::vector<uint32_t, bench_line_allocator<uint32_t>>;

struct bench_stage_frames {
    bench_line_frame pristine = bench_line_frame(bench_stage_pixels);
    bench_line_frame frame = bench_line_frame(bench_stage_pixels);
    bench_line_frame work = bench_line_frame(bench_stage_pixels);
    std::vector<uint8_t> coltab_rows = std::vector<uint8_t>(coltab_bytes);
    void *frame_ptr = frame.data();
    posteffect_set set{};
    int threads;

    // The team comes from `threads_variable` (default 1). BENCH_ISA_CAP
    // (0 portable, 1 AVX2, 2 AVX-512) caps the instruction set every stage
    // runs at, so an older processor's clones are timed on this one.
    explicit bench_stage_frames(const char *threads_variable) : threads(bench_threads_from(threads_variable))
    {
        bench_isa_cap_from_env();
        x_res = bench_stage_width;
        y_res = bench_stage_height;
        omp_set_num_threads(threads);
        bench_video_frame(pristine.data(), bench_stage_width, bench_stage_height, 777);
        bench_coltab(coltab_rows);
        frame_pool[pool_coltab] = coltab_rows.data();
        frame_pool[pool_scratch] = work.data();
    }
};

// A rectangle of the frame, in pixels.
struct bench_stage_rect {
    int x = 0, y = 0, width = bench_stage_width, height = bench_stage_height;
};

struct bench_stage_case {
    const char *name;
    void (*stage)(source_ctx *);
    std::function<void(posteffect_set &)> setup;
    // Before every run (outside the timing): what a changing parameter does.
    std::function<void(posteffect_set &)> each = [](posteffect_set &) {};
    // What the stage can write, restored before every run: a stage that
    // works on a small picture takes microseconds, and restoring the whole
    // frame (a millisecond, outside the timing) would make a sample of
    // 0.1 s timed last tens of seconds.
    bench_stage_rect writes = {};
};

// Rectangle r of the frame put back from the pristine frame, its rows over
// the team as the stage before it in a chain would have written them: put
// back by one thread, the whole frame sat in that thread's caches, and on
// eight threads every stage fetched its rows from there (twice the time).
inline void bench_stage_restore(bench_stage_frames &f, const bench_stage_rect &r)
{
    auto *frame = static_cast<uint32_t *>(f.frame_ptr);
    rows_for(r.y, r.y + r.height, [&](int64_t y) {
        const size_t at = (size_t)y * bench_stage_width + (size_t)r.x;
        memcpy(frame + at, f.pristine.data() + at, (size_t)r.width * 4);
    });
}

// The floor the stages are set beside: a plain copy of the frame.
inline void bench_stage_copy(benchmark::State &state, bench_stage_frames &f)
{
    bench_copy_loop(state, f.work.data(), f.pristine.data(), bench_stage_pixels * 4);
    bench_report(state, f.threads, bench_stage_pixels * 4);
}

// The same copy timed as a stage is (bench_stage_run): the frame put back
// before every run, outside the timing, then copied into the other frame.
// The copy then reads what the put-back has just written, as the stage
// reads it, and pays the same pauses of the timing; beside bm_copy it shows
// what those cost a stage that does no more than copy.
inline void bench_stage_copy_restored(benchmark::State &state, bench_stage_frames &f)
{
    const int team = rows_team_size();
    // A stage that swapped left the frame in the other buffer.
    void *to = f.frame_ptr == f.work.data() ? static_cast<void *>(f.frame.data()) : f.work.data();
    bench_restored_loop(
        state, [&] { bench_stage_restore(f, {}); },
        [&] { bench_copy_slices(to, f.frame_ptr, bench_stage_pixels * 4, team); });
    state.counters["copy_threads"] = (double)team;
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
    bench_restored_loop(
        state,
        [&] {
            bench_stage_restore(f, sc.writes);
            sc.each(f.set);
        },
        [&] { sc.stage(&c); });
    state.SetLabel(sc.name);
    bench_report(state, f.threads, bench_stage_pixels * 4);
}
