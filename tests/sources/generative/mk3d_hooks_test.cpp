// mk-3d's face hooks: the shaded colour, the multiplying fill over what is
// drawn, the fold and the wobble, the dot styles and the dot overlay.
#include "sources/generative/mk3d_render.h"

#include "core/core_state.h"
#include "core/engine_clock.h"
#include "gfxlib/gfx_draw.h"
#include "gfxlib/gfx_raster.h"
#include "gfxlib/gfx_tables.h"
#include "mk3d_fixture.h"
#include "support/frame_size.h"
#include "support/teams.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

// The pass style and the dot overlay are both indexed by this number, so the style a test sets and
// the hook it calls have to use the same one.
constexpr int view = 3;

// The pass styles and the overlay are globals that outlive a test, so SetUp and TearDown bring
// them back to empty. Tests then set the style for `view`, place the corners, call a hook and look
// at the frame, the queue or the corners themselves.
class mk3d_hooks : public ::testing::Test {
protected:
    void SetUp() override
    {
        {
            // The pack is needed just while gfxlib_init reads its tables. The inner block closes
            // it before the test body runs.
            pack_fixture tables(members_of_dir(MORPHOTRACK_GFXDATA_DIR));
            gfxlib_init(false);
        }
        frame.assign((size_t)size_w * size_h, 0);
        mk3d_overlay_clear(view);
        mk3d_pass_style[view] = mk3d_style{};
        // The triangle points into `corners`, so a later corners_at needs no rewiring, and a hook
        // that moves a corner in place is seen by the test.
        for (int k = 0; k < 3; k++)
            tri.v[k] = &corners[k];
    }
    void TearDown() override
    {
        mk3d_overlay_clear(view);
        gfxlib_free();
    }
    // Takes at most three points, since `corners` has three places. Each corner named is cleared
    // first, so u and v have to be set after this call, not before.
    void corners_at(std::initializer_list<std::array<int32_t, 2>> points)
    {
        int k = 0;
        for (const auto &p : points) {
            corners[k] = gfx_vertex{};
            corners[k].sx = p[0];
            corners[k].sy = p[1];
            corners[k].depth = 10;
            k++;
        }
    }
    int32_t size_w = 320, size_h = 240;
    // The guard's numbers must stay equal to size_w and size_h: the frame buffer is sized from
    // those two, and the tests find pixels with them.
    frame_size_guard size{320, 240};
    std::vector<uint32_t> frame;
    gfx_vertex corners[3] = {};
    gfx_triangle tri{};
};

}  // namespace

TEST(mk3d_shaded_colour, flat_level_and_normal_set_the_factor)
{
    struct shade_case {
        int32_t level;
        float nx;
        std::array<uint8_t, 3> in, out;
    };
    // The sign of the normal drops out: 1.0 and -1.0 both end in black at level 255. For 128 and
    // -0.5 the factor 191 gives 200 * 191 >> 8 = 149, 100 * 191 >> 8 = 74 and 50 * 191 >> 8 = 37.
    const shade_case cases[] = {
        {0, 0.7f, {255, 1, 128}, {254, 0, 127}},        // level 0: c * 255 >> 8, whatever the normal
        {0, -1.0f, {255, 1, 128}, {254, 0, 127}},
        {255, 1.0f, {255, 255, 255}, {0, 0, 0}},        // along x at full depth: black
        {255, -1.0f, {200, 100, 50}, {0, 0, 0}},
        {255, 0.0f, {255, 255, 255}, {253, 253, 253}},  // factor (255 * 255) >> 8 = 254
        {128, -0.5f, {200, 100, 50}, {149, 74, 37}},    // e 127: (128 * 128 >> 8) + 127 = 191
        {300, 1.0f, {255, 255, 255}, {0, 0, 0}},        // the level held to 255
    };
    for (const shade_case &c : cases) {
        // Level and normal in one number, as 12799.5 for level 128 and normal -0.5, so that a
        // failure names its row.
        SCOPED_TRACE(c.level * 100 + c.nx);
        uint8_t out[3];
        mk3d_shaded_colour(c.in.data(), c.level, c.nx, out);
        EXPECT_EQ((std::array<uint8_t, 3>{out[0], out[1], out[2]}), c.out);
    }
}

