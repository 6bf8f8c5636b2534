// The triangle fills of the drawing natives on frames of every height: a
// triangle that covers the frame fills it to its last row, as the circles
// and squares do.
#include "sources/jscode/jscode_fill.h"

#include "gfxlib/gfx_3d.h"
#include "gfxlib/gfx_tables.h"
#include "support/frame_size.h"
#include "support/teams.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct tall_case {
    int32_t width, height;
};

class jscode_fill_test : public ::testing::TestWithParam<tall_case> {};

// Corners at (0, 0), (2w - 1, 0) and (0, 2h - 1): the long edge passes
// beyond the frame's far corner, so every pixel lies inside.
TEST_P(jscode_fill_test, a_covering_triangle_fills_every_row)
{
    const tall_case c = GetParam();
    frame_size_guard size(c.width, c.height);
    std::vector<uint32_t> frame((size_t)c.width * c.height, 0);
    gfx_vertex v[3] = {};
    v[1].sx = 2 * c.width - 1;
    v[2].sy = 2 * c.height - 1;
    gfx_triangle tri = {};
    for (int i = 0; i < 3; i++)
        tri.v[i] = &v[i];
    const uint8_t rgb[3] = {10, 20, 30};
    // Every instance has its own table: the last one too.
    for (int32_t instance : {0, 7})
        jscode_fill_triangle_opaque(frame.data(), instance, &tri, rgb);
    int32_t first_unfilled_row = -1;
    for (int32_t y = 0; y < c.height && first_unfilled_row < 0; y++)
        for (int32_t x = 0; x < c.width; x++)
            if (frame[(size_t)y * c.width + x] != 0x0A141Eu) {
                first_unfilled_row = y;
                break;
            }
    EXPECT_EQ(first_unfilled_row, -1);
}

INSTANTIATE_TEST_SUITE_P(heights, jscode_fill_test,
                         ::testing::Values(tall_case{4096, 2160}, tall_case{8, 5000}, tall_case{5, 2049},
                                           tall_case{64, 48}, tall_case{1, 1}));

// A large disc filled from a source picture is blended a band of rows per
// thread; the walk blends some rows twice, so a team must leave every row
// as one thread does: whole, cut by the frame's edges, and a small disc.
TEST(jscode_fill_circle_source, any_team_blends_the_disc_one_thread_blends)
{
    frame_size_guard size(200, 150);
    std::vector<uint8_t> table(384 * 256);
    for (int k = 0; k < 384; k++)
        for (int v = 0; v < 256; v++)
            table[(size_t)k * 256 + v] = gfx_coltab_value(k < 256 ? k : 383 - k, v);
    uint8_t *saved = coltab;
    coltab = table.data();
    std::vector<uint32_t> source((size_t)200 * 150);
    for (size_t i = 0; i < source.size(); i++)
        source[i] = (uint32_t)(i * 2654435761u);
    const struct {
        int32_t cx, cy, r;
    } discs[] = {{100, 75, 60}, {10, 140, 90}, {190, -20, 70}, {50, 50, 20}};
    for (const auto &d : discs) {
        const auto frames = frames_of_one_and_four([&] {
            std::vector<uint32_t> frame((size_t)200 * 150, 0x00305070u);
            jscode_fill_circle_source(frame.data(), d.cx, d.cy, d.r, source.data(), 150);
            return frame;
        });
        EXPECT_EQ(frames[0] == frames[1], true) << d.cx << "," << d.cy << " r " << d.r;
        EXPECT_NE(frames[0], std::vector<uint32_t>((size_t)200 * 150, 0x00305070u));
    }
    coltab = saved;
}

}  // namespace
