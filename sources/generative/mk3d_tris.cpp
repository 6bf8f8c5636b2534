// The triangle list: a culled mesh's faces, the crossing ones clipped to
// the view frustum, sorted farthest first (there is no depth buffer) and
// handed one by one to the view's face hook, or, where the hook has a band
// form, drawn a band of rows per thread of the row loops.
//
// Threads: every table is per view; a view is painted by one thread at a
// time (see mk3d_render.h). The clipped copies come from pools that stay
// with the view and are reused every call, so a frame allocates nothing
// once the pools have grown to its largest crossing set.
#include "sources/generative/mk3d_render.h"

#include "core/core_state.h"
#include "core/rows.h"
#include "gfxlib/gfx_raster.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

mk3d_face_hook mk3d_face_hooks[mk3d_view_count];

namespace {

// Records with addresses that stay put while the pool grows: the clipped
// triangles point at their vertex copies.
template <typename T>
class stable_pool {
public:
    T *take()
    {
        const size_t chunk = used_ / chunk_size, at = used_ % chunk_size;
        if (chunk == chunks_.size())
            chunks_.push_back(std::make_unique<T[]>(chunk_size));
        used_++;
        T *t = &chunks_[chunk][at];
        *t = T{};
        return t;
    }
    void reset() { used_ = 0; }

private:
    static constexpr size_t chunk_size = 1024;
    std::vector<std::unique_ptr<T[]>> chunks_;
    size_t used_ = 0;
};

struct sort_entry {
    float depth;
    gfx_triangle *tri;
};

struct view_list {
    stable_pool<gfx_vertex> vertices;
    stable_pool<gfx_triangle> triangles;
    std::vector<gfx_triangle *> clipped, next;
    std::vector<sort_entry> sorted;
    int32_t count = 0;
};

view_list view_lists[mk3d_view_count];

inline float view_x(const gfx_vertex &v) { return v.owner_f[0]; }
inline float view_y(const gfx_vertex &v) { return v.owner_f[1]; }
inline float view_z(const gfx_vertex &v) { return v.depth; }

inline float plane_side(const gfx_plane &p, const gfx_vertex &v)
{
    return p.a * view_x(v) + p.b * view_y(v) + p.c * view_z(v) + p.d;
}

// A triangle copied with private copies of its corners.
gfx_triangle *copy_triangle(view_list &l, const gfx_triangle &face)
{
    gfx_triangle *t = l.triangles.take();
    *t = face;
    for (int k = 0; k < 3; k++) {
        gfx_vertex *v = l.vertices.take();
        *v = *face.v[k];
        t->v[k] = v;
    }
    return t;
}

void emit_triangles(view_list &l, const mk3d_mesh &mesh)
{
    for (int32_t i = 0; i < mesh.face_count; i++)
        if (mesh.faces[i].state == gfx_tri_crossing)
            l.clipped.push_back(copy_triangle(l, mesh.faces[i]));
}

// The point of edge a->b on the plane, written into `out`: view position
// and texture coordinates interpolated, every other field 0.
void edge_point(const gfx_plane &p, const gfx_vertex &a, const gfx_vertex &b, gfx_vertex *out)
{
    const float t = -plane_side(p, a) /
                    (p.a * (view_x(b) - view_x(a)) + p.b * (view_y(b) - view_y(a)) + p.c * (view_z(b) - view_z(a)));
    gfx_vertex n{};
    n.owner_f[0] = view_x(a) + (view_x(b) - view_x(a)) * t;
    n.owner_f[1] = view_y(a) + (view_y(b) - view_y(a)) * t;
    n.depth = view_z(a) + (view_z(b) - view_z(a)) * t;
    n.u = a.u + (b.u - a.u) * t;
    n.v = a.v + (b.v - a.v) * t;
    *out = n;
}

// One triangle against one plane: dropped, kept, shrunk or split in two
// (the second piece goes right after the first and is not tested again).
void clip_one(view_list &l, gfx_triangle *t, const gfx_plane &p)
{
    bool out[3];
    int outside = 0;
    for (int k = 0; k < 3; k++) {
        out[k] = plane_side(p, *t->v[k]) < 0.0f;
        outside += out[k];
    }
    if (outside == 3)
        return;
    if (outside == 0) {
        l.next.push_back(t);
        return;
    }
    gfx_vertex pq[2];
    int found = 0;
    for (int k = 0; k < 3 && found < 2; k++) {
        const int k1 = (k + 1) % 3;
        if (out[k] != out[k1])
            edge_point(p, *t->v[k], *t->v[k1], &pq[found++]);
    }
    const gfx_vertex &P = pq[0], &Q = pq[1];
    if (outside == 2) {
        int given = 0;
        for (int k = 0; k < 3; k++)
            if (out[k])
                *t->v[k] = pq[given++];
        l.next.push_back(t);
        return;
    }
    const int o = out[0] ? 0 : out[1] ? 1 : 2;
    gfx_vertex *A = t->v[0], *B = t->v[1];
    gfx_triangle *n = l.triangles.take();
    *n = *t;
    for (int k = 0; k < 3; k++)
        n->v[k] = l.vertices.take();
    // The inserted piece shares the diagonal from Q to the corner opposite
    // the outside one.
    switch (o) {
    case 0:
        *n->v[0] = Q, *n->v[1] = P, *n->v[2] = *B;
        break;
    case 1:
        *n->v[0] = P, *n->v[1] = Q, *n->v[2] = *A;
        break;
    default:
        *n->v[0] = *B, *n->v[1] = P, *n->v[2] = Q;
        break;
    }
    *t->v[o] = Q;
    l.next.push_back(t);
    l.next.push_back(n);
}

void clip_all(view_list &l, const gfx_plane &p)
{
    l.next.clear();
    for (gfx_triangle *t : l.clipped)
        clip_one(l, t, p);
    std::swap(l.clipped, l.next);
}

int32_t screen_coord(double centre, double offset, int32_t size)
{
    const double limit = 8.0 * (double)size;
    const double s = centre + offset;
    if (!(s == s))
        return (int32_t)-limit;
    return (int32_t)std::clamp(s, -limit, limit);
}

void project_clipped(view_list &l)
{
    for (gfx_triangle *t : l.clipped)
        for (gfx_vertex *v : t->v) {
            const double z = view_z(*v);
            mk3d_set_no_screen(*v, z < 0.0);
            if (z == 0.0) {
                v->sx = (int32_t)(x_res * 0.5);
                v->sy = (int32_t)(y_res * 0.5);
            } else {
                v->sx = mk3d_screen_x(view_x(*v), z);
                v->sy = mk3d_screen_y(view_y(*v), z);
            }
        }
}

float triangle_depth(const gfx_triangle &t)
{
    float d = view_z(*t.v[0]);
    for (int k = 1; k < 3; k++)
        if (view_z(*t.v[k]) > d)
            d = view_z(*t.v[k]);
    return d;
}

// Farthest first; NaN depths after every number, so the order stays a
// strict weak one whatever the depths hold.
bool farther(const sort_entry &a, const sort_entry &b)
{
    if (std::isnan(b.depth))
        return !std::isnan(a.depth);
    return a.depth > b.depth;
}

}  // namespace

