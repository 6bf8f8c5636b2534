// The whole-frame passes of a heavy turn at 1920 x 1080, each against a
// plain copy of the same bytes: the frame copy and clear (bands over the
// team), the hue turn, the gausian pass across, the gapper's average, the
// offset remap, the colorize pass (neutral and tinted), flip, mirror and
// the lumakey fader's blend and the scene fade's cross; and a chain of row
// stages one by one against the same stages fused band by band.
// The kernels with wider clones run at each instruction set (the "isa"
// counter: 0 portable, 1 AVX2, 2 AVX-512). The copy floor is memcpy on one
// thread and in bands on the team; the OpenMP team size is set explicitly
// and reported as "threads".
#include "core/core_state.h"
#include "core/frame_pool.h"
#include "core/source.h"
#include "gfxlib/gfx_isa.h"
#include "gfxlib/gfx_tables.h"
#include "mixer/effects/fx_scene.h"
#include "mixer/effects/mixer_effects.h"
#include "mixer/faders/fader_modes.h"
#include "mixer/mixer.h"
#include "posteffects/posteffects.h"
#include "posteffects/posteffects_blur.h"
#include "posteffects/posteffects_colour.h"
#include "posteffects/posteffects_resources.h"
#include "posteffects/stages/posteffects_stages.h"

#include <benchmark/benchmark.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Frames and tables of one run; the pool slots the kernels read point at
// them while it lasts.
struct frame_rig {
    std::vector<uint32_t> a, b, c, store0, store1;
    std::vector<uint8_t> table;
    explicit frame_rig(benchmark::State &state)
    {
        x_res = 1920;
        y_res = 1080;
        omp_set_num_threads((int)state.range(0));
        state.counters["threads"] = (double)state.range(0);
        // Kernels with wider clones take the instruction set as a second
        // argument (0 portable, 1 AVX2, 2 AVX-512); the rest run the best.
        gfx_isa_cap = state.range(1);
        state.counters["isa"] = (double)gfx_isa();
        const size_t n = (size_t)x_res * y_res;
        a.resize(n);
        b.resize(n);
        c.resize(n);
        store0.assign(n, 0);
        store1.assign(n, 0);
        uint32_t s = 777;
        for (size_t i = 0; i < n; i++) {
            s = s * 1103515245u + 12345u;
            // A smooth picture with grain, as video.
            a[i] = (uint32_t)((i % 1920) * 255 / 1920 + (s >> 28)) << 16 | (uint32_t)((i / 1920) * 255 / 1080) << 8 |
                   (s >> 24 & 63);
        }
        table.resize(coltab_bytes);
        for (int k = 0; k < 384; k++)
            for (int v = 0; v < 256; v++)
                table[(size_t)k * 256 + v] = gfx_coltab_value(k < 256 ? k : 383 - k, v);
        frame_pool[pool_coltab] = table.data();
        frame_pool[pool_scratch] = c.data();
        posteffect_gapper_stores[0] = {store0.data(), store1.data()};
    }
    ~frame_rig()
    {
        gfx_isa_cap = gfx_isa_avx512;
        frame_pool[pool_coltab] = nullptr;
        frame_pool[pool_scratch] = nullptr;
        posteffect_gapper_stores[0] = {nullptr, nullptr};
    }
    void bytes(benchmark::State &state) const
    {
        state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)frame_bytes());
    }
};

void copy_floor_one_thread(benchmark::State &state)
{
    frame_rig rig(state);
    for (auto _ : state) {
        memcpy(rig.b.data(), rig.a.data(), frame_bytes());
        benchmark::DoNotOptimize(rig.b.data());
    }
    rig.bytes(state);
}

void frame_copy_bands(benchmark::State &state)
{
    frame_rig rig(state);
    for (auto _ : state) {
        frame_copy(rig.b.data(), rig.a.data());
        benchmark::DoNotOptimize(rig.b.data());
    }
    rig.bytes(state);
}

void frame_clear_bands(benchmark::State &state)
{
    frame_rig rig(state);
    for (auto _ : state) {
        frame_clear(rig.b.data());
        benchmark::DoNotOptimize(rig.b.data());
    }
    rig.bytes(state);
}

void hue_turn(benchmark::State &state)
{
    frame_rig rig(state);
    int32_t level = 96;
    for (auto _ : state) {
        posteffects_hue_rotate(rig.a.data(), level);
        level = (level + 97) % 384;
    }
    rig.bytes(state);
}

