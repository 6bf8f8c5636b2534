// 4x4 matrices, planes, view frustums and mesh culling.
#include "gfxlib/gfx_3d.h"

#include "frame_fixture.h"
#include "support/test_fixtures.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

namespace {

using dmat = std::array<double, 16>;

// Row-major product, with element (r, col) at index 4 * r + col. Points are row vectors here, so
// in dmul(a, b) the factor a acts on a point first and b after it.
dmat dmul(const dmat &a, const dmat &b)
{
    // The sums build up in place with +=, so c has to start at zero.
    dmat c{};
    for (int r = 0; r < 4; r++)
        for (int k = 0; k < 4; k++)
            for (int col = 0; col < 4; col++)
                c[4 * r + col] += a[4 * r + k] * b[4 * k + col];
    return c;
}

dmat didentity()
{
    dmat m{};
    m[0] = m[5] = m[10] = m[15] = 1;
    return m;
}

// Gauss-Jordan inverse of a general matrix in double precision.
dmat dinverse(dmat a)
{
    // b starts as the identity and gets every row operation that a gets; once a has been reduced
    // to the identity, b holds the inverse. The input must be invertible, or a pivot of 0 ends up
    // as the divisor.
    dmat b = didentity();
    for (int c = 0; c < 4; c++) {
        // Takes the row with the largest entry in column c, from row c down, as pivot. This keeps
        // a zero on the diagonal from being divided by and limits rounding error.
        int piv = c;
        for (int r = c + 1; r < 4; r++)
            if (std::fabs(a[4 * r + c]) > std::fabs(a[4 * piv + c]))
                piv = r;
        for (int k = 0; k < 4; k++) {
            std::swap(a[4 * c + k], a[4 * piv + k]);
            std::swap(b[4 * c + k], b[4 * piv + k]);
        }
        // Copied out first, because the loop overwrites this element with 1 when k reaches c. The
        // factor f below is copied for the same reason.
        double d = a[4 * c + c];
        for (int k = 0; k < 4; k++) {
            a[4 * c + k] /= d;
            b[4 * c + k] /= d;
        }
        for (int r = 0; r < 4; r++)
            if (r != c) {
                double f = a[4 * r + c];
                for (int k = 0; k < 4; k++) {
                    a[4 * r + k] -= f * a[4 * c + k];
                    b[4 * r + k] -= f * b[4 * c + k];
                }
            }
    }
    return b;
}

void expect_near(const gfx_matrix &m, const dmat &ref, double tol)
{
    for (int i = 0; i < 16; i++)
        EXPECT_NEAR(m.e[i], ref[i], tol) << "element " << i;
}

TEST(gfx_matrix, translate_then_rotate_acts_before_the_translation)
{
    gfx_matrix m;
    gfx_matrix_identity(&m);
    gfx_matrix_translate(&m, 1, 2, 3);
    EXPECT_EQ(m.e[12], 1.0f);
    EXPECT_EQ(m.e[13], 2.0f);
    EXPECT_EQ(m.e[14], 3.0f);
    gfx_matrix_rotate_z(&m, (float)M_PI / 2);
    EXPECT_EQ(m.e[12], 1.0f);
    EXPECT_EQ(m.e[13], 2.0f);
    EXPECT_EQ(m.e[14], 3.0f);
    const float p[3] = {1, 0, 0};
    float q[3];
    // The quarter turn takes (1, 0, 0) to (0, 1, 0), then the translation by (1, 2, 3) gives (1,
    // 3, 3). In the other order the point would be moved first and turned afterwards.
    gfx_matrix_apply(m, p, q);
    EXPECT_NEAR(q[0], 1, 1e-6);
    EXPECT_NEAR(q[1], 3, 1e-6);
    EXPECT_NEAR(q[2], 3, 1e-6);
}

TEST(gfx_matrix, scale_w_doubles_the_translation_row)
{
    gfx_matrix m;
    gfx_matrix_identity(&m);
    gfx_matrix_translate(&m, 4, 5, 6);
    gfx_matrix_scale_w(&m, 2);
    EXPECT_EQ(m.e[12], 8.0f);
    EXPECT_EQ(m.e[13], 10.0f);
    EXPECT_EQ(m.e[14], 12.0f);
    EXPECT_EQ(m.e[15], 2.0f);
}

TEST(gfx_matrix, rotations_turn_the_axes_the_stated_way)
{
    // Each case is a quarter turn that carries one axis onto the next: y to z, z to x, x to y. A
    // wrong sign would land on the negative axis.
    struct rot_case {
        void (*rotate)(gfx_matrix *, float);
        float from[3], to[3];
    } cases[] = {
        {gfx_matrix_rotate_x, {0, 1, 0}, {0, 0, 1}},
        {gfx_matrix_rotate_y, {0, 0, 1}, {1, 0, 0}},
        {gfx_matrix_rotate_z, {1, 0, 0}, {0, 1, 0}},
    };
    for (const rot_case &c : cases) {
        gfx_matrix m;
        gfx_matrix_identity(&m);
        c.rotate(&m, (float)M_PI / 2);
        float q[3];
        gfx_matrix_apply(m, c.from, q);
        for (int i = 0; i < 3; i++)
            EXPECT_NEAR(q[i], c.to[i], 1e-6);
    }
}

// A sequence of compositions against the same sequence in double precision,
// each factor multiplied from the left.
TEST(gfx_matrix, composition_order_against_double_reference)
{
    gfx_matrix m;
    gfx_matrix_identity(&m);
    dmat ref = didentity();
    auto rot = [](int axis, double a) {
        dmat f = didentity();
        double k = std::cos(a), s = std::sin(a);
        // For each axis, the places of cos, sin, -sin and cos. About x, row 1 becomes (0, cos,
        // sin), which turns y toward z; about y the sine sits at index 8, in row 2, so z turns
        // toward x.
        int i[3][4] = {{5, 6, 9, 10}, {0, 8, 2, 10}, {0, 1, 4, 5}};
        f[i[axis][0]] = k;
        f[i[axis][1]] = s;
        f[i[axis][2]] = -s;
        f[i[axis][3]] = k;
        return f;
    };
    // Twelve steps make three rounds of translate, rotate x, rotate y, rotate z. The angle grows
    // from 0.3 to 8.0, so the last ones pass a full turn.
    for (int step = 0; step < 12; step++) {
        double a = 0.3 + 0.7 * step;
        dmat f = didentity();
        switch (step % 4) {
        case 0:
            gfx_matrix_translate(&m, (float)a, (float)-a * 2, 5.0f);
            // The reference takes the values already rounded to float, as the tested call does, so
            // the comparison doesn't count the rounding of the inputs.
            f[12] = (float)a, f[13] = (float)-a * 2, f[14] = 5;
            break;
        default:
            // An initialised array may be declared here without braces only because no case label
            // follows it.
            void (*r[3])(gfx_matrix *, float) = {gfx_matrix_rotate_x, gfx_matrix_rotate_y,
                                                 gfx_matrix_rotate_z};
            r[step % 4 - 1](&m, (float)a);
            f = rot(step % 4 - 1, (float)a);
        }
        // The new factor goes on the left, so it acts on a point before all earlier ones.
        ref = dmul(f, ref);
    }
    expect_near(m, ref, 1e-4);
}

TEST(invert_matrix, rigid_inverse_against_double_reference)
{
    gfx_matrix m;
    gfx_matrix_identity(&m);
    gfx_matrix_rotate_x(&m, 0.4f);
    gfx_matrix_rotate_y(&m, -1.1f);
    gfx_matrix_rotate_z(&m, 2.5f);
    // Translating between rotations leaves a translation row turned by the first three, so the
    // inverse can't be had by just negating 10, -20 and 300.
    gfx_matrix_translate(&m, 10, -20, 300);
    gfx_matrix_rotate_y(&m, 0.25f);
    gfx_matrix inv;
    ASSERT_TRUE(invert_matrix(&m, &inv));
    dmat dm;
    for (int i = 0; i < 16; i++)
        dm[i] = m.e[i];
    expect_near(inv, dinverse(dm), 1e-4);
    gfx_matrix product;
    gfx_matrix_multiply(&product, m, inv);
    expect_near(product, didentity(), 1e-5);
}

TEST(invert_matrix, singular_matrix_fails_without_ending_the_process)
{
    log_capture log;
    gfx_matrix m{};         // all zero
    gfx_matrix out;
    // Preset to the identity so that the last check can show a failed inversion leaves the output
    // as it was.
    gfx_matrix_identity(&out);
    EXPECT_FALSE(invert_matrix(&m, &out));
    EXPECT_TRUE(log.contains("invert_matrix: det = 0 !"));
    EXPECT_EQ(out.e[0], 1.0f);
}

TEST(gfx_plane_transform, carries_point_and_normal)
{
    gfx_matrix m;
    gfx_matrix_identity(&m);
    gfx_matrix_rotate_y(&m, (float)M_PI / 2);      // z turns toward x
    gfx_matrix_translate(&m, 0, 0, 0);
    gfx_matrix t;
    gfx_matrix_identity(&t);
    gfx_matrix_translate(&t, 7, 0, 0);
    // The left operand acts first. The same matrix is operand and destination, so the multiply has
    // to give the right product in that case too.
    gfx_matrix_multiply(&m, m, t);                  // rotate, then move 7 along x
    const gfx_plane near{0, 0, 1, -500};            // z >= 500
    gfx_plane out;
    gfx_plane_transform(&near, &out, &m);
    EXPECT_NEAR(out.a, 1, 1e-6);                    // now x >= 507
    EXPECT_NEAR(out.b, 0, 1e-6);
    EXPECT_NEAR(out.c, 0, 1e-6);
    // The plane's point (0, 0, 500) turns to (500, 0, 0) and moves to (507, 0, 0), hence d = -507.
    // The tolerance is wider because floats near 507 lie about 0.00003 apart.
    EXPECT_NEAR(out.d, -507, 1e-3);
    // A plane without a normal has no direction to carry; its d of 5 must come out as 0, not as
    // the result of a division by zero length.
    const gfx_plane degenerate{0, 0, 0, 5};
    gfx_plane_transform(&degenerate, &out, &m);
    EXPECT_EQ(out.d, 0.0f);
}

TEST(gfx_frustum_build, half_angles_follow_the_frame)
{
    test_frame f(1920, 1080);
    gfx_matrix id;
    gfx_matrix_identity(&id);
    gfx_frustum_build(0, &id);
    const gfx_plane &left = gfx_frustum[0][gfx_plane_left];
    // The normals point into the view, so atan2(c, a) is the angle by which the side plane leans
    // away from the z axis, about 13.1 degrees.
    EXPECT_NEAR(std::atan2(left.c, left.a), 0.22922, 1e-5);
    EXPECT_NEAR(gfx_frustum[0][gfx_plane_near].d, -500, 1e-3);
    // The far normal points back along z: -z + 2000 >= 0 means z <= 2000.
    EXPECT_NEAR(gfx_frustum[0][gfx_plane_far].d, 2000, 1e-3);
}

// A mesh with its owner's lists, for the culling tests.
struct test_mesh {
    std::vector<gfx_vertex> vertices;
    std::vector<gfx_triangle> faces;
    std::vector<gfx_list_entry> visible, data, inside;
    std::vector<int> face_tags;
    // Holds raw pointers into the vectors above. A copy of the struct would still point into the
    // original, and a vector that reallocates needs its pointer set again.
    gfx_mesh mesh{};

