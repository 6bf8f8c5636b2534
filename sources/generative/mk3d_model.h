// mk-3d's models: the model record, its meshes, the model store and the two
// readers that fill them (our own ".3d" format and 3D Studio ".3ds").
//
// A mesh is the graphics library's gfx_mesh: its vertex array holds the
// file's vertices followed by one normal record per face (skip = 1, so
// culling leaves it out), and each face's face_data points at its normal
// record. Vertex records keep their index in owner_i; faces keep theirs in
// the first four bytes of owner_rest (mk3d_face_index).
//
// Threads: the store is filled by msg_load on the engine thread before any
// render worker runs; afterwards each channel writes only its own copies
// (bank 2 and the work lists of its channel copy), so no lock is taken.
#pragma once

#include "gfxlib/gfx_3d.h"

#include <cstdint>

using mk3d_mesh = gfx_mesh;

inline constexpr int mk3d_name_size = 132;

struct mk3d_model {
    int32_t mesh_count;     // 0 when nothing was loaded
    mk3d_mesh *meshes;      // mesh_count entries, owned by the record
    char name[mk3d_name_size];
};

inline constexpr int mk3d_bank_count = 3;
inline constexpr int mk3d_entry_max = 100;
inline constexpr int mk3d_channel_count = 4;

// Banks 0 and 1 keep the models as read (first and second model of a
// channel); bank 2 is the working copy the vertex effects write.
extern mk3d_model mk3d_models[mk3d_bank_count][mk3d_entry_max][mk3d_channel_count];

// Entries of each of a mesh's three work lists: culling lists at most every
// vertex record plus the three corners of each crossing face, and at most
// one entry per face in the other two lists.
int32_t mk3d_mesh_list_size(const mk3d_mesh &mesh);

int32_t mk3d_face_index(const gfx_triangle &face);

// One object as a reader found it, before it becomes a mesh: positions
// already swapped to y up, u and v as the format stores them.
struct mk3d_file_vertex {
    float x, y, z, u, v;
};
struct mk3d_file_face {
    uint16_t a, b, c;
};

// Builds the mesh from the file's vertices and faces: vertex records, face
// normals (a face of no area gets the normal (0, 0, 0)), zero-filled work
// lists. False, with the mesh empty, when a face index is not below the
// vertex count or memory runs out.
bool mk3d_mesh_build(mk3d_mesh *mesh, const mk3d_file_vertex *vertices, int32_t vertex_count,
                     const mk3d_file_face *faces, int32_t face_count);

// Sets the model's name (cut to the field) and clears its geometry.
void mk3d_model_start(mk3d_model *model, const char *path);
// Gives back every mesh of the model; the name stays.
void mk3d_model_release(mk3d_model *model);

// Reads a ".3d" file from the data pack. A file that does not hold what its
// counts claim is refused: the model keeps its name and gets no geometry.
void mk3d_read_3d(const char *path, mk3d_model *model);
// Reads a 3D Studio file from the pack (inflated) or else from "dat\".
void mk3d_read_3ds(const char *path, mk3d_model *model);
