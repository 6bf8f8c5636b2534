// Lines, clipping and shapes.
#include "gfxlib/gfx_draw.h"
#include "gfxlib/gfx_tables.h"

#include "frame_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <thread>

namespace {

const uint8_t white[3] = {255, 255, 255};

struct clip_case {
    int32_t x0, y0, x1, y1;
    int result;
    int32_t ex0, ey0, ex1, ey1;
};

TEST(gfx_clip_line, cases_on_a_320x200_frame)
{
    test_frame f(320, 200);
    const clip_case cases[] = {
        {10, 10, 100, 50, 0, 10, 10, 100, 50},          // inside: unchanged
        {-10, 5, 5, -10, 0, 0, 0, 0, 0},                // both ends clamped onto the corner
        {-10, -10, -5, 500, -1, 0, 0, 0, 0},            // shared left bit
        {10, 10, 400, 10, 0, 10, 10, 319, 10},          // right edge: x_res - 1
        {-30, 20, 10, 20, 0, 0, 20, 10, 20},            // left edge
        {50, -100, 50, 300, 0, 50, 0, 50, 199},         // through top and bottom
        {-20, 5, 5, -20, 0, 0, 0, 0, 0},                // outside the corner: clamped, not rejected
        {400, 300, 500, 350, -1, 0, 0, 0, 0},           // shared right and bottom bits
        {0, 0, 319, 199, 0, 0, 0, 319, 199},            // the frame's diagonal
    };
    for (const clip_case &c : cases) {
        int32_t x0 = c.x0, y0 = c.y0, x1 = c.x1, y1 = c.y1;
        SCOPED_TRACE(testing::Message() << c.x0 << "," << c.y0 << " -> " << c.x1 << "," << c.y1);
        ASSERT_EQ(gfx_clip_line(&x0, &y0, &x1, &y1), c.result);
        if (c.result == 0) {
            EXPECT_EQ(x0, c.ex0);
            EXPECT_EQ(y0, c.ey0);
            EXPECT_EQ(x1, c.ex1);
            EXPECT_EQ(y1, c.ey1);
        }
    }
}

TEST(gfx_clip_line, extreme_coordinates_stay_on_the_frame)
{
    test_frame f(64, 48);
    int32_t x0 = INT32_MIN, y0 = INT32_MAX, x1 = INT32_MAX, y1 = INT32_MIN;
    if (gfx_clip_line(&x0, &y0, &x1, &y1) == 0) {
        for (int32_t x : {x0, x1})
            EXPECT_TRUE(x >= 0 && x < 64);
        for (int32_t y : {y0, y1})
            EXPECT_TRUE(y >= 0 && y < 48);
    }
}

uint32_t rgb(uint32_t r, uint32_t g, uint32_t b) { return r << 16 | g << 8 | b; }

TEST(gfx_line_aa, full_pixel_and_partner_at_opacity_255)
{
    const uint32_t bg = rgb(10, 20, 30) | 0x7F000000u;
    test_frame f(32, 16, bg);
    const uint8_t colour[3] = {200, 100, 50};
    gfx_line_aa(f.data(), 2, 5, 8, 5, colour, 255, 0);
    for (int x = 2; x <= 8; x++) {
        EXPECT_EQ(f.at(x, 5), rgb(199, 99, 49) | 0x7F000000u) << x;   // the fourth byte stays
        EXPECT_EQ(f.at(x, 6), rgb(9, 19, 29) | 0x7F000000u) << x;
    }
    EXPECT_EQ(f.at(1, 5), bg);
    EXPECT_EQ(f.at(9, 5), bg);
    EXPECT_EQ(f.changed(bg), 14u);
}

TEST(gfx_line_aa, zero_length_and_skip)
{
    test_frame f(16, 16);
    gfx_line_aa(f.data(), 5, 5, 5, 5, white, 255, 1);
    EXPECT_EQ(f.changed(), 0u);
    gfx_line_aa(f.data(), 5, 5, 5, 5, white, 255, 0);
    // A zero delta is y-major: the partner is the pixel to the right.
    EXPECT_EQ(f.at(5, 5), rgb(254, 254, 254));
    EXPECT_EQ(f.changed(), 1u);     // the partner of a black pixel stays black
}

TEST(gfx_line_aa, skip_leaves_the_first_pair_out_and_ends_are_ordered)
{
    test_frame f(32, 32);
    // Drawn right to left: the first pair is at the left after ordering.
    gfx_line_aa(f.data(), 20, 3, 4, 3, white, 255, 1);
    EXPECT_EQ(f.at(4, 3), 0u);
    EXPECT_NE(f.at(5, 3), 0u);
    EXPECT_NE(f.at(20, 3), 0u);
}

TEST(gfx_line_aa, pairs_stay_inside_at_the_frame_edges)
{
    test_frame f(16, 16);
    gfx_line_aa(f.data(), 0, 15, 15, 15, white, 255, 0);
    gfx_line_aa(f.data(), 15, 0, 15, 15, white, 255, 0);
    gfx_line_aa(f.data(), -100, -50, 300, 200, white, 128, 0);
    // Clamped to x_res - 2 and y_res - 2: nothing reaches past the frame
    // (AddressSanitizer watches), and the last row's line moved up one.
    EXPECT_NE(f.at(14, 14), 0u);
}

// Both pixels of every pair blended by the pair rule, each colour byte
// (c x (65535 - keep) >> 16) + (p x keep >> 16) and the fourth byte kept,
// over a picture of random bytes, at every slope and opacity: a plain walk
// of the pairs gives every pixel.
TEST(gfx_line_aa, pairs_blend_each_byte_by_the_rule)
{
    constexpr int w = 64, h = 48;
    struct line_case {
        int32_t x0, y0, x1, y1;
    } lines[] = {{2, 5, 60, 9}, {60, 30, 3, 2}, {10, 1, 14, 40}, {30, 45, 25, 0}, {0, 0, 61, 45}, {5, 44, 61, 3}};
    const uint8_t colour[3] = {201, 17, 129};
    for (const line_case &c : lines)
        for (int opacity : {0, 1, 77, 200, 255}) {
            test_frame f(w, h);
            uint32_t seed = (uint32_t)(c.x0 * 131 + opacity);
            for (uint32_t &px : f.pixels)
                px = seed = seed * 1664525u + 1013904223u;
            std::vector<uint32_t> want = f.pixels;
            const bool x_major = std::abs(c.x1 - c.x0) > std::abs(c.y1 - c.y0);
            int32_t a0 = x_major ? c.x0 : c.y0, a1 = x_major ? c.x1 : c.y1;
            int32_t b0 = x_major ? c.y0 : c.x0, b1 = x_major ? c.y1 : c.x1;
            if (a1 < a0)
                std::swap(a0, a1), std::swap(b0, b1);
            const int64_t slope = a1 > a0 ? (((int64_t)b1 - b0) << 16) / (a1 - a0) : 0;
            const uint32_t t = 255u - (uint32_t)opacity, packed = rgb(colour[0], colour[1], colour[2]);
            auto blend = [&](uint32_t &px, uint32_t keep) {
                uint32_t out = px & 0xFF000000u;
                for (int shift = 0; shift < 24; shift += 8)
                    out |= ((((packed >> shift & 255) * (65535u - keep)) >> 16) + (((px >> shift & 255) * keep) >> 16))
                           << shift;
                px = out;
            };
            int64_t p = (int64_t)b0 << 16;
            for (int32_t i = 0; i <= a1 - a0; i++, p += slope) {
                const uint32_t fr = (uint32_t)(p & 0xFFFF), g = 65535u - fr;
                const int32_t major = a0 + i, minor = (int32_t)(p >> 16);
                const size_t first = x_major ? (size_t)minor * w + major : (size_t)major * w + minor;
                blend(want[first], fr + ((t * g) >> 8));
                blend(want[first + (x_major ? w : 1)], g + ((t * fr) >> 8));
            }
            gfx_line_aa(f.data(), c.x0, c.y0, c.x1, c.y1, colour, (uint8_t)opacity, 0);
            EXPECT_EQ(f.pixels == want, true) << c.x0 << "," << c.y0 << " " << c.x1 << "," << c.y1 << " at "
                                              << opacity;
        }
}

// Drawn band by band, a line leaves every pixel as the whole line does,
// the two pixels of a pair split between bands included, rising and falling
// across, solid and dotted; a band the line does not reach draws nothing.
TEST(gfx_line_aa_rows, bands_make_the_whole_line)
{
    struct line_case {
        int32_t x0, y0, x1, y1;
        uint8_t skip;
        int32_t step;  // 0: solid
    };
    static const line_case lines[] = {
        {2, 5, 60, 9, 0, 0},    {60, 30, 3, 2, 0, 0}, {10, 1, 14, 38, 0, 0}, {30, 39, 25, 0, 1, 0},
        {-20, -5, 90, 50, 0, 0}, {7, 20, 7, 20, 0, 0}, {0, 39, 63, 39, 0, 0}, {40, 12, 41, 13, 1, 0},
        {0, 35, 63, 4, 0, 0},   {63, 6, 0, 33, 0, 0}, {1, 19, 62, 20, 0, 0}, {0, 35, 63, 4, 0, 2},
        {3, 2, 60, 30, 0, 3},   {10, 1, 14, 38, 0, 2}, {0, 6, 63, 6, 0, 2},
    };
    const int32_t cuts[] = {0, 3, 6, 7, 19, 20, 33, 40};
    for (const line_case &c : lines) {
        test_frame whole(64, 40, 0x00402010u), banded(64, 40, 0x00402010u);
        auto draw = [&](uint32_t *frame, int32_t first, int32_t end) {
            if (c.step)
                gfx_line_aa_step_rows(frame, c.x0, c.y0, c.x1, c.y1, c.step, white, 200, first, end);
            else
                gfx_line_aa_rows(frame, c.x0, c.y0, c.x1, c.y1, white, 200, c.skip, first, end);
        };
        if (c.step)
            gfx_line_aa_step(whole.data(), c.x0, c.y0, c.x1, c.y1, c.step, white, 200);
        else
            gfx_line_aa(whole.data(), c.x0, c.y0, c.x1, c.y1, white, 200, c.skip);
        for (size_t k = 0; k + 1 < std::size(cuts); k++)
            draw(banded.data(), cuts[k], cuts[k + 1]);
        draw(banded.data(), 50, 90);
        EXPECT_EQ(banded.pixels == whole.pixels, true)
            << c.x0 << "," << c.y0 << " " << c.x1 << "," << c.y1 << " step " << c.step;
    }
}

TEST(gfx_line_aa_step, dotted_pairs_every_second_pixel)
{
    test_frame f(32, 8);
    gfx_line_aa_step(f.data(), 0, 2, 10, 2, 2, white, 255);
    for (int x = 0; x <= 12; x++)
        EXPECT_EQ(f.at(x, 2) != 0, x % 2 == 0 && x <= 10) << x;
    test_frame g(32, 32);
    gfx_line_aa_step(g.data(), 0, 0, 9, 20, 0, white, 255);     // a step below 1 is one
    for (int y = 0; y <= 20; y++) {
        int lit = 0;
        for (int x = 0; x < 32; x++)
            lit += g.at(x, y) != 0;
        EXPECT_GE(lit, 1) << y;
    }
}

TEST(gfx_line_wide, width_one_covers_the_segment_fully_and_nothing_at_distance_one)
{
    test_frame f(40, 20);
    gfx_line_wide(f.data(), 5, 10, 30, 10, 1.0f, white, 255);
    for (int x = 5; x <= 30; x++) {
        EXPECT_EQ(f.at(x, 10), rgb(254, 254, 254)) << x;    // O = 255
        EXPECT_EQ(f.at(x, 9), 0u);
        EXPECT_EQ(f.at(x, 11), 0u);
    }
    EXPECT_EQ(f.at(4, 10), 0u);
    EXPECT_EQ(f.at(31, 10), 0u);
}

TEST(gfx_line_wide, half_width_never_exceeds_half_opacity)
{
    test_frame f(40, 40);
    gfx_line_wide(f.data(), 3, 4, 33, 29, 0.5f, white, 255);
    uint32_t most = 0;
    for (uint32_t p : f.pixels)
        most = std::max(most, p & 0xFF);
    EXPECT_EQ(most, (255u * 127u) >> 8);
}

// A thin shallow line must not come out dashed: every pixel on its centre
// line is covered.
TEST(gfx_line_wide, thin_shallow_line_is_continuous)
{
    test_frame f(200, 40);
    gfx_line_wide(f.data(), 10, 10, 110, 20, 1.0f, white, 255);
    for (int x = 10; x <= 110; x++) {
        int y = (int)std::lround(10 + (x - 10) / 10.0);
        EXPECT_NE(f.at(x, y), 0u) << x;
    }
}

// Wild coordinates cost no more than the frame: the centre line is traced
// only where it can matter, and the visible part is drawn as usual.
TEST(gfx_line_wide, wild_coordinates)
{
    test_frame f(64, 48);
    gfx_line_wide(f.data(), -2000000000, -2000000000, 2000000000, 2000000000, 2.0f, white, 255);
    EXPECT_EQ(f.at(20, 20) & 0xFF, 254u);
    EXPECT_EQ(f.at(30, 20) & 0xFF, 0u);
    test_frame g(64, 48);
    gfx_line_wide(g.data(), -2000000000, 10, 2000000000, 30, 1.0f, white, 255);
    EXPECT_NE(g.at(32, 20), 0u);
    gfx_line_wide(g.data(), -2000000000, -900000000, -1000000000, 2000000000, 3.0f, white, 255);
}

TEST(gfx_line_wide, thick_line_coverage_by_distance)
{
    test_frame f(64, 64);
    gfx_line_wide(f.data(), 32, 10, 32, 50, 3.0f, white, 255);
    EXPECT_EQ(f.at(32, 30) & 0xFF, 254u);
    EXPECT_EQ(f.at(34, 30) & 0xFF, 254u);      // within width - 1
    EXPECT_EQ(f.at(35, 30) & 0xFF, 0u);        // at width: N = 0
    EXPECT_EQ(f.at(29, 30) & 0xFF, 0u);
    EXPECT_EQ(f.at(32, 7) & 0xFF, 0u);         // round cap: distance 3 past the end
}

TEST(gfx_ring, radius_zero_blends_the_centre_eight_times)
{
    test_frame f(9, 9);
    gfx_ring(f.data(), 4, 4, 0, white, 128);
    EXPECT_EQ(f.at(4, 4), rgb(251, 251, 251));
    EXPECT_EQ(f.changed(), 1u);
    test_frame g(9, 9);
    gfx_ring(g.data(), 4, 4, 0, white, 255);
    EXPECT_EQ(g.at(4, 4), rgb(254, 254, 254));
    gfx_ring(g.data(), 4, 4, -1, white, 255);
    EXPECT_EQ(g.changed(), 1u);
}

TEST(gfx_ring, points_lie_on_the_circle_and_clip)
{
    test_frame f(64, 64);
    gfx_ring(f.data(), 32, 32, 10, white, 255);
    size_t n = 0;
    for (int y = 0; y < 64; y++)
        for (int x = 0; x < 64; x++)
            if (f.at(x, y)) {
                n++;
                double r = std::hypot(x - 32, y - 32);
                EXPECT_LT(std::fabs(r - 10), 1.0) << x << "," << y;
            }
    EXPECT_GT(n, 40u);
    for (auto [x, y] : {std::pair{42, 32}, {22, 32}, {32, 42}, {32, 22}})
        EXPECT_NE(f.at(x, y), 0u);
    test_frame g(16, 16);
    gfx_ring(g.data(), 0, 0, 12, white, 255);                   // mostly off the frame
    gfx_ring(g.data(), -5000, 8, 2000000000, white, 255);       // misses: drawn at once
    gfx_ring(g.data(), 8, 8, 2000000000, white, 255);           // encloses the frame
    const size_t before = g.changed();
    gfx_ring(g.data(), -100000000, 8, 100000005, white, 255);   // crosses it, but too large
    EXPECT_EQ(g.changed(), before);
    EXPECT_GT(g.changed(), 0u);
}

gfx_triangle make_triangle(gfx_vertex *v, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                           int32_t x2, int32_t y2)
{
    v[0] = {};
    v[1] = {};
    v[2] = {};
    v[0].sx = x0, v[0].sy = y0;
    v[1].sx = x1, v[1].sy = y1;
    v[2].sx = x2, v[2].sy = y2;
    gfx_triangle t{};
    t.v[0] = &v[0];
    t.v[1] = &v[1];
    t.v[2] = &v[2];
    return t;
}

TEST(gfx_fill_triangle, rows_and_spans_include_the_edges)
{
    test_frame f(40, 30);
    gfx_vertex v[3];
    gfx_triangle t = make_triangle(v, 10, 10, 20, 10, 10, 20);
    const uint8_t colour[3] = {1, 2, 3};
    gfx_fill_triangle(f.data(), 3, &t, colour);
    for (int y = 0; y < 30; y++)
        for (int x = 0; x < 40; x++) {
            bool in = y >= 10 && y <= 20 && x >= 10 && x <= 30 - y;
            EXPECT_EQ(f.at(x, y), in ? 0x010203u : 0u) << x << "," << y;
        }
    EXPECT_EQ(gfx_span_tables[3].min_x[15], 10);
    EXPECT_EQ(gfx_span_tables[3].max_x[15], 15);
    EXPECT_EQ(gfx_span_tables[3].min_x[21], gfx_span_empty_min);
}

TEST(gfx_fill_triangle, flat_row_rejection_and_clipping)
{
    test_frame f(40, 30);
    gfx_vertex v[3];
    gfx_triangle flat = make_triangle(v, 30, 5, 2, 5, 17, 5);
    gfx_fill_triangle(f.data(), 0, &flat, white);
    EXPECT_EQ(f.changed(), 29u);
    EXPECT_NE(f.at(2, 5), 0u);
    EXPECT_NE(f.at(30, 5), 0u);

    test_frame g(40, 30);
    gfx_triangle far = make_triangle(v, 0, 0, 4 * 40, 5, 10, 20);
    gfx_fill_triangle(g.data(), 0, &far, white);
    EXPECT_EQ(g.changed(), 0u);
    gfx_triangle big = make_triangle(v, -100, -100, 159, 10, 10, 119);   // inside the limits
    gfx_fill_triangle(g.data(), 9, &big, white);
    EXPECT_GT(g.changed(), 0u);
    gfx_fill_triangle(g.data(), 10, &big, white);                        // no such slot
}

TEST(gfx_rect, outline_corners_and_single_pixel)
{
    test_frame f(20, 20);
    gfx_rect(f.data(), 3, 4, 3, 4, white);
    EXPECT_EQ(f.changed(), 1u);
    EXPECT_EQ(f.at(3, 4), 0xFFFFFFu);
    test_frame g(20, 20);
    gfx_rect(g.data(), 2, 2, 10, 6, white);
    EXPECT_EQ(g.changed(), 2u * 9 + 2u * 3);
    EXPECT_NE(g.at(10, 6), 0u);
    EXPECT_EQ(g.at(5, 4), 0u);
    test_frame h(20, 20);
    gfx_rect(h.data(), -5, -5, 30, 10, white);      // only the bottom edge reaches the frame
    EXPECT_EQ(h.changed(), 20u);
    EXPECT_NE(h.at(0, 10), 0u);
    EXPECT_NE(h.at(19, 10), 0u);
    gfx_rect(h.data(), -5, 2, 8, 30, white);        // the top edge and the right edge clipped
    EXPECT_NE(h.at(0, 2), 0u);
    EXPECT_NE(h.at(8, 19), 0u);
    EXPECT_EQ(h.at(0, 19), 0u);
}

// Frames taller than 2,048 rows: every table follows the frame.
TEST(gfx_draw, uhd_frame)
{
    test_frame f(3840, 2160);
    gfx_vertex v[3];
    gfx_triangle t = make_triangle(v, 100, 2000, 3800, 2159, 50, 2159);
    gfx_fill_triangle(f.data(), 1, &t, white);
    EXPECT_NE(f.at(60, 2159), 0u);
    gfx_line_wide(f.data(), 10, 2100, 3000, 2150, 2.0f, white, 200);
    gfx_line_wide(f.data(), 3830, 0, 3830, 2159, 4.0f, white, 200);
    gfx_line_aa(f.data(), 0, 2159, 3839, 0, white, 255, 0);
    gfx_ring(f.data(), 1920, 1080, 1100, white, 100);
    gfx_rect(f.data(), 0, 0, 3839, 2159, white);
    EXPECT_NE(f.at(3839, 2159), 0u);
    EXPECT_NE(f.at(1920, 2159), 0u);
}

}    // namespace

