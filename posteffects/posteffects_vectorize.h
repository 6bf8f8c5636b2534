// VECTORIZE's mesh: a window of the fixed point cloud triangulated by a
// Bowyer-Watson sweep, every triangle coloured from the frame at its
// corners (split where the corners disagree), then drawn flat or as
// anti-aliased wires on black.
//
// The point set (frame_pool slot pool_vectorize) is shared and read-only;
// the work points, triangles, complete flags and edges (slots
// pool_vectorize + 1..4) hold one region per render slot 0..4, so channels
// rendering at once on different threads never share a mesh.
//
// Threads: a mesh belongs to the thread rendering its render slot;
// vectorize_point_start is the one value all of them move.
#pragma once

#include <cstdint>

inline constexpr int32_t vectorize_render_slots = 5;
inline constexpr int32_t vectorize_work_points = 73003;
inline constexpr int32_t vectorize_triangles = 18000;
inline constexpr int32_t vectorize_edges = 3000;
inline constexpr int32_t vectorize_set_points = 3072;

// One triangle: corner indices, the disc through the corners (r2 < 0 not
// yet computed) and the colour, a whole frame pixel. 28 bytes.
struct vectorize_triangle_record {
    int32_t k, l, m;
    float cx, cy, r2;
    uint32_t colour;
};
static_assert(sizeof(vectorize_triangle_record) == 28);

// The work areas of one render slot, with their fill counts.
struct vectorize_mesh {
    float *points;                          // x, y pairs, vectorize_work_points
    vectorize_triangle_record *triangles;   // vectorize_triangles
    uint8_t *complete;                      // one flag per triangle
    int32_t *edges;                         // a, b pairs, vectorize_edges
    int32_t point_count;
    int32_t triangle_count;
};

// The mesh of render slot 0..4 over the pool's buffers; false (and an empty
// mesh) while the buffers are missing.
bool vectorize_mesh_of(int32_t slot, vectorize_mesh &mesh);

// Triangulates points 0..n-1 of the mesh (sorted by y, ascending) inside
// the enclosing corners, which take indices n..n+2 and are gone from the
// result. A full triangle or edge buffer ends the sweep early: what was
// built stays.
void vectorize_triangulate(vectorize_mesh &mesh, int32_t n);

// Colours every triangle from the frame at its corners, splitting those
// whose corners differ into three or six (new points and triangles are
// appended and not visited again). Full buffers leave a triangle whole,
// in its first corner's colour.
void vectorize_colour(vectorize_mesh &mesh, const uint32_t *frame);

// Clears the frame and draws the mesh, type 1 flat, 0 wires: a band of
// rows per thread, each band drawing every triangle in order.
void vectorize_draw(const vectorize_mesh &mesh, uint32_t *frame, uint8_t type);

// One frame of the stage for n points (200..1000) from window start
// `start` (0..2047): window, sort, triangulate, colour, draw.
void vectorize_render(uint32_t *frame, int32_t slot, int32_t n, int32_t start, uint8_t type);

// Takes this frame's window start and moves the shared start on by n / 8.
int32_t vectorize_take_start(int32_t n);
