// Reading members out of the data pack: a large picture-sized member and a
// small list file, the two shapes the engine reads most.
#include "core/log.h"
#include "core/pack.h"
#include "core/pack_writer.h"
#include "platform/plat_system.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>

namespace {

// Measures repeated whole-member reads from one temporary pack. The first benchmark to run builds,
// writes and opens it, and later ones reuse it. Each pass reads a member by name and frees its
// buffer; the file is deleted at exit.
struct bench_pack {
    std::string path;
    bench_pack()
    {
        std::vector<pack_member> members;
        std::vector<uint8_t> picture(1920 * 1080 * 4);
        for (size_t i = 0; i < picture.size(); i++)
            picture[i] = (uint8_t)((i * 7) ^ (i >> 9));
        members.push_back({"pictures\\big.tga", picture});
        members.push_back({"lists\\list.txt", std::vector<uint8_t>(200, 'a')});
        auto bytes = pack_build(members);
        path = (std::filesystem::temp_directory_path() / "morphotrack-bench.dat").string();
        plat_write_file_atomic(path, bytes.data(), bytes.size());
        pack_open(nullptr, path.c_str());
    }
    ~bench_pack() { std::remove(path.c_str()); }
};

bench_pack &the_pack()
{
    static bench_pack p;
    return p;
}

void read_member(benchmark::State &state, const char *name)
{
    // Called before the loop so that building the pack stays out of the timing.
    the_pack();
    for (auto _ : state) {
        char *buffer = nullptr;
        int32_t n = pack_read_file(name, &buffer);
        benchmark::DoNotOptimize(buffer);
        // Freed on every pass, so the time includes the release.
        pack_buffer_free(buffer);
        state.SetBytesProcessed(state.bytes_processed() + n);
    }
}

void BM_pack_read_large(benchmark::State &state) { read_member(state, "pictures\\big.tga"); }
void BM_pack_read_small(benchmark::State &state) { read_member(state, "lists\\list.txt"); }

BENCHMARK(BM_pack_read_large);
BENCHMARK(BM_pack_read_small);

}  // namespace