int32_t mk3d_screen_x(double x, double z)
{
    return screen_coord((double)x_res * 0.5, gfx_focal_length * x / z, x_res);
}

int32_t mk3d_screen_y(double y, double z)
{
    return screen_coord((double)y_res * 0.5, -gfx_focal_length * y / z, y_res);
}

void mk3d_build_triangles(uint32_t *frame, int view, mk3d_mesh *mesh, int mode, int32_t level,
                          mk3d_face_band_hook band)
{
    if (view < 0 || view >= mk3d_view_count || !mesh)
        return;
    view_list &l = view_lists[view];
    l.vertices.reset();
    l.triangles.reset();
    l.clipped.clear();
    emit_triangles(l, *mesh);
    if (!l.clipped.empty()) {
        // The planes in view space, where the copies' positions are.
        gfx_matrix identity;
        gfx_matrix_identity(&identity);
        gfx_frustum_build(view, &identity);
        for (int plane : {gfx_plane_left, gfx_plane_right, gfx_plane_top, gfx_plane_bottom, gfx_plane_near,
                          gfx_plane_far})
            clip_all(l, gfx_frustum[view][plane]);
        project_clipped(l);
    }

    if (l.sorted.capacity() < (size_t)mk3d_sort_max)
        l.sorted.reserve(mk3d_sort_max);
    l.sorted.clear();
    for (int32_t i = 0; i < mesh->inside_count && (int32_t)l.sorted.size() < mk3d_sort_max; i++) {
        gfx_triangle *t = static_cast<gfx_triangle *>(mesh->inside_faces[i].item);
        l.sorted.push_back({triangle_depth(*t), t});
    }
    for (size_t i = 0; i < l.clipped.size() && (int32_t)l.sorted.size() < mk3d_sort_max; i++)
        l.sorted.push_back({triangle_depth(*l.clipped[i]), l.clipped[i]});
    std::stable_sort(l.sorted.begin(), l.sorted.end(), farther);
    l.count = (int32_t)l.sorted.size();

    int64_t drawn = 0;
    if (mode == 0)
        drawn = l.count;
    else if (mode == 1)
        drawn = std::clamp<int64_t>((int64_t)l.count * level / 10000, 0, l.count);
    const mk3d_face_hook hook = mk3d_face_hooks[view];
    if (!hook || !frame)
        return;
    if (!band)
        band = mk3d_band_hook(hook, view);
    if (!band || rows_team_size() <= 1) {
        for (int64_t i = 0; i < drawn; i++)
            hook(frame, view, l.sorted[(size_t)i].tri);
        return;
    }
    // The faces overlap (there is no depth buffer): every band of rows
    // draws all of them, farthest first, over its own rows.
    const sort_entry *faces = l.sorted.data();
    rows_for_bands(y_res, [&](int32_t first, int32_t end) {
        for (int64_t i = 0; i < drawn; i++) {
            // A line's pixel pairs reach a row past its ends.
            if (gfx_triangle_meets_rows(*faces[i].tri, first, end, 2))
                band(frame, view, faces[i].tri, first, end);
        }
    });
}

int32_t mk3d_sorted_count(int view)
{
    return view >= 0 && view < mk3d_view_count ? view_lists[view].count : 0;
}

const gfx_triangle *mk3d_sorted_triangle(int view, int32_t i)
{
    if (view < 0 || view >= mk3d_view_count || i < 0 || i >= view_lists[view].count)
        return nullptr;
    return view_lists[view].sorted[(size_t)i].tri;
}
