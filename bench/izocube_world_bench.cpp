// The voxel world editor's whole-world operations on the sample world (a
// house, a tree and a bridge, tools/izoworld_sample.h): "set col", a copy
// of the bridge, a move of the bridge and a save. Each visits all
// 16,777,216 cells once.
#include "sources/generative/izocube_world.h"
#include "tools/izoworld_sample.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

// A run folder of our own with the sample in its data folder, loaded once.
void load_sample()
{
    static bool loaded = false;
    if (loaded)
        return;
    loaded = true;
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "izocube_world_bench";
    std::filesystem::create_directories(dir / "dat");
    std::filesystem::current_path(dir);
    const std::string text = izoworld_sample::text();
    std::ofstream(dir / "dat" / "izoload.dat", std::ios::binary).write(text.data(), (std::streamsize)text.size());
    izocube_editor_action(4);
}

void bm_set_col(benchmark::State &state)
{
    load_sample();
    izocube_editor.brush_object = 3;
    for (auto _ : state)
        izocube_editor_action(5);
}

void bm_copy(benchmark::State &state)
{
    load_sample();
    izocube_editor.os = 3;
    izocube_editor.oe = 4;
    izocube_editor.direction = 3;
    izocube_editor.distance = 40;
    for (auto _ : state)
        izocube_editor_object_tool(0);
}

void bm_move(benchmark::State &state)
{
    load_sample();
    izocube_editor.os = 3;
    izocube_editor.move_by_8 = 0;
    int32_t direction = 1;
    for (auto _ : state) {
        izocube_editor_move_object(direction);
        direction ^= 1;     // x+ then x-: the bridge stays near its place
    }
}

void bm_save(benchmark::State &state)
{
    load_sample();
    for (auto _ : state) {
        izocube_editor_action(3);
        state.PauseTiming();
        std::filesystem::remove("dat/izosave.dat");
        state.ResumeTiming();
    }
}

}  // namespace

BENCHMARK(bm_set_col)->Unit(benchmark::kMillisecond);
BENCHMARK(bm_copy)->Unit(benchmark::kMillisecond);
BENCHMARK(bm_move)->Unit(benchmark::kMillisecond);
BENCHMARK(bm_save)->Unit(benchmark::kMillisecond);