TEST_F(mk3d_hooks, the_shaded_fill_multiplies_what_is_drawn)
{
    // A grey ramp over a base colour. The largest step, 199, added to the largest base byte, 48,
    // is 247, so no channel carries into the next.
    for (size_t i = 0; i < frame.size(); i++)
        frame[i] = 0x00102030u + (uint32_t)(i % 200) * 0x00010101u;
    const std::vector<uint32_t> texture = frame;
    corners_at({{10, 10}, {100, 20}, {40, 90}});
    const uint8_t white[3] = {255, 255, 255}, black[3] = {0, 0, 0};
    // White must leave the pixels exactly as they were. A plain c * 255 >> 8 would turn 255 into
    // 254 and fail here.
    mk3d_fill_multiply(frame.data(), view, &tri, white);
    EXPECT_EQ(frame, texture);
    mk3d_fill_multiply(frame.data(), view, &tri, black);
    EXPECT_EQ(frame[(size_t)(40 * size_w + 40)], 0u);
    EXPECT_EQ(frame[(size_t)(200 * size_w + 200)], texture[(size_t)(200 * size_w + 200)]);
    // The same outline as the flat fill.
    std::vector<uint32_t> flat(frame.size(), 0xFFFFFFFFu), shaded(frame.size(), 0xFFFFFFFFu);
    // Black on a white frame shows coverage alone, so one pixel more or less along an edge makes
    // the two frames differ.
    gfx_fill_triangle(flat.data(), view, &tri, black);
    mk3d_fill_multiply(shaded.data(), view, &tri, black);
    EXPECT_EQ(shaded, flat);
    // Corners up to eight frame sizes out are still filled.
    corners_at({{-6 * 320, 10}, {100, 20}, {40, 90}});
    frame.assign(frame.size(), 0x00FFFFFFu);
    // The far corner is at x -1920, inside the limit of 8 * 320 = 2560. At x 5 the upper edge lies
    // near y 19.5, so the pixel read in row 20 is just inside the triangle.
    mk3d_fill_multiply(frame.data(), view, &tri, black);
    EXPECT_EQ(frame[(size_t)(20 * size_w + 5)], 0u);
    corners_at({{-9 * 320, 10}, {100, 20}, {40, 90}});
    frame.assign(frame.size(), 0x00FFFFFFu);
    // At x -2880 the corner is past 2560 and the whole triangle is dropped, not clipped, so the
    // same pixel stays white.
    mk3d_fill_multiply(frame.data(), view, &tri, black);
    EXPECT_EQ(frame[(size_t)(20 * size_w + 5)], 0x00FFFFFFu);
}

TEST_F(mk3d_hooks, the_fold_moves_the_corners_it_names)
{
    const uint8_t colour[3] = {255, 255, 255};
    mk3d_style &s = mk3d_pass_style[view];
    // The style takes a pointer, so the array has to live until the last hook call.
    s.colour = colour;
    s.opacity = 255;
    s.line_mode = s.line_width = 1;
    s.effect = 3;
    s.effect_level = 2;
    corners_at({{1200, 600}, {980, 470}, {100, 100}});
    // The fold writes the new positions back into the corners, which is why the test can read them
    // there although they lie far outside the 320 by 240 frame.
    mk3d_face_wire(frame.data(), view, &tri);
    // First: x 1200 > 1024, y 600 > 506: mirrored with half the distance.
    EXPECT_EQ(corners[0].sx, 900);
    EXPECT_EQ(corners[0].sy, 450);
    // Second: 36 from the point: x = (2000 - 980) - 470 / 2, y from the new x.
    EXPECT_EQ(corners[1].sx, 785);
    EXPECT_EQ(corners[1].sy, 137);
    // Third: far and low, unchanged.
    EXPECT_EQ(corners[2].sx, 100);
    EXPECT_EQ(corners[2].sy, 100);
    // Level 0 would divide by zero: no fold.
    s.effect_level = 0;
    // The first call has moved the corners, so they are placed again before the second.
    corners_at({{1200, 600}, {980, 470}, {100, 100}});
    mk3d_face_wire(frame.data(), view, &tri);
    EXPECT_EQ(corners[0].sx, 1200);
    EXPECT_EQ(corners[1].sy, 470);
}

