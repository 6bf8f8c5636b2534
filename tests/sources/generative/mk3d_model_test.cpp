// mk-3d's model readers: the ".3d" format and the 3D Studio walk, sound
// files and broken ones (each broken file leaves a named, empty model and
// says why in the log).
#include "sources/generative/mk3d_model.h"

#include "core/log.h"
#include "support/test_fixtures.h"
#include "tools/mk3d_files.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// Four vertices, two faces; face 0 lies in the y = 0 plane after the swap.
mk3d_gen_mesh quad()
{
    mk3d_gen_mesh m;
    // The first vertex has u below 0 and v above 1 to exercise both corrections of the mapping.
    // The last has three different coordinates, so the swap of the second and third cannot go
    // unnoticed.
    m.vertices = {{0, 0, 0, -0.25f, 3.0f}, {1, 0, 0, 0.5f, 0.5f}, {0, 0, 1, 0, 1}, {1, 2, 3, 1, 0}};
    m.faces = {{0, 1, 2}, {1, 3, 2}};
    return m;
}

mk3d_gen_mesh triangle()
{
    mk3d_gen_mesh m;
    // Three vertices and one face, the smallest mesh with an area. The negative v checks that
    // absolute values are taken.
    m.vertices = {{0, 0, 0, 0.5f, -0.25f}, {1, 0, 0, 0, 0}, {0, 1, 0, 0, 0}};
    m.faces = {{0, 1, 2}};
    return m;
}

// A model read from a pack holding one member, with the log captured.
struct read_result {
    mk3d_model model{};
    std::vector<std::string> log;
    ~read_result() { mk3d_model_release(&model); }
};

// The reader is passed in, so both formats share this path. The pack is closed on return, so
// whatever the tests look at afterwards must be the model's own memory.
void read_from_pack(read_result &r, void (*reader)(const char *, mk3d_model *), const std::string &name,
                    const mk3d_bytes &bytes)
{
    pack_fixture pack({{name, bytes}});
    // Started after the pack is made, so the log holds the reader's lines and none from building
    // the pack.
    log_capture capture;
    reader(name.c_str(), &r.model);
    r.log = capture.lines();
}

void expect_empty(const read_result &r, const std::string &name)
{
    EXPECT_EQ(r.model.mesh_count, 0);
    EXPECT_EQ(r.model.meshes, nullptr);
    // The name is filled in even when nothing was loaded, so a failed entry can still be
    // identified.
    EXPECT_EQ(std::string(r.model.name), name);
}

}  // namespace

