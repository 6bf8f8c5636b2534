// The fader mode "cross" and a whole frame mix at 1920 x 1080. With
// MIXER_BENCH_FRAMES set to a folder, the two input frames of "cross" are
// written there as raw bytes (left.raw, right.raw), so that
// bench/fader_ratio.sh can time ffmpeg's blend on the very same frames.
#include "core/core_state.h"
#include "core/engine/engine_frames.h"
#include "core/engine/engine_loop.h"
#include "core/engine_settings.h"
#include "core/engine/source_registry.h"
#include "mixer/faders/fader_modes.h"
#include "mixer/mixer.h"
#include "posteffects/posteffects.h"

#include "bench_frames.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int FW = 1920, FH = 1080;

struct cross_setup {
    std::vector<uint32_t> left = std::vector<uint32_t>((size_t)FW * FH);
    std::vector<uint32_t> right = std::vector<uint32_t>((size_t)FW * FH);

    cross_setup()
    {
        bench_fill(reinterpret_cast<uint8_t *>(left.data()), left.size() * 4, 12345);
        bench_fill(reinterpret_cast<uint8_t *>(right.data()), right.size() * 4, 54321);
        if (const char *dir = getenv("MIXER_BENCH_FRAMES")) {
            bench_write_raw(std::string(dir) + "/left.raw", left);
            bench_write_raw(std::string(dir) + "/right.raw", right);
        }
    }
};

cross_setup &cross_frames()
{
    static cross_setup s;
    return s;
}

void *left_input()
{
    return cross_frames().left.data();
}

void *right_input()
{
    return cross_frames().right.data();
}

// The blend in place into the left frame, as the mixer runs it. Repeated
// blends move the bytes towards the right frame; the work per frame stays
// the same.
void bm_fader_cross(benchmark::State &state)
{
    x_res = FW;
    y_res = FH;
    cross_frames();
    frame_pool[pool_fader_left] = reinterpret_cast<void *>(left_input);
    frame_pool[pool_fader_right] = reinterpret_cast<void *>(right_input);
    for (auto _ : state) {
        fader_ctx ctx;
        ctx.value = 128;
        ctx.kind = 1;
        fader_cross(fader_msg_render, &ctx);
        benchmark::DoNotOptimize(cross_frames().left.data());
    }
    frame_pool[pool_fader_left] = frame_pool[pool_fader_right] = nullptr;
}
BENCHMARK(bm_fader_cross)->Unit(benchmark::kMillisecond)->UseRealTime();

// A source that keeps whatever its channel frame holds: the mix is timed,
// not a renderer.
void still_source(uint8_t, source_ctx *ctx)
{
    source_answer_blank<64>(ctx);
}

source_entry still_rows[] = {
    {still_source, "still", "still", 1, 1, "=S", nullptr, nullptr, nullptr, 64},
    {nullptr, nullptr, nullptr, 0, 0, nullptr, nullptr, nullptr, nullptr, 0},
};

// The whole frame mix with every fader between its inputs, so all three
// blend, the master set runs over the mix and colorize fills the output.
void bm_mixer_do(benchmark::State &state)
{
    x_res = FW;
    y_res = FH;
    frame_pool_alloc();
    mix_frame = frame_pool[pool_mix_start];
    mixer_faders_init();
    mixer_init();
    mixer_reset();
    static uint8_t blocks[mixer_channel_rows][64];
    static posteffect_set sets[4];
    source_registry = still_rows;
    for (int ch = 0; ch < 4; ch++) {
        mixer_channels[ch].source = 0;
        mixer_channels[ch].params = blocks[ch];
        mixer_channels[ch].params_size = 64;
        source_ctx reset;
        reset.slot = (uint8_t)ch;
        posteffects_reset(&reset);
        sets[ch] = posteffect_default_set;
        posteffect_sets[ch] = reinterpret_cast<uint8_t *>(&sets[ch]);
    }
    size_t bytes = (size_t)FW * FH * 4;
    bench_fill(static_cast<uint8_t *>(mix_frame), bytes, 1);
    for (int slot = 44; slot < 48; slot++)
        bench_fill(static_cast<uint8_t *>(frame_pool[slot]), bytes, (uint32_t)slot);
    for (int n = 0; n < 3; n++)
        mixer_state.cross_fade_eff[n] = 96 + 32 * n;
    for (auto _ : state) {
        for (uint8_t &flag : channel_rendered)
            flag = 0;
        mixer_do(16);
        benchmark::DoNotOptimize(out_frame);
    }
    for (int ch = 0; ch < 4; ch++) {
        mixer_channels[ch].source = -1;
        mixer_channels[ch].params = nullptr;
        posteffect_sets[ch] = nullptr;
    }
    source_registry = source_registry_builtin();
    frame_pool_release();
}
BENCHMARK(bm_mixer_do)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
