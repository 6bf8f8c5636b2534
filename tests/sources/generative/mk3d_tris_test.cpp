// mk-3d's triangle list: crossing faces clipped at the near plane (split
// points, texture coordinates, kept and inserted pieces), the projection of
// clipped corners, the depth order with partial drawing, and NaN depths.
#include "sources/generative/mk3d_render.h"

#include "mk3d_fixture.h"
#include "support/frame_size.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <vector>

namespace {

constexpr int view = 1;

struct corner {
    float x, y, z, u, v;
};

// One face of three corners whose view-space positions are given, marked
// crossing so that the list clips it.
class mk3d_tris : public ::testing::Test {
protected:
    void SetUp() override
    {
        mk3d_hooked().clear();
        mk3d_face_hooks[view] = mk3d_recording_hook;
        saved_near = gfx_view_near[view];
        saved_far = gfx_view_far[view];
        gfx_view_near[view] = 10;
        gfx_view_far[view] = 1000;
    }
    void TearDown() override
    {
        mk3d_face_hooks[view] = nullptr;
        gfx_view_near[view] = saved_near;
        gfx_view_far[view] = saved_far;
    }
    static void place(gfx_vertex &v, const corner &c)
    {
        v.owner_f[0] = c.x;
        v.owner_f[1] = c.y;
        v.depth = c.z;
        v.u = c.u;
        v.v = c.v;
    }
    void clip(mk3d_one_model &m, const std::array<corner, 3> &c)
    {
        mk3d_mesh &mesh = m.mesh();
        for (int k = 0; k < 3; k++)
            place(mesh.vertices[k], c[k]);
        mesh.faces[0].state = gfx_tri_crossing;
        mesh.inside_count = 0;
        mk3d_build_triangles(frame.data(), view, &mesh, 0, 0);
    }
    frame_size_guard size{64, 48};
    std::vector<uint32_t> frame = std::vector<uint32_t>(64 * 48);
    int32_t saved_near = 0, saved_far = 0;
};

mk3d_gen_mesh one_face()
{
    return mk3d_test_mesh({{0, 0, 0, 0, 0}, {1, 0, 0, 0, 0}, {0, 1, 0, 0, 0}}, {{0, 1, 2}});
}

void expect_corner(const gfx_vertex &v, const corner &c)
{
    EXPECT_FLOAT_EQ(v.owner_f[0], c.x);
    EXPECT_FLOAT_EQ(v.owner_f[1], c.y);
    EXPECT_FLOAT_EQ(v.depth, c.z);
    EXPECT_FLOAT_EQ(v.u, c.u);
    EXPECT_FLOAT_EQ(v.v, c.v);
}

// The screen point of a clipped corner as the projection defines it.
int32_t sx_of(const corner &c) { return (int32_t)(c.x * 4096.0f / c.z + 64 * 0.5f); }
int32_t sy_of(const corner &c) { return (int32_t)(48 * 0.5f - 4096.0f * c.y / c.z); }

}  // namespace

TEST_F(mk3d_tris, one_corner_behind_the_near_plane_splits_the_face_in_two)
{
    mk3d_one_model m(one_face());
    // The frame is narrow beside the focal length: the corners stay within
    // the side planes.
    const corner A{0, 0, 5, 0, 0}, B{0.01f, 0, 20, 1, 0}, C{0, 0.01f, 20, 0, 1};
    clip(m, {A, B, C});
    // P on A->B at t = 1/3 of the way from A, Q on C->A at 2/3 from C.
    const corner P{0.01f / 3, 0, 10, 1.0f / 3, 0}, Q{0, 0.01f / 3, 10, 0, 1.0f / 3};
    ASSERT_EQ(mk3d_hooked().size(), 2u);
    ASSERT_EQ(mk3d_sorted_count(view), 2);
    // Both pieces reach depth 20; the kept one (Q, B, C) comes first.
    const auto &kept = mk3d_hooked()[0], &added = mk3d_hooked()[1];
    expect_corner(kept.v[0], Q);
    expect_corner(kept.v[1], B);
    expect_corner(kept.v[2], C);
    expect_corner(added.v[0], Q);
    expect_corner(added.v[1], P);
    expect_corner(added.v[2], B);
    EXPECT_EQ(added.v[1].sx, sx_of(P));
    EXPECT_EQ(added.v[1].sy, sy_of(P));
    EXPECT_EQ(kept.v[1].sx, sx_of(B));
    // The pieces keep the face's own fields.
    EXPECT_EQ(added.tri.face_data, m.mesh().faces[0].face_data);
    EXPECT_EQ(mk3d_face_index(added.tri), 0);
    // The mesh's own records are untouched.
    EXPECT_FLOAT_EQ(m.mesh().vertices[0].depth, 5.0f);
}

