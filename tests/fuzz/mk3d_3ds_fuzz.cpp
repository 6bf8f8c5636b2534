// Any bytes as a 3D Studio model, read from the data folder (the pack's
// inflating path is the pack target's). The walk must stay inside the
// file whatever its chunk lengths, counts and nesting say, and every mesh
// it builds must hold only indices below its vertex count.
#include "fuzz_support.h"

#include "core/log.h"
#include "sources/generative/mk3d_model.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz_setup();
    static const std::string path = fuzz_data_path("fuzz.3ds");
    if (!fuzz_write(path, data, size))
        return 0;
    const int64_t before = alloc_mem_total;
    mk3d_model model{};
    mk3d_read_3ds("fuzz.3ds", &model);
    for (int32_t i = 0; i < model.mesh_count; i++) {
        const mk3d_mesh &m = model.meshes[i];
        for (int32_t k = 0; k < m.face_count; k++)
            for (gfx_vertex *v : m.faces[k].v)
                if (v < m.vertices || v >= m.vertices + m.vertex_count - m.face_count) {
                    fprintf(stderr, "mk3d_3ds_fuzz: a face corner outside its mesh\n");
                    abort();
                }
    }
    mk3d_model_release(&model);
    if (alloc_mem_total != before) {
        fprintf(stderr, "mk3d_3ds_fuzz: %lld counted bytes not given back\n", (long long)(alloc_mem_total - before));
        abort();
    }
    fuzz_done();
    return 0;
}
