// The shader pass at 1920 x 1080: each of the ten mixing modes at level 128
// (with a plain copy of the same bytes as the floor any of them can reach),
// and whole passes of a small shader on Mesa's llvmpipe when a GL context
// can be had. With GPU_BENCH_FRAMES set to a folder, the two frames the
// modes mix are written there (first.raw, second.raw) for
// bench/gpu_mix_ratio.sh to time ffmpeg's blend on the same bytes.
#include "core/core_state.h"
#include "core/frame_pool.h"
#include "core/gpu_pass.h"
#include "core/pack.h"
#include "core/pack_writer.h"
#include "gfxlib/gfx_tables.h"

#include "bench_loop.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {
constexpr int FW = 1920, FH = 1080;
constexpr size_t frame_size = (size_t)FW * FH * 4;

void fill(std::vector<uint8_t> &v, uint32_t seed)
{
    for (uint8_t &b : v) {
        seed = seed * 214013 + 2531011;
        b = (uint8_t)(seed >> 16);
    }
}

struct mix_frames {
    std::vector<uint8_t> first = std::vector<uint8_t>(frame_size);
    std::vector<uint8_t> second = std::vector<uint8_t>(frame_size);
    std::vector<uint8_t> scratch = std::vector<uint8_t>(frame_size);
    std::vector<uint8_t> table = std::vector<uint8_t>(384 * 256);

    mix_frames()
    {
        x_res = FW;
        y_res = FH;
        fill(first, 1);
        fill(second, 2);
        for (int k = 0; k < 256; k++)
            for (int v = 0; v < 256; v++)
                table[k * 256 + v] = gfx_coltab_value(k, v);
        frame_pool[pool_coltab] = table.data();
        frame_pool[pool_scratch] = scratch.data();
        gpu_luma_tables_build();
        if (const char *dir = getenv("GPU_BENCH_FRAMES")) {
            for (auto [name, v] : {std::pair{"/first.raw", &first}, std::pair{"/second.raw", &second}})
                if (FILE *f = fopen((std::string(dir) + name).c_str(), "wb")) {
                    fwrite(v->data(), 1, v->size(), f);
                    fclose(f);
                }
        }
    }
};

mix_frames &frames()
{
    static mix_frames m;
    return m;
}

void bm_copy(benchmark::State &state)
{
    mix_frames &m = frames();
    bench_copy_loop(state, m.scratch.data(), m.first.data(), frame_size);
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)frame_size);
}
BENCHMARK(bm_copy)->Unit(benchmark::kMillisecond);

// The first image is mixed again every iteration: the work per frame is the
// same, the bytes drift.
void bm_mix(benchmark::State &state)
{
    mix_frames &m = frames();
    for (auto _ : state) {
        complex_crossfade(m.first.data(), m.second.data(), 128, (int32_t)state.range(0), 0);
        benchmark::DoNotOptimize(m.first.data());
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)frame_size);
}
BENCHMARK(bm_mix)->DenseRange(0, 9)->Unit(benchmark::kMillisecond);

// Whole passes: upload, draw, read back and the fade of the frame, with a
// colour-turning shader.
void bm_output_gpu_pass(benchmark::State &state)
{
    frames();
    const char *shader = "uniform sampler2D image;uniform vec2 iResolution;void main(void){"
                         "gl_FragColor=texture2D(image,gl_FragCoord.xy/iResolution).gbra;}";
    std::vector<uint8_t> pack = pack_build({{"morphotrack\\shaders\\list.txt", {'T', ' ', 't', '.', 'f', 'r', 'a', 'g'}},
                                            {"morphotrack\\shaders\\t.frag",
                                             std::vector<uint8_t>(shader, shader + strlen(shader))}});
    std::string path = "/tmp/morphotrack-gpu-bench.dat";
    if (FILE *f = fopen(path.c_str(), "wb")) {
        fwrite(pack.data(), 1, pack.size(), f);
        fclose(f);
    }
    if (pack_open(path.c_str(), nullptr) != 0 || !gpu_context_create(FW, FH)) {
        state.SkipWithError("no GL context");
        return;
    }
    gpu_shader_files_load();
    gpu_shader_state.gpu_on = 1;
    gpu_shader_state.mix_level = (int32_t)state.range(0);
    std::vector<uint8_t> frame = frames().first;
    for (auto _ : state)
        output_gpu_pass(0, frame.data());
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)frame_size);
    gpu_context_release();
    pack_close();
    remove(path.c_str());
}
BENCHMARK(bm_output_gpu_pass)->Arg(255)->Arg(128)->Unit(benchmark::kMillisecond);
}