TEST_F(mk3d_tris, outside_corners_in_each_place_give_the_table_pieces)
{
    struct split_case {
        int outside;
        std::array<int, 3> kept, added;     // 0..2 corners, 3 P, 4 Q
    };
    const split_case cases[] = {
        {0, {4, 1, 2}, {4, 3, 1}},
        {1, {0, 4, 2}, {3, 4, 0}},
        {2, {0, 1, 4}, {1, 3, 4}},
    };
    for (const split_case &c : cases) {
        SCOPED_TRACE(c.outside);
        mk3d_tris::SetUp();
        std::array<corner, 3> in = {corner{0, 0, 20, 0, 0}, corner{0.01f, 0, 20, 1, 0}, corner{0, 0.01f, 30, 0, 1}};
        in[(size_t)c.outside].z = 5;
        mk3d_one_model m(one_face());
        clip(m, in);
        // P on the first edge (in A->B, B->C, C->A order) that crosses, Q on
        // the second.
        std::array<corner, 5> points;
        for (int k = 0; k < 3; k++)
            points[(size_t)k] = in[(size_t)k];
        int found = 0;
        for (int k = 0; k < 3; k++) {
            const corner &a = in[(size_t)k], &b = in[(size_t)(k + 1) % 3];
            if ((a.z < 10) == (b.z < 10))
                continue;
            const float t = -(a.z - 10) / (b.z - a.z);
            points[(size_t)(3 + found++)] = {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t,
                                             a.u + (b.u - a.u) * t, a.v + (b.v - a.v) * t};
        }
        // The kept piece reaches the far corner, or ties with the inserted
        // one and stays before it.
        ASSERT_EQ(mk3d_hooked().size(), 2u);
        const auto &kept = mk3d_hooked()[0], &added = mk3d_hooked()[1];
        for (int k = 0; k < 3; k++) {
            expect_corner(kept.v[k], points[(size_t)c.kept[(size_t)k]]);
            expect_corner(added.v[k], points[(size_t)c.added[(size_t)k]]);
        }
        mk3d_tris::TearDown();
    }
}

TEST_F(mk3d_tris, two_corners_behind_leave_one_smaller_face_and_three_leave_none)
{
    mk3d_one_model m(one_face());
    const corner A{0, 0, 5, 0, 0}, B{0.01f, 0, 5, 1, 0}, C{0, 0.01f, 20, 0, 1};
    clip(m, {A, B, C});
    ASSERT_EQ(mk3d_hooked().size(), 1u);
    // P on B->C, Q on C->A: A takes P and B takes Q.
    expect_corner(mk3d_hooked()[0].v[0], {0.02f / 3, 0.01f / 3, 10, 2.0f / 3, 1.0f / 3});
    expect_corner(mk3d_hooked()[0].v[1], {0, 0.01f / 3, 10, 0, 1.0f / 3});
    expect_corner(mk3d_hooked()[0].v[2], C);

    mk3d_hooked().clear();
    clip(m, {corner{0, 0, 5, 0, 0}, corner{0.01f, 0, 5, 0, 0}, corner{0, 0.01f, 2, 0, 0}});
    EXPECT_TRUE(mk3d_hooked().empty());
    EXPECT_EQ(mk3d_sorted_count(view), 0);
}

