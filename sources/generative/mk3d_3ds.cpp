// The 3D Studio reader: one table-driven walk over the file's chunk tree.
// Only vertex, face and mapping lists are kept; every other known chunk is
// read over (its reads decide where a container's sub-chunks start and
// whether a short chunk fails), unknown chunks are skipped by their length.
//
// The member is read whole (a pack member inflated) and walked in memory:
// every read stays inside its chunk, every chunk inside its parent, and
// containers nest at most 32 deep, so no file can make the walk read or
// write outside its buffers or recurse without end.
//
// Threads: one read uses only its own reader record and the model it fills.
#include "sources/generative/mk3d_model.h"

#include "core/log.h"
#include "core/pack.h"
#include "platform/plat_system.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int object_max = 100;
constexpr int nesting_max = 32;
constexpr int name_max = 64;

struct object_3ds {
    std::vector<mk3d_file_vertex> vertices;
    std::vector<mk3d_file_face> faces;
};

struct reader_3ds {
    const uint8_t *data;
    int64_t at;                 // from the window's start
    int64_t end;                // the end of the chunk being read
    std::vector<object_3ds> objects;
    int current = -1;           // none until the first vertex list
    bool ignoring = false;      // past object_max: the lists that follow are dropped
    int32_t latest_faces = 0;
    char name[name_max];

    bool bytes(void *out, int64_t n)
    {
        if (n < 0 || end - at < n)
            return false;
        if (out)
            memcpy(out, data + at, (size_t)n);
        at += n;
        return true;
    }
    bool skip(int64_t n) { return bytes(nullptr, n); }
    bool u16(uint16_t *out) { return bytes(out, 2); }
    // Up to the terminating zero or the chunk's end, cut to the buffer.
    bool read_name()
    {
        int n = 0;
        while (at < end) {
            const char c = (char)data[at++];
            if (c == 0)
                break;
            if (n < name_max - 1)
                name[n++] = c;
        }
        name[n] = 0;
        return true;
    }
};

using chunk_reader = int (*)(reader_3ds &r);

int answer(bool ok)
{
    return ok ? 1 : -1;
}

int read_u16(reader_3ds &r)
{
    return answer(r.skip(2));
}
int read_3_bytes(reader_3ds &r)
{
    return answer(r.skip(3));
}
int read_f32(reader_3ds &r)
{
    return answer(r.skip(4));
}
int read_2_i32(reader_3ds &r)
{
    return answer(r.skip(8));
}
int read_3_f32(reader_3ds &r)
{
    return answer(r.skip(12));
}
int read_5_f32(reader_3ds &r)
{
    return answer(r.skip(20));
}
int read_8_f32(reader_3ds &r)
{
    return answer(r.skip(32));
}
int read_matrix(reader_3ds &r)
{
    return answer(r.skip(48));
}
int read_nothing(reader_3ds &)
{
    return 1;
}
int read_name(reader_3ds &r)
{
    return answer(r.read_name());
}
int read_six_names(reader_3ds &r)
{
    for (int i = 0; i < 6; i++)
        r.read_name();
    return 1;
}
int read_track_name(reader_3ds &r)
{
    r.read_name();
    return answer(r.skip(6));
}

// A u16 count and that many records of `size` bytes.
int read_counted(reader_3ds &r, int64_t size, uint16_t *count)
{
    return answer(r.u16(count) && r.skip(*count * size));
}
int read_vertex_flags(reader_3ds &r)
{
    uint16_t n;
    return read_counted(r, 2, &n);
}
int read_face_material(reader_3ds &r)
{
    r.read_name();
    uint16_t n;
    return read_counted(r, 2, &n);
}
int read_smoothings(reader_3ds &r)
{
    return answer(r.skip(4 * (int64_t)r.latest_faces));
}

