// The triangle fill touches only the rows a triangle covers; these cases hold
// it to the whole-frame fill it replaced, pixel for pixel and entry for entry
// of the slot's span tables, across sequences of triangles on shared slots.
#include "gfxlib/gfx_draw.h"

#include "frame_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <thread>

namespace {

// The whole-frame fill: every row of the tables reset, every row scanned.
struct whole_frame_fill {
    std::vector<int32_t> min_x, max_x;

    void draw(uint32_t *frame, const int32_t sx[3], const int32_t sy[3], uint32_t colour)
    {
        min_x.assign((size_t)y_res, gfx_span_empty_min);
        max_x.assign((size_t)y_res, gfx_span_empty_max);
        for (int k = 0; k < 3; k++)
            if (sx[k] < -4LL * x_res || sx[k] >= 4LL * x_res || sy[k] < -4LL * y_res || sy[k] >= 4LL * y_res)
                return;
        static const int edges[3][2] = {{0, 1}, {0, 2}, {1, 2}};
        for (const auto &e : edges)
            trace(sx[e[0]], sy[e[0]], sx[e[1]], sy[e[1]]);
        for (int32_t y = 0; y < y_res; y++) {
            int32_t lo = min_x[(size_t)y], hi = max_x[(size_t)y];
            if (lo == gfx_span_empty_min || hi == gfx_span_empty_max || hi < lo || hi < 0 || lo >= x_res)
                continue;
            for (int32_t x = std::max(lo, 0); x <= std::min(hi, x_res - 1); x++)
                frame[(size_t)y * (size_t)x_res + (size_t)x] = colour;
        }
    }

    void trace(int64_t x0, int64_t y0, int64_t x1, int64_t y1)
    {
        const int64_t dx = x1 - x0, dy = y1 - y0;
        const bool x_major = std::llabs(dx) > std::llabs(dy);
        const int64_t major_delta = x_major ? dx : dy, minor_delta = x_major ? dy : dx;
        const int64_t n = std::llabs(major_delta), step = major_delta < 0 ? -1 : 1;
        int64_t slope = n ? (std::llabs(minor_delta) << 16) / n : 0;
        if (minor_delta < 0)
            slope = -slope;
        int64_t major = x_major ? x0 : y0, minor = ((x_major ? y0 : x0) << 16) + 0x8000;
        for (int64_t i = 0; i <= n; i++, major += step, minor += slope) {
            const int64_t x = x_major ? major : minor >> 16, y = x_major ? minor >> 16 : major;
            if (y < 0 || y >= y_res)
                continue;
            min_x[(size_t)y] = (int32_t)std::min<int64_t>(min_x[(size_t)y], x);
            max_x[(size_t)y] = (int32_t)std::max<int64_t>(max_x[(size_t)y], x);
        }
    }
};

struct tri_case {
    const char *name;
    int32_t sx[3], sy[3];
};

// On a 64 x 48 frame (x in -256 .. 255 and y in -192 .. 191 are accepted).
const tri_case cases[] = {
    {"small", {10, 14, 11}, {10, 12, 15}},
    {"large", {-20, 80, 30}, {-10, 20, 60}},
    {"one pixel", {7, 7, 7}, {9, 9, 9}},
    {"one row", {40, 3, 22}, {30, 30, 30}},
    {"one column", {5, 5, 5}, {2, 40, 17}},
    {"collinear", {0, 10, 20}, {0, 5, 10}},
    {"top row only", {5, 20, 12}, {0, 0, 0}},
    {"bottom row only", {5, 20, 12}, {47, 47, 47}},
    {"clipped top", {10, 30, 20}, {-15, -15, 6}},
    {"clipped bottom", {10, 30, 20}, {40, 40, 70}},
    {"clipped left", {-30, 5, 5}, {20, 10, 30}},
    {"clipped right", {50, 90, 50}, {5, 20, 35}},
    {"clipped at every edge", {-100, 200, 32}, {-100, -100, 180}},
    {"top left corner", {-5, 6, -5}, {-5, -5, 6}},
    {"bottom right corner", {70, 58, 70}, {52, 52, 41}},
    {"above", {10, 30, 20}, {-50, -50, -1}},
    {"below", {10, 30, 20}, {48, 48, 100}},
    {"left of the frame", {-40, -1, -20}, {10, 10, 30}},
    {"right of the frame", {64, 100, 80}, {10, 10, 30}},
    {"at the accepted limits", {-256, 255, 0}, {-192, 191, 191}},
    {"rejected: sx = 4 x_res", {256, 10, 20}, {5, 5, 20}},
    {"rejected: sy below -4 y_res", {10, 20, 15}, {-193, 5, 10}},
    {"small after the rejected", {30, 33, 31}, {20, 20, 24}},
    {"steep edges traced upward", {10, 40, 20}, {45, 2, 30}},
    {"tiny last", {62, 63, 63}, {46, 46, 47}},
};

gfx_triangle triangle_of(const tri_case &c, gfx_vertex v[3])
{
    gfx_triangle t{};
    for (int k = 0; k < 3; k++) {
        v[k] = {};
        v[k].sx = c.sx[k];
        v[k].sy = c.sy[k];
        t.v[k] = &v[k];
    }
    return t;
}

uint8_t case_rgb(size_t i, int k)
{
    return (uint8_t)(k == 0 ? i * 40 : k == 1 ? 255 - i : i * 7);
}

// Draws `order` of the cases through both fills on the given slots, one
// frame each, and compares the frames and the slots' tables after every
// triangle.
void compare_sequence(int32_t w, int32_t h, const int *slots, size_t slot_count, bool reversed)
{
    test_frame got(w, h, 0x11223344u);
    std::vector<uint32_t> want = got.pixels;
    whole_frame_fill ref[gfx_render_slots];
    const size_t n = sizeof cases / sizeof cases[0];
    for (size_t i = 0; i < n; i++) {
        const tri_case &c = cases[reversed ? n - 1 - i : i];
        const int slot = slots[i % slot_count];
        SCOPED_TRACE(testing::Message() << c.name << " on slot " << slot << " (" << w << "x" << h << ")");
        const uint8_t rgb[3] = {case_rgb(i, 0), case_rgb(i, 1), case_rgb(i, 2)};
        gfx_vertex v[3];
        gfx_triangle t = triangle_of(c, v);
        gfx_fill_triangle(got.data(), slot, &t, rgb);
        ref[slot].draw(want.data(), c.sx, c.sy, gfx_pack_rgb(rgb));
        ASSERT_EQ(got.pixels, want);
        ASSERT_EQ(gfx_span_tables[slot].min_x, ref[slot].min_x);
        ASSERT_EQ(gfx_span_tables[slot].max_x, ref[slot].max_x);
    }
}

TEST(gfx_fill_triangle_rows, matches_the_whole_frame_fill_on_one_slot)
{
    const int slot[] = {4};
    compare_sequence(64, 48, slot, 1, false);
    compare_sequence(64, 48, slot, 1, true);
}

// Threads that share a frame's rows out fill a batch a band at a time:
// every band fills all the cases in order over its own rows, through one
// table reused from triangle to triangle and band to band, and the frame
// ends as the whole fills leave it. Bands of one row, of the frame's edges
// and of odd heights; bands past the frame draw nothing.
TEST(gfx_fill_triangle_rows, bands_of_rows_fill_as_the_whole_triangles_do)
{
    const size_t n = sizeof cases / sizeof cases[0];
    const std::vector<int32_t> cut_sets[] = {
        {0, 48}, {0, 1, 47, 48}, {0, 10, 11, 30, 48}, {0, 7, 14, 21, 28, 35, 42, 48}, {-5, 3, 48, 60}};
    for (const std::vector<int32_t> &cuts : cut_sets) {
        SCOPED_TRACE(testing::Message() << cuts.size() - 1 << " bands from row " << cuts[0]);
        test_frame want(64, 48, 0x11223344u), got(64, 48, 0x11223344u);
        for (size_t i = 0; i < n; i++) {
            const uint8_t rgb[3] = {case_rgb(i, 0), case_rgb(i, 1), case_rgb(i, 2)};
            gfx_vertex v[3];
            const gfx_triangle t = triangle_of(cases[i], v);
            gfx_fill_triangle(want.data(), 1, &t, rgb);
        }
        for (size_t b = 0; b + 1 < cuts.size(); b++)
            for (size_t i = 0; i < n; i++) {
                const uint8_t rgb[3] = {case_rgb(i, 0), case_rgb(i, 1), case_rgb(i, 2)};
                gfx_vertex v[3];
                const gfx_triangle t = triangle_of(cases[i], v);
                gfx_fill_triangle_rows(got.data(), &t, rgb, cuts[b], cuts[b + 1]);
            }
        EXPECT_EQ(got.pixels, want.pixels);
    }
}

TEST(gfx_fill_triangle_rows, slots_keep_their_own_rows)
{
    const int slots[] = {0, 9, 0, 5, 9};
    compare_sequence(64, 48, slots, 5, false);
    compare_sequence(64, 48, slots, 5, true);
}

TEST(gfx_fill_triangle_rows, a_new_frame_size_resets_the_whole_table)
{
    const int slot[] = {2};
    // Taller, then shorter, then the first size again: rows the last
    // triangle of another size left behind must not show through.
    compare_sequence(64, 48, slot, 1, false);
    compare_sequence(40, 200, slot, 1, true);
    compare_sequence(64, 30, slot, 1, false);
    compare_sequence(64, 48, slot, 1, true);
}

}    // namespace

