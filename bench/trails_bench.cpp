// The shifter, noise and jpgplay sources at 1920 x 1080: the shifter's
// passes (fade, wrapping shift, twirl, fire), one noise render, the decode
// of one 1920 x 1080 JPEG frame, and a plain copy of the same bytes as the
// floor every full-frame pass is measured against. The argument is the
// OpenMP team size, set explicitly and reported as the "threads" counter.
//
// With TRAILS_BENCH_FILES set to a folder, the inputs are written there
// for bench/trails_ratio.sh: frame.raw (the BGRA frame the shifter and the
// noise read), texture.raw (the noise picture's first 1080 rows) and
// seq/0001.jpg .. seq/0100.jpg (the JPEG the decode benchmark reads).
// BENCH_ISA_CAP holds the kernels to an instruction set (as in the stage
// benches).
#include "bench/bench_isa.h"
#include "bench_teams.h"

#include "core/core_state.h"
#include "core/engine/engine_frames.h"
#include "core/source.h"
#include "gfxlib/gfx_cache.h"
#include "gfxlib/gfx_tables.h"
#include "mixer/mixer.h"
#include "sources/picture/jpgplay.h"
#include "sources/picture/noise.h"
#include "sources/picture/picture_sources.h"
#include "sources/picture/shifter.h"
#include "tools/gen_jpg.h"

#include <benchmark/benchmark.h>
#include <omp.h>
#include <stb/stb_image_write.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int FW = 1920, FH = 1080;

void write_file(const std::string &path, const void *data, size_t size)
{
    if (FILE *f = fopen(path.c_str(), "wb")) {
        fwrite(data, 1, size, f);
        fclose(f);
    }
}

void append(void *context, void *data, int size)
{
    auto *out = static_cast<std::vector<uint8_t> *>(context);
    out->insert(out->end(), static_cast<uint8_t *>(data), static_cast<uint8_t *>(data) + size);
}

// The engine's frame pool at 1920 x 1080, the blend table, one channel
// block, a noise texture twice the frame's height and a JPEG frame.
struct trails_setup {
    std::array<uint8_t, 1040> block{};
    std::vector<uint32_t> input = std::vector<uint32_t>((size_t)FW * FH);
    picture texture{};
    std::vector<uint8_t> jpeg;
    // The same frame with a restart marker after every MCU row.
    std::vector<uint8_t> jpeg_restart;

    trails_setup()
    {
        bench_isa_cap_from_env();
        x_res = FW;
        y_res = FH;
        frame_pool_alloc();
        mix_frame = frame_pool[pool_mix_start];
        gfxlib_init(false);
        uint32_t s = 12345;
        for (uint32_t &v : input) {
            s = s * 214013 + 2531011;
            v = s;
        }
        gfx_picture_alloc32(&texture, FW, FH * 2);
        auto *t = reinterpret_cast<uint32_t *>(texture.pixels);
        for (int64_t i = 0; i < (int64_t)FW * FH * 2; i++)
            t[i] = (uint32_t)(i * 2654435761u) >> 8;
        noise_pictures.pictures.push_back(&texture);
        // Smooth content, as exported video frames are.
        std::vector<uint8_t> rgb((size_t)FW * FH * 3);
        for (int y = 0; y < FH; y++)
            for (int x = 0; x < FW; x++)
                for (int c = 0; c < 3; c++)
                    rgb[((size_t)y * FW + x) * 3 + c] =
                        (uint8_t)(127 + 120 * std::sin(x / (40.0 + 9 * c) + y / 70.0));
        stbi_write_jpg_to_func(append, &jpeg, FW, FH, 3, rgb.data(), 85);
        jpeg_restart = gen_jpg_restart_rows(jpeg);
        if (const char *dir = getenv("TRAILS_BENCH_FILES")) {
            write_file(std::string(dir) + "/frame.raw", input.data(), input.size() * 4);
            write_file(std::string(dir) + "/texture.raw", texture.pixels, (size_t)FW * FH * 4);
            std::filesystem::create_directories(std::string(dir) + "/seq");
            for (int k = 1; k <= 100; k++) {
                char name[32];
                snprintf(name, sizeof name, "/seq/%04d.jpg", k);
                write_file(std::string(dir) + name, jpeg.data(), jpeg.size());
            }
        }
    }

    void render(source_handler handler)
    {
        source_ctx ctx;
        ctx.slot = 0;
        ctx.params = block.data();
        ctx.frame = &mix_frame;
        handler(msg_render, &ctx);
    }
    void line(source_handler handler, const char *text)
    {
        source_ctx ctx;
        ctx.params = block.data();
        ctx.line = text;
        handler(msg_load_line, &ctx);
    }
    void reset(source_handler handler)
    {
        source_ctx ctx;
        handler(msg_reset, &ctx);
        memcpy(block.data(), ctx.default_block, (size_t)ctx.default_size);
    }
};

trails_setup &setup()
{
    static trails_setup s;
    return s;
}

