// mk-3d's model store, the mesh builder both readers share, and the reader
// of our own ".3d" format (little-endian, no header: a mesh count, then per
// mesh a vertex count, a face count, 20-byte vertices and 8-byte faces).
//
// Threads: see mk3d_model.h. The readers touch only the model they are given.
#include "sources/generative/mk3d_model.h"

#include "core/log.h"
#include "core/pack.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

// Turns the vertices and faces of a model file into meshes the graphics library can cull and draw.
// mk3d_read_3d clears the record, reads the file, lets check_3d walk it in full and only then runs
// build_3d, which hands one mesh at a time to mk3d_mesh_build. Allocation sizes are never stored:
// freeing recomputes them from the vertex, face and mesh counts, so those counts must not change
// while the arrays live.
mk3d_model mk3d_models[mk3d_bank_count][mk3d_entry_max][mk3d_channel_count];

int32_t mk3d_mesh_list_size(const mk3d_mesh &mesh)
{
    // Summed in 64 bits because three times a large face count can pass 32. A cube of 8 file
    // vertices and 12 faces has 20 records, so 20 + 36 = 56 entries; an empty mesh still gets one.
    const int64_t wanted = (int64_t)mesh.vertex_count + 3 * (int64_t)mesh.face_count;
    return (int32_t)std::min<int64_t>(gfx_mesh_list_max, std::max<int64_t>(wanted, 1));
}

int32_t mk3d_face_index(const gfx_triangle &face)
{
    // Copied bytewise because owner_rest is raw storage; mk3d_mesh_build writes it the same way.
    int32_t index;
    memcpy(&index, face.owner_rest, sizeof index);
    return index;
}

namespace {

void mesh_release(mk3d_mesh *mesh)
{
    // Must match the size used when the lists were allocated, so it is taken from the counts
    // before the mesh is emptied.
    const size_t list_bytes = (size_t)mk3d_mesh_list_size(*mesh) * sizeof(gfx_list_entry);
    mem_free(mesh->vertices, (size_t)mesh->vertex_count * sizeof(gfx_vertex));
    mem_free(mesh->faces, (size_t)mesh->face_count * sizeof(gfx_triangle));
    mem_free(mesh->visible_vertices, list_bytes);
    mem_free(mesh->face_data, list_bytes);
    mem_free(mesh->inside_faces, list_bytes);
    *mesh = {};
}

// The unit normal of the face, or (0, 0, 0) where the face has no area
// (or its corners are not finite): dividing by a zero length would put NaN
// into every later transform of the record.
void face_normal(const gfx_vertex &a, const gfx_vertex &b, const gfx_vertex &c, gfx_vertex *n)
{
    const float ux = b.x - a.x, uy = b.y - a.y, uz = b.z - a.z;
    const float vx = c.x - a.x, vy = c.y - a.y, vz = c.z - a.z;
    // Cross product of the two edges leaving a, so swapping two corners flips the normal. Corners
    // (0,0,0), (2,0,0), (0,3,0) give (0,0,6), length 6, normal (0,0,1).
    const float nx = uy * vz - uz * vy;
    const float ny = uz * vx - ux * vz;
    const float nz = ux * vy - uy * vx;
    const float length = std::sqrt(nx * nx + ny * ny + nz * nz);
    // Otherwise n is not written, so the zero normal is what the record already held.
    if (length > 0.0f && std::isfinite(length)) {
        n->x = nx / length;
        n->y = ny / length;
        n->z = nz / length;
    }
}

}  // namespace

bool mk3d_mesh_build(mk3d_mesh *mesh, const mk3d_file_vertex *vertices, int32_t vertex_count,
                     const mk3d_file_face *faces, int32_t face_count)
{
    *mesh = {};
    // Runs before any allocation, so a refusal has nothing to free. The indices are unsigned and
    // need only the upper bound.
    for (int32_t k = 0; k < face_count; k++) {
        const mk3d_file_face &f = faces[k];
        if (f.a >= vertex_count || f.b >= vertex_count || f.c >= vertex_count)
            return false;
    }
    gfx_matrix_identity(&mesh->transform);
    // One extra record per face for its normal: with 8 vertices and 12 faces, records 0 to 7 are
    // corners and 8 to 19 normals. Both counts must be set before mk3d_mesh_list_size reads them.
    mesh->vertex_count = vertex_count + face_count;
    mesh->face_count = face_count;
    const size_t list_bytes = (size_t)mk3d_mesh_list_size(*mesh) * sizeof(gfx_list_entry);
    mesh->vertices = (gfx_vertex *)mem_alloc((size_t)mesh->vertex_count * sizeof(gfx_vertex));
    mesh->faces = (gfx_triangle *)mem_alloc((size_t)face_count * sizeof(gfx_triangle));
    mesh->visible_vertices = (gfx_list_entry *)mem_alloc(list_bytes);
    mesh->face_data = (gfx_list_entry *)mem_alloc(list_bytes);
    mesh->inside_faces = (gfx_list_entry *)mem_alloc(list_bytes);
    if (!mesh->vertices || !mesh->faces || !mesh->visible_vertices || !mesh->face_data ||
        !mesh->inside_faces) {
        mesh_release(mesh);
        return false;
    }
    for (int32_t k = 0; k < vertex_count; k++) {
        gfx_vertex &v = mesh->vertices[k];
        v.x = vertices[k].x;
        v.y = vertices[k].y;
        v.z = vertices[k].z;
        v.u = vertices[k].u;
        v.v = vertices[k].v;
        v.owner_i = k;
    }
    for (int32_t k = 0; k < face_count; k++) {
        gfx_triangle &t = mesh->faces[k];
        gfx_vertex &normal = mesh->vertices[vertex_count + k];
        // Corners and face_data point into this mesh's own vertex array; a copy of the mesh must
        // have them set anew to its own array.
        t.v[0] = &mesh->vertices[faces[k].a];
        t.v[1] = &mesh->vertices[faces[k].b];
        t.v[2] = &mesh->vertices[faces[k].c];
        t.face_data = &normal;
        memcpy(t.owner_rest, &k, sizeof k);
        normal.owner_i = vertex_count + k;
        normal.skip = 1;
        // Reads positions from the mesh, so the vertex loop has to come first.
        face_normal(*t.v[0], *t.v[1], *t.v[2], &normal);
    }
    return true;
}

