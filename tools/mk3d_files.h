// Writers of mk-3d's model files: our ".3d" format and 3D Studio chunks.
// Shared by the model generator (tools/mk3d_gen.cpp) and the readers'
// tests, which build broken files from the same pieces.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// A mesh as the files hold it: x, the second and the third coordinate
// (the readers swap those two, so the third is "up"), u and v.
struct mk3d_gen_mesh {
    std::vector<std::array<float, 5>> vertices;
    std::vector<std::array<uint16_t, 3>> faces;
};

using mk3d_bytes = std::vector<uint8_t>;

inline void mk3d_put(mk3d_bytes &out, const void *data, size_t size)
{
    // resize and copy: g++ 12 sees overflows that are not there in the
    // insert of a few bytes at -O2.
    size_t at = out.size();
    out.resize(at + size);
    memcpy(out.data() + at, data, size);
}
inline void mk3d_put_u16(mk3d_bytes &out, uint16_t v)
{
    mk3d_put(out, &v, 2);
}
inline void mk3d_put_i32(mk3d_bytes &out, int32_t v)
{
    mk3d_put(out, &v, 4);
}
inline void mk3d_put_f32(mk3d_bytes &out, float v)
{
    mk3d_put(out, &v, 4);
}
inline void mk3d_put_name(mk3d_bytes &out, const std::string &name)
{
    mk3d_put(out, name.c_str(), name.size() + 1);
}

inline mk3d_bytes mk3d_file_3d(const std::vector<mk3d_gen_mesh> &meshes)
{
    mk3d_bytes out;
    mk3d_put_i32(out, (int32_t)meshes.size());
    for (const mk3d_gen_mesh &m : meshes) {
        mk3d_put_i32(out, (int32_t)m.vertices.size());
        mk3d_put_i32(out, (int32_t)m.faces.size());
        for (const auto &v : m.vertices)
            mk3d_put(out, v.data(), 20);
        for (const auto &f : m.faces) {
            mk3d_put(out, f.data(), 6);
            mk3d_put_u16(out, 0);
        }
    }
    return out;
}

// One chunk: id, length (header included), its own data, then its
// sub-chunks.
inline mk3d_bytes mk3d_chunk(uint16_t id, const mk3d_bytes &data,
                             const std::vector<mk3d_bytes> &children = {})
{
    mk3d_bytes out;
    mk3d_put_u16(out, id);
    size_t length = 6 + data.size();
    for (const mk3d_bytes &c : children)
        length += c.size();
    mk3d_put_i32(out, (int32_t)length);
    out.insert(out.end(), data.begin(), data.end());
    for (const mk3d_bytes &c : children)
        out.insert(out.end(), c.begin(), c.end());
    return out;
}

inline mk3d_bytes mk3d_vertex_list(const mk3d_gen_mesh &m)
{
    mk3d_bytes d;
    mk3d_put_u16(d, (uint16_t)m.vertices.size());
    for (const auto &v : m.vertices)
        mk3d_put(d, v.data(), 12);
    return mk3d_chunk(0x4110, d);
}

inline mk3d_bytes mk3d_face_list(const mk3d_gen_mesh &m)
{
    mk3d_bytes d;
    mk3d_put_u16(d, (uint16_t)m.faces.size());
    for (const auto &f : m.faces) {
        mk3d_put(d, f.data(), 6);
        mk3d_put_u16(d, 7);
    }
    // Smoothing groups, read over by the reader.
    mk3d_bytes smooth;
    for (size_t i = 0; i < m.faces.size(); i++)
        mk3d_put_i32(smooth, 1);
    return mk3d_chunk(0x4120, d, {mk3d_chunk(0x4150, smooth)});
}

inline mk3d_bytes mk3d_mapping_list(const mk3d_gen_mesh &m)
{
    mk3d_bytes d;
    mk3d_put_u16(d, (uint16_t)m.vertices.size());
    for (const auto &v : m.vertices) {
        mk3d_put_f32(d, v[3]);
        mk3d_put_f32(d, v[4]);
    }
    return mk3d_chunk(0x4140, d);
}

// An object block with its tri-mesh: vertices, faces, mapping and a local
// matrix the reader reads over.
inline mk3d_bytes mk3d_object_block(const std::string &name, const mk3d_gen_mesh &m)
{
    mk3d_bytes n;
    mk3d_put_name(n, name);
    mk3d_bytes matrix(48, 0);
    return mk3d_chunk(0x4000, n,
                      {mk3d_chunk(0x4100, {},
                                  {mk3d_vertex_list(m), mk3d_face_list(m), mk3d_mapping_list(m),
                                   mk3d_chunk(0x4160, matrix)})});
}

// A material (name, diffuse colour, a texture map and an opacity map the
// table does not know) and a keyframer block with a position track: what a
// real exporter writes and the reader must walk over.
inline mk3d_bytes mk3d_material()
{
    mk3d_bytes name, rgb{200, 180, 90}, map, pct;
    mk3d_put_name(name, "GOLD");
    mk3d_put_name(map, "gold.tga");
    mk3d_put_u16(pct, 100);
    return mk3d_chunk(0xAFFF, {},
                      {mk3d_chunk(0xA000, name), mk3d_chunk(0xA020, {}, {mk3d_chunk(0x0011, rgb)}),
                       mk3d_chunk(0xA200, {}, {mk3d_chunk(0x0030, pct), mk3d_chunk(0xA300, map)}),
                       mk3d_chunk(0xA210, {}, {mk3d_chunk(0x0030, pct)})});
}

inline mk3d_bytes mk3d_keyframer(const std::string &object)
{
    mk3d_bytes frames, track_name, track;
    mk3d_put_i32(frames, 0);
    mk3d_put_i32(frames, 100);
    mk3d_put_name(track_name, object);
    mk3d_put_u16(track_name, 0);
    mk3d_put_u16(track_name, 0);
    mk3d_put_u16(track_name, 0xFFFF);
    // Track header (key count 2 at offset 10), then per key a frame, flags
    // (bit 0: one extra float) and three floats.
    track.resize(14, 0);
    track[10] = 2;
    for (int key = 0; key < 2; key++) {
        mk3d_put_i32(track, key * 100);
        mk3d_put_u16(track, key);
        if (key)
            mk3d_put_f32(track, 0.5f);
        for (int i = 0; i < 3; i++)
            mk3d_put_f32(track, (float)key);
    }
    return mk3d_chunk(0xB000, {},
                      {mk3d_chunk(0xB008, frames),
                       mk3d_chunk(0xB002, {}, {mk3d_chunk(0xB010, track_name), mk3d_chunk(0xB020, track)})});
}

// A whole 3D Studio file: one object block per mesh, a material and a
// keyframer block.
inline mk3d_bytes mk3d_file_3ds(const std::vector<mk3d_gen_mesh> &meshes)
{
    mk3d_bytes version;
    mk3d_put_i32(version, 3);
    std::vector<mk3d_bytes> editor{mk3d_material()};
    for (size_t i = 0; i < meshes.size(); i++)
        editor.push_back(mk3d_object_block("obj" + std::to_string(i), meshes[i]));
    return mk3d_chunk(0x4D4D, {},
                      {mk3d_chunk(0x0002, version), mk3d_chunk(0x3D3D, {}, editor), mk3d_keyframer("obj0")});
}