TEST_F(mk3d_hooks, the_wobble_draws_a_moved_copy)
{
    std::vector<uint32_t> texels(16 * 16);
    // No two texels are equal, so a copy drawn a little off shows as different pixels.
    for (size_t i = 0; i < texels.size(); i++)
        texels[i] = (uint32_t)(i * 0x010307u);
    picture texture{gfx_kind_32bit, 16, 16, reinterpret_cast<uint8_t *>(texels.data()), nullptr, nullptr, 0};
    corners_at({{50, 40}, {200, 60}, {120, 180}});
    corners[1].u = 1;
    corners[2].v = 1;
    tri.texture = &texture;
    const int32_t face = 3;
    // The face number is kept as raw bytes in the triangle. The wobble depends on it, so it is set
    // before the hook runs.
    memcpy(tri.owner_rest, &face, sizeof face);
    mk3d_pass_style[view].effect = 4;
    mk3d_pass_style[view].effect_level = 100;
    // The hook must draw from a copy: the corners it was handed are compared byte for byte
    // afterwards.
    const gfx_vertex before[3] = {corners[0], corners[1], corners[2]};
    mk3d_face_texture(frame.data(), view, &tri);
    EXPECT_EQ(memcmp(before, corners, sizeof before), 0);

    // g = 10, l = 30: rows up by 1.25 + (30 + 50) / 512, x moved by
    // 10 sin(50 / 5), then a turn of 30 / 204800 about the integer centre.
    gfx_vertex moved[3] = {corners[0], corners[1], corners[2]};
    // 10 sin(10) is about -5.44, so x 50 becomes 44.56 and is cut to 44. In the same way y 40 less
    // 1.40625 is 38.59 and becomes 38.
    const double shift = 10.0 * std::sin(10.0);
    int64_t sx = 0, sy = 0;
    for (gfx_vertex &v : moved) {
        v.sy = (int32_t)(v.sy - 1.25 - 80.0 / 512.0);
        v.sx = (int32_t)(v.sx + shift);
        sx += v.sx;
        sy += v.sy;
    }
    // The sums are divided as integers before the conversion: 352 / 3 = 117 and 274 / 3 = 91. A
    // fractional centre could move a corner by a pixel.
    const double cx = (double)(sx / 3), cy = (double)(sy / 3), a = 30.0 / 204800.0;
    for (gfx_vertex &v : moved) {
        // Both distances are taken before sx is overwritten, as the new y needs the old x. The
        // tiny turn still counts: the first corner's y goes from 38 to 37.99 and is cut to 37.
        const double dx = v.sx - cx, dy = v.sy - cy;
        v.sx = (int32_t)(cx + dx * std::cos(a) - dy * std::sin(a));
        v.sy = (int32_t)(cy + dx * std::sin(a) + dy * std::cos(a));
    }
    // The copy keeps the texture and the face bytes, but its corner pointers still lead to the
    // unmoved corners until the loop replaces them.
    gfx_triangle copy = tri;
    for (int k = 0; k < 3; k++)
        copy.v[k] = &moved[k];
    std::vector<uint32_t> expected(frame.size(), 0);
    gfx_textured_triangle(expected.data(), 6, &copy);
    EXPECT_EQ(frame, expected);
    // Two blank frames would also be equal, so this makes sure that something was drawn.
    EXPECT_NE(std::count(frame.begin(), frame.end(), 0u), (long)frame.size());
}

TEST(mk3d_dot_style, colour_and_size_indices)
{
    struct dot_case {
        const char *what;
        mk3d_dot_style_record style;
        int32_t colour, size;
    };
    // Colours wrap over 32 values and sizes over 40, so 45 becomes 39 when held and 5 when
    // wrapped. With both waves at 0 the results sit half of 10 and half of 6 above their bases: 3
    // + 5 = 8 and 8 + 3 = 11.
    const dot_case cases[] = {
        {"colour -1 wraps to 31", {-1, 8, 0, 5000, 0, 0, 0, 5000, 0, 0}, 31, 8},
        {"size 45 clamped", {0, 45, 0, 5000, 0, 0, 0, 5000, 0, 0}, 0, 39},
        {"size 45 wrapped", {0, 45, 1, 5000, 0, 0, 0, 5000, 0, 0}, 0, 5},
        {"size -3 clamped", {0, -3, 0, 5000, 0, 0, 0, 5000, 0, 0}, 0, 0},
        {"zero periods: the waves are 0", {3, 8, 0, 0, 10, 7, 0, 0, 6, 7}, 8, 11},
        {"depth pulls the size in", {0, 20, 0, 5000, 0, 0, 512, 5000, 0, 0}, 0, 15},
    };
    for (const dot_case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(mk3d_dot_colour(c.style, 0), c.colour);
        EXPECT_EQ(mk3d_dot_size(c.style, 0, 10.0f), c.size);
    }
}

