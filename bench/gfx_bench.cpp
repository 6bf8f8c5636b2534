// Blits, luma and picture scaling at 1920 x 1080, and the same scaling by
// stb_image_resize's triangle (bilinear) filter on the same input, so that
// bench/scale_ratio.sh can print how the two compare.
#include "core/core_state.h"
#include "gfxlib/gfx_blit.h"
#include "gfxlib/gfx_load.h"
#include "gfxlib/gfx_tables.h"

#include <benchmark/benchmark.h>
#include <stb/stb_image_resize.h>

#ifdef BENCH_SWSCALE
extern "C" {
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}
#endif

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Times full-frame drawing and scaling on one shared set of noise buffers, which the first
// benchmark to run builds and the later ones reuse. The blit and luma benchmarks work on the
// shared frame in place, so a blit starts from what earlier runs left there. The scaling
// benchmarks leave the shared picture as it is: the engine's scaler gets a new copy each turn,
// while stb and swscale only read it.
constexpr int FW = 1920, FH = 1080;

// The engine reads its frame size and blend table through globals, so the constructor points these
// at this object, which must outlive every call that draws.
struct bench_setup {
    std::vector<uint8_t> table = std::vector<uint8_t>(coltab_bytes);
    std::vector<uint32_t> frame = std::vector<uint32_t>((size_t)FW * FH);
    picture pic{};

    bench_setup()
    {
        x_res = FW;
        y_res = FH;
        // The high byte of i picks the row and the low byte the column: i = 0x1234 fills row 18,
        // column 52.
        for (int i = 0; i < coltab_file_bytes; i++)
            table[i] = gfx_coltab_value(i >> 8, i & 255);
        // Rows 256 to 383 mirror rows 127 down to 0: row 256 copies row 127 and row 383 copies row
        // 0. The loop above must have filled those rows first.
        for (int i = 0; i < 128; i++)
            memcpy(&table[(256 + i) * 256], &table[(127 - i) * 256], 256);
        coltab = table.data();
        gfx_picture_alloc32(&pic, FW, FH);
        fill(pic.pixels, (size_t)FW * FH * 4);
        fill(reinterpret_cast<uint8_t *>(frame.data()), frame.size() * 4);
    }
    // A linear congruential generator with a fixed seed, so every run sees the same bytes. Bits 16
    // to 23 are kept because the low bits of such a generator repeat after short periods. The
    // first byte is 160.
    static void fill(uint8_t *p, size_t n)
    {
        uint32_t s = 12345;
        for (size_t i = 0; i < n; i++) {
            s = s * 214013 + 2531011;
            p[i] = (uint8_t)(s >> 16);
        }
    }
};

bench_setup &setup()
{
    // Built on the first call, before the caller's timed loop starts, and kept until the program
    // ends.
    static bench_setup s;
    return s;
}

// args: alpha mode, tint, level
void bm_blit(benchmark::State &state)
{
    bench_setup &s = setup();
    for (auto _ : state) {
        gfx_blit(s.frame.data(), 0, 0, -1, -1, &s.pic, 0, 0, (uint8_t)state.range(0),
                 (uint32_t)state.range(1), (uint8_t)state.range(2));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * FW * FH);
}
BENCHMARK(bm_blit)
    ->ArgNames({"alpha", "tint", "level"})
    ->Args({0, 0, 255})
    ->Args({0, 0, 128})
    ->Args({0, 0x804020, 255})
    ->Args({1, 0, 255})
    ->Args({1, 0, 128})
    ->Args({1, 0x804020, 255})
    ->Unit(benchmark::kMillisecond);

void bm_blit8(benchmark::State &state)
{
    bench_setup &s = setup();
    picture grey{};
    gfx_picture_alloc8(&grey, FW, FH);
    bench_setup::fill(grey.pixels, (size_t)FW * FH);
    for (auto _ : state) {
        gfx_blit8(s.frame.data(), 0, 0, -1, -1, &grey, 0, 0, (uint8_t)state.range(0));
        benchmark::ClobberMemory();
    }
    gfx_picture_release(&grey);
}
BENCHMARK(bm_blit8)->Arg(255)->Arg(128)->Unit(benchmark::kMillisecond);

