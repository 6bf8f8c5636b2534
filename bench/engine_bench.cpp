// One turn of the main loop at 1920x1080 with four synthetic channels, in
// the three render-worker modes: with channels that fill their frame (the
// turn as the show pays for it) and with channels that draw nothing (the
// turn's own cost and the worker hand-over alone).
#include "core/core_state.h"
#include "core/engine_clock.h"
#include "core/engine/engine_frames.h"
#include "core/engine/engine_loop.h"
#include "core/engine_settings.h"
#include "core/log.h"
#include "core/engine/render_workers.h"
#include "core/engine/source_registry.h"
#include "mixer/mixer.h"

#include <benchmark/benchmark.h>

#include <cstring>

namespace {

bool channels_draw;

void synthetic_handler(uint8_t code, source_ctx *ctx)
{
    if (code == msg_render && channels_draw && ctx->frame && *ctx->frame) {
        uint32_t colour = 0x102030u * (ctx->slot + 1);
        uint32_t *pixels = static_cast<uint32_t *>(*ctx->frame);
        for (size_t i = 0, n = (size_t)x_res * (size_t)y_res; i < n; i++)
            pixels[i] = colour + (uint32_t)i;
    }
    source_answer(ctx, nullptr, 0);
}

source_entry synthetic_rows[] = {
    {synthetic_handler, "synthetic", "synth", 1, 0, "=SYN", nullptr, nullptr, nullptr, 0},
    {nullptr, nullptr, nullptr, 0, 0, nullptr, nullptr, nullptr, nullptr, 0},
};

// The channel slots the mixer would make.
const int channel_slots[] = {8, 9, 10, 11, 44, 45, 46, 47};

void turn_bench(benchmark::State &state)
{
    x_res = 1920;
    y_res = 1080;
    channels_draw = state.range(1) != 0;
    engine_settings = engine_settings_record{};
    engine_settings.fps_nolimit = 1;
    engine_settings.fps_video = 25;
    engine_settings.render_threads = (uint8_t)state.range(0);
    engine_clock_clear();
    engine_loop_reset();
    frame_pool_alloc();
    mix_frame = frame_pool[pool_mix_start];
    size_t frame_bytes = (size_t)x_res * (size_t)(y_res + 1) * 4;
    for (int slot : channel_slots)
        frame_pool[slot] = mem_alloc(frame_bytes);
    source_registry = synthetic_rows;
    for (int ch = 0; ch < 4; ch++) {
        mixer_channels[ch].source = 0;
        mixer_channels[ch].active = 1;
    }
    render_workers_start(engine_settings.render_threads);

    for (auto _ : state)
        engine_loop_turn();

    render_workers_stop();
    for (int slot : channel_slots) {
        mem_free(frame_pool[slot], frame_bytes);
        frame_pool[slot] = nullptr;
    }
    frame_pool_release();
    source_registry = source_registry_builtin();
    state.SetLabel(channels_draw ? "drawing channels" : "empty channels");
}

BENCHMARK(turn_bench)
    ->ArgsProduct({{0, 2, 4}, {0, 1}})
    ->ArgNames({"mode", "draw"})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

} // namespace