void gausian_across(benchmark::State &state)
{
    frame_rig rig(state);
    void *frame = rig.a.data();
    for (auto _ : state) {
        posteffects_blur_horizontal(&frame, 24, 0);
        benchmark::DoNotOptimize(frame);
    }
    frame_pool[pool_scratch] = nullptr;
    rig.bytes(state);
}

// A stage over the rig's first frame, once an iteration.
void stage_loop(benchmark::State &state, frame_rig &rig, posteffect_set &set, void (*stage)(source_ctx *))
{
    void *frame = rig.a.data();
    source_ctx ctx;
    ctx.params = &set;
    ctx.frame = &frame;
    for (auto _ : state) {
        stage(&ctx);
        benchmark::DoNotOptimize(frame);
    }
    rig.bytes(state);
}

void gapper_average(benchmark::State &state)
{
    frame_rig rig(state);
    posteffect_set set{};
    set.gapper = set.gapper_xfd = 1;
    set.gapper_frames = set.gapper_run = 4;
    stage_loop(state, rig, set, posteffects_stage_gapper);
}

// OFFSET at full level through a map that swirls the frame (sources
// scattered over a few hundred pixels, as the sample maps do).
void offset_full(benchmark::State &state)
{
    frame_rig rig(state);
    std::vector<int32_t> table((size_t)x_res * y_res);
    for (int32_t y = 0; y < y_res; y++)
        for (int32_t x = 0; x < x_res; x++) {
            const int32_t sx = std::clamp(x + (int32_t)(120 * std::sin(y * 0.013)), 0, x_res - 1);
            const int32_t sy = std::clamp(y + (int32_t)(90 * std::cos(x * 0.011)), 0, y_res - 1);
            table[(size_t)y * x_res + x] = (sy * x_res + sx) * 4;
        }
    posteffects_offsets[0].full_table = table.data();
    posteffects_offset_count = 1;
    posteffect_set set{};
    set.offset = 1;
    set.offset_level = 255;
    stage_loop(state, rig, set, posteffects_stage_offset);
    posteffects_offsets[0] = {};
    posteffects_offset_count = 0;
}

// The colorize pass at its neutral settings, or with a tint, brightness
// and contrast set (three table lookups a pixel).
void colorize_run(benchmark::State &state, bool tinted)
{
    frame_rig rig(state);
    mixer_reset();
    if (tinted) {
        mixer_state.colorize = 80;
        mixer_state.brightness = 70;
        mixer_state.contrast = 90;
    }
    void *saved_mix = mix_frame, *saved_out = out_frame;
    mix_frame = rig.a.data();
    out_frame = rig.b.data();
    for (auto _ : state) {
        mixer_do_colorize();
        benchmark::DoNotOptimize(out_frame);
    }
    mix_frame = saved_mix;
    out_frame = saved_out;
    mixer_reset();
    rig.bytes(state);
}

void colorize_neutral(benchmark::State &state)
{
    colorize_run(state, false);
}

void colorize_tinted(benchmark::State &state)
{
    colorize_run(state, true);
}

// FLIP (vertical) and MIRROR (across) in place, no fade.
void flip_mirror(benchmark::State &state, void (*stage)(source_ctx *), bool flip)
{
    frame_rig rig(state);
    posteffect_set set{};
    set.flip_ver = flip;
    set.mirror_hor = !flip;
    stage_loop(state, rig, set, stage);
}

void flip_ver(benchmark::State &state)
{
    flip_mirror(state, posteffects_stage_flip, true);
}

void mirror_hor(benchmark::State &state)
{
    flip_mirror(state, posteffects_stage_mirror, false);
}

// A chain of five row stages through the render, as one channel of the
// heavy scene runs them: MIRROR across, GAUSIAN across (24), SHIFT across
// (12), HUE (96) and GAPPER averaging (4). The third argument 0 runs them
// one by one (a region and a whole-frame pass each), else fused in bands
// of that many rows. Bytes count one frame a stage, so the rate compares
// with the copy floor pass for pass.
void row_chain(benchmark::State &state)
{
    frame_rig rig(state);
    posteffect_set set{};
    set.allfx = 1;
    for (int32_t i = 0; i < posteffect_stage_count; i++)
        set.order[i] = i;
    set.mirror_hor = 1;
    set.gausian = 1;
    set.gausian_size = 24;
    set.pos_x = 12;
    set.hue = 1;
    set.hue_level = 96;
    set.gapper = set.gapper_xfd = 1;
    set.gapper_frames = set.gapper_run = 4;
    const bool saved_fuse = posteffects_fuse;
    const int32_t saved_band = posteffects_fuse_band;
    const auto band = (int32_t)state.range(2);
    posteffects_fuse = band > 0;
    posteffects_fuse_band = std::max(1, band);
    state.counters["band"] = band;
    stage_loop(state, rig, set, posteffects_render);
    posteffects_fuse = saved_fuse;
    posteffects_fuse_band = saved_band;
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)frame_bytes() * 5);
}

