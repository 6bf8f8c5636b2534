// The remap stages FLIP, SHIFT and OFFSET and the ten stage blend modes at
// 1920 x 1080, each beside a plain copy of the same bytes. The OpenMP team
// is set by REMAP_BENCH_THREADS (default 1) and reported as a counter.
// With REMAP_BENCH_FRAMES set to a folder, the frames and the offset maps
// go there as raw bytes (frame.raw, stage.raw as 32-bit pixels; xmap.raw,
// ymap.raw as 8-bit maps) so bench/remap_ratio.sh can run ffmpeg's hflip,
// vflip, displace and blend on the very same input.
#include "bench_loop.h"

#include "core/core_state.h"
#include "core/frame_pool.h"
#include "core/source.h"
#include "gfxlib/gfx_tables.h"
#include "posteffects/posteffects.h"
#include "posteffects/posteffects_blend.h"
#include "posteffects/posteffects_resources.h"
#include "posteffects/stages/posteffects_stages.h"

#include <benchmark/benchmark.h>
#include <omp.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int FW = 1920, FH = 1080;
constexpr size_t pixels = (size_t)FW * FH;

void fill(uint8_t *p, size_t n, uint32_t seed)
{
    uint32_t s = seed;
    for (size_t i = 0; i < n; i++) {
        s = s * 214013 + 2531011;
        p[i] = (uint8_t)(s >> 16);
    }
}

template <class T> void write_raw(const char *dir, const char *name, const std::vector<T> &v)
{
    if (FILE *f = fopen((std::string(dir) + "/" + name).c_str(), "wb")) {
        fwrite(v.data(), sizeof(T), v.size(), f);
        fclose(f);
    }
}

int bench_threads()
{
    const char *t = getenv("REMAP_BENCH_THREADS");
    return t ? std::max(1, atoi(t)) : 1;
}

// Everything a stage of render slot 0 reads, at 1920 x 1080.
struct remap_setup {
    std::vector<uint32_t> frame = std::vector<uint32_t>(pixels), stage = std::vector<uint32_t>(pixels);
    std::vector<uint32_t> work = std::vector<uint32_t>(pixels), spare = std::vector<uint32_t>(pixels);
    std::vector<uint32_t> table = std::vector<uint32_t>(pixels);
    // The copy floor's own frame: the stages that swap move frame_ptr onto
    // work, and a copy of a frame onto itself costs nothing.
    std::vector<uint32_t> copy_to = std::vector<uint32_t>(pixels);
    std::vector<uint8_t> xmap = std::vector<uint8_t>(pixels), ymap = std::vector<uint8_t>(pixels);
    std::vector<int32_t> full = std::vector<int32_t>(pixels);
    std::vector<uint8_t> coltab_rows = std::vector<uint8_t>(coltab_bytes);
    void *frame_ptr = frame.data();
    posteffect_set set{};
    int threads = bench_threads();

    remap_setup()
    {
        x_res = FW;
        y_res = FH;
        omp_set_num_threads(threads);
        fill(reinterpret_cast<uint8_t *>(frame.data()), pixels * 4, 12345);
        fill(reinterpret_cast<uint8_t *>(stage.data()), pixels * 4, 54321);
        // A ripple: every pixel moves a little, as an offset map does.
        for (int y = 0; y < FH; y++)
            for (int x = 0; x < FW; x++) {
                xmap[(size_t)y * FW + x] = (uint8_t)(x * 255 / (FW - 1) + ((y / 8) & 7) - 4);
                ymap[(size_t)y * FW + x] = (uint8_t)(y * 255 / (FH - 1) + ((x / 8) & 7) - 4);
            }
        posteffects_offset_build(full.data(), xmap.data(), ymap.data(), 255, false);
        posteffects_offsets[0].h = {1, FW, FH, xmap.data(), nullptr, nullptr, 0};
        posteffects_offsets[0].v = {1, FW, FH, ymap.data(), nullptr, nullptr, 0};
        posteffects_offsets[0].full_table = full.data();
        posteffects_offset_count = 1;
        for (int k = 0; k < 384; k++)
            for (int v = 0; v < 256; v++)
                coltab_rows[k * 256 + v] = gfx_coltab_value(k < 256 ? k : 383 - k, v);
        frame_pool[pool_coltab] = coltab_rows.data();
        frame_pool[pool_scratch] = work.data();
        frame_pool[pool_offset_map] = table.data();
        frame_pool[pool_feedback] = stage.data();
        stage_frames[0] = spare.data();
        if (const char *dir = getenv("REMAP_BENCH_FRAMES")) {
            write_raw(dir, "frame.raw", frame);
            write_raw(dir, "stage.raw", stage);
            write_raw(dir, "xmap.raw", xmap);
            write_raw(dir, "ymap.raw", ymap);
        }
    }
    source_ctx ctx()
    {
        source_ctx c;
        c.params = &set;
        c.frame = &frame_ptr;
        return c;
    }
};

remap_setup &setup()
{
    static remap_setup s;
    return s;
}

void report(benchmark::State &state)
{
    state.counters["threads"] = setup().threads;
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)pixels * 4);
}

void bm_copy(benchmark::State &state)
{
    remap_setup &s = setup();
    bench_copy_loop(state, s.copy_to.data(), s.frame_ptr, pixels * 4);
    report(state);
}

void bm_flip(benchmark::State &state)
{
    remap_setup &s = setup();
    s.set = {};
    s.set.flip_hor = state.range(0) == 0;
    s.set.flip_ver = state.range(0) == 1;
    source_ctx c = s.ctx();
    for (auto _ : state) {
        posteffects_stage_flip(&c);
        benchmark::ClobberMemory();
    }
    state.SetLabel(state.range(0) == 0 ? "hor" : "ver");
    report(state);
}

void bm_shift(benchmark::State &state)
{
    remap_setup &s = setup();
    s.set = {};
    s.set.pos_x = 333;
    s.set.pos_y = 77;
    source_ctx c = s.ctx();
    for (auto _ : state) {
        posteffects_stage_shift(&c);
        benchmark::ClobberMemory();
    }
    report(state);
}

// Level 255 reads the start-up's table; level 200 the slot's cached one.
void bm_offset(benchmark::State &state)
{
    remap_setup &s = setup();
    s.set = {};
    s.set.offset = 1;
    s.set.offset_level = (int32_t)state.range(0);
    s.set.offset_cache_level = s.set.offset_cache_map = -1;
    source_ctx c = s.ctx();
    for (auto _ : state) {
        posteffects_stage_offset(&c);
        benchmark::ClobberMemory();
    }
    report(state);
}

const char *blend_names[] = {"cross", "lumakey", "lumashade", "colorize", "add",
                             "addsatur", "dif", "offset", "lumacut", "lumacutinv"};

// One blend at level 128 (offset at 127, its largest displacement), up.
void bm_blend(benchmark::State &state)
{
    remap_setup &s = setup();
    s.set = {};
    const uint8_t mode = (uint8_t)state.range(0);
    source_ctx c = s.ctx();
    for (auto _ : state) {
        int32_t level = mode == 7 ? 127 : 128;
        posteffects_blend(&c, &frame_pool[pool_feedback], level, 0, 0, 64, mode);
        benchmark::ClobberMemory();
    }
    state.SetLabel(blend_names[mode]);
    report(state);
}

BENCHMARK(bm_copy)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(bm_flip)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(bm_shift)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(bm_offset)->Arg(255)->Arg(200)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(bm_blend)->DenseRange(0, 9)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
