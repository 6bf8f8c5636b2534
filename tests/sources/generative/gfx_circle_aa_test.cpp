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

namespace {

// The outline written out from its definition: per step the sixteen
// (x, y, inner?) places in their order, each blended on its own.
std::vector<uint32_t> model_circle(std::vector<uint32_t> frame, int w, int h, int cx, int cy, int r,
                                   const uint8_t rgb[3], int alpha, int clip_x0 = 0, int clip_y0 = 0)
{
    const float rf = (float)r;
    const int n = (int)((double)rf * 0.7071067810822859) + 1;
    for (int i = 0; i <= n; i++) {
        const double d = (double)(rf * rf) - (double)((float)i * (float)i);
        if (d < 0)
            continue;
        const double m = std::sqrt(d);
        const int o = (int)m;
        const double f = m - o;
        const int wi = (int)((1 - f) * alpha) & 255, wo = (int)(f * alpha) & 255;
        const int places[16][3] = {
            {o, i, 1},   {o + 1, i, 0},   {-o, i, 1},  {-o - 1, i, 0},  {-o, -i, 1}, {-o - 1, -i, 0},
            {o, -i, 1},  {o + 1, -i, 0},  {i, o, 1},   {i, o + 1, 0},   {-i, o, 1},  {-i, o + 1, 0},
            {-i, -o, 1}, {-i, -o - 1, 0}, {i, -o, 1},  {i, -o - 1, 0},
        };
        for (const auto &p : places) {
            const int x = cx + p[0], y = cy + p[1], wt = p[2] ? wi : wo;
            if (x < clip_x0 || y < clip_y0 || x >= w || y >= h)
                continue;
            uint32_t &px = frame[(size_t)(y * w + x)];
            uint32_t out = px & 0xFF000000u;
            for (int c = 0; c < 3; c++) {
                const int byte = (int)(px >> (8 * c) & 255), col = rgb[2 - c];
                out |= (uint32_t)(uint8_t)(((col * wt) >> 8) + ((byte * (255 - wt)) >> 8)) << (8 * c);
            }
            px = out;
        }
    }
    return frame;
}

struct circle_case {
    const char *what;
    int cx, cy, r, alpha, clip_x0, clip_y0;
};

}  // namespace

// Every pixel of small frames against the definition: the radii of the
// edge cases, an opacity that wraps, circles cut by the clip origin and by
// the frame's edges, over a grey background so that zero weights show.
TEST_F(gfx_circle_aa_test, pixel_exact_against_the_definition)
{
    const circle_case cases[] = {
        {"r 0", 16, 12, 0, 255, 0, 0},       {"r 1", 16, 12, 1, 255, 0, 0},
        {"r 5", 16, 12, 5, 200, 0, 0},       {"r -1", 16, 12, -1, 255, 0, 0},
        {"r -2", 16, 12, -2, 180, 0, 0},     {"r -3", 16, 12, -3, 255, 0, 0},
        {"r 7, opacity 300", 16, 12, 7, 300, 0, 0},
        {"r 9 cut by the clip origin", 14, 11, 9, 255, 12, 8},
        {"r 11 over the corner", 2, 21, 11, 230, 0, 0},
        {"r 10 right of the frame", 36, 4, 10, 255, 0, 0},
    };
    const uint8_t colour[3] = {250, 40, 120};
    for (const circle_case &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint32_t> grey(32 * 24, 0x77646464u);
        frame = grey;
        gfx_clip_x0 = c.clip_x0, gfx_clip_y0 = c.clip_y0;
        gfx_circle_aa(frame.data(), c.cx, c.cy, c.r, colour, c.alpha);
        gfx_clip_x0 = gfx_clip_y0 = 0;
        const std::vector<uint32_t> want = model_circle(grey, 32, 24, c.cx, c.cy, c.r, colour, c.alpha, c.clip_x0,
                                                        c.clip_y0);
        for (int i = 0; i < 32 * 24; i++)
            ASSERT_EQ(frame[(size_t)i], want[(size_t)i]) << "pixel " << i % 32 << "," << i / 32;
    }
}

// Worked by hand: radius 0 blends the centre eight times at full weight
// and each of its four neighbours twice at weight 0 (darker by 1/256 each
// time); the step i = 1 has no root and draws nothing.
TEST_F(gfx_circle_aa_test, radius_zero_by_hand)
{
    std::fill(frame.begin(), frame.end(), 0x11646464u);
    gfx_circle_aa(frame.data(), 16, 12, 0, red, 255);
    EXPECT_EQ(at(16, 12), 0x11FE0000u);     // red (255 x 255) >> 8, the rest (100 x 0) >> 8
    for (auto [x, y] : {std::pair{17, 12}, {15, 12}, {16, 13}, {16, 11}})
        EXPECT_EQ(at(x, y), 0x11626262u) << x << "," << y;     // 100 -> 99 -> 98
    EXPECT_EQ(at(17, 13), 0x11646464u);
    // r = -1 draws what r = 1 draws; r = -3 nothing at all.
    std::vector<uint32_t> plus(32 * 24, 0x11646464u), minus = plus;
    gfx_circle_aa(plus.data(), 16, 12, 1, red, 200);
    gfx_circle_aa(minus.data(), 16, 12, -1, red, 200);
    EXPECT_EQ(plus, minus);
    std::vector<uint32_t> none(32 * 24, 0x11646464u);
    gfx_circle_aa(none.data(), 16, 12, -3, red, 255);
    EXPECT_EQ(none, std::vector<uint32_t>(32 * 24, 0x11646464u));
}

// Near the diagonal the last step meets the octant beside it: the pixel
// both blend takes them in the stated order. Radius 3: step 2 gives
// m = sqrt(5) (o 2); its (+i, +o) pixel (2, 2) was the (+o, +i) pixel of
// the same step, blended with the inner weight twice.
TEST_F(gfx_circle_aa_test, the_diagonal_pixel_is_blended_twice)
{
    std::fill(frame.begin(), frame.end(), 0);
    gfx_circle_aa(frame.data(), 10, 10, 3, red, 255);
    const double f = std::sqrt(5.0) - 2;
    const int wi = (int)((1 - f) * 255);
    const int once = (255 * wi) >> 8, twice = ((255 * wi) >> 8) + ((once * (255 - wi)) >> 8);
    EXPECT_EQ((int)(at(12, 12) >> 16 & 255), twice);
}

// Radii far beyond the frame run only the steps that reach it: this
// finishes at once and draws the arcs that cross the frame.
TEST_F(gfx_circle_aa_test, a_huge_radius_draws_its_visible_arc)
{
    gfx_circle_aa(frame.data(), 16, 2000000000, 2000000000 - 5, red, 255);
    EXPECT_GT(lit(), 0);
    std::fill(frame.begin(), frame.end(), 0xAA000000u);
    gfx_circle_aa(frame.data(), -2147483647, -2147483647, 2147483647, red, 255);
    gfx_circle_aa(frame.data(), 2147483647, 2147483647, 2147483647, red, 255);
}