// The lumakey fader's luma blend at the mid value: the rig's first frame
// keyed by the second's brightness into a copy of the first.
uint32_t *lumakey_left, *lumakey_right;

void *lumakey_left_input()
{
    return lumakey_left;
}

void *lumakey_right_input()
{
    return lumakey_right;
}

void lumakey_luma(benchmark::State &state)
{
    frame_rig rig(state);
    lumakey_left = rig.c.data();
    lumakey_right = rig.a.data();
    void *saved_left = frame_pool[pool_fader_left], *saved_right = frame_pool[pool_fader_right];
    frame_pool[pool_fader_left] = reinterpret_cast<void *>(lumakey_left_input);
    frame_pool[pool_fader_right] = reinterpret_cast<void *>(lumakey_right_input);
    mixer_reset();
    mixer_state.fader[0].key_level = 40;
    fader_ctx ctx;
    ctx.value = 128;
    ctx.kind = 1;
    snprintf(ctx.param, sizeof ctx.param, "luma");
    const fader_mode *mode = fader_mode_find("lumakey");
    for (auto _ : state) {
        mode->handler(fader_msg_render, &ctx);
        benchmark::DoNotOptimize(lumakey_left);
    }
    frame_pool[pool_fader_left] = saved_left;
    frame_pool[pool_fader_right] = saved_right;
    rig.bytes(state);
}

// The scene fade's cross of a snapshot and the live frame at the midpoint.
void scene_fade_cross(benchmark::State &state)
{
    frame_rig rig(state);
    for (auto _ : state) {
        fx_scene_fade_cross_frames(rig.c.data(), rig.a.data(), rig.b.data(), 128);
        benchmark::DoNotOptimize(rig.c.data());
    }
    rig.bytes(state);
}

// One thread, two (the small machine) and all, at the best instruction set.
void team_sizes(benchmark::internal::Benchmark *b)
{
    for (int threads : {1, 2, omp_get_num_procs()})
        b->Args({threads, gfx_isa_avx512});
    b->UseRealTime()->Unit(benchmark::kMillisecond);
}

// The same at every instruction set, for the kernels with wider clones.
void team_sizes_isa(benchmark::internal::Benchmark *b)
{
    for (int isa = gfx_isa_portable; isa <= gfx_isa_avx512; isa++)
        for (int threads : {1, 2, omp_get_num_procs()})
            b->Args({threads, isa});
    b->UseRealTime()->Unit(benchmark::kMillisecond);
}

// The row chain one by one and in bands of 1 to 16 rows, on the team
// sizes, at the best instruction set.
void team_sizes_bands(benchmark::internal::Benchmark *b)
{
    for (int threads : {1, 2, omp_get_num_procs()})
        for (int band : {0, 1, 2, 4, 8, 16})
            b->Args({threads, gfx_isa_avx512, band});
    b->UseRealTime()->Unit(benchmark::kMillisecond);
}

} // namespace

BENCHMARK(copy_floor_one_thread)->Apply(team_sizes);
BENCHMARK(frame_copy_bands)->Apply(team_sizes);
BENCHMARK(frame_clear_bands)->Apply(team_sizes);
BENCHMARK(hue_turn)->Apply(team_sizes_isa);
BENCHMARK(gausian_across)->Apply(team_sizes_isa);
BENCHMARK(gapper_average)->Apply(team_sizes_isa);
BENCHMARK(offset_full)->Apply(team_sizes_isa);
BENCHMARK(colorize_neutral)->Apply(team_sizes);
BENCHMARK(colorize_tinted)->Apply(team_sizes_isa);
BENCHMARK(flip_ver)->Apply(team_sizes);
BENCHMARK(mirror_hor)->Apply(team_sizes);
BENCHMARK(row_chain)->Apply(team_sizes_bands);
BENCHMARK(lumakey_luma)->Apply(team_sizes_isa);
BENCHMARK(scene_fade_cross)->Apply(team_sizes_isa);
