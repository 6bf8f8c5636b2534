// mk-3d's paint on the 30,000-face sphere of the sample pack at 1920 x 1080,
// one benchmark per pass (textured, flat, wire, dots) and all four at once;
// the sphere nearly fills the frame's height. bench/compare_draw.sh times
// the same triangles in Mesa llvmpipe (draw_ref_bench's mk3d_ benchmarks).
#include "bench_source.h"

#include "core/core_state.h"
#include "core/engine_clock.h"
#include "core/frame_pool.h"
#include "core/pack.h"
#include "gfxlib/gfx_tables.h"
#include "sources/generative/mk3d_render.h"

#include <benchmark/benchmark.h>

#include <cstring>

namespace {

enum mk3d_pass { pass_textured, pass_flat, pass_wire, pass_dots, pass_all };

struct mk3d_scene {
    bool ok = false;
    picture texture{};
    std::vector<uint32_t> kept;

    mk3d_scene()
    {
        x_res = 1920;
        y_res = 1080;
        if (pack_open(nullptr, MORPHOTRACK_PACK_FILE) != 0)
            return;
        gfxlib_init(false);
        mk3d_clear_list();
        for (int bank = 0; bank < mk3d_bank_count; bank++)
            mk3d_read_3d("3dview\\dense.3d", &mk3d_models[bank][0][0]);
        mk3d_model_count = 1;
        mk3d_entry_sequence[0] = -1;
        bench_opaque_picture(&texture, 512, 512, 7);
        mk3d_textures[0] = &texture;
        mk3d_texture_count = 1;
        kept.assign((size_t)x_res * y_res, 0);
        frame_pool[pool_scratch] = kept.data();
        ok = mk3d_models[0][0][0].mesh_count > 0;
    }
    ~mk3d_scene()
    {
        frame_pool[pool_scratch] = nullptr;
        mk3d_clear_list();
        gfx_picture_release(&texture);
        gfxlib_free();
        pack_close();
    }
};

void paint(benchmark::State &state)
{
    const auto pass = (mk3d_pass)state.range(0);
    mk3d_scene scene;
    if (!scene.ok) {
        state.SkipWithError("no 3dview\\dense.3d in Pallux.dat: build the run_dir target first");
        return;
    }
    bench_source s(x_res, y_res, mk3d_block_size);
    s.start(mk3d_handler, "mk-3d");
    for (const char *l : {"pos_z,11000", "hor_s,100", "hor_e,5000", "rot_x,100", "rot_y,60", "model_on,0",
                          "model_flat_level,200", "model_alfa,200", "model_dots_alfa,200", "model_txt,0"})
        s.line(mk3d_handler, l);
    auto *p = reinterpret_cast<mk3d_params *>(s.block.data());
    p->model_tmap = pass == pass_textured || pass == pass_all;
    p->model_flat = pass == pass_flat || pass == pass_all;
    p->model_on = pass == pass_wire || pass == pass_all;
    p->model_dots = pass == pass_dots || pass == pass_all;
    engine_time = 1000;
    for (auto _ : state) {
        s.render(mk3d_handler);
        benchmark::DoNotOptimize(s.frame.data());
    }
    state.SetItemsProcessed(state.iterations() * mk3d_models[0][0][0].meshes[0].face_count);
}

BENCHMARK(paint)
    ->ArgName("pass")
    ->Arg(pass_textured)
    ->Arg(pass_flat)
    ->Arg(pass_wire)
    ->Arg(pass_dots)
    ->Arg(pass_all)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