// Every vertex list starts a new object; past the hundredth the lists and
// the face and mapping lists that follow them are read over and dropped.
int read_vertices(reader_3ds &r)
{
    uint16_t n;
    if (!r.u16(&n) || r.end - r.at < 12 * (int64_t)n)
        return -1;
    if ((int)r.objects.size() >= object_max) {
        if (!r.ignoring)
            engine_log("3DS objects past %d ignored", object_max);
        r.ignoring = true;
        return answer(r.skip(12 * (int64_t)n));
    }
    r.ignoring = false;
    r.objects.emplace_back();
    r.current = (int)r.objects.size() - 1;
    std::vector<mk3d_file_vertex> &vertices = r.objects[(size_t)r.current].vertices;
    vertices.resize(n);
    for (mk3d_file_vertex &v : vertices) {
        float f[3] = {};
        r.bytes(f, sizeof f);
        v = {f[0], f[2], f[1], 0.0f, 0.0f};
    }
    return 1;
}

// A face or mapping list before any vertex list has no object to go to:
// the list is refused. Null as well while the latest object is ignored.
bool list_owner(reader_3ds &r, const char *list, object_3ds **owner)
{
    if (r.current < 0) {
        engine_log("3DS %s before any vertex list", list);
        return false;
    }
    *owner = r.ignoring ? nullptr : &r.objects[(size_t)r.current];
    return true;
}

int read_faces(reader_3ds &r)
{
    uint16_t n;
    object_3ds *o;
    if (!r.u16(&n) || r.end - r.at < 8 * (int64_t)n || !list_owner(r, "face list", &o))
        return -1;
    r.latest_faces = n;
    if (!o)
        return answer(r.skip(8 * (int64_t)n));
    o->faces.resize(n);
    for (mk3d_file_face &f : o->faces) {
        r.bytes(&f, 6);
        r.skip(2);
    }
    return 1;
}

int read_mappings(reader_3ds &r)
{
    uint16_t n;
    object_3ds *o;
    if (!r.u16(&n) || r.end - r.at < 8 * (int64_t)n || !list_owner(r, "mapping list", &o))
        return -1;
    size_t next = 0;
    for (uint16_t i = 0; i < n; i++) {
        float uv[2];
        r.bytes(uv, sizeof uv);
        const bool taken = std::fabs(uv[0]) < 1048576.0f && std::fabs(uv[1]) < 1048576.0f;
        // One pair per vertex: pairs past the last vertex have nowhere to go.
        if (!o || !taken || next >= o->vertices.size())
            continue;
        o->vertices[next].u = std::fabs(uv[0]);
        o->vertices[next].v = std::fabs(uv[1]);
        next++;
    }
    return 1;
}

// Tracks: a 14-byte header holding the key count at offset 10, then per
// key a frame number, flags, one float per set flag bit and the value.
int read_track(reader_3ds &r, int64_t value_size, bool value_is_name)
{
    uint8_t header[14];
    if (!r.bytes(header, sizeof header))
        return -1;
    uint16_t keys;
    memcpy(&keys, header + 10, 2);
    for (uint16_t k = 0; k < keys; k++) {
        uint16_t flags;
        if (!r.skip(4) || !r.u16(&flags))
            return -1;
        const int bits = __builtin_popcount(flags);
        if (!r.skip(4 * (int64_t)bits))
            return -1;
        if (value_is_name)
            r.read_name();
        else if (!r.skip(value_size))
            return -1;
    }
    return 1;
}
int read_track_3f(reader_3ds &r)
{
    return read_track(r, 12, false);
}
int read_track_4f(reader_3ds &r)
{
    return read_track(r, 16, false);
}
int read_track_1f(reader_3ds &r)
{
    return read_track(r, 4, false);
}
int read_track_morph(reader_3ds &r)
{
    return read_track(r, 0, true);
}
int read_track_hide(reader_3ds &r)
{
    uint8_t header[14];
    if (!r.bytes(header, sizeof header))
        return -1;
    uint16_t keys;
    memcpy(&keys, header + 10, 2);
    return answer(r.skip(6 * (int64_t)keys));
}

struct chunk_desc {
    uint16_t id;
    const char *name;
    bool container;
    chunk_reader reader;
};

