// The textured-triangle rasterizer.
#include "gfxlib/gfx_raster.h"

#include "gfxlib/gfx_picture.h"
#include "core/rows.h"

#include "frame_fixture.h"
#include "support/isa_levels.h"
#include "support/golden.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <utility>
#include <vector>

namespace {

// A texture whose texel tells its own position: 0xFF, row, column, 0x5A.
struct coord_texture {
    int32_t w, h;
    std::vector<uint32_t> texels;
    coord_texture(int32_t width, int32_t height) : w(width), h(height), texels((size_t)(width * height))
    {
        for (int32_t y = 0; y < h; y++)
            for (int32_t x = 0; x < w; x++)
                texels[(size_t)(y * w + x)] = 0xFF000000u | (uint32_t)y << 16 | (uint32_t)x << 8 | 0x5A;
    }
};

struct test_tri {
    gfx_vertex v[3]{};
    gfx_triangle t{};
    test_tri(std::initializer_list<std::array<float, 5>> pts)    // sx, sy, depth, u, v
    {
        int k = 0;
        for (auto &p : pts) {
            v[k].sx = (int32_t)p[0];
            v[k].sy = (int32_t)p[1];
            v[k].depth = p[2];
            v[k].u = p[3];
            v[k].v = p[4];
            t.v[k] = &v[k];
            k++;
        }
    }
};

std::vector<int> covered_rows(const test_frame &f)
{
    std::vector<int> rows;
    for (int y = 0; y < y_res; y++)
        for (int x = 0; x < x_res; x++)
            if (f.at(x, y)) {
                rows.push_back(y);
                break;
            }
    return rows;
}

TEST(gfx_textured_triangle, rows_from_top_up_to_not_including_bottom)
{
    test_frame f(64, 32);
    coord_texture tex(8, 8);
    test_tri t({{{5, 10, 1, 0, 0}}, {{40, 20, 1, 1, 1}}, {{50, 14, 1, 1, 0}}});
    gfx_textured_triangle_texels(f.data(), 0, &t.t, tex.texels.data(), tex.w, tex.h);
    std::vector<int> want;
    for (int y = 10; y < 20; y++)
        want.push_back(y);
    EXPECT_EQ(covered_rows(f), want);
}

TEST(gfx_textured_triangle, spans_start_at_the_truncated_left_edge)
{
    test_frame f(32, 32);
    coord_texture tex(4, 4);
    // The long edge runs from (9, 9) to (15, 21), half a pixel per row;
    // row y takes the edges one row down: row 10 spans 10.0 .. 15.0
    // (columns 10 to 15), row 11 spans 10.5 .. 15.0 (n = 5.5: 10 to 14).
    test_tri t({{{9, 9, 1, 0, 0}}, {{15, 9, 1, 1, 0}}, {{15, 21, 1, 1, 1}}});
    gfx_textured_triangle_texels(f.data(), 0, &t.t, tex.texels.data(), tex.w, tex.h);
    auto span = [&](int y) {
        int lo = -1, hi = -1;
        for (int x = 0; x < 32; x++)
            if (f.at(x, y)) {
                if (lo < 0)
                    lo = x;
                hi = x;
            }
        return std::pair{lo, hi};
    };
    EXPECT_EQ(span(10), (std::pair{10, 15}));
    EXPECT_EQ(span(11), (std::pair{10, 14}));
    EXPECT_EQ(span(9), (std::pair{9, 14}));      // the top row: 9.5 .. 15.0
    EXPECT_EQ(covered_rows(f).front(), 9);
    EXPECT_EQ(covered_rows(f).back(), 19);        // row 20 would span 15.0 .. 15.0
}

TEST(gfx_textured_triangle, flat_offscreen_and_bad_depth_draw_nothing)
{
    test_frame f(32, 32);
    coord_texture tex(4, 4);
    const std::initializer_list<std::array<float, 5>> cases[] = {
        {{{1, 5, 1, 0, 0}}, {{20, 5, 1, 1, 0}}, {{30, 5, 1, 1, 1}}},        // one row
        {{{-40, 1, 1, 0, 0}}, {{-2, 10, 1, 1, 0}}, {{-30, 30, 1, 1, 1}}},   // left of the frame
        {{{1, 1, 0, 0, 0}}, {{20, 5, 1, 1, 0}}, {{30, 25, 1, 1, 1}}},       // depth 0
        {{{1, 1, 1, 0, 0}}, {{20, 5, 1, NAN, 0}}, {{30, 25, 1, 1, 1}}},     // no texture coordinate
    };
    for (auto &c : cases) {
        test_tri t(c);
        gfx_textured_triangle_texels(f.data(), 1, &t.t, tex.texels.data(), tex.w, tex.h);
    }
    EXPECT_EQ(f.changed(), 0u);
    test_tri t({{{1, 1, 1, 0, 0}}, {{20, 5, 1, 1, 0}}, {{30, 25, 1, 1, 1}}});
    gfx_textured_triangle_texels(f.data(), 10, &t.t, tex.texels.data(), tex.w, tex.h);
    EXPECT_EQ(f.changed(), 0u);
}

// Equal depths map affinely: every texel lands within a texel of the
// affine map of its pixel.
TEST(gfx_textured_triangle, equal_depths_map_affinely)
{
    test_frame f(128, 128);
    coord_texture tex(100, 100);
    test_tri t({{{0, 0, 3, 0, 0}}, {{99, 0, 3, 1, 0}}, {{0, 99, 3, 0, 1}}});
    gfx_textured_triangle_texels(f.data(), 2, &t.t, tex.texels.data(), tex.w, tex.h);
    size_t seen = 0;
    for (int y = 0; y < 128; y++)
        for (int x = 0; x < 128; x++) {
            uint32_t p = f.at(x, y);
            if (!p)
                continue;
            seen++;
            int ty = (int)(p >> 16 & 0xFF), tx = (int)(p >> 8 & 0xFF);
            EXPECT_LE(std::abs(tx - x), 1) << x << "," << y;
            EXPECT_LE(std::abs(ty - (y + 1)), 1) << x << "," << y;    // rows take the values one down
        }
    EXPECT_GT(seen, 4000u);
}

TEST(gfx_textured_triangle, texels_past_the_edges_repeat_the_last_ones)
{
    test_frame f(64, 64);
    coord_texture tex(10, 100);
    // v = 1 reads row 99; v above 1 and u outside 0..1 are held to the texture.
    test_tri t({{{0, 0, 1, -0.5f, 1.0f}}, {{63, 0, 1, 1.5f, 1.2f}}, {{0, 63, 1, 0, 3.0f}}});
    gfx_textured_triangle_texels(f.data(), 0, &t.t, tex.texels.data(), tex.w, tex.h);
    for (uint32_t p : f.pixels)
        if (p) {
            EXPECT_EQ(p >> 16 & 0xFF, 99u);
            EXPECT_LE(p >> 8 & 0xFF, 9u);
        }
}

TEST(gfx_textured_triangle, perspective_quad_matches_golden)
{
    test_frame f(64, 48);
    coord_texture tex(16, 16);
    for (uint32_t &t : tex.texels)       // a checker with a colour ramp, easy to look at
        t = ((t >> 8 & 0xFF) + (t >> 16 & 0xFF)) % 2 ? 0xFF000000u | (t >> 16 & 0xFF) * 16 << 16 | 0x2080
                                                   : 0xFF000000u | (t >> 8 & 0xFF) * 16 << 8 | 0xC0;
    test_tri a({{{20, 8, 4, 0, 0}}, {{44, 8, 4, 1, 0}}, {{62, 46, 1, 1, 1}}});
    test_tri b({{{20, 8, 4, 0, 0}}, {{62, 46, 1, 1, 1}}, {{2, 46, 1, 0, 1}}});
    gfx_textured_triangle_texels(f.data(), 0, &a.t, tex.texels.data(), tex.w, tex.h);
    gfx_textured_triangle_texels(f.data(), 0, &b.t, tex.texels.data(), tex.w, tex.h);
    EXPECT_EQ(golden_compare("gfxlib", "textured_quad.ppm", f.data(), 64, 48), "");
}

TEST(gfx_textured_triangle, draws_the_triangles_own_picture)
{
    test_frame f(32, 32), g(32, 32);
    coord_texture tex(16, 8);
    picture pic{};
    gfx_picture_alloc32(&pic, tex.w, tex.h);
    std::copy(tex.texels.begin(), tex.texels.end(), reinterpret_cast<uint32_t *>(pic.pixels));
    test_tri t({{{1, 1, 1, 0, 0}}, {{30, 3, 2, 1, 0}}, {{8, 29, 1.5f, 0.5f, 1}}});
    gfx_textured_triangle(f.data(), 4, &t.t);           // no texture: nothing
    EXPECT_EQ(f.changed(), 0u);
    t.t.texture = &pic;
    gfx_textured_triangle(f.data(), 4, &t.t);
    gfx_textured_triangle_texels(g.data(), 4, &t.t, tex.texels.data(), tex.w, tex.h);
    EXPECT_GT(f.changed(), 0u);
    EXPECT_EQ(f.pixels, g.pixels);
    picture grey{};
    gfx_picture_alloc8(&grey, 4, 4);                    // not a 32-bit picture: nothing
    t.t.texture = &grey;
    test_frame h(32, 32);
    gfx_textured_triangle(h.data(), 4, &t.t);
    EXPECT_EQ(h.changed(), 0u);
    gfx_picture_release(&pic);
    gfx_picture_release(&grey);
}

TEST(gfx_textured_triangle, uhd_frame_and_tall_texture)
{
    test_frame f(3840, 2160);
    coord_texture tex(4, 5000);
    test_tri t({{{-500, -300, 2, 0, 0}}, {{4300, 100, 1, 1, 0}}, {{1000, 2500, 0.5f, 0.5f, 1}}});
    gfx_textured_triangle_texels(f.data(), 9, &t.t, tex.texels.data(), tex.w, tex.h);
    EXPECT_NE(f.at(1000, 2159), 0u);
    EXPECT_NE(f.at(0, 0), 0u);
    EXPECT_NE(f.at(3100, 0), 0u);
    EXPECT_EQ(f.at(3200, 0), 0u);
}

// A large triangle draws its rows over the threads in bands, each band
// walking the edges from the top: the pixels are those of one thread
// drawing every row (a loop inside a loop's body runs on its thread
// alone), whether the triangle starts above the frame, ends below it, or
// turns at a middle vertex inside or outside it.
TEST(gfx_textured_triangle, large_triangles_draw_the_same_on_any_number_of_threads)
{
    struct large_case {
        const char *name;
        test_tri tri;
    };
    const large_case cases[] = {
        {"inside", test_tri({{{40, 20, 1, 0, 0}}, {{900, 150, 2, 1, 0}}, {{300, 590, 0.7f, 0.3f, 1}}})},
        {"from above", test_tri({{{-200, -333, 3, 0, 0}}, {{1100, 77, 1, 1, 0.2f}}, {{13, 601, 0.4f, 0.1f, 1}}})},
        {"past the bottom", test_tri({{{500, 3, 0.9f, 0.5f, 0}}, {{-50, 450, 1.3f, 0, 1}}, {{980, 900, 2.5f, 1, 1}}})},
        {"tall and thin", test_tri({{{450, -10, 1, 0, 0}}, {{560, 300, 1.1f, 1, 0.5f}}, {{480, 640, 0.8f, 0, 1}}})},
    };
    coord_texture tex(300, 200);
    for (const large_case &c : cases) {
        test_frame banded(1000, 600), alone(1000, 600);
        gfx_textured_triangle_texels(banded.data(), 0, &c.tri.t, tex.texels.data(), tex.w, tex.h);
        rows_for(0, 1, [&](int64_t) {
            gfx_textured_triangle_texels(alone.data(), 0, &c.tri.t, tex.texels.data(), tex.w, tex.h);
        });
        EXPECT_GT(banded.changed(), 5000u) << c.name;
        EXPECT_EQ(banded.pixels == alone.pixels, true) << c.name;
    }
}

// Drawn a band of rows at a time, in any order, a triangle gives the whole
// draw's bytes; a band it does not reach, or an empty one, draws nothing.
TEST(gfx_textured_triangle, rows_drawn_band_by_band_make_the_whole_triangle)
{
    const test_tri tris[] = {
        test_tri({{{40, 20, 1, 0, 0}}, {{900, 150, 2, 1, 0}}, {{300, 590, 0.7f, 0.3f, 1}}}),
        test_tri({{{-200, -333, 3, 0, 0}}, {{1100, 77, 1, 1, 0.2f}}, {{13, 601, 0.4f, 0.1f, 1}}}),
        test_tri({{{450, 7, 1, 0, 0}}, {{460, 9, 1.1f, 1, 0.5f}}, {{455, 31, 0.8f, 0, 1}}}),
    };
    coord_texture tex(300, 200);
    picture pic{};
    pic.kind = gfx_kind_32bit, pic.width = tex.w, pic.height = tex.h;
    pic.pixels = reinterpret_cast<uint8_t *>(tex.texels.data());
    for (const test_tri &c : tris) {
        gfx_triangle t = c.t;
        t.texture = &pic;
        test_frame whole(1000, 600), banded(1000, 600);
        gfx_textured_triangle(whole.data(), 0, &t);
        for (const auto &[first, end] : {std::pair{400, 600}, std::pair{0, 8}, std::pair{8, 9}, std::pair{9, 400},
                                         std::pair{300, 300}, std::pair{700, 900}})
            gfx_textured_triangle_rows(banded.data(), 0, &t, first, end);
        EXPECT_GT(whole.changed(), 20u);
        EXPECT_EQ(banded.pixels == whole.pixels, true);
    }
}

// Depth 1 throughout skips the divisions; at any other depth each texel
// place is divided by the depth's reciprocal. Halving every depth's
// reciprocal halves every value exactly, so depth 2 and depth 1 must show
// the same texels, clipped or not.
TEST(gfx_textured_triangle, depth_one_and_depth_two_show_the_same_texels)
{
    const std::array<std::array<float, 4>, 3> shapes[] = {
        {{{40, 20, 0, 0}, {900, 150, 1, 0}, {300, 590, 0.3f, 1}}},
        {{{-200, -333, 0, 0}, {1100, 77, 1, 0.2f}, {13, 601, 0.1f, 1}}},
        {{{5, 5, -0.4f, 1.3f}, {700, 40, 1.6f, -0.2f}, {90, 500, 0.5f, 2.0f}}},    // held to the texture
        {{{450, 7, 0, 0}, {460, 9, 1, 0.5f}, {455, 31, 0, 1}}},
    };
    coord_texture tex(300, 200);
    for (const auto &s : shapes) {
        test_frame one(1000, 600), two(1000, 600);
        auto tri = [&](float depth) {
            return test_tri({{{s[0][0], s[0][1], depth, s[0][2], s[0][3]}},
                             {{s[1][0], s[1][1], depth, s[1][2], s[1][3]}},
                             {{s[2][0], s[2][1], depth, s[2][2], s[2][3]}}});
        };
        const test_tri a = tri(1), b = tri(2);
        gfx_textured_triangle_texels(one.data(), 0, &a.t, tex.texels.data(), tex.w, tex.h);
        gfx_textured_triangle_texels(two.data(), 0, &b.t, tex.texels.data(), tex.w, tex.h);
        EXPECT_GT(one.changed(), 100u);
        EXPECT_EQ(one.pixels == two.pixels, true) << s[0][0];
    }
}

// Long spans whose depth changes run blocks of pixels side by side where
// the processor has the wide instructions: every level draws the bytes of
// the plain loop, over spans of every length and clipped at the frame's
// left edge.
TEST(gfx_textured_triangle, every_instruction_set_draws_the_same_bytes)
{
    const test_tri tris[] = {
        test_tri({{{40, 20, 1, 0, 0}}, {{900, 150, 2, 1, 0}}, {{300, 590, 0.7f, 0.3f, 1}}}),
        test_tri({{{-200, -333, 3, 0, 0}}, {{1100, 77, 1, 1, 0.2f}}, {{13, 601, 0.4f, 0.1f, 1}}}),
        test_tri({{{0, 0, 4, -0.3f, 1.2f}}, {{999, 10, 1, 1.4f, -0.1f}}, {{20, 599, 0.5f, 0.5f, 3}}}),
        test_tri({{{500, 3, 0.9f, 0.5f, 0}}, {{-50, 450, 1.3f, 0, 1}}, {{980, 599, 2.5f, 1, 1}}}),
    };
    coord_texture tex(300, 200);
    isa_cap_guard guard;
    std::vector<uint32_t> plain;
    for (int32_t level : isa_cap_guard::levels()) {
        guard.cap(level);
        test_frame f(1000, 600);
        for (const test_tri &t : tris)
            gfx_textured_triangle_texels(f.data(), 0, &t.t, tex.texels.data(), tex.w, tex.h);
        if (level == gfx_isa_portable) {
            EXPECT_GT(f.changed(), 300000u);
            plain = f.pixels;
            continue;
        }
        EXPECT_EQ(f.pixels == plain, true) << "level " << level;
    }
}

}    // namespace