TEST(mk3d_read_3d, reads_vertices_faces_and_normal_records)
{
    read_result r;
    read_from_pack(r, mk3d_read_3d, "3dview\\quad.3d", mk3d_file_3d({quad()}));
    ASSERT_EQ(r.model.mesh_count, 1);
    EXPECT_STREQ(r.model.name, "3dview\\quad.3d");
    const mk3d_mesh &m = r.model.meshes[0];
    // Four vertices and one more record per face: the normals are stored behind the vertices in
    // the same array.
    ASSERT_EQ(m.vertex_count, 6);
    ASSERT_EQ(m.face_count, 2);
    // (1, 2, 3) in the file is x 1, y 3, z 2.
    EXPECT_EQ(m.vertices[3].x, 1.0f);
    EXPECT_EQ(m.vertices[3].y, 3.0f);
    EXPECT_EQ(m.vertices[3].z, 2.0f);
    // u and v are absolute values, at most 1.
    EXPECT_EQ(m.vertices[0].u, 0.25f);
    EXPECT_EQ(m.vertices[0].v, 1.0f);
    for (int k = 0; k < 4; k++) {
        EXPECT_EQ(m.vertices[k].owner_i, k);
        EXPECT_EQ(m.vertices[k].skip, 0);
    }
    for (int k = 0; k < 2; k++) {
        const gfx_triangle &t = m.faces[k];
        EXPECT_EQ(mk3d_face_index(t), k);
        // Face k finds its normal at record 4 + k, the vertex count plus its own number. That
        // record has skip set, which tells it apart from a real vertex.
        EXPECT_EQ(t.face_data, &m.vertices[4 + k]);
        EXPECT_EQ(m.vertices[4 + k].skip, 1);
        EXPECT_EQ(t.texture, nullptr);
        EXPECT_EQ(t.state, 0);
    }
    // Corners are pointers into the mesh's own vertex array, so the array must not move once the
    // faces are set up.
    EXPECT_EQ(m.faces[1].v[0], &m.vertices[1]);
    EXPECT_EQ(m.faces[1].v[1], &m.vertices[3]);
    // Face 0's corners after the swap: (0,0,0), (1,0,0), (0,1,0).
    EXPECT_EQ(m.vertices[4].x, 0.0f);
    EXPECT_EQ(m.vertices[4].y, 0.0f);
    // (1,0,0) cross (0,1,0) is (0,0,1). The opposite winding would give -1.
    EXPECT_EQ(m.vertices[4].z, 1.0f);
    // Face 1 is slanted, so its length shows whether the normal was scaled to 1; face 0 would have
    // length 1 without scaling.
    const float length = std::sqrt(m.vertices[5].x * m.vertices[5].x + m.vertices[5].y * m.vertices[5].y +
                                   m.vertices[5].z * m.vertices[5].z);
    EXPECT_NEAR(length, 1.0f, 1e-6f);
    float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    for (int i = 0; i < 16; i++)
        EXPECT_EQ(m.transform.e[i], identity[i]);
    // Work lists: every vertex record plus three corners per face.
    EXPECT_EQ(mk3d_mesh_list_size(m), 6 + 3 * 2);
    EXPECT_TRUE(r.log.empty());
}

TEST(mk3d_read_3d, zero_area_face_gets_a_zero_normal)
{
    mk3d_gen_mesh m;
    m.vertices = {{0, 0, 0, 0, 0}, {1, 1, 1, 0, 0}, {2, 2, 2, 0, 0}};
    // One face has its corners on a line, the other uses one corner three times. Both cross
    // products are zero, and dividing by their length would give NaN, which is not equal to 0 and
    // would fail below.
    m.faces = {{0, 1, 2}, {0, 0, 0}};
    read_result r;
    read_from_pack(r, mk3d_read_3d, "3dview\\flat.3d", mk3d_file_3d({m}));
    ASSERT_EQ(r.model.mesh_count, 1);
    for (int k = 3; k < 5; k++) {
        EXPECT_EQ(r.model.meshes[0].vertices[k].x, 0.0f);
        EXPECT_EQ(r.model.meshes[0].vertices[k].y, 0.0f);
        EXPECT_EQ(r.model.meshes[0].vertices[k].z, 0.0f);
    }
}

TEST(mk3d_read_3d, large_meshes_keep_work_lists_at_the_culling_limit)
{
    mk3d_gen_mesh m;
    // The third coordinate runs through 0 to 6, so the strip is not one straight line.
    for (int i = 0; i < 9000; i++)
        m.vertices.push_back({(float)i, 0, (float)(i % 7), 0, 0});
    for (int i = 0; i + 2 < 9000; i++)
        m.faces.push_back({(uint16_t)i, (uint16_t)(i + 1), (uint16_t)(i + 2)});
    read_result r;
    read_from_pack(r, mk3d_read_3d, "3dview\\big.3d", mk3d_file_3d({m, triangle()}));
    ASSERT_EQ(r.model.mesh_count, 2);
    // Unlimited, this mesh would ask for 9000 + 8998 records and 3 * 8998 corners, 44992 in all.
    // The small mesh after it still gets its own 4 + 3, so the limit applies mesh by mesh.
    EXPECT_EQ(mk3d_mesh_list_size(r.model.meshes[0]), gfx_mesh_list_max);
    EXPECT_EQ(mk3d_mesh_list_size(r.model.meshes[1]), 4 + 3);
}