TEST_F(mk3d_hooks, dots_are_queued_once_and_drawn_inside_the_margin)
{
    mk3d_style &s = mk3d_pass_style[view];
    s.opacity = 255;
    s.dots = {5, 4, 0, 5000, 0, 0, 0, 5000, 0, 0};
    corners_at({{1, 20}, {1, 20}, {1, 20}});
    mk3d_face_dots(frame.data(), view, &tri);
    // Three corners on one point queue a single dot. Column 1 is accepted by the queue and left
    // out when drawing, hence the count of 1 and the blank frame.
    EXPECT_EQ(mk3d_overlay_count(view), 1);
    mk3d_draw_overlay(frame.data(), view);
    EXPECT_EQ(std::count(frame.begin(), frame.end(), 0u), (long)frame.size());
    mk3d_overlay_clear(view);
    corners_at({{2, 20}, {2, 20}, {60, 60}});
    mk3d_face_dots(frame.data(), view, &tri);
    mk3d_face_dots(frame.data(), view, &tri);
    // Repeats are dropped within a face and across faces: six corners in two calls leave two dots,
    // in the order they were first met.
    EXPECT_EQ(mk3d_overlay_count(view), 2);
    EXPECT_EQ(mk3d_overlay_at(view, 0).x0, 2);
    EXPECT_EQ(mk3d_overlay_at(view, 1).x0, 60);
    mk3d_draw_overlay(frame.data(), view);
    EXPECT_NE(frame[(size_t)(20 * size_w + 2)], 0u);
    // A corner without a screen point queues nothing.
    mk3d_overlay_clear(view);
    mk3d_set_no_screen(corners[2], true);
    mk3d_face_dots(frame.data(), view, &tri);
    // The two corners left share the point (2, 20), so one dot is queued and not two.
    EXPECT_EQ(mk3d_overlay_count(view), 1);
}

// Many dots go a band of rows per thread: any team blits the overlay one
// thread blits, dots over dots, those cut by the frame's edges and by the
// bands' among them, at every size and half opacity.
TEST_F(mk3d_hooks, many_dots_blit_the_same_on_any_team)
{
    mk3d_style &s = mk3d_pass_style[view];
    s.opacity = 128;
    uint32_t seed = 99;
    auto next = [&](uint32_t n) {
        // A fixed seed gives the same dots in each run. The low bits of such a generator repeat
        // quickly, so the value is taken from bit 8 upwards.
        seed = seed * 1664525u + 1013904223u;
        return (int32_t)((seed >> 8) % n);
    };
    for (int i = 0; i < 600; i++) {
        s.dots = {next(32), next(40), 0, 5000, 0, 0, 0, 5000, 0, 0};
        const int32_t x = next(size_w), y = next(size_h);
        corners_at({{x, y}, {x, y}, {x, y}});
        mk3d_face_dots(frame.data(), view, &tri);
    }
    // Faces that land on a point already queued add nothing, so the count may end below 600 and is
    // checked against the threshold.
    ASSERT_GE(mk3d_overlay_count(view), 256);  // enough for the bands
    // Both runs draw the one queue filled above, so drawing must not use it up. Each paints its
    // own background, because half opacity mixes with what lies below.
    const auto frames = frames_of_one_and_four([&] {
        std::vector<uint32_t> painted((size_t)size_w * size_h);
        for (size_t i = 0; i < painted.size(); i++)
            painted[i] = (uint32_t)(i * 2654435761u >> 8);
        mk3d_draw_overlay(painted.data(), view);
        return painted;
    });
    // Compared as a bool, so a failure does not print two frames of 76800 pixels.
    EXPECT_EQ(frames[0] == frames[1], true);
}

TEST_F(mk3d_hooks, the_queue_holds_at_most_16384_dots)
{
    mk3d_pass_style[view].dots = {0, 4, 0, 5000, 0, 0, 0, 5000, 0, 0};
    // 7000 faces with three distinct points make 21000 dots, more than fit. Queuing does not ask
    // whether a point lies in the frame, as x runs far past its width.
    for (int32_t i = 0; i < 7000; i++) {
        corners_at({{i, 0}, {i, 1}, {i, 2}});
        mk3d_face_dots(frame.data(), view, &tri);
    }
    EXPECT_EQ(mk3d_overlay_count(view), mk3d_overlay_max);
    // The last place is 16383 = 3 * 5461, the first corner of face 5461. The limit thus cuts
    // inside a face, and later dots are dropped without replacing earlier ones.
    EXPECT_EQ(mk3d_overlay_at(view, mk3d_overlay_max - 1).x0, mk3d_overlay_max / 3);
}
