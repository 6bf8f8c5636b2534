// The anti-aliased circle outline.
#include "sources/generative/gfx_circle_aa.h"

#include "support/frame_size.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

class gfx_circle_aa_test : public ::testing::Test {
protected:
    uint32_t at(int x, int y) const { return frame[(size_t)(y * 32 + x)]; }
    int lit() const
    {
        int n = 0;
        for (uint32_t v : frame)
            n += (v & 0xFFFFFF) != 0;
        return n;
    }
    frame_size_guard size{32, 24};
    std::vector<uint32_t> frame = std::vector<uint32_t>(32 * 24, 0xAA000000u);
    const uint8_t red[3] = {255, 0, 0};
};

}  // namespace

// Whole distances carry the full weight: (255 x 255) >> 8 = 254 at the
// axis points and at (4, 3), the fourth byte left alone.
TEST_F(gfx_circle_aa_test, points_at_whole_distances_take_the_full_weight)
{
    gfx_circle_aa(frame.data(), 16, 12, 5, red, 255);
    for (auto [x, y] : {std::pair{21, 12}, {11, 12}, {16, 17}, {16, 7}, {20, 15}, {12, 9}, {19, 16}})
        EXPECT_EQ(at(x, y), 0xAAFE0000u) << x << "," << y;
    EXPECT_EQ(at(16, 12), 0xAA000000u);
}

// Between two pixels the weight splits: sqrt(25 - 4) = 4.58 gives 0.42 of
// it to the inner pixel and 0.58 to the outer one.
TEST_F(gfx_circle_aa_test, a_fraction_splits_the_weight_between_two_pixels)
{
    gfx_circle_aa(frame.data(), 16, 12, 5, red, 200);
    const double m = std::sqrt(21.0);
    const int w1 = (int)((1 - (m - 4)) * 200), w2 = (int)((m - 4) * 200);
    EXPECT_EQ(at(20, 14) >> 16 & 255, (uint32_t)((255 * w1) >> 8));
    EXPECT_EQ(at(21, 14) >> 16 & 255, (uint32_t)((255 * w2) >> 8));
}

TEST_F(gfx_circle_aa_test, small_and_negative_radii)
{
    gfx_circle_aa(frame.data(), 16, 12, 0, red, 255);
    EXPECT_EQ(lit(), 1);        // the dot; its outer ring has weight 0
    std::fill(frame.begin(), frame.end(), 0xAA000000u);
    gfx_circle_aa(frame.data(), 16, 12, -2, red, 255);
    EXPECT_GT(lit(), 0);
    std::fill(frame.begin(), frame.end(), 0xAA000000u);
    gfx_circle_aa(frame.data(), 16, 12, -3, red, 255);
    EXPECT_EQ(lit(), 0);
}

// A circle over the frame's corner draws what lies inside and nothing
// outside (the sanitizer watches the rest).
TEST_F(gfx_circle_aa_test, pixels_outside_the_frame_are_skipped)
{
    for (auto [x, y] : {std::pair{0, 0}, {31, 23}, {-10, 5}, {40, 30}})
        gfx_circle_aa(frame.data(), x, y, 12, red, 255);
    EXPECT_GT(lit(), 0);
    gfx_circle_aa(nullptr, 0, 0, 5, red, 255);
}
