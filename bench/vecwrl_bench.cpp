// vecwrl frames of the sample planet at 1920 x 1080: the whole frame (map,
// relief, box, outline, cities and the quake marker) along the first camera
// path, tilted, and its parts alone, so a slow part shows by name.
#include "core/core_state.h"
#include "core/engine_clock.h"
#include "gfxlib/gfx_tga.h"
#include "sources/generative/vecwrl.h"
#include "tools/vecwrl_planet.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace {

// The planet read as msg_load reads it, from the generator's bytes.
void load_planet()
{
    static bool loaded = false;
    if (loaded)
        return;
    loaded = true;
    for (const auto &[name, bytes] : vecwrl_planet::files()) {
        const std::span<const uint8_t> data(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size());
        if (name == "int.txt")
            vecwrl_read_int(bytes);
        else if (name == "vvv2.txt")
            vecwrl_read_vvv2(bytes);
        else if (name == "seismic.txt")
            vecwrl_read_seismic(bytes);
        else if (name == "cities.txt")
            vecwrl_read_cities(bytes);
        else if (name == "heightmap_.tga")
            gfx_tga_decode(data, &vecwrl_map, false);
        else if (name == "deepness_.tga")
            gfx_tga_decode(data, &vecwrl_relief, false);
    }
    vecwrl_relief_fits = true;
}

// Frames at 2.5 s steps along path 0; `setup` takes parts away.
void frame(benchmark::State &state, void (*setup)(vecwrl_params &))
{
    load_planet();
    if (vecwrl_map.kind != gfx_kind_32bit || vecwrl_relief.kind != gfx_kind_8bit || vecwrl_outline_count < 1000) {
        state.SkipWithError("the sample planet did not load");
        return;
    }
    x_res = 1920, y_res = 1080;
    std::vector<uint32_t> out((size_t)x_res * y_res);
    vecwrl_params p{};
    engine_time = 0;
    vecwrl_defaults(p);
    p.show_seismic = 1;
    setup(p);
    int32_t t = 0;
    for (auto _ : state) {
        engine_time = t;
        t = (t + 2500) % 27000;
        vecwrl_tick(p);
        vecwrl_render(p, out.data(), 0);
        benchmark::DoNotOptimize(out.data());
    }
    engine_time = 0;
}

void whole(vecwrl_params &) {}

void without_relief(vecwrl_params &)
{
    vecwrl_relief_fits = false;
}

void map_box_outline(vecwrl_params &p)
{
    vecwrl_relief_fits = false;
    p.show_cities = p.show_seismic = 0;
}

void BM_vecwrl_frame(benchmark::State &state)
{
    frame(state, whole);
}
void BM_vecwrl_frame_no_relief(benchmark::State &state)
{
    frame(state, without_relief);
    vecwrl_relief_fits = true;
}
void BM_vecwrl_frame_map_box_outline(benchmark::State &state)
{
    frame(state, map_box_outline);
    vecwrl_relief_fits = true;
}

BENCHMARK(BM_vecwrl_frame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_vecwrl_frame_no_relief)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_vecwrl_frame_map_box_outline)->Unit(benchmark::kMillisecond);

}  // namespace