TEST(mk3d_read_3d, a_file_only_on_disk_is_not_read)
{
    run_dir_fixture run;
    run.write_data("3dview\\disk.3d", mk3d_file_3d({quad()}));
    // A pack is open but lacks the wanted name. Unlike the 3ds reader, this one must not fall back
    // to the file on disk.
    pack_fixture pack({{"3dview\\other.3d", mk3d_file_3d({quad()})}});
    log_capture capture;
    read_result r;
    mk3d_read_3d("3dview\\disk.3d", &r.model);
    expect_empty(r, "3dview\\disk.3d");
    EXPECT_TRUE(capture.contains("3D model fileread error 3dview\\disk.3d"));
}

TEST(mk3d_read_3d, a_name_longer_than_the_field_is_cut)
{
    mk3d_model model{};
    // 7 + 200 + 3 = 210 characters. One place of the field is kept for the closing zero, hence the
    // size less 1 below.
    const std::string name = "3dview\\" + std::string(200, 'a') + ".3d";
    log_capture capture;
    mk3d_read_3d(name.c_str(), &model);
    EXPECT_EQ(std::string(model.name), name.substr(0, mk3d_name_size - 1));
    EXPECT_EQ(model.mesh_count, 0);
}

// Files that do not hold what their counts claim: each is refused whole,
// with one line naming the file.
TEST(mk3d_read_3d, broken_files_are_refused)
{
    // Two meshes, so a fault in the second also shows that the first, already sound, is not kept.
    const mk3d_bytes good = mk3d_file_3d({triangle(), quad()});
    std::vector<std::pair<std::string, mk3d_bytes>> cases;
    // Runs from an empty file to one byte short of the whole, so the cut falls at each offset
    // once.
    for (size_t n = 0; n < good.size(); n++)
        cases.push_back({"truncated at " + std::to_string(n), mk3d_bytes(good.begin(), good.begin() + (long)n)});
    // Overwrites four bytes in a copy; `good` stays as it is for the next case.
    auto with_i32 = [&](size_t at, int32_t v) {
        mk3d_bytes b = good;
        memcpy(b.data() + at, &v, 4);
        return b;
    };
    // Mesh count 4, two counts 8, three vertices of 20 bytes and one face of 8 put the second mesh
    // at byte 80. Its vertex count is there and its face count at 84. A change to the file layout
    // or to triangle() has to be followed here.
    const size_t second_mesh = 4 + 8 + 3 * 20 + 8;
    cases.push_back({"negative mesh count", with_i32(0, -1)});
    cases.push_back({"huge mesh count", with_i32(0, 0x7FFFFFFF)});
    cases.push_back({"negative vertex count", with_i32(4, -3)});
    cases.push_back({"negative face count", with_i32(second_mesh + 4, -2)});
    // At 8 bytes a face this count needs 0x80000000 bytes, which no longer fits a signed 32-bit
    // size. The check has to hold without wrapping.
    cases.push_back({"huge face count", with_i32(second_mesh + 4, 0x10000000)});
    // Face indices are 16 bits wide and reach 65536 vertices, so 65537 is the first count refused
    // for its size.
    cases.push_back({"too many vertices", with_i32(4, 65537)});
    mk3d_gen_mesh bad = quad();
    // With four vertices the valid indices are 0 to 3, so 4 is the nearest wrong one.
    bad.faces[1][2] = 4;
    cases.push_back({"face index equal to the vertex count", mk3d_file_3d({triangle(), bad})});
    for (const auto &[what, bytes] : cases) {
        SCOPED_TRACE(what);
        read_result r;
        read_from_pack(r, mk3d_read_3d, "3dview\\bad.3d", bytes);
        expect_empty(r, "3dview\\bad.3d");
        // Stops the test before the next line reads an entry that may not be there.
        ASSERT_EQ(r.log.size(), 1u);
        EXPECT_NE(r.log[0].find("3D model 3dview\\bad.3d refused"), std::string::npos) << r.log[0];
    }
}