// Searched front to back; the first row with the id wins.
const chunk_desc mk3d_chunk_desc[] = {
    {0x0002, "Version", false, read_u16},
    {0x0010, "RGB float", false, read_3_f32},
    {0x0011, "RGB byte", false, read_3_bytes},
    {0x0012, "RGB byte 2", false, read_3_bytes},
    {0x0030, "Amount", false, read_u16},
    {0x0100, "Master scale", false, read_f32},
    {0xC23D, "Project", true, nullptr},
    {0x3DAA, "Material Library", true, nullptr},
    {0x3D3E, "Mesh version", false, read_u16},
    {0x4D4D, "Main", true, nullptr},
    {0x3D3D, "Object Mesh", true, nullptr},
    {0x1200, "Background color", true, nullptr},
    {0x2100, "Ambient color", true, nullptr},
    {0x4000, "Object Block", true, read_name},
    {0x4100, "Tri-Mesh", true, nullptr},
    {0x4110, "Vertex list", false, read_vertices},
    {0x4111, "Vertex flags", false, read_vertex_flags},
    {0x4120, "Face list", true, read_faces},
    {0x4130, "Face material", false, read_face_material},
    {0x4140, "Mappings list", false, read_mappings},
    {0x4150, "Smoothings", false, read_smoothings},
    {0x4160, "Matrix", false, read_matrix},
    {0x4165, "Mesh Color", false, read_nothing},
    {0x4170, "TxtInfo", false, read_nothing},
    {0x4190, "BoxMap", false, read_six_names},
    {0x4600, "Light", true, read_3_f32},
    {0x4610, "Spotlight", false, read_5_f32},
    {0x4700, "Camera", false, read_8_f32},
    {0x4F00, "Hierarchy", true, nullptr},
    {0x7001, "Viewport info", false, read_nothing},
    {0xAFFF, "Material", true, nullptr},
    {0xA000, "Material name", false, read_name},
    {0xA010, "Ambient color", true, nullptr},
    {0xA020, "Diffuse color", true, nullptr},
    {0xA030, "Specular color", true, nullptr},
    {0xA040, "Shiness", true, nullptr},
    {0xA041, "Shiness strength", true, nullptr},
    {0xA050, "Transparency", true, nullptr},
    {0xA052, "Falloff", true, nullptr},
    {0xA053, "Reflection blur", true, nullptr},
    {0xA084, "Self illumination", true, nullptr},
    {0xA081, "Twosided", false, read_nothing},
    {0xA083, "TransAdd", false, read_nothing},
    {0xA085, "Wire On", false, read_nothing},
    {0xA087, "Wire Size", false, read_f32},
    {0xA08C, "Soften", false, read_nothing},
    {0xA100, "Shading", false, read_u16},
    {0xA200, "Texture map", true, nullptr},
    {0xA220, "Reflection map", true, nullptr},
    {0xA230, "Bump map", true, nullptr},
    {0xA252, "Bump amount", false, read_u16},
    {0xA300, "Map filename", false, read_name},
    {0xA351, "Map flags", false, read_u16},
    {0xA353, "Map blurring", false, read_f32},
    {0xA354, "Map U scale", false, read_f32},
    {0xA356, "Map V scale", false, read_f32},
    {0xA358, "Map U offset", false, read_f32},
    {0xA35A, "Map V offset", false, read_f32},
    {0xA35C, "Map rot angle", false, read_f32},
    {0xB000, "Keyframer data", true, nullptr},
    {0xB001, "Ambient key", true, nullptr},
    {0xB002, "Track info", true, nullptr},
    {0xB008, "Frames", false, read_2_i32},
    {0xB010, "Track obj. name", false, read_track_name},
    {0xB011, "Dummy name", false, read_name},
    {0xB013, "Pivot point", false, read_3_f32},
    {0xB020, "Position keys", false, read_track_3f},
    {0xB025, "Color track", false, read_track_3f},
    {0xB021, "Rotation keys", false, read_track_4f},
    {0xB022, "Scale keys", false, read_track_3f},
    {0xB026, "Morph track", false, read_track_morph},
    {0xB029, "Hide track", false, read_track_hide},
    {0xB030, "Object number", false, read_u16},
    {0xB003, "Camera track", true, nullptr},
    {0xB004, "Camera target track", true, nullptr},
    {0xB005, "Pointlight track", true, nullptr},
    {0xB006, "Pointlight target track", true, nullptr},
    {0xB007, "Spotlight track", true, nullptr},
    {0xB023, "FOV track", false, read_track_1f},
    {0xB024, "Roll track", false, read_track_1f},
    {0, nullptr, false, nullptr},
};
static_assert(sizeof mk3d_chunk_desc / sizeof mk3d_chunk_desc[0] == 81);