namespace {

// The row offset table serves x-major edges only while it matches the frame.
TEST(gfx_rect, row_offsets_made_for_another_frame_are_not_used)
{
    {
        test_frame big(64, 3000);
        gfx_init_row_offsets();
    }
    test_frame f(20, 10);
    gfx_rect(f.data(), 1, 1, 18, 8, white);
    EXPECT_EQ(f.changed(), 2u * 18 + 2u * 6);
    gfx_init_row_offsets();
    test_frame g(20, 10);
    gfx_rect(g.data(), 1, 1, 18, 8, white);
    EXPECT_EQ(g.pixels, f.pixels);
    gfx_row_offsets.clear();
}

}    // namespace

namespace {

// Renderers on different threads draw triangles at once on their own slots
// and get exactly what one thread alone gets.
TEST(gfx_fill_triangle, slots_on_concurrent_threads)
{
    test_frame reference(96, 64);
    auto draw = [](uint32_t *frame, int slot) {
        gfx_vertex v[3];
        for (int i = 0; i < 300; i++) {
            gfx_triangle t = make_triangle(v, (i * 7) % 96, (i * 13) % 64, (i * 29) % 96, (i * 3) % 64,
                                           (i * 17) % 96, (i * 11) % 64);
            const uint8_t colour[3] = {(uint8_t)i, (uint8_t)(i * 5), (uint8_t)slot};
            gfx_fill_triangle(frame, slot, &t, colour);
        }
    };
    std::vector<uint32_t> frames[4];
    for (auto &f : frames)
        f.assign(96 * 64, 0);
    std::vector<std::thread> threads;
    for (int k = 0; k < 4; k++)
        threads.emplace_back(draw, frames[k].data(), k + 2);
    for (auto &t : threads)
        t.join();
    for (int k = 0; k < 4; k++) {
        std::fill(reference.pixels.begin(), reference.pixels.end(), 0);
        draw(reference.data(), k + 2);
        EXPECT_EQ(frames[k], reference.pixels) << k;
    }
}

}    // namespace
