// 3D maths and view-frustum culling.
#include "gfxlib/gfx_3d.h"

#include "core/core_state.h"
#include "core/log.h"

#include <cmath>

// Composes affine transforms one factor at a time and sorts a mesh's vertices and faces against a
// view frustum. gfx_mesh_cull ties the parts together: it inverts the mesh transform, joins it to
// the camera matrix, lets gfx_frustum_build carry six camera-space planes into mesh space, and
// then flags vertices before it classes faces from those flags. The planes stay in the view's row
// of gfx_frustum. Near and far distances are read at each build, so they must be set before the
// cull.
gfx_plane gfx_frustum[gfx_view_count][gfx_plane_count];
int32_t gfx_view_near[gfx_view_count] = {500};
// A view left at 0 and 0 keeps at most points at camera z = 0, since near asks z >= 0 and far asks
// -z >= 0.
int32_t gfx_view_far[gfx_view_count] = {2000};

void gfx_matrix_identity(gfx_matrix *m)
{
    *m = gfx_matrix{};
    m->e[0] = m->e[5] = m->e[10] = m->e[15] = 1.0f;
}

void gfx_matrix_multiply(gfx_matrix *m, const gfx_matrix &a, const gfx_matrix &b)
{
    // Built in a temporary so m may alias either factor.
    gfx_matrix t;
    for (int r = 0; r < 4; r++)
        for (int c = 0; c < 4; c++)
            t.e[4 * r + c] = a.e[4 * r] * b.e[c] + a.e[4 * r + 1] * b.e[4 + c] +
                             a.e[4 * r + 2] * b.e[8 + c] + a.e[4 * r + 3] * b.e[12 + c];
    *m = t;
}

// m = f x m: the new factor acts before what m already does.
static void matrix_premultiply(gfx_matrix *m, const gfx_matrix &f)
{
    gfx_matrix_multiply(m, f, *m);
}

void gfx_matrix_translate(gfx_matrix *m, float x, float y, float z)
{
    gfx_matrix f;
    gfx_matrix_identity(&f);
    f.e[12] = x;
    f.e[13] = y;
    f.e[14] = z;
    matrix_premultiply(m, f);
}

void gfx_matrix_scale_w(gfx_matrix *m, float s)
{
    gfx_matrix f;
    gfx_matrix_identity(&f);
    // The factor scales the translation along with element 15: with s = 0.5 an x offset of 12
    // becomes 6. gfx_matrix_apply does not divide by w, so there only the smaller offset shows.
    f.e[15] = s;
    matrix_premultiply(m, f);
}

// A rotation factor: the identity with k and s at the four given elements
// (cos, sin, -sin, cos in that order).
static void matrix_rotate(gfx_matrix *m, float angle, int i_cos1, int i_sin, int i_msin, int i_cos2)
{
    float k = std::cos(angle), s = std::sin(angle);
    gfx_matrix f;
    gfx_matrix_identity(&f);
    f.e[i_cos1] = k;
    f.e[i_sin] = s;
    f.e[i_msin] = -s;
    f.e[i_cos2] = k;
    matrix_premultiply(m, f);
}

void gfx_matrix_rotate_x(gfx_matrix *m, float angle) { matrix_rotate(m, angle, 5, 6, 9, 10); }
// The sine sits below the diagonal here, unlike x and z, which keeps the turns cyclic: a quarter
// turn takes y to z about x, z to x about y, and x to y about z.
void gfx_matrix_rotate_y(gfx_matrix *m, float angle) { matrix_rotate(m, angle, 0, 8, 2, 10); }
void gfx_matrix_rotate_z(gfx_matrix *m, float angle) { matrix_rotate(m, angle, 0, 1, 4, 5); }

void gfx_matrix_apply(const gfx_matrix &m, const float in[3], float out[3])
{
    // Read before any write, so in and out may be the same array.
    float x = in[0], y = in[1], z = in[2];
    for (int c = 0; c < 3; c++)
        out[c] = x * m.e[c] + y * m.e[4 + c] + z * m.e[8 + c] + m.e[12 + c];
}