const chunk_desc *chunk_find(uint16_t id)
{
    for (const chunk_desc *d = mk3d_chunk_desc; d->name; d++)
        if (d->id == id)
            return d;
    return nullptr;
}

// Reads the chunks from r.at up to `end` (the parent's end): 1 when it got
// there, -1 on a short header, a length that does not fit its parent, a
// failed reader or nesting deeper than nesting_max.
int mk3d_read_chunk(reader_3ds &r, int64_t end, int depth)
{
    while (r.at < end) {
        const int64_t start = r.at;
        uint8_t header[6];
        if (end - start < 6) {
            engine_log("3DS ChunkReader error 1");
            return -1;
        }
        memcpy(header, r.data + start, 6);
        uint16_t id;
        uint32_t length;
        memcpy(&id, header, 2);
        memcpy(&length, header + 2, 4);
        // A length that cannot hold its own header, or that reaches past
        // its parent, is as broken as a length of 0.
        if (length < 6 || (int64_t)length > end - start) {
            engine_log("234234");
            return -1;
        }
        const int64_t chunk_end = start + length;
        r.at = start + 6;
        if (const chunk_desc *d = chunk_find(id)) {
            r.end = chunk_end;
            if (d->reader && d->reader(r) < 0) {
                engine_log("3DS ChunkReader error 2");
                return -1;
            }
            if (d->container) {
                if (depth >= nesting_max) {
                    engine_log("3DS chunks nested deeper than %d", nesting_max);
                    return -1;
                }
                if (mk3d_read_chunk(r, chunk_end, depth + 1) < 0) {
                    engine_log("3DS ChunkReader error 3");
                    return -1;
                }
            }
        }
        r.at = chunk_end;
    }
    return 1;
}

void build_3ds(const char *path, mk3d_model *model, const std::vector<object_3ds> &objects)
{
    if (objects.empty()) {
        engine_log("0 error loading 3ds");
        return;
    }
    model->meshes = (mk3d_mesh *)mem_alloc(objects.size() * sizeof(mk3d_mesh));
    if (!model->meshes)
        return;
    model->mesh_count = (int32_t)objects.size();
    for (size_t i = 0; i < objects.size(); i++) {
        const object_3ds &o = objects[i];
        if (!mk3d_mesh_build(&model->meshes[i], o.vertices.data(), (int32_t)o.vertices.size(),
                             o.faces.data(), (int32_t)o.faces.size())) {
            if (!alloc_mem_error)
                engine_log("3DS model %s refused: a face index beyond the vertices", path);
            mk3d_model_release(model);
            return;
        }
    }
}

}  // namespace

void mk3d_read_3ds(const char *path, mk3d_model *model)
{
    // The pack holds members compressed and scrambled: read the member
    // inflated, never the raw bytes where it lies in the pack file.
    if (!pack_find(path))
        engine_log("Datapack 3ds not found: %s", path);
    mk3d_model_start(model, path);
    const int fd = pack_open_file(path);
    std::string bytes;
    const bool read = fd >= 0 && plat_read_all(fd, bytes);
    if (fd >= 0)
        pack_close_file(fd);
    if (!read) {
        engine_log("3DS model fileread error %s", path);
        return;
    }
    reader_3ds r{reinterpret_cast<const uint8_t *>(bytes.data()), 0, (int64_t)bytes.size(), {}, -1,
                 false, 0, {}};
    if (mk3d_read_chunk(r, (int64_t)bytes.size(), 0) < 0) {
        engine_log("error loading 3ds");
        return;
    }
    build_3ds(path, model, r.objects);
}
