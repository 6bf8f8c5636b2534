// VECTORIZE, GRAD MAP, VECT GRAD and OVERLAY at 1920 x 1080, beside a plain
// copy of the same bytes. The OpenMP team is set by MESH_BENCH_THREADS
// (default 1) and reported as a counter. With MESH_BENCH_FRAMES set to a
// folder, the inputs go there as raw bytes for bench/mesh_gradient_ratio.sh:
// frame.raw (the channel frame, bgra), map.raw (the fader map repeated in
// three planes, gbrp) and pic.raw (the 100 x 50 overlay picture, bgra).
// Every run starts from the same channel frame, restored outside the
// timing.
#include "bench_stage.h"

#include "gfxlib/gfx_cache.h"
#include "mixer/fader_maps.h"
#include "posteffects/posteffects_resources.h"
#include "posteffects/posteffects_tables.h"
#include "posteffects/stages/posteffects_stages.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int FW = bench_stage_width, FH = bench_stage_height;
constexpr int PW = 100, PH = 50;
constexpr size_t pixels = bench_stage_pixels;

void write_raw(const char *dir, const char *name, const void *bytes, size_t n)
{
    if (FILE *f = fopen((std::string(dir) + "/" + name).c_str(), "wb")) {
        fwrite(bytes, 1, n, f);
        fclose(f);
    }
}

struct mesh_setup : bench_stage_frames {
    std::vector<uint32_t> stage = std::vector<uint32_t>(pixels);
    std::vector<uint8_t> index_map = std::vector<uint8_t>(pixels);
    picture pic{};

    mesh_setup() : bench_stage_frames("MESH_BENCH_THREADS")
    {
        frame_pool[pool_grad_vect_map] = index_map.data();
        stage_frames[0] = stage.data();
        posteffects_setup_3d(FW - 1, FH - 1);

        // A ring fader map, as the show's.
        gfx_picture_alloc8(&fader_maps[0].map, FW, FH);
        mixer_fader_map_count = 1;
        for (int y = 0; y < FH; y++)
            for (int x = 0; x < FW; x++) {
                const double d = std::hypot(x - FW / 2.0, y - FH / 2.0) / std::hypot(FW / 2.0, FH / 2.0);
                fader_maps[0].map.pixels[(size_t)y * FW + x] = (uint8_t)std::lround(255 * d);
            }

        // A disc with a soft edge on a transparent field.
        gfx_picture_alloc32(&pic, PW, PH);
        pic.alpha = 2;
        for (int y = 0; y < PH; y++)
            for (int x = 0; x < PW; x++) {
                const double d = std::hypot((x - PW / 2.0) / (PW / 2.0), (y - PH / 2.0) / (PH / 2.0));
                uint8_t *p = pic.pixels + 4 * (y * PW + x);
                p[0] = (uint8_t)(40 + x), p[1] = (uint8_t)(200 - 2 * y), p[2] = 230;
                p[3] = (uint8_t)std::lround(255 * std::clamp(1.5 - 1.5 * d, 0.0, 1.0));
            }
        gfx_cache_add(&pic, "bench", "bench");
        posteffects_overlay_list[0] = gfx_cache_count - 1;
        posteffects_overlay_count = 1;

        if (const char *dir = getenv("MESH_BENCH_FRAMES")) {
            write_raw(dir, "frame.raw", pristine.data(), pixels * 4);
            std::vector<uint8_t> planes(pixels * 3);
            for (int plane = 0; plane < 3; plane++)
                memcpy(planes.data() + plane * pixels, fader_maps[0].map.pixels, pixels);
            write_raw(dir, "map.raw", planes.data(), planes.size());
            write_raw(dir, "pic.raw", pic.pixels, (size_t)PW * PH * 4);
        }
    }
};

mesh_setup &setup()
{
    static mesh_setup s;
    return s;
}

void bm_copy(benchmark::State &state)
{
    bench_stage_copy(state, setup());
}

void gradient_colours(posteffect_set &s)
{
    s.grad_low_red = 60, s.grad_low_blue = 120;
    s.grad_high_red = 255, s.grad_high_green = 200, s.grad_high_blue = 40;
    s.grad_interval = 64;
    s.grad_interval_type = 1;
}

void vect_radial(posteffect_set &s)
{
    gradient_colours(s);
    s.grad_vect_type = 0;
    s.grad_vect_pos1_x = 960, s.grad_vect_pos1_y = 540;
    s.grad_vect_pos2_x = 1400, s.grad_vect_pos2_y = 540;
    s.grad_vect_map_type = 255;
}

const bench_stage_case stage_cases[] = {
    {"vectorize flat 1000", posteffects_stage_vectorize,
     [](posteffect_set &s) { s.vectorize_level = 1000, s.vectorize_type = 1; }},
    {"vectorize wire 1000", posteffects_stage_vectorize,
     [](posteffect_set &s) { s.vectorize_level = 1000, s.vectorize_type = 0; }},
    {"grad map paint", posteffects_stage_grad_map, gradient_colours},
    {"grad map colorize 150", posteffects_stage_grad_map,
     [](posteffect_set &s) { gradient_colours(s), s.grad_map_level = 150, s.grad_map_fader = 3; }},
    {"vect grad cached, paint", posteffects_stage_vect_grad, vect_radial},
    {"vect grad radial moving", posteffects_stage_vect_grad, vect_radial,
     [](posteffect_set &s) { s.grad_vect_pos1_x = s.grad_vect_pos1_x == 960 ? 961 : 960; }},
    {"vect grad angle moving", posteffects_stage_vect_grad,
     [](posteffect_set &s) { vect_radial(s), s.grad_vect_type = 3; },
     [](posteffect_set &s) { s.grad_vect_pos1_x = s.grad_vect_pos1_x == 960 ? 961 : 960; }},
    // Alfa blends the picture into the frame's middle and writes nothing
    // else.
    {"overlay alfa 100x50", posteffects_stage_overlay,
     [](posteffect_set &s) { s.overlay_level = 255, s.overlay_fader = 10; }, [](posteffect_set &) {},
     {(FW - PW) / 2, (FH - PH) / 2, PW, PH}},
    {"overlay add 100x50", posteffects_stage_overlay,
     [](posteffect_set &s) { s.overlay_level = 100, s.overlay_fader = 4; }},
};

void bm_stage(benchmark::State &state)
{
    mesh_setup &s = setup();
    s.set = {};
    bench_stage_run(state, s, stage_cases[state.range(0)]);
}

BENCHMARK(bm_copy)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(bm_stage)
    ->DenseRange(0, (int)(sizeof stage_cases / sizeof stage_cases[0]) - 1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
