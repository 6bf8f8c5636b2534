// The small generative sources at 1920 x 1080: copper (horizontal and
// vertical bars, shaded), izocube (the full 1,024 boxes with colours),
// mtadist (a frame-size picture, a moving spectrum), curves and db19 (a
// few bars, lines and rings), beside a plain copy of the frame. The OpenMP
// team is set by GENERATIVE_BENCH_THREADS (default 1) and reported.
//
// With GENERATIVE_BENCH_FRAMES set to a folder, mtadist's picture goes
// there as frame.raw (bgra) and its map of source places for the clock the
// benchmark uses as xmap.raw and ymap.raw (gray16le) and as 16-bit PGM
// files, so bench/mtadist_ratio.sh can time ffmpeg's remap on the very
// same bytes.
#include "bench_frames.h"
#include "bench_loop.h"
#include "bench_source.h"

#include "core/core_state.h"
#include "core/engine_clock.h"
#include "core/source.h"
#include "gfxlib/gfx_tables.h"
#include "show/audio.h"
#include "sources/generative/curves.h"
#include "sources/generative/db19.h"
#include "sources/generative/generative_sources.h"
#include "sources/generative/mtadist.h"

#include <benchmark/benchmark.h>
#include <omp.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int FW = 1920, FH = 1080;
constexpr size_t pixels = (size_t)FW * FH;
constexpr int32_t clock_ms = 123456;

void write_bytes(const std::string &path, const void *data, size_t n, const std::string &header = "")
{
    if (FILE *f = fopen(path.c_str(), "wb")) {
        fwrite(header.data(), 1, header.size(), f);
        fwrite(data, 1, n, f);
        fclose(f);
    }
}

struct generative_setup {
    bench_source source{FW, FH, sizeof(curves_params)};
    std::vector<uint32_t> copy = std::vector<uint32_t>(pixels), picture_bytes;
    std::vector<uint8_t> coltab_rows = bench_coltab_rows();
    picture pic{};
    int threads = bench_threads_from("GENERATIVE_BENCH_THREADS");

    generative_setup()
    {
        x_res = FW;
        y_res = FH;
        engine_time = clock_ms;
        omp_set_num_threads(threads);
        coltab = coltab_rows.data();
        bench_video_frame(picture_bytes, FW, FH);
        pic = {gfx_kind_32bit, FW, FH, reinterpret_cast<uint8_t *>(picture_bytes.data()), nullptr, nullptr, 0};
        for (int k = 0; k < audio_block_samples; k++)
            audio_spectrum[k] = 0.02f * (1.0f + std::sin(0.05f * (float)k));
        if (const char *dir = getenv("GENERATIVE_BENCH_FRAMES"))
            write_maps(dir);
    }

    // Every pixel's source column and row for mtadist's defaults at the
    // benchmark's clock.
    void write_maps(const std::string &dir)
    {
        mtadist_params p{10, 256, 0, 256, 4000, 3, 360, 6000, 360, 5, 25, 5, 0};
        std::vector<mtadist_column> col(FW);
        mtadist_columns(p, FW, FH, clock_ms, audio_spectrum, col.data());
        std::vector<uint16_t> xmap(pixels), ymap(pixels), xbe(pixels), ybe(pixels);
        for (size_t i = 0; i < pixels; i++) {
            const mtadist_column &c = col[i % FW];
            xmap[i] = (uint16_t)c.column;
            ymap[i] = (uint16_t)((c.start + (int64_t)(i / FW) * c.step) >> 16);
            xbe[i] = (uint16_t)(xmap[i] << 8 | xmap[i] >> 8);
            ybe[i] = (uint16_t)(ymap[i] << 8 | ymap[i] >> 8);
        }
        const std::string pgm = "P5\n" + std::to_string(FW) + " " + std::to_string(FH) + "\n65535\n";
        bench_write_raw(dir + "/frame.raw", picture_bytes);
        write_bytes(dir + "/xmap.raw", xmap.data(), pixels * 2);
        write_bytes(dir + "/ymap.raw", ymap.data(), pixels * 2);
        write_bytes(dir + "/xmap.pgm", xbe.data(), pixels * 2, pgm);
        write_bytes(dir + "/ymap.pgm", ybe.data(), pixels * 2, pgm);
    }
};

generative_setup &setup()
{
    static generative_setup s;
    return s;
}

void report(benchmark::State &state)
{
    state.counters["threads"] = setup().threads;
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)pixels * 4);
}

void bm_copy(benchmark::State &state)
{
    generative_setup &s = setup();
    bench_copy_loop(state, s.copy.data(), s.source.frame.data(), pixels * 4);
    report(state);
}

// The source's defaults and `lines`, then `more` on its block, then renders.
template <class More = void (*)(uint8_t *)>
void run_source(benchmark::State &state, source_handler handler, const char *name,
                std::initializer_list<const char *> lines, More more = [](uint8_t *) {})
{
    generative_setup &s = setup();
    s.source.start(handler, name);
    if (handler == mtadist_handler)
        mtadist_pictures.pictures = {&s.pic};
    for (const char *l : lines)
        s.source.line(handler, l);
    more(s.source.block.data());
    for (auto _ : state) {
        s.source.render(handler);
        benchmark::ClobberMemory();
    }
    report(state);
}

void bm_copper(benchmark::State &state)
{
    run_source(state, copper_handler, "copper", {"dir_v,1", "shade,1", "levels,200", "bar_cnt,12", "bar_size,64"});
}

void bm_izocube(benchmark::State &state)
{
    run_source(state, izocube_handler, "izocube",
               {"num,1024", "size,24", "col1,200,40,40", "col2,40,200,40", "col3,40,40,200", "col4,10,20,30"});
}

void bm_mtadist(benchmark::State &state)
{
    run_source(state, mtadist_handler, "mtadist", {});
}

void bm_curves(benchmark::State &state)
{
    run_source(state, curves_handler, "curves", {});
}

// A few bars, controller lines and rings over the fill.
void bm_db19(benchmark::State &state)
{
    run_source(state, db19_handler, "db19", {"red,40", "green,10", "blue,90"}, [](uint8_t *block) {
        auto &p = *reinterpret_cast<db19_params *>(block);
        for (int i = 0; i < 128; i += 3)
            p.bars[1][i] = p.bars[3][i] = 1;
        for (int j = 0; j < 20; j++)
            p.controllers[j] = 100;
        for (int r = 0; r < 16; r++)
            p.rings[r] = {r & 1, 100 * r, 60 * r, clock_ms - 100 * r};
    });
}

}  // namespace

BENCHMARK(bm_copy)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(bm_copper)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(bm_izocube)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(bm_mtadist)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(bm_curves)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(bm_db19)->UseRealTime()->Unit(benchmark::kMillisecond);
