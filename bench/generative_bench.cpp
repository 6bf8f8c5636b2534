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
#include "core/core_state.h"
#include "core/engine_clock.h"
#include "core/source.h"
#include "gfxlib/gfx_tables.h"
#include "show/audio.h"
#include "sources/generative/copper.h"
#include "sources/generative/curves.h"
#include "sources/generative/db19.h"
#include "sources/generative/generative_sources.h"
#include "sources/generative/izocube.h"
#include "sources/generative/mtadist.h"

#include <benchmark/benchmark.h>
#include <omp.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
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
    std::vector<uint32_t> frame = std::vector<uint32_t>(pixels * 2), copy = std::vector<uint32_t>(pixels);
    std::vector<uint32_t> picture_bytes = std::vector<uint32_t>(pixels);
    std::vector<uint8_t> coltab_rows = std::vector<uint8_t>(coltab_bytes);
    std::vector<uint8_t> block = std::vector<uint8_t>(16896);
    picture pic{gfx_kind_32bit, FW, FH, nullptr, nullptr, nullptr, 0};
    void *frame_ptr = frame.data();
    int threads = 1;

    generative_setup()
    {
        x_res = FW;
        y_res = FH;
        engine_time = clock_ms;
        if (const char *t = getenv("GENERATIVE_BENCH_THREADS"))
            threads = std::max(1, atoi(t));
        omp_set_num_threads(threads);
        for (int k = 0; k < 384; k++)
            for (int v = 0; v < 256; v++)
                coltab_rows[(size_t)k * 256 + v] = gfx_coltab_value(k < 256 ? k : 383 - k, v);
        coltab = coltab_rows.data();
        uint32_t s = 777;
        for (uint32_t &p : picture_bytes)
            p = (s = s * 214013u + 2531011u) >> 8;
        pic.pixels = reinterpret_cast<uint8_t *>(picture_bytes.data());
        mtadist_pictures.pictures = {&pic};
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
        for (size_t y = 0; y < FH; y++)
            for (size_t x = 0; x < FW; x++) {
                xmap[y * FW + x] = (uint16_t)col[x].column;
                ymap[y * FW + x] = (uint16_t)((col[x].start + (int64_t)y * col[x].step) >> 16);
                xbe[y * FW + x] = (uint16_t)(xmap[y * FW + x] << 8 | xmap[y * FW + x] >> 8);
                ybe[y * FW + x] = (uint16_t)(ymap[y * FW + x] << 8 | ymap[y * FW + x] >> 8);
            }
        const std::string pgm = "P5\n" + std::to_string(FW) + " " + std::to_string(FH) + "\n65535\n";
        write_bytes(dir + "/frame.raw", picture_bytes.data(), pixels * 4);
        write_bytes(dir + "/xmap.raw", xmap.data(), pixels * 2);
        write_bytes(dir + "/ymap.raw", ymap.data(), pixels * 2);
        write_bytes(dir + "/xmap.pgm", xbe.data(), pixels * 2, pgm);
        write_bytes(dir + "/ymap.pgm", ybe.data(), pixels * 2, pgm);
    }

    // msg_reset, the defaults into the block, then `lines`.
    void prepare(source_handler handler, std::initializer_list<const char *> lines)
    {
        source_ctx ctx;
        handler(msg_reset, &ctx);
        memcpy(block.data(), ctx.default_block, (size_t)ctx.default_size);
        for (const char *l : lines) {
            source_ctx c;
            c.params = block.data();
            c.line = l;
            handler(msg_load_line, &c);
        }
    }
    void render(source_handler handler)
    {
        source_ctx ctx;
        ctx.params = block.data();
        ctx.frame = &frame_ptr;
        ctx.step = 16;
        handler(msg_tick, &ctx);
        handler(msg_render, &ctx);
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
    for (auto _ : state) {
        memcpy(s.copy.data(), s.frame.data(), pixels * 4);
        benchmark::ClobberMemory();
    }
    report(state);
}

void run_source(benchmark::State &state, source_handler handler, std::initializer_list<const char *> lines)
{
    generative_setup &s = setup();
    s.prepare(handler, lines);
    for (auto _ : state) {
        s.render(handler);
        benchmark::ClobberMemory();
    }
    report(state);
}

void bm_copper(benchmark::State &state)
{
    run_source(state, copper_handler, {"dir_v,1", "shade,1", "levels,200", "bar_cnt,12", "bar_size,64"});
}

void bm_izocube(benchmark::State &state)
{
    run_source(state, izocube_handler,
               {"num,1024", "size,24", "col1,200,40,40", "col2,40,200,40", "col3,40,40,200", "col4,10,20,30"});
}

void bm_mtadist(benchmark::State &state)
{
    run_source(state, mtadist_handler, {});
}

void bm_curves(benchmark::State &state)
{
    run_source(state, curves_handler, {});
}

void bm_db19(benchmark::State &state)
{
    generative_setup &s = setup();
    s.prepare(db19_handler, {"red,40", "green,10", "blue,90"});
    auto &p = *reinterpret_cast<db19_params *>(s.block.data());
    for (int i = 0; i < 128; i += 3)
        p.bars[1][i] = p.bars[3][i] = 1;
    for (int j = 0; j < 20; j++)
        p.controllers[j] = 100;
    for (int r = 0; r < 16; r++)
        p.rings[r] = {r & 1, 100 * r, 60 * r, clock_ms - 100 * r};
    for (auto _ : state) {
        s.render(db19_handler);
        benchmark::ClobberMemory();
    }
    report(state);
}

}  // namespace

BENCHMARK(bm_copy)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(bm_copper)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(bm_izocube)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(bm_mtadist)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(bm_curves)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(bm_db19)->UseRealTime()->Unit(benchmark::kMillisecond);