TEST(mk3d_read_3d, release_gives_back_what_the_model_counted)
{
    pack_fixture pack({{"3dview\\quad.3d", mk3d_file_3d({quad(), triangle()})}});
    mk3d_model model{};
    mk3d_read_3d("3dview\\quad.3d", &model);
    ASSERT_EQ(model.mesh_count, 2);
    // Taken after loading with the pack still open, so the difference below is the model's memory
    // alone.
    const int64_t loaded = alloc_mem_total;
    mk3d_model_release(&model);
    // The quad has 4 + 2 records and the triangle 3 + 1, together 10, and there are 3 faces. Each
    // mesh has three work lists, of 6 + 6 and 4 + 3 entries.
    const int64_t expected = (int64_t)(2 * sizeof(mk3d_mesh) + 10 * sizeof(gfx_vertex) + 3 * sizeof(gfx_triangle) +
                                       3 * (6 + 6 + 4 + 3) * sizeof(gfx_list_entry));
    EXPECT_EQ(loaded - alloc_mem_total, expected);
}

namespace {

// Points along the x axis; for tests where the count matters and the shape does not.
mk3d_bytes vertex_list(int n)
{
    mk3d_gen_mesh m;
    for (int i = 0; i < n; i++)
        m.vertices.push_back({(float)i, 0, 0, 0, 0});
    return mk3d_vertex_list(m);
}

mk3d_bytes u16_chunk(uint16_t id, std::vector<uint16_t> values)
{
    mk3d_bytes d;
    for (uint16_t v : values)
        mk3d_put_u16(d, v);
    return mk3d_chunk(id, d);
}

// Wraps the objects in the two outer chunks the walk goes through. Errors inside are therefore
// reported by two enclosing levels, which the expected logs below rely on.
mk3d_bytes main_of(const std::vector<mk3d_bytes> &objects)
{
    return mk3d_chunk(0x4D4D, {}, {mk3d_chunk(0x3D3D, {}, objects)});
}

}  // namespace

TEST(mk3d_read_3ds, reads_one_object_of_a_full_file)
{
    read_result r;
    read_from_pack(r, mk3d_read_3ds, "3dview\\tri.3ds", mk3d_file_3ds({triangle()}));
    ASSERT_EQ(r.model.mesh_count, 1);
    const mk3d_mesh &m = r.model.meshes[0];
    EXPECT_EQ(m.vertex_count, 4);
    EXPECT_EQ(m.face_count, 1);
    // The mapping pair (0.5, -0.25) is stored as absolute values.
    EXPECT_EQ(m.vertices[0].u, 0.5f);
    EXPECT_EQ(m.vertices[0].v, 0.25f);
    // (0, 1, 0) in the file is y 0, z 1.
    EXPECT_EQ(m.vertices[2].y, 0.0f);
    EXPECT_EQ(m.vertices[2].z, 1.0f);
    EXPECT_EQ(m.vertices[3].skip, 1);
    // After the swap the corners lie in the y = 0 plane, so the normal runs along y. Its sign
    // depends on the winding and is left open here.
    EXPECT_NEAR(std::fabs(m.vertices[3].y), 1.0f, 1e-6f);
    // Read from the pack inflated: no fallback line.
    EXPECT_TRUE(r.log.empty()) << r.log[0];
}

TEST(mk3d_read_3ds, a_file_outside_the_pack_is_read_from_the_data_folder)
{
    run_dir_fixture run;
    run.write_data("3dview\\disk.3ds", mk3d_file_3ds({triangle(), quad()}));
    pack_fixture pack({pack_member{"3dview\\other.3ds", {1}}});
    log_capture capture;
    mk3d_model model{};
    mk3d_read_3ds("3dview\\disk.3ds", &model);
    // The line about the pack is logged even though the disk file then loads both meshes, so it
    // does not mean that the load failed.
    EXPECT_EQ(capture.lines(), std::vector<std::string>{"Datapack 3ds not found: 3dview\\disk.3ds"});
    EXPECT_EQ(model.mesh_count, 2);
    mk3d_read_3ds("3dview\\none.3ds", &model);
    // Missing in both places: the read error is logged, and the two meshes from the call before
    // are no longer counted.
    EXPECT_TRUE(capture.contains("3DS model fileread error 3dview\\none.3ds"));
    EXPECT_EQ(model.mesh_count, 0);
    EXPECT_STREQ(model.name, "3dview\\none.3ds");
}