void bm_luma(benchmark::State &state)
{
    bench_setup &s = setup();
    // Allocated once outside the loop, so that only the conversion is timed.
    std::vector<uint8_t> y((size_t)FW * FH);
    for (auto _ : state) {
        gfx_luma(y.data(), s.frame.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(bm_luma)->Unit(benchmark::kMillisecond);

// Scaling 1920 x 1080 to the size in the arguments; the engine's bilinear
// scaler and stb_image_resize's triangle filter on the same pixels.
void bm_scale_engine(benchmark::State &state)
{
    bench_setup &s = setup();
    const int w = (int)state.range(0), h = (int)state.range(1);
    for (auto _ : state) {
        // Scaling changes the picture it is given, so each turn needs a fresh 1920 x 1080 copy.
        // Making and releasing it stay outside the timing.
        state.PauseTiming();
        picture p{};
        gfx_picture_alloc32(&p, FW, FH);
        memcpy(p.pixels, s.pic.pixels, (size_t)FW * FH * 4);
        state.ResumeTiming();
        gfx_picture_scale(&p, w, h);
        benchmark::DoNotOptimize(p.pixels);
        state.PauseTiming();
        gfx_picture_release(&p);
        state.ResumeTiming();
    }
}
// One size shrinks each side to two thirds, the other doubles it.
BENCHMARK(bm_scale_engine)->Args({1280, 720})->Args({3840, 2160})->Unit(benchmark::kMillisecond);

void bm_scale_stb(benchmark::State &state)
{
    bench_setup &s = setup();
    const int w = (int)state.range(0), h = (int)state.range(1);
    for (auto _ : state) {
        // The output's malloc and free are inside the timing here. The strides of 0 below tell stb
        // that rows are tightly packed.
        uint8_t *out = static_cast<uint8_t *>(malloc((size_t)w * h * 4));
        stbir_resize_uint8_generic(s.pic.pixels, FW, FH, 0, out, w, h, 0, 4, STBIR_ALPHA_CHANNEL_NONE, 0,
                                   STBIR_EDGE_CLAMP, STBIR_FILTER_TRIANGLE, STBIR_COLORSPACE_LINEAR, nullptr);
        benchmark::DoNotOptimize(out);
        free(out);
    }
}
BENCHMARK(bm_scale_stb)->Args({1280, 720})->Args({3840, 2160})->Unit(benchmark::kMillisecond);

#ifdef BENCH_SWSCALE
// The same scaling by swscale's fast bilinear filter, the closest to ours
// (four bytes a pixel both ways; the context is made once), on as many
// slice threads as OpenMP gives ours (OMP_NUM_THREADS).
void bm_scale_swscale(benchmark::State &state)
{
    bench_setup &s = setup();
    const int w = (int)state.range(0), h = (int)state.range(1);
    // The context is allocated bare and set by options because the thread count has to be in place
    // before sws_init_context.
    SwsContext *sws = sws_alloc_context();
    const char *threads = getenv("OMP_NUM_THREADS");
    // The chain stops at the first option that fails. The context is then freed and nulled, so the
    // single test below covers both a failed allocation and a failed setup.
    if (sws && (av_opt_set_int(sws, "srcw", FW, 0) < 0 || av_opt_set_int(sws, "srch", FH, 0) < 0 ||
                av_opt_set_int(sws, "src_format", AV_PIX_FMT_BGRA, 0) < 0 || av_opt_set_int(sws, "dstw", w, 0) < 0 ||
                av_opt_set_int(sws, "dsth", h, 0) < 0 || av_opt_set_int(sws, "dst_format", AV_PIX_FMT_BGRA, 0) < 0 ||
                av_opt_set_int(sws, "sws_flags", SWS_FAST_BILINEAR, 0) < 0 ||
                av_opt_set_int(sws, "threads", threads ? atoi(threads) : 1, 0) < 0 ||
                sws_init_context(sws, nullptr, nullptr) < 0)) {
        sws_freeContext(sws);
        sws = nullptr;
    }
    if (!sws) {
        state.SkipWithError("no swscale context");
        return;
    }
    // swscale takes up to four planes; packed BGRA uses only the first, with a stride in bytes
    // (1920 * 4 = 7680).
    const uint8_t *src[4] = {static_cast<const uint8_t *>(s.pic.pixels), nullptr, nullptr, nullptr};
    const int src_stride[4] = {FW * 4, 0, 0, 0};
    for (auto _ : state) {
        uint8_t *out = static_cast<uint8_t *>(malloc((size_t)w * h * 4));
        uint8_t *dst[4] = {out, nullptr, nullptr, nullptr};
        const int dst_stride[4] = {w * 4, 0, 0, 0};
        sws_scale(sws, src, src_stride, 0, FH, dst, dst_stride);
        benchmark::DoNotOptimize(out);
        free(out);
    }
    sws_freeContext(sws);
}
BENCHMARK(bm_scale_swscale)->Args({1280, 720})->Args({3840, 2160})->Unit(benchmark::kMillisecond);
#endif

}  // namespace
