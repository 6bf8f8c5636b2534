// The picblur paint at 1920 x 1080: a frame-size picture blended into the
// trail at blur 64 (the weight a half-and-half blend has), the widening of
// a 1,024 x 768 picture to 1,920 x 1,440 with its blend (as after every
// new choice), and a plain copy of the same bytes as the floor. The
// argument is the OpenMP team size, set explicitly and reported as the
// "threads" counter.
//
// With PICBLUR_BENCH_FILES set to a folder, the inputs are written there
// for bench/picblur_ratio.sh: frame.raw and trail.raw (1920 x 1080 BGRA)
// and small.raw (1024 x 768 BGRA).
#include "bench_loop.h"
#include "bench_teams.h"

#include "core/core_state.h"
#include "core/engine/engine_frames.h"
#include "core/source.h"
#include "gfxlib/gfx_tables.h"
#include "mixer/mixer.h"
#include "sources/picture/picblur.h"
#include "sources/picture/picture_sources.h"

#include <benchmark/benchmark.h>
#include <omp.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int FW = 1920, FH = 1080, SW = 1024, SH = 768;

void write_file(const std::string &path, const void *data, size_t size)
{
    if (FILE *f = fopen(path.c_str(), "wb")) {
        fwrite(data, 1, size, f);
        fclose(f);
    }
}

// Smooth content with some grain, as photographs are.
uint32_t texel(int x, int y, int seed)
{
    uint32_t h = (uint32_t)x * 374761393u + (uint32_t)y * 668265263u + (uint32_t)seed * 97u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return 0xFF000000u | (uint32_t)((x + seed * 40) & 255) << 16 | (uint32_t)((y * 2 + x / 3) & 255) << 8 |
           (((h >> 16) & 31) + (uint32_t)((x ^ y) & 127));
}

struct picblur_setup {
    picblur_params block{};
    std::vector<uint32_t> trail = std::vector<uint32_t>((size_t)FW * FH);
    void *frame = nullptr;

    picblur_setup()
    {
        x_res = FW;
        y_res = FH;
        frame_pool_alloc();
        mix_frame = frame_pool[pool_mix_start];
        frame = mix_frame;
        gfxlib_init(false);
        for (auto [w, h, seed] : {std::tuple{FW, FH, 1}, {SW, SH, 2}}) {
            picblur_entry &e = picblur_entries[picblur_entry_count++];
            gfx_picture_alloc32(&e.pic, w, h);
            auto *px = reinterpret_cast<uint32_t *>(e.pic.pixels);
            for (int y = 0; y < h; y++)
                for (int x = 0; x < w; x++)
                    px[(size_t)y * w + x] = texel(x, y, seed);
            e.bank = 255;
        }
        picblur_work_size();
        for (int y = 0; y < FH; y++)
            for (int x = 0; x < FW; x++)
                trail[(size_t)y * FW + x] = texel(x, y, 3);
        if (const char *dir = getenv("PICBLUR_BENCH_FILES")) {
            write_file(std::string(dir) + "/frame.raw", picblur_entries[0].pic.pixels, (size_t)FW * FH * 4);
            write_file(std::string(dir) + "/trail.raw", trail.data(), trail.size() * 4);
            write_file(std::string(dir) + "/small.raw", picblur_entries[1].pic.pixels, (size_t)SW * SH * 4);
        }
    }

    void choose(int32_t pic)
    {
        source_ctx ctx;
        picblur_handler(msg_reset, &ctx);
        block = *static_cast<picblur_params *>(ctx.default_block);
        block.pic = pic;
    }
    void render()
    {
        source_ctx ctx;
        ctx.slot = 0;
        ctx.params = &block;
        ctx.frame = &frame;
        picblur_handler(msg_render, &ctx);
    }
};

picblur_setup &setup()
{
    static picblur_setup s;
    return s;
}

constexpr size_t frame_bytes = (size_t)FW * FH * 4;

void bm_copy(benchmark::State &state)
{
    picblur_setup &s = setup();
    bench_team_loop(state, frame_bytes, [&] { frame_copy(s.frame, s.trail.data()); });
}

// The paint of a frame-size picture: the 32-bit blend into the trail at
// blur 64 and the cut that copies the trail into the frame.
void bm_picblur_blend(benchmark::State &state)
{
    picblur_setup &s = setup();
    s.choose(0);
    bench_team_loop(state, frame_bytes, [&] { s.render(); });
}

// A new choice of the small picture: widened to 1920 x 1440, then blended.
void bm_picblur_widen(benchmark::State &state)
{
    picblur_setup &s = setup();
    s.choose(1);
    bench_team_loop(state, frame_bytes, [&] {
        s.block.changed = 1;
        s.render();
    });
}

}  // namespace

BENCHMARK(bm_copy)->Arg(1)->Arg(2)->Arg(4)->Apply(bench_teams_all)->Unit(benchmark::kMillisecond);
BENCHMARK(bm_picblur_blend)->Arg(1)->Arg(2)->Arg(4)->Apply(bench_teams_all)->Unit(benchmark::kMillisecond);
BENCHMARK(bm_picblur_widen)->Arg(1)->Arg(2)->Arg(4)->Apply(bench_teams_all)->Unit(benchmark::kMillisecond);