TEST(mk3d_read_3ds, the_walk_keeps_objects_and_skips_what_it_does_not_use)
{
    // Longer than the 48 bytes that twelve floats take. The walk must go on from the chunk's
    // stated length, not from what it used.
    mk3d_bytes matrix_in_longer_chunk(60, 0);
    mk3d_bytes unknown(10, 0xEE);
    mk3d_bytes pairs;
    // Five pairs. The second is refused and takes up no vertex, so the third, 0.125 and -0.5, goes
    // to vertex 1.
    for (float f : {0.25f, 0.75f, 2e6f, 0.5f, 0.125f, -0.5f, 0.5f, 0.5f, 0.5f, 0.5f})
        mk3d_put_f32(pairs, f);
    mk3d_bytes mapping;
    mk3d_put_u16(mapping, 5);
    mapping.insert(mapping.end(), pairs.begin(), pairs.end());
    // Two vertex lists in one block: the second list opens a new mesh, and the mapping list after
    // it belongs to that one.
    const mk3d_bytes file = main_of(
        {mk3d_chunk(0xA210, unknown),
         mk3d_chunk(0x4000, {'a', 0},
                    {mk3d_chunk(0x4100, {},
                                {vertex_list(3), mk3d_face_list(triangle()), mk3d_chunk(0x4160, matrix_in_longer_chunk),
                                 vertex_list(2), mk3d_chunk(0x4140, mapping)})})});
    read_result r;
    read_from_pack(r, mk3d_read_3ds, "3dview\\two.3ds", file);
    ASSERT_EQ(r.model.mesh_count, 2);
    const mk3d_mesh &second = r.model.meshes[1];
    EXPECT_EQ(r.model.meshes[0].face_count, 1);
    EXPECT_EQ(r.model.meshes[0].vertex_count, 4);
    EXPECT_EQ(second.vertex_count, 2);
    EXPECT_EQ(second.face_count, 0);
    // The second object has no face list. Its mapping list: the refused pair
    // (2e6) uses no vertex, and pairs past the last vertex are dropped.
    EXPECT_EQ(second.vertices[0].u, 0.25f);
    EXPECT_EQ(second.vertices[0].v, 0.75f);
    EXPECT_EQ(second.vertices[1].u, 0.125f);
    EXPECT_EQ(second.vertices[1].v, 0.5f);
}

TEST(mk3d_read_3ds, objects_past_the_hundredth_are_ignored)
{
    std::vector<mk3d_bytes> objects;
    // The last three are quads with 6 records against a triangle's 4, so the count checked at the
    // end proves that the first hundred were kept.
    for (int i = 0; i < 103; i++)
        objects.push_back(mk3d_object_block("o", i >= 100 ? quad() : triangle()));
    read_result r;
    read_from_pack(r, mk3d_read_3ds, "3dview\\many.3ds", main_of(objects));
    EXPECT_EQ(r.model.mesh_count, 100);
    EXPECT_EQ(r.log, std::vector<std::string>{"3DS objects past 100 ignored"});
    for (int i = 0; i < r.model.mesh_count; i++)
        EXPECT_EQ(r.model.meshes[i].vertex_count, 4);
}