namespace {

// The thick line resets only the rows of its own box in its row table; what
// a longer line left in the other rows must not reach a later line's pixels.
TEST(gfx_line_wide_rows, a_line_after_others_draws_as_on_a_fresh_thread)
{
    struct seg {
        int32_t x0, y0, x1, y1;
        float width;
    };
    const seg lines[] = {
        {2, 0, 60, 47, 3.0f}, {5, 30, 40, 34, 2.0f},  {20, 5, 21, 25, 1.5f},
        {-9, 40, 70, 10, 4.0f}, {30, 20, 30, 20, 2.5f}, {10, 44, 50, 47, 1.0f},
    };
    const uint8_t rgb[3] = {250, 120, 5};
    std::vector<uint32_t> fresh[sizeof lines / sizeof lines[0]];
    std::thread([&] {
        for (size_t i = 0; i < sizeof lines / sizeof lines[0]; i++) {
            test_frame f(64, 48, 0x00102030u);
            const seg &s = lines[i];
            gfx_line_wide(f.data(), s.x0, s.y0, s.x1, s.y1, s.width, rgb, 200);
            fresh[i] = f.pixels;
            // A tall line between each case, on a frame of its own.
            test_frame other(64, 48);
            gfx_line_wide(other.data(), 63, 0, 0, 47, 6.0f, rgb, 255);
        }
    }).join();
    for (size_t i = 0; i < sizeof lines / sizeof lines[0]; i++) {
        std::thread([&] {
            test_frame f(64, 48, 0x00102030u);
            const seg &s = lines[i];
            gfx_line_wide(f.data(), s.x0, s.y0, s.x1, s.y1, s.width, rgb, 200);
            EXPECT_EQ(f.pixels, fresh[i]) << "line " << i;
        }).join();
    }
}

}    // namespace
