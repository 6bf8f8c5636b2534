/*
 * Checks the VECTORIZE stage both as a whole and through its single steps. Whole-stage tests show
 * a frame in a rig, run the stage and read the frame back; the others fill a mesh by hand and call
 * the triangulation, colouring and drawing directly. A mesh goes from points to triangles, then to
 * coloured triangles and last to pixels. Renders share one point set and a start position that
 * moves on with each of them, so the rig returns it to 0 to make the windows predictable.
 */
#include "posteffects/posteffects_vectorize.h"
#include "posteffects/stages/posteffects_stages.h"

#include "core/crand.h"
#include "core/frame_pool.h"
#include "posteffects/posteffects.h"
#include "posteffects/posteffects_tables.h"
#include "posteffects/stage_rig.h"

#include "support/teams.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <thread>

namespace {

// A rig with the VECTORIZE buffers and point set of its frame size, given
// back afterwards.
struct vectorize_rig : stage_rig {
    // The base class sets up the frame first; the buffers and points are then made for its largest
    // coordinates, w - 1 and h - 1.
    vectorize_rig(int32_t w, int32_t h, int slots = 1) : stage_rig(w, h, slots)
    {
        posteffects_setup_3d(w - 1, h - 1);
        vectorize_point_start = 0;
    }
    // Runs before the base destructor, so the buffers go while the rig's frame is still in place.
    ~vectorize_rig()
    {
        posteffects_free();
        vectorize_release(pool_vectorize);
    }
};

// All other fields stay zero, so no generator alters the level. Type 1 gives filled triangles,
// type 0 wires.
posteffect_set vectorize_set(int32_t level, uint8_t type)
{
    posteffect_set s{};
    s.vectorize = 1;
    s.vectorize_level = level;
    s.vectorize_type = type;
    return s;
}

TEST(posteffects_vectorize, flat_frame_is_reproduced_where_the_mesh_covers_it)
{
    vectorize_rig rig(160, 120);
    const uint32_t colour = 0xAA336699;
    for (uint8_t type : {1, 0}) {
        SCOPED_TRACE(type ? "flat_luma" : "wire_luma");
        rig.show(stage_rig::filled(colour));
        posteffect_set s = vectorize_set(200, type);
        source_ctx c = rig.ctx(s);
        posteffects_stage_vectorize(&c);
        size_t coloured = 0, black = 0;
        uint32_t brightest_blue = 0;
        for (uint32_t p : rig.shown()) {
            // The input has 0xAA in its fourth byte and drawn pixels have 0 there, so the colour
            // to look for is 0x336699.
            coloured += p == 0x336699u;
            black += p == 0;
            brightest_blue = std::max(brightest_blue, p & 255);
            // Wires fade toward black; nothing is brighter than the frame.
            ASSERT_LE(p >> 16 & 255, 0x33u);
            ASSERT_LE(p >> 8 & 255, 0x66u);
            ASSERT_LE(p & 255, 0x99u);
        }
        // 160 * 120 = 19,200 pixels: the fill must colour more than 17,280 of them, and a wire
        // frame needs over 1,920 black and 1,920 lit ones.
        const size_t all = (size_t)x_res * y_res;
        if (type == 1) {
            // A flat fill has no third value: a blended edge pixel would break this sum.
            EXPECT_EQ(coloured + black, all);
            EXPECT_GT(coloured, all * 9 / 10);
        } else {
            EXPECT_GT(black, all / 10) << "a mesh on black";
            EXPECT_GT(all - black, all / 10);
            EXPECT_GE(brightest_blue, 0x90u) << "the wires carry the frame's colour";
        }
    }
}

// The wires and the flat triangles are drawn a band of rows per thread:
// any team leaves the frame one thread leaves, where the wires cross and
// the triangles share edges.
TEST(posteffects_vectorize, wires_and_fills_are_the_same_on_any_team)
{
    // The multiplier scatters the values, so neighbouring pixels differ and a triangle or wire
    // drawn in another order shows up.
    std::vector<uint32_t> picture((size_t)200 * 150);
    for (size_t i = 0; i < picture.size(); i++)
        picture[i] = (uint32_t)(i * 2654435761u) | 0xFF000000u;
    for (uint8_t type : {0, 1}) {
        const auto frames = frames_of_one_and_four([&] {
            // Seeded inside the callback and ahead of the rig, whose constructor sets up the
            // points; seeding once outside would give the second run other points.
            csrand(9);  // the same point cloud
            vectorize_rig rig(200, 150);
            rig.show(picture);
            posteffect_set s = vectorize_set(200, type);
            source_ctx c = rig.ctx(s);
            posteffects_stage_vectorize(&c);
            return rig.shown();
        });
        // Compared as a plain bool, so a mismatch does not print two frames of 30,000 pixels.
        EXPECT_EQ(frames[0] == frames[1], true) << "type " << (int)type;
        // Two all-black frames would also be equal, so something must have been drawn.
        EXPECT_NE(std::count(frames[0].begin(), frames[0].end(), 0u), (ptrdiff_t)frames[0].size());
    }
}

// Each render moves the start by level / 8: 0 + 25 = 25, + 125 = 150, + 125 = 275, + 25 = 300.
TEST(posteffects_vectorize, window_slides_by_an_eighth_of_the_points)
{
    vectorize_rig rig(64, 48);
    struct step {
        int32_t level, start_after;
    } steps[] = {{200, 25}, {1000, 150}, {1000, 275}, {200, 300}};
    for (const step &st : steps) {
        posteffect_set s = vectorize_set(st.level, 1);
        source_ctx c = rig.ctx(s);
        posteffects_stage_vectorize(&c);
        EXPECT_EQ(vectorize_point_start.load(), st.start_after) << st.level;
    }
    vectorize_point_start = 2040;
    // The call returns the old start and moves it on by 125. 2040 + 125 = 2165 passes the 2,048
    // points, so the next start is 117.
    EXPECT_EQ(vectorize_take_start(1000), 2040);
    EXPECT_EQ(vectorize_take_start(1000), 2165 - 2048) << "the start wraps into the point set";
}

// Generator 2 is gen[1], numbered from one. The start reaches 1000 / 8 = 125; without the clamp it
// would be 1400 / 8 = 175.
TEST(posteffects_vectorize, level_generator_picks_the_point_count)
{
    vectorize_rig rig(64, 48);
    posteffect_set s = vectorize_set(900, 1);
    s.vectorize_level_gen = 2;
    s.gen[1].out_x = 500;   // 1400, clamped to 1000
    source_ctx c = rig.ctx(s);
    posteffects_stage_vectorize(&c);
    EXPECT_EQ(vectorize_point_start.load(), 125);
}

// One triangle K = (10, 10), L = (50, 10), M = (30, 40) over a frame whose
// pixels at the corners are given.
struct one_triangle {
    explicit one_triangle(vectorize_rig &rig, int32_t slot = 0) : frame(stage_rig::filled(0))
    {
        (void)rig;
        // Binds the mesh to the slot's buffers, which the rig provides, so the points and the
        // triangle can only be written after this.
        vectorize_mesh_of(slot, mesh);
        const float xy[6] = {10, 10, 50, 10, 30, 40};
        std::copy(xy, xy + 6, mesh.points);
        mesh.point_count = 3;
        mesh.triangles[0] = {0, 1, 2, 0, 0, -1, 0};
        mesh.triangle_count = 1;
    }
    void corners(uint32_t k, uint32_t l, uint32_t m)
    {
        // Pixels are addressed as row * x_res + column: on a frame 64 wide, K is 10 * 64 + 10 =
        // 650.
        frame[10 * x_res + 10] = k;
        frame[10 * x_res + 50] = l;
        frame[40 * x_res + 30] = m;
    }
    vectorize_mesh mesh;
    std::vector<uint32_t> frame;
};

// Equal corners leave the triangle whole. Two equal ones make three triangles with two added
// points, and three different ones make six with four added points.
TEST(posteffects_vectorize, corners_that_disagree_split_the_triangle)
{
    vectorize_rig rig(64, 48);
    struct split_case {
        const char *what;
        uint32_t k, l, m;
        int32_t triangles, points;
    } cases[] = {
        {"one colour", 5, 5, 5, 1, 3},
        {"K and M agree", 5, 6, 5, 3, 5},
        {"L and M agree", 6, 5, 5, 3, 5},
        {"K and L agree", 5, 5, 6, 3, 5},
        {"the fourth byte counts", 0x01000005, 5, 5, 3, 5},
        {"three colours", 1, 2, 3, 6, 7},
    };
    for (const split_case &sc : cases) {
        SCOPED_TRACE(sc.what);
        // Made anew for each case, since colouring splits the triangle in place.
        one_triangle t(rig);
        t.corners(sc.k, sc.l, sc.m);
        vectorize_colour(t.mesh, t.frame.data());
        ASSERT_EQ(t.mesh.triangle_count, sc.triangles);
        EXPECT_EQ(t.mesh.point_count, sc.points);
        // A multiset keeps the repeats and ignores the order in which the split stores its
        // triangles.
        std::multiset<uint32_t> colours;
        for (int32_t i = 0; i < t.mesh.triangle_count; i++)
            colours.insert(t.mesh.triangles[i].colour);
        if (sc.triangles == 6) {
            // The centroid is the seventh point, index 6: (10 + 50 + 30) / 3 = 30 and (10 + 10 +
            // 40) / 3 = 20.
            EXPECT_EQ(colours, (std::multiset<uint32_t>{1, 1, 2, 2, 3, 3}));
            // Every second triangle meets at the centroid, the last point.
            const float *g = t.mesh.points + 2 * 6;
            EXPECT_FLOAT_EQ(g[0], 30);
            EXPECT_FLOAT_EQ(g[1], 20);
            int32_t at_centroid = 0;
            for (int32_t i = 0; i < 6; i++)
                at_centroid += t.mesh.triangles[i].k == 6;
            EXPECT_EQ(at_centroid, 3);
        } else if (sc.triangles == 3) {
            // Colour 5 is the shared one in these cases, and it must fill two of the three
            // triangles.
            EXPECT_EQ(colours.count(5), 2u);
        }
    }
}

TEST(posteffects_vectorize, full_buffers_stop_the_splits_and_the_sweep)
{
    // Slot 4's regions end their allocations: a write past them is caught.
    vectorize_rig rig(64, 48);
    one_triangle t(rig, 4);
    t.corners(1, 2, 3);
    // The list is filled with copies until two places remain. Three different corners would need
    // five more, so the triangle must stay whole.
    for (int32_t i = 1; i < vectorize_triangles - 2; i++)
        t.mesh.triangles[i] = t.mesh.triangles[0];
    t.mesh.triangle_count = vectorize_triangles - 2;
    vectorize_colour(t.mesh, t.frame.data());
    EXPECT_EQ(t.mesh.triangle_count, vectorize_triangles - 2);
    EXPECT_EQ(t.mesh.triangles[5].colour, 1u) << "left whole in its first corner's colour";

    // 2,500 points on one circle: the centre lies in every disc, and their
    // edges are more than the edge buffer holds.
    vectorize_mesh mesh;
    ASSERT_TRUE(vectorize_mesh_of(4, mesh));
    // 2,500 points on the rim and the centre itself.
    const int32_t n = 2501;
    std::vector<std::pair<float, float>> pts;
    for (int32_t i = 0; i < n - 1; i++) {
        const double a = 6.283185307179586 * i / (n - 1);
        pts.push_back({(float)(32 + 20 * std::cos(a)), (float)(24 + 20 * std::sin(a))});
    }
    pts.push_back({32, 24});
    // The points are put in order of rising y before they go to the sweep.
    std::stable_sort(pts.begin(), pts.end(), [](auto &a, auto &b) { return a.second < b.second; });
    for (int32_t i = 0; i < n; i++)
        mesh.points[2 * i] = pts[i].first, mesh.points[2 * i + 1] = pts[i].second;
    vectorize_triangulate(mesh, n);
    EXPECT_LE(mesh.triangle_count, vectorize_triangles);
    for (int32_t i = 0; i < mesh.triangle_count; i++) {
        const vectorize_triangle_record &tri = mesh.triangles[i];
        // Corner indices must name given points; an index of n or more would come from outside the
        // set.
        ASSERT_TRUE(tri.k < n && tri.l < n && tri.m < n);
    }
    // The crowded mesh also goes through colouring and drawing, the two steps that follow its
    // indices into the buffers.
    std::vector<uint32_t> frame = stage_rig::filled(0x123456);
    vectorize_colour(mesh, frame.data());
    vectorize_draw(mesh, frame.data(), 1);
}

TEST(posteffects_vectorize, missing_buffers_leave_the_frame)
{
    vectorize_rig rig(32, 24);
    // Frees the buffers the rig has just made; the stage must then do nothing to the frame.
    posteffects_free();
    EXPECT_TRUE(stage_leaves_frame(32, 24, vectorize_set(500, 1), posteffects_stage_vectorize));
}

TEST(posteffects_vectorize, two_channels_on_threads_match_a_sequential_run)
{
    vectorize_rig rig(96, 64, 2);
    const std::vector<uint32_t> input[2] = {stage_rig::pattern(3), stage_rig::pattern(8)};
    // Sequential frames of each channel at either window start.
    std::vector<uint32_t> expect[2][2];
    for (int ch = 0; ch < 2; ch++)
        for (int w = 0; w < 2; w++) {
            expect[ch][w] = input[ch];
            // At level 400 a window is 400 / 8 = 50 further on, so the two renders can start at 0
            // or 50. The type 1 - ch matches the sets used below.
            vectorize_render(expect[ch][w].data(), ch, 400, 50 * w, 1 - ch);
        }
    // If both windows gave the same picture, the search below could not tell which one a channel
    // took.
    ASSERT_NE(expect[0][0], expect[0][1]);
    for (int round = 0; round < 4; round++) {
        // Each round starts at 0 again, as the reference frames cover only the first two windows.
        vectorize_point_start = 0;
        posteffect_set sets[2] = {vectorize_set(400, 1), vectorize_set(400, 0)};
        source_ctx ctx[2] = {rig.ctx(sets[0], 0), rig.ctx(sets[1], 1)};
        for (int ch = 0; ch < 2; ch++)
            rig.show(input[ch], ch);
        std::thread other([&] { posteffects_stage_vectorize(&ctx[1]); });
        posteffects_stage_vectorize(&ctx[0]);
        other.join();
        // Either thread may take its window first, so each result is matched against both
        // references and no fixed order is expected.
        int used[2] = {-1, -1};
        for (int ch = 0; ch < 2; ch++)
            for (int w = 0; w < 2; w++)
                if (rig.shown(ch) == expect[ch][w])
                    used[ch] = w;
        EXPECT_NE(used[0], -1);
        EXPECT_NE(used[1], -1);
        EXPECT_NE(used[0], used[1]) << "each took its own window";
        // Two takes of 50: neither step was lost when both threads advanced the start.
        EXPECT_EQ(vectorize_point_start.load(), 100);
    }
}

} // namespace
