// The colour, blur, neighbourhood and zoom stages and the Lanczos resize
// at 1920 x 1080, each beside a plain copy of the same bytes. The OpenMP team is set by COLOUR_BENCH_THREADS (default
// 1) and reported as a counter; COLOUR_BENCH_TABLE_WAY picks the AVX2 table lookup (see below). With COLOUR_BENCH_FRAMES set to a folder,
// the input frame goes there as raw bytes (frame.raw, 32-bit pixels) so
// bench/colour_ratio.sh can run ffmpeg's filters on the very same input.
// Every run starts from the same input: the stages work in place or swap,
// so the frame is restored from a pristine copy outside the timing.
#include "bench_stage.h"

#include "gfxlib/gfx_isa.h"
#include "gfxlib/gfx_picture.h"
#include "posteffects/posteffects_resize.h"
#include "gfxlib/gfx_table_avx2.h"
#include "posteffects/stages/posteffects_stages.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int FW = bench_stage_width, FH = bench_stage_height;
constexpr size_t pixels = bench_stage_pixels;

struct colour_setup : bench_stage_frames {
    std::vector<uint32_t> zoom_map = std::vector<uint32_t>(pixels);
    std::vector<uint8_t> light_map = std::vector<uint8_t>(512 * 512), light_pixels = std::vector<uint8_t>(256 * 256);
    picture light{};

    colour_setup() : bench_stage_frames("COLOUR_BENCH_THREADS")
    {
        frame_pool[pool_zoom_map] = zoom_map.data();
        frame_pool[pool_emboss_map] = light_map.data();
        // A round light, brightest at its centre.
        for (int r = 0; r < 256; r++)
            for (int j = 0; j < 256; j++)
                light_pixels[(size_t)r * 256 + j] = (uint8_t)std::max(0, 255 - ((r - 128) * (r - 128) + (j - 128) * (j - 128)) / 64);
        light.kind = gfx_kind_8bit;
        light.width = light.height = 256;
        light.pixels = light_pixels.data();
        frame_pool[pool_emboss_light] = &light;
        if (const char *dir = getenv("COLOUR_BENCH_FRAMES"))
            bench_write_raw(std::string(dir) + "/frame.raw", pristine);
        // COLOUR_BENCH_TABLE_WAY 1 or 2: the AVX2 table lookups (GAMMA) by
        // shuffles or by gathers, in place of the measured choice.
        if (const char *way = getenv("COLOUR_BENCH_TABLE_WAY"))
            gfx_avx2_table_way = std::clamp(atoi(way), (int)gfx_avx2_table_shuffles,
                                                    (int)gfx_avx2_table_gathers);
    }
};

