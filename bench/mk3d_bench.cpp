// mk-3d's paint on the 30,000-face sphere of the sample pack at 1920 x 1080,
// one benchmark per pass (textured, flat, wire, dots) and all four at once;
// the sphere nearly fills the frame's height. bench/compare_draw.sh times
// the same triangles in Mesa llvmpipe (draw_ref_bench's mk3d_ benchmarks);
// with MK3D_DUMP set, the textured run writes them to that file.
#include "bench_source.h"

#include "core/core_state.h"
#include "core/engine_clock.h"
#include "core/frame_pool.h"
#include "core/pack.h"
#include "gfxlib/gfx_tables.h"
#include "sources/generative/mk3d_render.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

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

// The triangles the last pass handed to its hook, in drawing order, for
// draw_ref_bench: per triangle three corners (sx, sy, view z, u, v as
// floats) and the flat colour (R, G, B, 0); then the texture's side and
// its texels as R, G, B, A.
void dump_triangles(const char *path, const picture &texture, const mk3d_params &p)
{
    FILE *f = fopen(path, "wb");
    if (!f)
        return;
    std::vector<const gfx_triangle *> tris;
    for (int32_t i = 0; i < mk3d_sorted_count(0); i++) {
        const gfx_triangle *t = mk3d_sorted_triangle(0, i);
        if (!mk3d_no_screen(*t->v[0]) && !mk3d_no_screen(*t->v[1]) && !mk3d_no_screen(*t->v[2]))
            tris.push_back(t);
    }
    const int32_t count = (int32_t)tris.size();
    fwrite(&count, 4, 1, f);
    for (const gfx_triangle *t : tris) {
        for (const gfx_vertex *v : t->v) {
            const float c[5] = {(float)v->sx, (float)v->sy, v->depth, v->u, v->v};
            fwrite(c, 4, 5, f);
        }
        uint8_t rgb[4] = {};
        const auto *normal = static_cast<const gfx_vertex *>(t->face_data);
        mk3d_shaded_colour(&p.col[9], p.model_flat_level, normal ? normal->owner_f[0] : 0.0f, rgb);
        fwrite(rgb, 1, 4, f);
    }
    fwrite(&texture.width, 4, 1, f);
    for (int64_t i = 0; i < (int64_t)texture.width * texture.height; i++) {
        const uint8_t *b = texture.pixels + 4 * i;
        const uint8_t rgba[4] = {b[2], b[1], b[0], 255};
        fwrite(rgba, 1, 4, f);
    }
    fclose(f);
}

void paint(benchmark::State &state, mk3d_pass pass)
{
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
    // bench/compare_draw.sh asks for the triangles the peer draws.
    if (const char *path = getenv("MK3D_DUMP"); path && pass == pass_textured)
        dump_triangles(path, scene.texture, *p);
}

// One name per pass, the names draw_ref_bench gives the peer's runs.
#define MK3D_PASS(name, pass)                                                                          \
    void name(benchmark::State &state) { paint(state, pass); }                                     \
    BENCHMARK(name)->Unit(benchmark::kMillisecond)->UseRealTime();
MK3D_PASS(mk3d_textured, pass_textured)
MK3D_PASS(mk3d_flat, pass_flat)
MK3D_PASS(mk3d_wire, pass_wire)
MK3D_PASS(mk3d_dots, pass_dots)
MK3D_PASS(mk3d_all, pass_all)
#undef MK3D_PASS

}  // namespace