bool invert_matrix(const gfx_matrix *src, gfx_matrix *dst)
{
    const float *s = src->e;
    gfx_matrix d{};
    // The adjugate of the upper-left 3x3 block; its first row times the source's first column then
    // gives the determinant.
    d.e[0] = s[5] * s[10] - s[6] * s[9];
    d.e[1] = s[9] * s[2] - s[10] * s[1];
    d.e[2] = s[6] * s[1] - s[5] * s[2];
    d.e[4] = s[6] * s[8] - s[10] * s[4];
    d.e[5] = s[10] * s[0] - s[2] * s[8];
    d.e[6] = s[2] * s[4] - s[6] * s[0];
    d.e[8] = s[9] * s[4] - s[5] * s[8];
    d.e[9] = s[8] * s[1] - s[9] * s[0];
    d.e[10] = s[5] * s[0] - s[1] * s[4];
    float det = d.e[0] * s[0] + d.e[1] * s[4] + d.e[2] * s[8];
    if (det == 0.0f || !std::isfinite(det)) {
        // A degenerate transform (a zero scale, usually) must not take the
        // whole engine down: the caller skips what needed the inverse.
        engine_log("invert_matrix: det = 0 !");
        return false;
    }
    for (int i : {0, 1, 2, 4, 5, 6, 8, 9, 10})
        d.e[i] /= det;
    // The inverse translation is -t times the inverted 3x3 block, so these lines must follow the
    // division by det.
    d.e[12] = -s[12] * d.e[0] - s[13] * d.e[4] - s[14] * d.e[8];
    d.e[13] = -s[12] * d.e[1] - s[13] * d.e[5] - s[14] * d.e[9];
    d.e[14] = -s[12] * d.e[2] - s[13] * d.e[6] - s[14] * d.e[10];
    // The source's fourth column is never read; the result holds only if it is 0, 0, 0, 1.
    d.e[15] = 1.0f;
    *dst = d;
    return true;
}

// Moves one point of the plane and its normal, then solves d again from both. For z >= 500, (0, 0,
// 1, -500), the point is (0, 0, 500); a translation of 10 along z takes it to 510, so d becomes
// -510. The normal goes through the 3x3 block itself, which keeps it perpendicular under rotation
// and uniform scale.
void gfx_plane_transform(const gfx_plane *src, gfx_plane *dst, const gfx_matrix *m)
{
    const gfx_plane p = *src;
    // With d = 0 the plane passes through the origin, so the origin serves as the point and still
    // has to be moved.
    float point[3] = {0.0f, 0.0f, 0.0f};
    bool translate = true;
    if (p.d != 0.0f) {
        if (p.a != 0.0f)
            point[0] = -p.d / p.a;
        else if (p.b != 0.0f)
            point[1] = -p.d / p.b;
        else if (p.c != 0.0f)
            point[2] = -p.d / p.c;
        else
            translate = false;
    }
    float moved[3] = {0.0f, 0.0f, 0.0f};
    if (translate)
        gfx_matrix_apply(*m, point, moved);
    const float *e = m->e;
    float na = p.a * e[0] + p.b * e[4] + p.c * e[8];
    float nb = p.a * e[1] + p.b * e[5] + p.c * e[9];
    float nc = p.a * e[2] + p.b * e[6] + p.c * e[10];
    dst->a = na;
    dst->b = nb;
    dst->c = nc;
    dst->d = -(na * moved[0] + nb * moved[1] + nc * moved[2]);
}

void gfx_frustum_build(int view, const gfx_matrix *m)
{
    if (view < 0 || view >= gfx_view_count)
        return;
    // The planes sit a thousandth of a radian inside the exact frustum.
    float ax = std::atan2((float)x_res * 0.5f, gfx_focal_length) - 0.001f;
    float ay = std::atan2((float)y_res * 0.5f, gfx_focal_length) - 0.001f;
    float cx = std::cos(ax), sx = std::sin(ax), cy = std::cos(ay), sy = std::sin(ay);
    // Rows follow the order of gfx_frustum_plane. The first keeps x >= -z tan(ax): an x_res of
    // 1920 gives ax of about 0.229, so at z = 1000 x may go down to about -233.
    const gfx_plane planes[gfx_plane_count] = {
        {cx, 0.0f, sx, 0.0f},
        {-cx, 0.0f, sx, 0.0f},
        {0.0f, cy, sy, 0.0f},
        {0.0f, -cy, sy, 0.0f},
        {0.0f, 0.0f, 1.0f, -(float)gfx_view_near[view]},
        {0.0f, 0.0f, -1.0f, (float)gfx_view_far[view]},
    };
    for (int i = 0; i < gfx_plane_count; i++)
        gfx_plane_transform(&planes[i], &gfx_frustum[view][i], m);
}

