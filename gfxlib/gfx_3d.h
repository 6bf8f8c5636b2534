// 3D maths: 4x4 matrices, planes, the view frustums and mesh culling, and the
// vertex, triangle and mesh records the triangle fillers draw.
//
// Matrices are row-major with row vectors (p' = p x M); the translation sits
// in elements 12, 13, 14. Every composing call multiplies the new factor from
// the left, so it acts before the transform already in the matrix.
//
// Threads: gfx_frustum, gfx_view_near and gfx_view_far hold one row per view;
// each 3D caller (a source or a posteffect stage on its own render slot) uses
// its own view, and no two threads use one view at once. Everything else works
// on records the caller owns.
#pragma once

#include <cstdint>

struct picture;

struct gfx_matrix {
    float e[16];
};

// Inside when a*x + b*y + c*z + d >= 0.
struct gfx_plane {
    float a, b, c, d;
};

// A vertex of a mesh. The owner fields belong to the 3D source that owns
// the mesh; the library reads and writes only the named ones.
struct gfx_vertex {
    float x, y, z;          // position in the mesh's own space
    float owner_f[2];
    float depth;            // view-space distance, for the textured filler
    int32_t sx, sy;         // screen position
    int32_t owner_i;
    float u, v;             // texture coordinates, 0..1 across the texture
    uint8_t skip;           // 1: left out of culling
    uint8_t outside;        // 1: outside the view frustum (culling writes it)
    uint8_t owner_rest[18];
};
static_assert(sizeof(gfx_vertex) == 64);

enum gfx_triangle_state : uint8_t {
    gfx_tri_outside = 0,
    gfx_tri_inside = 1,
    gfx_tri_crossing = 2,
};

struct gfx_triangle {
    gfx_vertex *v[3];
    void *face_data;        // the face's record in its owner
    void *owner_p[2];
    picture *texture;       // a 32-bit picture
    uint8_t state;          // gfx_triangle_state, written by culling
    uint8_t owner_rest[7];
};
static_assert(sizeof(gfx_triangle) == 64);

// One entry of a culling result list; only the pointer is the library's.
struct gfx_list_entry {
    void *item;
    uint8_t owner[8];
};
static_assert(sizeof(gfx_list_entry) == 16);

inline constexpr int32_t gfx_mesh_list_max = 32768;

// The owner allocates the vertex and face arrays and the three lists of
// gfx_mesh_list_max entries.
struct gfx_mesh {
    gfx_matrix transform;               // mesh space to world space
    int32_t vertex_count;
    int32_t face_count;
    gfx_vertex *vertices;
    gfx_triangle *faces;
    int32_t visible_count;              // entries of visible_vertices
    int32_t face_data_count;            // entries of face_data
    int32_t inside_count;               // entries of inside_faces
    int32_t crossing_count;             // faces crossing the frustum (no limit)
    gfx_list_entry *visible_vertices;   // item: gfx_vertex *
    gfx_list_entry *face_data;          // item: the face's face_data
    gfx_list_entry *inside_faces;       // item: gfx_triangle *
};

inline constexpr int gfx_view_count = 10;

enum gfx_frustum_plane { gfx_plane_left, gfx_plane_right, gfx_plane_top, gfx_plane_bottom,
                         gfx_plane_near, gfx_plane_far, gfx_plane_count };

// The last frustum built per view, in the mesh space of the last cull.
extern gfx_plane gfx_frustum[gfx_view_count][gfx_plane_count];
// Near and far distances per view; view 0 starts at 500 and 2000, the rest at 0.
extern int32_t gfx_view_near[gfx_view_count];
extern int32_t gfx_view_far[gfx_view_count];

// The focal length of the perspective camera, in pixels.
inline constexpr float gfx_focal_length = 4096.0f;

void gfx_matrix_identity(gfx_matrix *m);
// m = a x b (m may be a or b).
void gfx_matrix_multiply(gfx_matrix *m, const gfx_matrix &a, const gfx_matrix &b);
void gfx_matrix_translate(gfx_matrix *m, float x, float y, float z);
// Multiplies row 3 of m by s.
void gfx_matrix_scale_w(gfx_matrix *m, float s);
void gfx_matrix_rotate_x(gfx_matrix *m, float angle);
void gfx_matrix_rotate_y(gfx_matrix *m, float angle);
void gfx_matrix_rotate_z(gfx_matrix *m, float angle);
// The point (x, y, z, 1) carried by m.
void gfx_matrix_apply(const gfx_matrix &m, const float in[3], float out[3]);

// dst = the inverse of a rigid (affine) src. A singular src logs
// "invert_matrix: det = 0 !", leaves dst alone and returns false.
bool invert_matrix(const gfx_matrix *src, gfx_matrix *dst);

// dst = the plane carried by m (dst may be src).
void gfx_plane_transform(const gfx_plane *src, gfx_plane *dst, const gfx_matrix *m);

// Fills the view's six planes: the camera frustum of x_res by y_res at the
// focal length, with the view's near and far distances, carried by m.
void gfx_frustum_build(int view, const gfx_matrix *m);

// Culls the mesh for the view with the camera matrix (camera to world):
// marks vertices outside, faces outside, inside or crossing, and fills the
// mesh's lists. Returns false, with every counter 0, when the mesh's
// transform cannot be inverted or the view is out of range.
bool gfx_mesh_cull(int view, gfx_mesh *mesh, const gfx_matrix *camera);

float gfx_sinf(float angle);
float gfx_cosf(float angle);
