/*
 * Checks the lookup tables that the posteffects build for a given frame size: angles and distances
 * around the centre, rays, zoom maps, cell weights and the random points of the vectorizer. The
 * tests set the size through the frame guard, call one builder and compare entries of the frame
 * pool with values worked out by hand. The tables depend on the frame size at the time of the
 * build, so a size change has to come before the builder. The last tests replace the allocator to
 * see that a failed build leaves nothing behind.
 */
#include "posteffects/posteffects_tables.h"

#include "core/core_state.h"
#include "core/frame_pool.h"
#include "posteffects/posteffects.h"
#include "posteffects/posteffects_resources.h"
#include "support/frame_size.h"
#include "support/test_fixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <utility>

namespace {

class posteffects_tables_test : public ::testing::Test {
protected:
    void TearDown() override { posteffects_release(); }

    const int32_t *table(int slot) const { return static_cast<const int32_t *>(frame_pool[slot]); }
    // Uses the current frame width as the row length, so it suits the full-frame tables but not
    // the grid ones, which have a width of their own.
    int32_t at(int slot, int32_t col, int32_t row) const { return table(slot)[row * x_res + col]; }

    frame_size_guard size{1920, 1080};
};

TEST_F(posteffects_tables_test, polar_codes_around_the_centre_of_a_full_hd_frame)
{
    posteffects_alloc_buffers();
    ASSERT_NE(table(pool_polar), nullptr);
    const struct {
        // A full turn has 512 codes and, as rows grow downwards, they run from right through down
        // and left to up. The table stores the code shifted left by 9.
        int32_t col, row, code;
    } cases[] = {
        {960, 540, 0},      // the centre
        {961, 540, 511},    // right on the centre row: 511, not 0
        {960, 541, 129},    // straight below: the left half's code
        {960, 539, 383},    // straight above
        {959, 540, 256},    // left on the centre row
    };
    for (const auto &c : cases)
        EXPECT_EQ(at(pool_polar, c.col, c.row), c.code << 9) << c.col << "," << c.row;
    EXPECT_EQ(at(pool_polar + 2, 960, 540), 0);
    // The point is 3 right of the centre and 4 below it, so its distance is 5.
    EXPECT_EQ(at(pool_polar + 2, 963, 544), 5);
    EXPECT_TRUE(posteffects_grid_tables_usable);
    // Even the shorter half of the frame, 540 rows, is longer than 512 steps, so no ray meets the
    // edge and each has its full length.
    for (int32_t k = 0; k < posteffects_ray_count; k++)
        ASSERT_EQ(posteffects_ray_lengths[k], 512) << "ray " << k;
}

TEST_F(posteffects_tables_test, angle_codes_by_quadrant)
{
    const struct {
        // The right-hand direction is where the codes wrap: (5, 0) gives 511, but (1000, 1), a
        // hair below it, gives 0.
        int32_t dx, dy, code;
    } cases[] = {
        {0, 0, 0},    {5, 0, 511},  {-5, 0, 256}, {0, 5, 129},  {0, -5, 383},
        {5, 5, 63},   {-5, 5, 193}, {-5, -5, 319}, {5, -5, 448}, {1000, 1, 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(posteffects_angle_code(c.dx, c.dy), c.code) << c.dx << "," << c.dy;
}

TEST_F(posteffects_tables_test, rays_of_a_640_by_480_frame_end_at_its_edge)
{
    size.set(640, 480);
    posteffects_alloc_buffers();
    // k = 128 points a little past straight down: its last step inside is
    // 240 (row 479), so its length, the first step outside, is 241.
    EXPECT_EQ(table(pool_rays)[128 * 512 + 240], 319 + 640 * 479);
    EXPECT_EQ(table(pool_rays)[128 * 512 + 241], -1);
    EXPECT_EQ(posteffects_ray_lengths[128], 241);
    // Ray 0 starts at column 320: step 319 reaches column 639, and step 320 would be column 640,
    // the first one outside.
    EXPECT_EQ(posteffects_ray_lengths[0], 320);
    // The grid ray table: ray 0 runs right from (320, 240) two pixels a step.
    EXPECT_EQ(table(pool_rays + 1)[5], 330 + 640 * 240);
    // At two pixels a step, 320 + 2 * 160 = 640 is the first column outside, hence 160.
    EXPECT_EQ(posteffects_grid_ray_lengths[0], 160);
    EXPECT_TRUE(posteffects_grid_tables_usable);
}

TEST_F(posteffects_tables_test, grid_tables_keep_their_size_on_a_small_frame)
{
    size.set(64, 48);
    log_capture log;
    posteffects_alloc_buffers();
    // The flag turns false on a small frame, but the tables are still built at their fixed size,
    // as the checks on the last entry show.
    EXPECT_FALSE(posteffects_grid_tables_usable);
    EXPECT_TRUE(log.contains_text("under 640x480"));
    // The last grid point is inside the table (ASan checks the write).
    const int32_t last = posteffects_grid_w * posteffects_grid_h - 1;
    EXPECT_EQ(table(pool_polar + 3)[last], 198);    // trunc(sqrt(159^2 + 119^2))
    // Clearing the low bit before the shift by 7 makes each entry a multiple of 256.
    EXPECT_EQ(table(pool_polar + 1)[last], (posteffects_angle_code(159, 119) & ~1) << 7);
}

struct zoom_case {
    int32_t size;
    const char *what;
};

TEST_F(posteffects_tables_test, zoom_map_sizes)
{
    posteffects_take(&frame_pool[pool_zoom_map + 1], frame_bytes());
    const int32_t *map = table(pool_zoom_map + 1);
    ASSERT_NE(map, nullptr);
    const size_t pixels = (size_t)x_res * (size_t)y_res;
    const int32_t centre = (540 * 1920 + 960) * 4;

    // The return value is the horizontal step in 16.16 fixed point, so 65536 means one source
    // pixel for each target pixel.
    EXPECT_EQ(posteffects_zoom_map(1, 0), 65536);
    for (size_t i = 0; i < pixels; i++)
        ASSERT_EQ(map[i], (int32_t)(i * 4)) << "size 0 is the identity";

    // From half the width (960) upwards nothing is left to step over: the step is 0 and each entry
    // is the byte offset of the centre pixel.
    for (int32_t a : {960, 2000}) {
        EXPECT_EQ(posteffects_zoom_map(1, a), 0);
        for (size_t i = 0; i < pixels; i += 997)
            ASSERT_EQ(map[i], centre) << "size " << a;
    }

    // 640 x 1080 x 65,536 needs more than 32 bits.
    uint64_t step_x = ((uint64_t)(1920 - 1280) << 16) / 1920;
    // Exactly 360 << 16. The region read is 640 x 360 pixels, starting at column 640 and row 360,
    // and both steps come to 21845, about a third of a pixel.
    uint64_t top = ((uint64_t)640 * 1080 << 16) / 1920;
    uint64_t step_y = (((uint64_t)1080 << 16) - 2 * top) / 1080;
    EXPECT_EQ(posteffects_zoom_map(1, 640), (int32_t)step_x);
    EXPECT_EQ(top >> 16, 360u);
    for (int32_t r : {0, 1, 539, 1079})
        for (int32_t n : {0, 1, 960, 1919}) {
            uint64_t row = (top + r * step_y) >> 16, col = (((uint64_t)640 << 16) + n * step_x) >> 16;
            EXPECT_EQ(map[r * 1920 + n], (int32_t)((row * 1920 + col) * 4)) << r << "," << n;
        }
    EXPECT_EQ(map[0], (360 * 1920 + 640) * 4);
    EXPECT_EQ(posteffects_zoom_map(4, 10), 0) << "no such slot";
}

TEST_F(posteffects_tables_test, cell_weights_are_bilinear_corners)
{
    posteffects_build_cell_weights();
    EXPECT_EQ(posteffects_cell_weights[0][0], 255);
    EXPECT_EQ(posteffects_cell_weights[1][0], 0);
    // The weights match products of distances out of 16, scaled by 255 / 256 and cut: 8 * 8 gives
    // 63, 15 * 16 gives 239 and 15 * 15 gives 224.
    EXPECT_EQ(posteffects_cell_weights[0][8 * 16 + 8], 63);
    EXPECT_EQ(posteffects_cell_weights[1][8 * 16 + 8], 63);
    EXPECT_EQ(posteffects_cell_weights[2][15 * 16], 239);
    EXPECT_EQ(posteffects_cell_weights[3][15 * 16 + 15], 224);
}

int allocations_left;

void *failing_calloc(size_t count, size_t bytes)
{
    // The counter is tested before it drops, so a start value of n lets n calls through and fails
    // each one after them.
    return allocations_left-- > 0 ? calloc(count, bytes) : nullptr;
}

TEST_F(posteffects_tables_test, vectorize_points_and_release)
{
    size.set(320, 240);
    posteffects_setup_3d(319, 239);
    EXPECT_EQ(vectorize_point_count, 1000);
    const float *points = static_cast<const float *>(frame_pool[pool_vectorize]);
    ASSERT_NE(points, nullptr);
    // Collects distinct points, since clamped draws may fall on the same border position and would
    // otherwise be counted twice.
    std::set<std::pair<float, float>> inside;
    for (int i = 0; i < vectorize_point_max; i++) {
        ASSERT_GE(points[2 * i], 0);
        ASSERT_LE(points[2 * i], 319);
        ASSERT_GE(points[2 * i + 1], 0);
        ASSERT_LE(points[2 * i + 1], 239);
        inside.insert({points[2 * i], points[2 * i + 1]});
    }
    // Draws outside the frame are clamped onto its border; the rest differ.
    EXPECT_GT(inside.size(), 1500u);
    for (int i = 0; i < 2048; i++)
        ASSERT_EQ(points[2 * vectorize_point_max + i], points[i]) << "the first 1,024 points repeat";
    // 159.5 and 119.5 are half of 319 and 239, the middle of the frame. The two corners checked
    // lie far outside it, at x = -482.5 and y = 440.5.
    EXPECT_FLOAT_EQ(vectorize_triangle[0], 159.5f - 2 * 321);
    EXPECT_FLOAT_EQ(vectorize_triangle[3], 119.5f + 321);
    posteffects_free();
    posteffects_free();     // a second release finds nothing to free
    EXPECT_EQ(vectorize_point_count, 0);
    for (int s = 1; s <= 4; s++)
        EXPECT_EQ(frame_pool[pool_vectorize + s], nullptr);
    EXPECT_NE(frame_pool[pool_vectorize], nullptr) << "the point set stays";
}

TEST_F(posteffects_tables_test, failed_vectorize_allocation_leaves_nothing_to_free)
{
    size.set(64, 48);
    for (int fail_at : {0, 2, 4}) {
        allocations_left = fail_at;
        posteffects_vectorize_alloc = failing_calloc;
        posteffects_setup_3d(63, 47);
        // The real allocator goes back before any check, so nothing after this point runs with the
        // failing one.
        posteffects_vectorize_alloc = calloc;
        EXPECT_EQ(vectorize_point_count, 0) << fail_at;
        // Starts at slot 0, unlike the release test above: after a failed set-up even the point
        // set has to be gone, whether the first, third or fifth call failed.
        for (int s = 0; s <= 4; s++)
            EXPECT_EQ(frame_pool[pool_vectorize + s], nullptr) << fail_at;
        posteffects_free();
    }
}

}  // namespace
