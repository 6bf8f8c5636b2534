// The audio frame step per 1,024-sample block: conversion, FFT and the
// tempo detector's feed (with its estimate every 129th block, so the
// estimate's cost is spread over the blocks as in a show), against the FFT
// alone, the estimate alone and a plain copy of the block's bytes.
#include "platform/plat_audio_in.h"
#include "platform/plat_fft.h"
#include "show/audio.h"
#include "show/audio_tempo.h"
#include "tools/tempo_track.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

// Ten seconds of the 120 bpm track with the swung hi-hat.
const std::vector<int16_t> &bench_track()
{
    static const std::vector<int16_t> pcm = tempo_track_make(120.0, true, 10.0);
    return pcm;
}

void bench_audio_reset()
{
    plat_audio_in_reset();
    plat_audio_in_set_pacing(plat_audio_in_live);
    audio_tempo_counter = 0;
    bpm_detector_init(*bpm_detector_global);
    audio_fft_init();
}

void audio_frame_blocks(benchmark::State &state, uint8_t detect)
{
    bench_audio_reset();
    const std::vector<int16_t> &pcm = bench_track();
    const size_t blocks = pcm.size() / audio_block_samples;
    size_t b = 0;
    for (auto _ : state) {
        plat_audio_in_push(std::span<const int16_t>(pcm.data() + b * audio_block_samples, audio_block_samples));
        audio_frame_detect(detect);
        benchmark::DoNotOptimize(audio_spectrum[1]);
        b = (b + 1) % blocks;
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["blocks/s"] = benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
}

void bm_audio_frame_detect_on(benchmark::State &state)
{
    audio_frame_blocks(state, 1);
}
BENCHMARK(bm_audio_frame_detect_on)->Unit(benchmark::kMicrosecond);

void bm_audio_frame_detect_off(benchmark::State &state)
{
    audio_frame_blocks(state, 0);
}
BENCHMARK(bm_audio_frame_detect_off)->Unit(benchmark::kMicrosecond);

void bm_fft_packed(benchmark::State &state)
{
    plat_fft_init();
    std::vector<float> in(plat_fft_points), out(plat_fft_points);
    for (int n = 0; n < plat_fft_points; n++)
        in[(size_t)n] = bench_track()[(size_t)n] / 32768.0f;
    for (auto _ : state) {
        plat_fft_forward_packed(in.data(), out.data());
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(bm_fft_packed)->Unit(benchmark::kMicrosecond);

// One estimate over about three seconds of histories (the show's case).
void bm_bpm_estimate(benchmark::State &state)
{
    bpm_detector d;
    bpm_detector_init(d);
    std::vector<float> wave(audio_block_samples);
    const std::vector<int16_t> &pcm = bench_track();
    for (int b = 0; b < 129; b++) {
        for (int n = 0; n < audio_block_samples; n++)
            wave[(size_t)n] = pcm[(size_t)(b * audio_block_samples + n)] / 32768.0f;
        bpm_feed(d, wave);
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(bpm_estimate(d));
}
BENCHMARK(bm_bpm_estimate)->Unit(benchmark::kMicrosecond);

// The floor: moving the block's 2,048 bytes.
void bm_block_copy(benchmark::State &state)
{
    const std::vector<int16_t> &pcm = bench_track();
    std::vector<int16_t> out(audio_block_samples);
    for (auto _ : state) {
        memcpy(out.data(), pcm.data(), audio_block_samples * sizeof(int16_t));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(bm_block_copy)->Unit(benchmark::kMicrosecond);

}  // namespace
