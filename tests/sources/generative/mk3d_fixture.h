// Fixtures of mk-3d's renderer tests: meshes made in the test, read into
// one model record or into the model store through a list in a pack, and a
// face hook that records what it is handed.
#pragma once

#include "sources/generative/mk3d.h"
#include "sources/generative/mk3d_render.h"
#include "support/test_fixtures.h"
#include "tools/mk3d_files.h"

#include <string>
#include <utility>
#include <vector>

// Vertices given y up, as the renderer sees them (the file keeps the
// second and third coordinate swapped).
inline mk3d_gen_mesh mk3d_test_mesh(const std::vector<std::array<float, 5>> &xyzuv,
                                    const std::vector<std::array<uint16_t, 3>> &faces)
{
    mk3d_gen_mesh m;
    for (const auto &v : xyzuv)
        m.vertices.push_back({v[0], v[2], v[1], v[3], v[4]});
    m.faces = faces;
    return m;
}

// One model record holding the mesh, released with the fixture.
struct mk3d_one_model {
    explicit mk3d_one_model(const mk3d_gen_mesh &mesh)
    {
        pack_fixture pack({{"3dview\\one.3d", mk3d_file_3d({mesh})}});
        mk3d_read_3d("3dview\\one.3d", &model);
    }
    ~mk3d_one_model() { mk3d_model_release(&model); }
    mk3d_mesh &mesh() { return model.meshes[0]; }
    mk3d_model model{};
};

// The store filled from a list; files are named "m<i>.3d" after their
// place in `meshes`. Emptied again at the end.
struct mk3d_store_fixture {
    mk3d_store_fixture(const std::string &list, const std::vector<mk3d_gen_mesh> &meshes)
    {
        std::vector<pack_member> members = {{"3dview\\list.txt", std::vector<uint8_t>(list.begin(), list.end())}};
        for (size_t i = 0; i < meshes.size(); i++)
            members.push_back({"3dview\\m" + std::to_string(i) + ".3d", mk3d_file_3d({meshes[i]})});
        pack_fixture pack(members);
        mk3d_clear_list();
        mk3d_load_list();
    }
    ~mk3d_store_fixture() { mk3d_clear_list(); }
};

// What a hook was handed, in order.
struct mk3d_hook_record {
    int view;
    gfx_triangle tri;
    gfx_vertex v[3];
};
inline std::vector<mk3d_hook_record> &mk3d_hooked()
{
    static std::vector<mk3d_hook_record> seen;
    return seen;
}
inline void mk3d_recording_hook(uint32_t *, int view, gfx_triangle *tri)
{
    mk3d_hook_record r{view, *tri, {*tri->v[0], *tri->v[1], *tri->v[2]}};
    mk3d_hooked().push_back(r);
}