// Broken files: the lines each one logs, and an empty model.
TEST(mk3d_read_3ds, broken_files_log_their_fault_and_load_nothing)
{
    mk3d_gen_mesh bad = triangle();
    // Three vertices allow 0 to 2. The sound triangle in front of this mesh is dropped as well,
    // since the file is refused whole.
    bad.faces[0][1] = 3;
    mk3d_bytes nested = mk3d_chunk(0x4D4D, {});
    // 41 chunks inside one another, well past the limit of 32, so the walk has to stop itself
    // before its recursion goes on.
    for (int i = 0; i < 40; i++)
        nested = mk3d_chunk(0x4D4D, {}, {nested});
    mk3d_bytes short_vertices;
    // The list claims five vertices but brings 12 bytes, enough for one.
    mk3d_put_u16(short_vertices, 5);
    mk3d_bytes one_f32(12, 0);
    short_vertices.insert(short_vertices.end(), one_f32.begin(), one_f32.end());
    mk3d_bytes long_child = mk3d_chunk(0x3D3D, {}, {vertex_list(3)});
    // Byte 2 is the lowest byte of the chunk's length, after the two bytes of its id.
    long_child[2] += 1;  // one byte past its parent, which stays the same
    const std::string refused = "3DS model 3dview\\bad.3ds refused: a face index beyond the vertices";
    const std::string e3 = "3DS ChunkReader error 3";
    struct broken_case {
        const char *what;
        mk3d_bytes bytes;
        std::vector<std::string> log;
    };
    // A fault is logged where it is found, and then each enclosing chunk adds an error 3 on the
    // way out: two for a list inside main_of, 32 for the deep nesting. Lengths 0 and 3 are less
    // than the 6-byte header, so the walk could not move on by them. The closing line begins with
    // 0 for the empty file and for the one without objects.
    const std::vector<broken_case> cases = {
        {"empty file", {}, {"0 error loading 3ds"}},
        {"short header", {0x4D, 0x4D, 6, 0}, {"3DS ChunkReader error 1", "error loading 3ds"}},
        {"length 0", {0x4D, 0x4D, 0, 0, 0, 0}, {"234234", "error loading 3ds"}},
        {"length 3", {0x4D, 0x4D, 3, 0, 0, 0, 0, 0}, {"234234", "error loading 3ds"}},
        {"child past its parent", mk3d_chunk(0x4D4D, {}, {long_child}), {"234234", e3, "error loading 3ds"}},
        {"no vertex list", mk3d_chunk(0x4D4D, {}, {u16_chunk(0x0002, {3})}), {"0 error loading 3ds"}},
        {"bad index", mk3d_file_3ds({triangle(), bad}), {refused}},
        {"mapping first", main_of({mk3d_mapping_list(triangle()), vertex_list(3)}),
         {"3DS mapping list before any vertex list", "3DS ChunkReader error 2", e3, e3, "error loading 3ds"}},
        {"faces first", main_of({mk3d_face_list(triangle()), vertex_list(3)}),
         {"3DS face list before any vertex list", "3DS ChunkReader error 2", e3, e3, "error loading 3ds"}},
        {"vertex list shorter than its count", main_of({mk3d_chunk(0x4110, short_vertices)}),
         {"3DS ChunkReader error 2", e3, e3, "error loading 3ds"}},
        {"nesting 40 deep", nested,
         [] {
             std::vector<std::string> log{"3DS chunks nested deeper than 32"};
             log.insert(log.end(), 32, "3DS ChunkReader error 3");
             log.push_back("error loading 3ds");
             return log;
         }()},
    };
    for (const broken_case &c : cases) {
        SCOPED_TRACE(c.what);
        read_result r;
        read_from_pack(r, mk3d_read_3ds, "3dview\\bad.3ds", c.bytes);
        expect_empty(r, "3dview\\bad.3ds");
        // The whole log is compared, so an extra line or a changed order fails too.
        EXPECT_EQ(r.log, c.log);
    }
}

// Cut anywhere, a sound file loads nothing and says so; nothing is read
// outside the file.
TEST(mk3d_read_3ds, a_file_cut_anywhere_loads_nothing)
{
    const mk3d_bytes good = mk3d_file_3ds({triangle()});
    for (size_t n = 0; n < good.size(); n++) {
        SCOPED_TRACE(n);
        read_result r;
        read_from_pack(r, mk3d_read_3ds, "3dview\\cut.3ds", mk3d_bytes(good.begin(), good.begin() + (long)n));
        expect_empty(r, "3dview\\cut.3ds");
        ASSERT_FALSE(r.log.empty());
        // Which of the two closing lines appears depends on where the cut falls, so both are
        // accepted, but one of them must come last.
        EXPECT_TRUE(r.log.back() == "error loading 3ds" || r.log.back() == "0 error loading 3ds") << r.log.back();
    }
}