void threads(benchmark::State &state)
{
    omp_set_num_threads((int)state.range(0));
    state.counters["threads"] = (double)state.range(0);
    state.SetBytesProcessed(state.iterations() * (int64_t)FW * FH * 4);
}

void bm_copy(benchmark::State &state)
{
    trails_setup &s = setup();
    omp_set_num_threads((int)state.range(0));
    for (auto _ : state) {
        frame_copy(mix_frame, s.input.data());
        benchmark::ClobberMemory();
    }
    threads(state);
}

// One shifter pass on a frame refilled each time (the refill is timed as
// a copy of its own above).
void shifter_case(benchmark::State &state, const std::vector<const char *> &lines)
{
    trails_setup &s = setup();
    s.reset(shifter_handler);
    for (const char *l : lines)
        s.line(shifter_handler, l);
    omp_set_num_threads((int)state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        frame_copy(mix_frame, s.input.data());
        state.ResumeTiming();
        s.render(shifter_handler);
        benchmark::ClobberMemory();
    }
    threads(state);
}

void bm_shifter_fade(benchmark::State &state)
{
    shifter_case(state, {"fade_speed,100"});
}

// The wrapping shift by (19, 5) rows: what ffmpeg's scroll=h=0.01:v=0.005
// moves a 1920 x 1080 frame by.
void bm_shifter_shift(benchmark::State &state)
{
    shifter_case(state, {"pos_x,19", "pos_y,5"});
}

void bm_shifter_twirl(benchmark::State &state)
{
    trails_setup &s = setup();
    for (picture *map : {&shifter_twirl_x, &shifter_twirl_y}) {
        gfx_picture_alloc8(map, FW, FH);
        for (int64_t i = 0; i < (int64_t)FW * FH; i++)
            map->pixels[i] = (uint8_t)(i * 37 >> 3);
    }
    shifter_build_twirl_table();
    shifter_case(state, {"twirl"});
    (void)s;
}

void bm_shifter_fire(benchmark::State &state)
{
    shifter_case(state, {"fire"});
}

void bm_shifter_all(benchmark::State &state)
{
    shifter_case(state, {"fade_speed,110", "pos_x,19", "pos_y,5", "twirl", "fire"});
}

// One render: the blend of the scrolled texture into the keep frame at
// weight 63 of 127 (half and half) and the copy into the channel frame.
void bm_noise_render(benchmark::State &state)
{
    trails_setup &s = setup();
    s.reset(noise_handler);
    s.line(noise_handler, "attr_static,1");
    omp_set_num_threads((int)state.range(0));
    for (auto _ : state) {
        s.render(noise_handler);
        benchmark::ClobberMemory();
    }
    threads(state);
}

void jpgplay_decode_case(benchmark::State &state, const std::vector<uint8_t> &file)
{
    omp_set_num_threads((int)state.range(0));
    for (auto _ : state) {
        picture p{};
        jpgplay_decode(file.data(), file.size(), p);
        benchmark::DoNotOptimize(p.pixels);
        gfx_picture_release(&p);
    }
    threads(state);
}

void bm_jpgplay_decode(benchmark::State &state)
{
    jpgplay_decode_case(state, setup().jpeg);
}

// The frame's bands need not skip: each decodes its own intervals.
void bm_jpgplay_decode_restart(benchmark::State &state)
{
    jpgplay_decode_case(state, setup().jpeg_restart);
}

}  // namespace

BENCHMARK(bm_copy)->Arg(1)->Arg(2)->Arg(4)->Apply(bench_teams_all)->Unit(benchmark::kMillisecond);
BENCHMARK(bm_shifter_fade)->Arg(1)->Arg(2)->Arg(4)->Apply(bench_teams_all)->Unit(benchmark::kMillisecond);
BENCHMARK(bm_shifter_shift)->Arg(1)->Arg(2)->Arg(4)->Apply(bench_teams_all)->Unit(benchmark::kMillisecond);
BENCHMARK(bm_shifter_twirl)->Arg(1)->Arg(2)->Arg(4)->Apply(bench_teams_all)->Unit(benchmark::kMillisecond);
BENCHMARK(bm_shifter_fire)->Arg(1)->Arg(2)->Arg(4)->Apply(bench_teams_all)->Unit(benchmark::kMillisecond);
BENCHMARK(bm_shifter_all)->Arg(1)->Arg(2)->Arg(4)->Apply(bench_teams_all)->Unit(benchmark::kMillisecond);
BENCHMARK(bm_noise_render)->Arg(1)->Arg(2)->Arg(4)->Apply(bench_teams_all)->Unit(benchmark::kMillisecond);
BENCHMARK(bm_jpgplay_decode)->Arg(1)->Arg(2)->Arg(4)->Apply(bench_teams_all)->Unit(benchmark::kMillisecond);
BENCHMARK(bm_jpgplay_decode_restart)->Arg(1)->Arg(2)->Arg(4)->Apply(bench_teams_all)->Unit(benchmark::kMillisecond);