TEST_F(mk3d_tris, a_clipped_corner_at_view_depth_zero_goes_to_the_centre)
{
    // The origin lies on the side planes and, with a near distance of 0, on
    // the near plane: inside all; the far corner makes the face cross.
    gfx_view_near[view] = 0;
    mk3d_one_model m(one_face());
    clip(m, {corner{0, 0, 0, 0, 0}, corner{0.01f, 0, 5, 0, 0}, corner{0, 0.01f, 2000, 0, 0}});
    ASSERT_FALSE(mk3d_hooked().empty());
    bool centred = false;
    for (const auto &r : mk3d_hooked())
        for (const gfx_vertex &v : r.v)
            if (v.depth == 0.0f) {
                EXPECT_EQ(v.sx, 32);
                EXPECT_EQ(v.sy, 24);
                centred = true;
            }
    EXPECT_TRUE(centred);
}

// Seven faces wholly inside, at depths 1..7 in a shuffled order.
class mk3d_tris_sort : public mk3d_tris {
protected:
    void build(const std::vector<float> &depths)
    {
        std::vector<std::array<float, 5>> vertices;
        std::vector<std::array<uint16_t, 3>> faces;
        for (size_t i = 0; i < depths.size(); i++) {
            for (int k = 0; k < 3; k++)
                vertices.push_back({(float)k, (float)(k == 2), 0, 0, 0});
            faces.push_back({(uint16_t)(3 * i), (uint16_t)(3 * i + 1), (uint16_t)(3 * i + 2)});
        }
        model = std::make_unique<mk3d_one_model>(mk3d_test_mesh(vertices, faces));
        mk3d_mesh &mesh = model->mesh();
        for (size_t i = 0; i < depths.size(); i++) {
            for (int k = 0; k < 3; k++)
                mesh.vertices[3 * i + (size_t)k].depth = k == 1 ? depths[i] : depths[i] - 0.5f;
            mesh.faces[i].state = gfx_tri_inside;
            mesh.inside_faces[i].item = &mesh.faces[i];
        }
        mesh.inside_count = (int32_t)depths.size();
    }
    std::vector<float> drawn_depths() const
    {
        std::vector<float> out;
        for (const auto &r : mk3d_hooked())
            out.push_back(r.v[1].depth);
        return out;
    }
    std::unique_ptr<mk3d_one_model> model;
};

TEST_F(mk3d_tris_sort, modes_draw_all_the_farthest_share_or_none)
{
    build({4, 1, 7, 3, 6, 2, 5});
    struct mode_case {
        int mode;
        int32_t level;
        std::vector<float> drawn;
    };
    const mode_case cases[] = {
        {0, 0, {7, 6, 5, 4, 3, 2, 1}},
        {1, 5000, {7, 6, 5}},
        {1, 10000, {7, 6, 5, 4, 3, 2, 1}},
        {1, 0, {}},
        {1, -200, {}},
        {2, 10000, {}},
    };
    for (const mode_case &c : cases) {
        SCOPED_TRACE(c.mode * 100000 + c.level);
        mk3d_hooked().clear();
        mk3d_build_triangles(frame.data(), view, &model->mesh(), c.mode, c.level);
        EXPECT_EQ(drawn_depths(), c.drawn);
        EXPECT_EQ(mk3d_sorted_count(view), 7);
    }
}

TEST_F(mk3d_tris_sort, nan_depths_sort_after_every_number)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<float> depths;
    for (int i = 0; i < 300; i++)
        depths.push_back(i % 3 == 0 ? nan : (float)((i * 37) % 101));
    build(depths);
    mk3d_build_triangles(frame.data(), view, &model->mesh(), 0, 0);
    const std::vector<float> drawn = drawn_depths();
    ASSERT_EQ(drawn.size(), depths.size());
    const size_t numbers = 200;
    for (size_t i = 0; i < drawn.size(); i++) {
        if (i < numbers) {
            ASSERT_FALSE(std::isnan(drawn[i])) << i;
            if (i > 0) {
                EXPECT_GE(drawn[i - 1], drawn[i]);
            }
        } else {
            EXPECT_TRUE(std::isnan(drawn[i])) << i;
        }
    }
}

TEST_F(mk3d_tris_sort, a_view_without_a_hook_draws_nothing)
{
    build({1, 2});
    mk3d_face_hooks[view] = nullptr;
    mk3d_build_triangles(frame.data(), view, &model->mesh(), 0, 0);
    EXPECT_TRUE(mk3d_hooked().empty());
    mk3d_build_triangles(frame.data(), 7, &model->mesh(), 0, 0);
    EXPECT_TRUE(mk3d_hooked().empty());
}
