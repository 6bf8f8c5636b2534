// The screen-look, pattern, cell and noise stages at 1920 x 1080, each
// beside a plain copy of the same bytes. The OpenMP team is set by
// LOOK_BENCH_THREADS (default 1) and reported as a counter. With
// LOOK_BENCH_FRAMES set to a folder, the input frame goes there as raw
// bytes (frame.raw, 32-bit pixels) so bench/look_ratio.sh can run ffmpeg's
// filters on the very same input. Every run starts from the same input:
// the frame is restored from a pristine copy outside the timing.
//
// GEOMETRIC is timed with the painter the build has; JSCODE's cost is its
// script's, which jscode_bench measures.
#include "bench_stage.h"

#include "core/crand.h"
#include "posteffects/posteffects_resources.h"
#include "posteffects/stages/posteffects_stages.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr size_t pixels = bench_stage_pixels;

struct look_setup : bench_stage_frames {
    std::vector<uint32_t> second = std::vector<uint32_t>(pixels);
    std::vector<uint32_t> noise_store = std::vector<uint32_t>(pixels);
    std::vector<uint8_t> noise_texture = std::vector<uint8_t>(pixels * 4);

    look_setup() : bench_stage_frames("LOOK_BENCH_THREADS")
    {
        for (auto &b : noise_texture)
            b = (uint8_t)(crand() % 255);
        frame_pool[pool_noise] = noise_store.data();
        frame_pool[pool_noise_work] = noise_texture.data();
        stage_frames[0] = second.data();
        // FONT's glyph set: 64 8 x 8 glyphs of rising ink.
        std::vector<uint8_t> glyphs(64 * 8);
        for (size_t i = 0; i < glyphs.size(); i++)
            glyphs[i] = (uint8_t)((0xFF00u >> (i / 64)) & 0xFF) ^ (uint8_t)(i % 8 & 1 ? 0x55 : 0);
        if (posteffects_font_build(posteffects_fonts[0], glyphs, "8x8"))
            posteffects_font_count = 1;
        if (const char *dir = getenv("LOOK_BENCH_FRAMES"))
            bench_write_raw(std::string(dir) + "/frame.raw", pristine);
    }
};

look_setup &setup()
{
    static look_setup s;
    return s;
}

void bm_copy(benchmark::State &state)
{
    bench_stage_copy(state, setup());
}

void bm_copy_restored(benchmark::State &state)
{
    bench_stage_copy_restored(state, setup());
}

// Rows 0 and 1 are the peers' inputs in bench/look_ratio.sh: RGB SPLIT
// with red right and blue left by 8, wrapped, and NOISE at full grain,
// renewed every frame, cross-faded in at 40.
const bench_stage_case stage_cases[] = {
    {"rgb_split r+8 b-8", posteffects_stage_rgb_split,
     [](posteffect_set &s) { s.rgb_split = 1, s.rgb_split_rx = 8, s.rgb_split_bx = -8; }},
    {"noise grain 0 level 40", posteffects_stage_noise,
     [](posteffect_set &s) { s.noise = 1, s.noise_level = 40; }},
    {"noise grain 320 b&w", posteffects_stage_noise,
     [](posteffect_set &s) { s.noise = 1, s.noise_level = 128, s.noise_grain = 320, s.noise_type = 1; }},
    {"rgb_split unwrapped y", posteffects_stage_rgb_split,
     [](posteffect_set &s) { s.rgb_split = 1, s.rgb_split_gy = 30, s.rgb_split_g_wrap = 0; }},
    {"crt v1 3", posteffects_stage_crt, [](posteffect_set &s) { s.crt = 1, s.crt_size = 3; }},
    {"crt v2 3", posteffects_stage_crt, [](posteffect_set &s) { s.crt = 1, s.crt_type = 1, s.crt_size = 3; }},
    {"crt v3 3", posteffects_stage_crt, [](posteffect_set &s) { s.crt = 1, s.crt_type = 2, s.crt_size = 3; }},
    {"copper all shade 128", posteffects_stage_copper,
     [](posteffect_set &s) { s.copper = 1, s.copper_level = 128, s.copper_type = 4, s.copper_shade = 1; }},
    {"geometric clear", posteffects_stage_geometric, [](posteffect_set &s) { s.gpf_on = 1, s.gpf_clear = 1; }},
    {"dither bayer luma", posteffects_stage_dither, [](posteffect_set &s) { s.dither = 1, s.dither_level = 20; }},
    {"dither random rgb", posteffects_stage_dither,
     [](posteffect_set &s) { s.dither = 1, s.dither_type = 4, s.dither_mix = 1; }},
    {"font luma", posteffects_stage_font, [](posteffect_set &s) { s.font = 1; }},
    {"font rgb", posteffects_stage_font, [](posteffect_set &s) { s.font = 1, s.font_mix = 1; }},
    {"luma_pixel light 64", posteffects_stage_luma_pixel,
     [](posteffect_set &s) { s.luma_pixel = 1, s.luma_pixel_size = 64; }},
    {"luma_pixel dark_rgb 64", posteffects_stage_luma_pixel,
     [](posteffect_set &s) { s.luma_pixel = 1, s.luma_pixel_size = 64, s.luma_pixel_type = 3; }},
    {"pixelate_interpol 40", posteffects_stage_pixelate_interpol,
     [](posteffect_set &s) { s.pixelate_interpol = 1, s.pixelate_interpol_size = 40; }},
    {"pixel_sort rgb_asc", posteffects_stage_pixel_sort, [](posteffect_set &s) { s.pixel_sort = 1; }},
    {"pixel_sort gray_dsc", posteffects_stage_pixel_sort,
     [](posteffect_set &s) { s.pixel_sort = 1, s.pixel_sort_type = 3; }},
};
constexpr int stage_case_count = (int)(sizeof stage_cases / sizeof stage_cases[0]);

void bm_stage(benchmark::State &state)
{
    look_setup &s = setup();
    s.set = {};
    s.set.rgb_split_level = 127;
    s.set.rgb_split_r_wrap = s.set.rgb_split_g_wrap = s.set.rgb_split_b_wrap = 1;
    s.set.high_red = s.set.high_green = s.set.high_blue = 255;
    s.set.crt_size = 1;
    bench_stage_run(state, s, stage_cases[state.range(0)]);
}

BENCHMARK(bm_copy)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(bm_copy_restored)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(bm_stage)->DenseRange(0, stage_case_count - 1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
