// The maker-named 3D effect's whole paint at 1920 x 1080 with its mesh
// from the sample pack, state advanced a few seconds in, as mixer_do runs it
// while the effect has the output.
#include "core/core_state.h"
#include "core/frame_pool.h"
#include "core/pack.h"
#include "core/source.h"
#include "gfxlib/gfx_tables.h"
#include "sources/generative/quenda.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

struct quenda_scene {
    std::vector<uint32_t> out, scratch;
    bool packed = false;

    quenda_scene()
    {
        x_res = 1920;
        y_res = 1080;
        packed = pack_open(nullptr, MORPHOTRACK_PACK_FILE) == 0;
        gfxlib_init(false);
        quenda_init();
        out.assign((size_t)x_res * y_res, 0);
        scratch.assign((size_t)x_res * (y_res + 1), 0);
        frame_pool[pool_scratch] = scratch.data();
        source_ctx ctx;
        ctx.step = 40;
        quenda_tick(&ctx);
    }
    ~quenda_scene()
    {
        frame_pool[pool_scratch] = nullptr;
        quenda_release();
        gfxlib_free();
        if (packed)
            pack_close();
    }
};

void quenda_paint_full(benchmark::State &state)
{
    quenda_scene s;
    if (!quenda_mesh) {
        state.SkipWithError("no 3dview\\quenda.3d in the pack");
        return;
    }
    for (auto _ : state) {
        void *frame = s.out.data();
        source_ctx ctx;
        ctx.frame = &frame;
        ctx.step = 1;
        quenda_tick(&ctx);
        quenda_paint(&ctx);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(quenda_paint_full)->Unit(benchmark::kMillisecond);

}  // namespace