    test_mesh(std::initializer_list<std::array<float, 3>> points,
              std::initializer_list<std::array<int, 3>> tris)
        : visible(gfx_mesh_list_max), data(gfx_mesh_list_max), inside(gfx_mesh_list_max)
    {
        // All vertices go in before any face takes the address of one, since a growing vector
        // moves its elements. The tags are sized up front for the same reason.
        for (auto &p : points) {
            gfx_vertex v{};
            v.x = p[0], v.y = p[1], v.z = p[2];
            vertices.push_back(v);
        }
        face_tags.resize(tris.size());
        for (auto &t : tris) {
            gfx_triangle tri{};
            for (int k = 0; k < 3; k++)
                tri.v[k] = &vertices[(size_t)t[k]];
            // faces.size() is still the index of this triangle, as it is pushed afterwards:
            // triangle 0 gets tag 0.
            tri.face_data = &face_tags[faces.size()];
            faces.push_back(tri);
        }
        // A value-initialised matrix is all zero, which the cull rejects as singular.
        gfx_matrix_identity(&mesh.transform);
        mesh.vertex_count = (int32_t)vertices.size();
        mesh.face_count = (int32_t)faces.size();
        mesh.vertices = vertices.data();
        mesh.faces = faces.data();
        mesh.visible_vertices = visible.data();
        mesh.face_data = data.data();
        mesh.inside_faces = inside.data();
    }
};

class gfx_mesh_cull_test : public testing::Test {
protected:
    test_frame frame{1920, 1080};
    gfx_matrix camera;
    void SetUp() override { gfx_matrix_identity(&camera); }
};

TEST_F(gfx_mesh_cull_test, inside_outside_and_crossing)
{
    // With the camera at the origin looking along +z, the view at z = 1000 reaches about 233 to
    // each side, so x = 50 is inside and x = 2000 outside.
    test_mesh t({{0, 0, 1000}, {50, 0, 1000}, {0, 50, 1000},       // 0-2 inside
                 {0, 0, 100}, {0, 0, 3000}, {2000, 0, 1000},       // 3-5 behind near, far, right
                 {0, 0, 500}},                                     // 6 exactly on the near plane
                {{0, 1, 2}, {3, 4, 5}, {0, 1, 3}, {6, 1, 2}});
    ASSERT_TRUE(gfx_mesh_cull(0, &t.mesh, &camera));
    for (int i : {0, 1, 2, 6})
        EXPECT_EQ(t.vertices[(size_t)i].outside, 0) << i;
    for (int i : {3, 4, 5})
        EXPECT_EQ(t.vertices[(size_t)i].outside, 1) << i;
    EXPECT_EQ(t.faces[0].state, gfx_tri_inside);
    EXPECT_EQ(t.faces[1].state, gfx_tri_outside);   // every vertex behind a different plane
    EXPECT_EQ(t.faces[2].state, gfx_tri_crossing);
    EXPECT_EQ(t.faces[3].state, gfx_tri_inside);
    // Visible: 0, 1, 2, 6, then vertex 3 again for the crossing face.
    ASSERT_EQ(t.mesh.visible_count, 5);
    EXPECT_EQ(t.visible[4].item, &t.vertices[3]);
    EXPECT_EQ(t.mesh.inside_count, 2);
    EXPECT_EQ(t.inside[0].item, &t.faces[0]);
    EXPECT_EQ(t.inside[1].item, &t.faces[3]);
    EXPECT_EQ(t.mesh.crossing_count, 1);
    ASSERT_EQ(t.mesh.face_data_count, 3);
    // Tags are listed for inside and crossing faces in mesh order, here faces 0, 2 and 3, so entry
    // 1 belongs to face 2.
    EXPECT_EQ(t.data[1].item, &t.face_tags[2]);
}

TEST_F(gfx_mesh_cull_test, mesh_and_camera_transforms_apply)
{
    test_mesh t({{0, 0, 0}}, {});
    // The mesh sits 1000 in front of a camera that stands at z = -200 in
    // the world: the vertex is 1200 away, still inside.
    gfx_matrix_translate(&t.mesh.transform, 0, 0, 1000);
    gfx_matrix_translate(&camera, 0, 0, -200);
    ASSERT_TRUE(gfx_mesh_cull(0, &t.mesh, &camera));
    EXPECT_EQ(t.vertices[0].outside, 0);
    // Translations add up: the camera now stands at z = -1100, and the vertex at 1000.
    gfx_matrix_translate(&camera, 0, 0, -900);       // now 2100 away: beyond far
    ASSERT_TRUE(gfx_mesh_cull(0, &t.mesh, &camera));
    EXPECT_EQ(t.vertices[0].outside, 1);
}

TEST_F(gfx_mesh_cull_test, skipped_vertices_keep_their_flag)
{
    test_mesh t({{0, 0, 1000}, {0, 0, 1000}}, {});
    t.vertices[1].skip = 1;
    // The vertex lies in view, so a cull that tested it would clear this flag; it must also stay
    // out of the visible list.
    t.vertices[1].outside = 1;
    ASSERT_TRUE(gfx_mesh_cull(0, &t.mesh, &camera));
    EXPECT_EQ(t.vertices[1].outside, 1);
    EXPECT_EQ(t.mesh.visible_count, 1);
}

TEST_F(gfx_mesh_cull_test, singular_transform_skips_the_cull)
{
    log_capture log;
    test_mesh t({{0, 0, 1000}}, {{0, 0, 0}});
    t.mesh.transform = gfx_matrix{};
    // A stale count, to show that a cull that fails still empties the lists.
    t.mesh.visible_count = 9;
    EXPECT_FALSE(gfx_mesh_cull(0, &t.mesh, &camera));
    EXPECT_EQ(t.mesh.visible_count, 0);
    EXPECT_EQ(t.mesh.face_data_count, 0);
    EXPECT_FALSE(gfx_mesh_cull(10, &t.mesh, &camera));
}

TEST_F(gfx_mesh_cull_test, full_lists_drop_entries_silently)
{
    test_mesh t({}, {});
    t.vertices.assign(gfx_mesh_list_max + 3, gfx_vertex{});
    for (auto &v : t.vertices)
        v.z = 1000;
    // assign may have moved the vertices, so the mesh needs the new address as well as the new
    // count.
    t.mesh.vertices = t.vertices.data();
    t.mesh.vertex_count = (int32_t)t.vertices.size();
    ASSERT_TRUE(gfx_mesh_cull(0, &t.mesh, &camera));
    // Every vertex is in view, three more than the list holds. The cull still succeeds and the
    // count stops at the limit.
    EXPECT_EQ(t.mesh.visible_count, gfx_mesh_list_max);
}

}    // namespace