void mk3d_model_start(mk3d_model *model, const char *path)
{
    // Frees what the record held, so it must be zeroed or hold a valid model on entry.
    mk3d_model_release(model);
    snprintf(model->name, sizeof model->name, "%s", path ? path : "");
}

void mk3d_model_release(mk3d_model *model)
{
    for (int32_t i = 0; i < model->mesh_count; i++)
        mesh_release(&model->meshes[i]);
    // The array's size comes from mesh_count, which is therefore cleared last.
    mem_free(model->meshes, (size_t)model->mesh_count * sizeof(mk3d_mesh));
    model->meshes = nullptr;
    model->mesh_count = 0;
}

namespace {

// The largest vertex count a u16 face index can reach.
constexpr int64_t max_3d_vertices = 65536;

struct reader_3d {
    const uint8_t *data;
    int64_t size;
    int64_t at = 0;

    // Fails without moving when fewer than four bytes remain. The copy needs no alignment but
    // takes the bytes in host order.
    bool i32(int32_t *out)
    {
        if (size - at < 4)
            return false;
        memcpy(out, data + at, 4);
        at += 4;
        return true;
    }
};

// Checks the whole file against its counts before anything is built, so a
// refused file costs no half-built model. Null when the file is sound.
const char *check_3d(const uint8_t *data, int64_t size)
{
    reader_3d r{data, size};
    int32_t meshes;
    if (!r.i32(&meshes))
        return "no mesh count";
    if (meshes < 0)
        return "negative mesh count";
    for (int32_t m = 0; m < meshes; m++) {
        int32_t v, f;
        if (!r.i32(&v) || !r.i32(&f))
            return "a mesh runs past the end of the file";
        if (v < 0 || f < 0)
            return "negative vertex or face count";
        if (v > max_3d_vertices)
            return "more than 65536 vertices";
        const int64_t vertex_at = r.at;
        // Offsets are 64-bit so that large counts cannot wrap. A first mesh of 3 vertices and 1
        // face has its vertices at 12, its face at 72 and its end at 80.
        const int64_t face_at = vertex_at + 20 * (int64_t)v;
        const int64_t end = face_at + 8 * (int64_t)f;
        if (end > size)
            return "a mesh runs past the end of the file";
        // Safe to read only after the end test above. Each 8-byte face gives three indices; its
        // last two bytes are ignored.
        for (int64_t k = 0; k < f; k++) {
            uint16_t idx[3];
            memcpy(idx, data + face_at + 8 * k, sizeof idx);
            if (idx[0] >= v || idx[1] >= v || idx[2] >= v)
                return "a face index beyond the vertices";
        }
        r.at = end;
    }
    // Bytes after the last mesh are not looked at.
    return nullptr;
}

// Does no bounds checks of its own: call it only on data check_3d has accepted. On false the model
// may be partly built and the caller must release it.
bool build_3d(mk3d_model *model, const uint8_t *data)
{
    int32_t meshes;
    memcpy(&meshes, data, 4);
    int64_t at = 4;
    if (meshes == 0)
        return true;
    model->meshes = (mk3d_mesh *)mem_alloc((size_t)meshes * sizeof(mk3d_mesh));
    if (!model->meshes)
        return false;
    // Set before the meshes are built, so a release after a failure covers the whole array.
    model->mesh_count = meshes;
    std::vector<mk3d_file_vertex> vertices;
    std::vector<mk3d_file_face> faces;
    for (int32_t m = 0; m < meshes; m++) {
        int32_t counts[2];
        memcpy(counts, data + at, sizeof counts);
        at += 8;
        vertices.resize((size_t)counts[0]);
        faces.resize((size_t)counts[1]);
        // Texture coordinates lose their sign and are capped at 1: -0.25 becomes 0.25 and 1.5
        // becomes 1.
        for (mk3d_file_vertex &v : vertices) {
            float f[5];
            memcpy(f, data + at, sizeof f);
            at += 20;
            // y up: the file's second coordinate is our z, its third our y.
            v = {f[0], f[2], f[1], std::min(std::fabs(f[3]), 1.0f), std::min(std::fabs(f[4]), 1.0f)};
        }
        for (mk3d_file_face &f : faces) {
            memcpy(&f, data + at, 6);
            at += 8;
        }
        if (!mk3d_mesh_build(&model->meshes[m], vertices.data(), counts[0], faces.data(), counts[1]))
            return false;
    }
    return true;
}

}  // namespace

void mk3d_read_3d(const char *path, mk3d_model *model)
{
    // Comes before the read, so a file that fails still leaves its name in an empty model.
    mk3d_model_start(model, path);
    char *buffer = nullptr;
    const int32_t length = pack_read_file(path, &buffer);
    if (length < 0) {
        engine_log("3D model fileread error %s", path);
        return;
    }
    const uint8_t *data = reinterpret_cast<const uint8_t *>(buffer);
    if (const char *why = check_3d(data, length))
        engine_log("3D model %s refused: %s", path, why);
    else if (!build_3d(model, data))
        mk3d_model_release(model);
    // Reached after success and refusal alike; the meshes hold copies and keep no pointer into the
    // buffer.
    pack_buffer_free(buffer);
}