colour_setup &setup()
{
    static colour_setup s;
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

const bench_stage_case stage_cases[] = {
    {"nega", posteffects_stage_nega, [](posteffect_set &s) { s.nega = 1; }},
    {"gray", posteffects_stage_gray, [](posteffect_set &s) { s.gray = 1; }},
    {"hue 96", posteffects_stage_hue, [](posteffect_set &s) { s.hue_level = 96; }},
    {"gamma 160", posteffects_stage_gamma, [](posteffect_set &s) { s.gamma_level = 160; }},
    {"saturation 100", posteffects_stage_saturation, [](posteffect_set &s) { s.saturation_level = 100; }},
    {"levels", posteffects_stage_levels,
     [](posteffect_set &s) { s.red_level = 200, s.green_level = 255, s.blue_level = 100; }},
    {"gausian both 32", posteffects_stage_gausian,
     [](posteffect_set &s) { s.gausian_size = 32, s.gausian_type = 2; }},
    {"blur 6", posteffects_stage_blur, [](posteffect_set &s) { s.blur_size = 6; }},
    {"luma_blur 32", posteffects_stage_luma_blur, [](posteffect_set &s) { s.luma_blur_size = 32; }},
    {"emboss_blur 32", posteffects_stage_emboss_blur, [](posteffect_set &s) { s.emboss_blur_size = 32; }},
    {"sharpen", posteffects_stage_sharpen, [](posteffect_set &s) { s.sharpen = 1; }},
    {"median hor 4", posteffects_stage_median, [](posteffect_set &s) { s.median_level = 4; }},
    {"median ver 4", posteffects_stage_median, [](posteffect_set &s) { s.median_level = 4, s.median_type = 1; }},
    {"emboss normal 100", posteffects_stage_emboss, [](posteffect_set &s) { s.emboss_level = 100; }},
    {"countour luma 64", posteffects_stage_countour, [](posteffect_set &s) { s.countour_step = 64; }},
    {"countour rgb 64", posteffects_stage_countour,
     [](posteffect_set &s) { s.countour_step = 64, s.countour_type = 3; }},
    {"zoom 200", posteffects_stage_zoom, [](posteffect_set &s) { s.zoom_size = 200; }},
    {"zoom_aa 200", posteffects_stage_zoom, [](posteffect_set &s) { s.zoom_size = 200, s.zoom_aa = 1; }},
    {"zoom_out 100", posteffects_stage_zoom_out, [](posteffect_set &s) { s.zoom_out_size = 100; }},
    {"zoom_out 100 grid", posteffects_stage_zoom_out,
     [](posteffect_set &s) { s.zoom_out_size = 100, s.zoom_out_tile = 1; }},
    {"median hor 40", posteffects_stage_median, [](posteffect_set &s) { s.median_level = 40; }},
    {"posterize 48", posteffects_stage_posterize, [](posteffect_set &s) { s.posterize_level = 48; }},
    {"strobo soft", posteffects_stage_strobo,
     [](posteffect_set &s) { s.strobo = 1, s.strobo_xfd = 1, s.strobo_delay = 255, s.strobo_dir = 1; },
     [](posteffect_set &s) { s.strobo_phase = 100; }},
    {"countour luma 64 added", posteffects_stage_countour,
     [](posteffect_set &s) { s.countour_step = 64, s.countour_type = 1; }},
    {"countour rgb 64 added", posteffects_stage_countour,
     [](posteffect_set &s) { s.countour_step = 64, s.countour_type = 4; }},
    {"luma_blur dark_rgb 32", posteffects_stage_luma_blur,
     [](posteffect_set &s) { s.luma_blur_size = 32, s.luma_blur_type = 3; }},
    {"median hor 48", posteffects_stage_median, [](posteffect_set &s) { s.median_level = 48; }},
    {"median ver 48", posteffects_stage_median, [](posteffect_set &s) { s.median_level = 48, s.median_type = 1; }},
};

void bm_stage(benchmark::State &state)
{
    colour_setup &s = setup();
    s.set = {};
    s.set.red_level = s.set.green_level = s.set.blue_level = 255;
    s.set.saturation_level = 64;
    s.set.zoom_cache = s.set.emboss_cache_level = s.set.emboss_cache_x = s.set.emboss_cache_y = -1;
    bench_stage_run(state, s, stage_cases[state.range(0)]);
}

// The per-pixel stages with AVX2 and AVX-512 clones (rows 1, 3, 4, 5, 21, 22 of
// stage_cases) with the instruction set capped at range(1) (gfx_isa.h:
// 0 portable, 1 AVX2, 2 AVX-512), so the narrower clones of an older
// processor are timed beside bm_copy in one process on this one.
void bm_stage_isa(benchmark::State &state)
{
    gfx_isa_cap = (int32_t)state.range(1);
    bm_stage(state);
    state.SetLabel(std::string(stage_cases[state.range(0)].name) + " isa " + std::to_string(gfx_isa()));
    gfx_isa_cap = gfx_isa_avx512;
}

// The resize ZOOM OUT 100 makes: the whole frame to 1720 x 968.
void bm_resize(benchmark::State &state)
{
    colour_setup &s = setup();
    bench_loop(state,
               [&] { posteffects_resize_lanczos(s.pristine.data(), FW, FH, FW * 4, s.work.data(), 1720, 968, 1720 * 4); });
    bench_report(state, s.threads, pixels * 4);
}

BENCHMARK(bm_copy)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(bm_copy_restored)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(bm_stage)
    ->DenseRange(0, (int)(sizeof stage_cases / sizeof stage_cases[0]) - 1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(bm_stage_isa)
    ->ArgsProduct({{1, 3, 4, 5, 21, 22}, {gfx_isa_portable, gfx_isa_avx2, gfx_isa_avx512}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(bm_resize)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