// Appends to a result list; a full list drops the entry silently.
static void cull_append(gfx_list_entry *list, int32_t *count, void *item)
{
    // The count grows only with a stored entry, so it stays a valid length for the list, and 0 for
    // a null one.
    if (!list || *count >= gfx_mesh_list_max)
        return;
    list[*count].item = item;
    (*count)++;
}

static bool cull_vertex_outside(const gfx_plane *planes, const gfx_vertex &v)
{
    static const int order[gfx_plane_count] = {gfx_plane_near, gfx_plane_far, gfx_plane_left,
                                               gfx_plane_right, gfx_plane_top, gfx_plane_bottom};
    // One failing plane settles the answer, so the order changes only how soon the loop ends. A
    // point exactly on a plane counts as inside.
    for (int i : order) {
        const gfx_plane &p = planes[i];
        if ((p.a * v.x + p.d) + p.b * v.y + p.c * v.z < 0.0f)
            return true;
    }
    return false;
}

bool gfx_mesh_cull(int view, gfx_mesh *mesh, const gfx_matrix *camera)
{
    // Cleared before the checks so that a failed cull leaves no stale lengths; vertex flags and
    // face states keep their earlier values in that case.
    mesh->visible_count = 0;
    mesh->face_data_count = 0;
    mesh->inside_count = 0;
    mesh->crossing_count = 0;
    if (view < 0 || view >= gfx_view_count)
        return false;
    gfx_matrix inverse;
    if (!invert_matrix(&mesh->transform, &inverse))
        return false;
    gfx_matrix p;
    // With row vectors this reads camera to world, then world to mesh, so vertices are tested
    // untransformed.
    gfx_matrix_multiply(&p, *camera, inverse);
    gfx_frustum_build(view, &p);
    const gfx_plane *planes = gfx_frustum[view];

    for (int32_t i = 0; i < mesh->vertex_count; i++) {
        gfx_vertex &v = mesh->vertices[i];
        // A skipped vertex keeps its old outside flag, which the face loop below still reads.
        if (v.skip == 1)
            continue;
        v.outside = cull_vertex_outside(planes, v) ? 1 : 0;
        if (!v.outside)
            cull_append(mesh->visible_vertices, &mesh->visible_count, &v);
    }
    for (int32_t i = 0; i < mesh->face_count; i++) {
        gfx_triangle &t = mesh->faces[i];
        // One bit per outside vertex: v[0] and v[2] outside give 5, a crossing face; only 7 drops
        // the face.
        int code = (t.v[0]->outside ? 1 : 0) | (t.v[1]->outside ? 2 : 0) | (t.v[2]->outside ? 4 : 0);
        if (code == 7) {
            t.state = gfx_tri_outside;
            continue;
        }
        if (code == 0) {
            cull_append(mesh->inside_faces, &mesh->inside_count, &t);
            t.state = gfx_tri_inside;
        } else {
            // The owner clips crossing faces itself and needs their outside
            // vertices projected as well.
            for (int k = 0; k < 3; k++)
                if (t.v[k]->outside)
                    cull_append(mesh->visible_vertices, &mesh->visible_count, t.v[k]);
            // An outside vertex shared by several crossing faces is appended for each of them, so
            // visible_vertices can hold duplicates.
            t.state = gfx_tri_crossing;
            mesh->crossing_count++;
        }
        // Inside and crossing faces both land here, so an index into face_data does not match one
        // into inside_faces.
        cull_append(mesh->face_data, &mesh->face_data_count, t.face_data);
    }
    return true;
}

float gfx_sinf(float angle) { return std::sin(angle); }
float gfx_cosf(float angle) { return std::cos(angle); }
