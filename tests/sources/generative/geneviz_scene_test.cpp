// Geneviz's picture: the composer's sections by narrative stage, the pair
// blink, the full blocks' life, the cursors, the halftone on large frames,
// the node scenes and their canvas.
#include "geneviz_fixture.h"
#include "support/isa_levels.h"
#include "support/teams.h"

#include "core/crand.h"
#include "gfxlib/gfx_draw.h"

#include <cstdlib>
#include <tuple>

namespace {

enum { up = 0, right = 1, down = 2, left = 3 };

// One closed cell at (60, 60): the painted box is 2 x 2 nodes, so on a
// 64 x 48 frame the node centres are (16, 12), (48, 12), (16, 36) and
// (48, 36). The cursors sit on the bottom-right node.
class geneviz_scene : public geneviz_test {
protected:
    void SetUp() override
    {
        geneviz_test::SetUp();
        geneviz_link(60, 60, right), geneviz_link(61, 60, down), geneviz_link(61, 61, left), geneviz_link(60, 61, up);
        geneviz_upkeep();
        geneviz_rect_pass();
        geneviz_shade_rebuild(geneviz_grid, geneviz_shade_map);
        S.pen_x = S.eraser_x = 61, S.pen_y = S.eraser_y = 61;
        S.snd1 = 127;
    }
    std::vector<uint32_t> paint(int32_t narativ, int32_t clock = 0)
    {
        S.narativ = narativ;
        engine_time = clock;
        std::fill(frame.begin(), frame.end(), 0u);
        geneviz_paint_scene(frame.data());
        return frame;
    }
    static uint32_t at(const std::vector<uint32_t> &f, int x, int y) { return f[(size_t)y * x_res + x]; }
    // A black 200 x 100 frame for one scene, with channel 0's scratch as
    // the canvas.
    std::vector<uint32_t> scene_frame()
    {
        size.set(200, 100);
        scratch(0);
        geneviz_canvas = canvases[0].data();
        return std::vector<uint32_t>((size_t)200 * 100, 0);
    }
};

// Disc spans are anti-aliased lines: a disc's pixel lies within a few
// steps of its colour on each channel.
::testing::AssertionResult near(uint32_t got, uint32_t want)
{
    for (int shift : {16, 8, 0})
        if (std::abs((int)(got >> shift & 255) - (int)(want >> shift & 255)) > 3)
            return ::testing::AssertionFailure() << std::hex << got << " is not near " << want;
    return ::testing::AssertionSuccess();
}

// fx_blit_add's share of a canvas pixel at `level`.
uint32_t added(uint32_t pixel, int level)
{
    uint32_t out = 0;
    for (int shift : {16, 8, 0})
        out |= (((pixel >> shift & 255) * (uint32_t)level) >> 8) << shift;
    return out;
}

}  // namespace

TEST_F(geneviz_scene, the_narrative_adds_section_after_section)
{
    struct row {
        const char *what;
        int32_t below, from;    // narrative stages either side of the step
        int x, y;               // a pixel only the new section touches
    };
    // The outline's top edge of node (60, 60) runs along row 8 (its line
    // may share its coverage with a row beside it).
    const row cases[] = {
        {"links", 4, 5, 30, 12},
        {"node outlines", 9, 10, 12, 8},
        {"halftone", 49, 50, 30, 20},
    };
    auto lit = [](const std::vector<uint32_t> &f, int x, int y) {
        return at(f, x, y - 1) | at(f, x, y) | at(f, x, y + 1);
    };
    for (const row &c : cases) {
        const std::vector<uint32_t> before = paint(c.below), after = paint(c.from);
        EXPECT_EQ(lit(before, c.x, c.y), 0u) << c.what;
        EXPECT_NE(at(after, c.x, c.y) | (c.y == 8 ? lit(after, c.x, c.y) : 0u), 0u) << c.what;
    }
    // Below 5 only the cursors: the pen's white disc inside the eraser's
    // black disc and ring.
    const std::vector<uint32_t> cursors = paint(4);
    EXPECT_TRUE(near(at(cursors, 48, 36), 0xFFFFFF));
    EXPECT_EQ(at(cursors, 48 + 14, 36), 0u);
    EXPECT_EQ(std::count(cursors.begin(), cursors.begin() + 17 * 64, 0u), 17 * 64);
}

TEST_F(geneviz_scene, an_empty_box_puts_both_cursors_at_the_centre)
{
    for (int x = 60; x < 62; x++)
        for (int y = 60; y < 62; y++)
            geneviz_node_clear(x, y);
    geneviz_upkeep();
    ASSERT_EQ(S.paint_w, 0);
    const std::vector<uint32_t> f = paint(127);
    EXPECT_TRUE(near(at(f, 32, 24), 0xFFFFFF));     // the pen on top
    EXPECT_EQ(at(f, 32, 24 + 15), 0u);          // the eraser's black disc around it
    EXPECT_NE(at(f, 32, 24 + 18), 0u);          // and its ring
}

TEST_F(geneviz_scene, pairs_blink_every_700_ms_77_ms_apart)
{
    // Four cells in a row: entries 0 and 2 absorb 1 and 3. The box is 5 x 2
    // nodes: centres at x 6, 19, 32, 45, 58 and y 12, 36.
    for (int x = 61; x < 64; x++)
        geneviz_link(x, 60, right), geneviz_link(x + 1, 60, down), geneviz_link(x + 1, 61, left);
    geneviz_upkeep();
    geneviz_rect_pass();
    geneviz_pairing();
    ASSERT_EQ(S.rect_count, 4);
    ASSERT_EQ(geneviz_rects[2].pair, 1);
    S.pen_x = S.eraser_x = 62, S.pen_y = S.eraser_y = 61;
    S.speed = 0;
    // Entry 0 shows while clock mod 700 < 350, entry 2 while
    // (clock + 154) mod 700 < 350.
    const std::vector<uint32_t> both = paint(60, 195), first = paint(60, 196), later = paint(60, 195 + 700);
    EXPECT_EQ(at(both, 12, 20), at(first, 12, 20));
    EXPECT_NE(at(both, 52, 20), at(first, 52, 20));
    EXPECT_EQ(both, later);
    EXPECT_NE(at(paint(60, 349), 12, 20), at(paint(60, 350), 12, 20));
}

TEST_F(geneviz_scene, a_full_block_lives_then_cuts_the_drawing_apart)
{
    geneviz_blocks[0] = {60, 60, 2, 2, 0, 0, 0};
    S.block_count = 1;
    S.speed = 127, S.chaos = 0;
    S.paint_x = S.paint_y = 58, S.paint_w = S.paint_h = 6;
    paint(65, 4000);
    EXPECT_EQ(geneviz_blocks[0].dying, 0);
    paint(65, 4001);
    EXPECT_EQ(geneviz_blocks[0].dying, 1);
    EXPECT_EQ(geneviz_blocks[0].death_time, 4001);
    // Halfway through the cut: column 60 + (58 - 60 - 1) x 2500 / 5000 = 59
    // (rows 60 and 61) goes.
    geneviz_link(58, 60, right);
    paint(65, 4001 + 2500);
    EXPECT_EQ(geneviz_node_at(58, 60)->link_mask, 0);
    EXPECT_EQ(geneviz_blocks[0].dying, 1);
    paint(65, 4001 + 5000);
    EXPECT_EQ(geneviz_blocks[0].dying, 0);
}

// The halftone and the full blocks are blended in bands of rows over the
// team: any team leaves the frame one thread leaves.
TEST_F(geneviz_scene, any_team_paints_the_same_frame)
{
    geneviz_blocks[0] = {60, 60, 2, 2, 0, 0, 0};
    S.block_count = 1;
    S.speed = 127, S.chaos = 0;
    for (int32_t clock : {1000, 3000}) {
        const auto frames = frames_of_one_and_four([&] { return paint(127, clock); });
        EXPECT_NE(std::count(frames[0].begin(), frames[0].end(), 0u), (std::ptrdiff_t)frames[0].size());
        EXPECT_EQ(frames[0], frames[1]) << "clock " << clock;
    }
}

TEST_F(geneviz_scene, the_halftone_stays_inside_the_shade_map_on_large_frames)
{
    const uint8_t rgb[3] = {200, 100, 50};
    for (auto [w, h] : {std::pair{1920, 1080}, {1920, 1200}, {2560, 1440}}) {
        size.set(w, h);
        std::vector<uint32_t> big((size_t)w * h, 0);
        geneviz_shade_overlay(big.data(), 0, 0, w - 1, h - 1, rgb);
        EXPECT_NE(big[(size_t)(h - 8) * w + (w - 24)], 0u) << w << "x" << h;
    }
}

TEST_F(geneviz_scene, a_cross_scene_draws_rings_from_radius_41)
{
    std::vector<uint32_t> f = scene_frame();
    S.narativ = 40, S.speed = 0;
    geneviz_scene_draw(f.data(), 0, 0, 100, 60, 15);
    // v = 12: discs of radius 41, 29, 17 and 5, lit and black in turn,
    // added at level 192.
    const uint32_t lit = added(0xFF2C80, 192);
    auto px = [&](int x, int y) { return f[(size_t)y * 200 + x]; };
    EXPECT_TRUE(near(px(50 + 35, 30), lit));
    EXPECT_EQ(px(50 + 23, 30), 0u);
    EXPECT_TRUE(near(px(50 + 11, 30), lit));
    EXPECT_EQ(px(50, 30), 0u);
    // With speed the rings grow by ((chaos + clock) x speed / 4064) mod 12.
    S.speed = 127, S.chaos = 0;
    engine_time = 4064 * 3;     // 381 mod 12 = 9
    std::fill(f.begin(), f.end(), 0u);
    geneviz_scene_draw(f.data(), 0, 0, 100, 60, 15);
    EXPECT_TRUE(near(px(50 + 35 + 9, 30), lit));
    EXPECT_EQ(px(50 + 23 + 9, 30), 0u);
}

TEST_F(geneviz_scene, end_bars_scroll_by_the_speed_and_stand_without_it)
{
    std::vector<uint32_t> f = scene_frame();
    S.narativ = 20, S.chaos = 0;
    auto bars = [&](int32_t speed, int32_t clock) {
        S.speed = speed;
        engine_time = clock;
        std::fill(f.begin(), f.end(), 0u);
        geneviz_scene_draw(f.data(), 10, 20, 100, 60, 1);     // end_up
        std::vector<int> rows;
        for (int y = 20; y < 80; y++)
            if (f[(size_t)y * 200 + 60])
                rows.push_back(y - 20);
        return rows;
    };
    // v = 12, bars 4 rows high from 61 - 12j - Q - 4 to 61 - 12j - Q, in
    // the colour (63, 0, 0) at level 30 (the canvas position).
    const std::vector<int> still = bars(0, 50000);
    EXPECT_EQ(still, bars(0, 0));
    EXPECT_EQ(still.front(), 8);
    const std::vector<int> moved = bars(127, 4064 * 5);     // Q = 635 mod 12 = 11
    EXPECT_EQ(moved, (std::vector<int>{0, 1, 9, 10, 11, 12, 13, 21, 22, 23, 24, 25, 33, 34, 35, 36, 37, 45, 46, 47,
                                       48, 49, 57, 58, 59}));
    EXPECT_EQ(f[(size_t)(20 + 57) * 200 + 60], 7u << 16);
}

TEST_F(geneviz_scene, scenes_draw_on_their_own_channel_scratch)
{
    std::vector<uint32_t> &kept = scratch(0);
    std::fill(kept.begin(), kept.end(), 0x123456u);
    for (int slot : {1, 2}) {
        std::vector<uint32_t> &canvas = scratch(slot);
        std::fill(canvas.begin(), canvas.end(), 0x777777u);
    }
    S.narativ = 127, S.time_ctl = 127, S.chaos = 60, S.speed = 90;
    for (uint8_t slot : {1, 2})
        for (int i = 0; i < 20; i++) {
            engine_time = 1000 * i;
            block.pen_request = 1;
            send(msg_render, slot);
        }
    EXPECT_EQ(std::count(kept.begin(), kept.end(), 0x123456u), (long)kept.size());
    EXPECT_NE(std::count(canvases[1].begin(), canvases[1].end(), 0x777777u), (long)canvases[1].size());
}

TEST_F(geneviz_scene, every_scene_in_silence_and_on_tiny_frames)
{
    for (auto [w, h] : {std::pair{64, 48}, {8, 4}, {13, 1}}) {
        size.set(w, h);
        frame.assign((size_t)w * h, 0);
        scratch(0);
        S.narativ = 127, S.chaos = 50, S.speed = 127;
        for (int mask = 0; mask < 16; mask++) {
            geneviz_canvas = canvases[0].data();
            geneviz_scene_switch(frame.data(), w / 2, h / 2, std::max(1, w / 13), std::max(1, h / 13), (uint8_t)mask);
            geneviz_scene_switch(frame.data(), 0, 0, 1, 1, (uint8_t)mask);
        }
        render();
    }
}

TEST_F(geneviz_scene, three_links_get_only_the_outline_sized_by_the_mask)
{
    std::vector<uint32_t> &canvas = scratch(0);
    std::fill(canvas.begin(), canvas.end(), 0x777777u);
    geneviz_canvas = canvas.data();
    S.narativ = 127;
    struct row {
        uint8_t mask;
        int half;           // mask x 15 / 15: the outline's half size in a 30 x 30 cell
        bool scene;
    };
    for (const row &c : {row{7, 7, false}, row{1, 1, true}, row{15, 15, true}}) {
        std::fill(frame.begin(), frame.end(), 0u);
        std::fill(canvas.begin(), canvas.end(), 0x777777u);
        geneviz_scene_switch(frame.data(), 32, 24, 30, 30, c.mask);
        const uint32_t edge = at(frame, 32, 24 - c.half - 1) | at(frame, 32, 24 - c.half) | at(frame, 32, 24 - c.half + 1);
        EXPECT_NE(edge, 0u) << (int)c.mask;
        EXPECT_EQ(std::count(canvas.begin(), canvas.end(), 0x777777u) != (long)canvas.size(), c.scene) << (int)c.mask;
    }
}

TEST_F(geneviz_scene, a_runner_pulses_and_hollows_over_1024_ms)
{
    geneviz_runners[0] = {0, 60, 60, right, 2000};
    S.runner_count = 1;
    struct row {
        int32_t clock;              // phase s = clock / 32 mod 32
        int dx;                     // a pixel this far right of the node
        bool red;
    };
    const row cases[] = {
        {64, 5, false},     // s 2: radius 2
        {320, 6, true},     // s 10: radius 8
        {320, 3, true},
        {960, 3, false},    // s 30: hollowed to radius 6
        {960, 7, true},
        {1024 + 320, 6, true},
    };
    for (const row &c : cases) {
        geneviz_runners[0].time_ctl = c.clock;
        const std::vector<uint32_t> f = paint(90, c.clock);
        EXPECT_EQ(near(at(f, 16 + c.dx, 12), 0xFF2020), c.red) << c.clock << " +" << c.dx;
    }
}

// ---- pixel-exact small frames, expected values worked from the formulas -----

namespace {

// One channel of a blend at weight k with the scale rows v x k / 127.
uint32_t blend_by_formula(uint32_t pixel, const uint8_t rgb[3], int k)
{
    uint32_t out = pixel & 0xFF000000u;
    for (int c = 0; c < 3; c++) {
        const int shift = 16 - 8 * c;
        out |= (uint32_t)(rgb[c] * k / 127 + (int)(pixel >> shift & 255) * (127 - k) / 127) << shift;
    }
    return out;
}

// Every channel of a byte-scaled pixel: x 65535 >> 16, what a fully covered
// pixel pair of an anti-aliased line does to its colour and its partner.
uint32_t pair_scaled(uint32_t pixel)
{
    uint32_t out = pixel & 0xFF000000u;
    for (int shift : {16, 8, 0})
        out |= (((pixel >> shift & 255) * 65535u) >> 16) << shift;
    return out;
}

}  // namespace

TEST_F(geneviz_scene, the_halftone_of_a_known_shade_map_over_one_rectangle)
{
    // The scale rows as their rule states them, truncating.
    for (int k = 0; k < 128; k++)
        for (int v = 0; v < 256; v++)
            blend_table[k * 256 + v] = (uint8_t)(v * k / 127);
    std::fill(geneviz_shade_map, geneviz_shade_map + geneviz_grid_w * geneviz_grid_h, 0);
    auto shade = [](int bx, int by) -> uint8_t & { return geneviz_shade_map[by * geneviz_grid_w + bx]; };
    shade(0, 0) = 7;      // not above 7: nothing
    shade(1, 0) = 40;     // l 5 around (24, 8), weight 127 - 20
    shade(0, 1) = 127;    // l 15 around (8, 24), weight 127 - 63
    shade(1, 1) = 16;     // l 2 around (24, 24), weight 127 - 8
    shade(2, 0) = 100;    // column 40 / 16 = 2 is past the last one read
    shade(0, 2) = 90;     // row 2 is below the rectangle's last row 30 / 16
    std::vector<uint32_t> f(frame.size()), want(frame.size());
    for (int y = 0; y < y_res; y++)
        for (int x = 0; x < x_res; x++)
            f[(size_t)y * x_res + x] = (uint32_t)(4 * x) << 16 | (uint32_t)(5 * y) << 8 | 0x33;
    want = f;
    const uint8_t rgb[3] = {200, 100, 50};
    geneviz_shade_overlay(f.data(), 5, 3, 40, 30, rgb);
    // The squares clipped to the rectangle (5, 3)-(40, 30), block row by
    // block row, so the overlap of the first two is blended twice.
    const struct {
        int x0, y0, x1, y1, k;
    } squares[] = {{19, 3, 29, 13, 107}, {5, 9, 23, 30, 64}, {22, 22, 26, 26, 119}};
    for (const auto &s : squares)
        for (int y = s.y0; y <= s.y1; y++)
            for (int x = s.x0; x <= s.x1; x++)
                want[(size_t)y * x_res + x] = blend_by_formula(want[(size_t)y * x_res + x], rgb, s.k);
    for (int y = 0; y < y_res; y++)
        for (int x = 0; x < x_res; x++)
            ASSERT_EQ(f[(size_t)y * x_res + x], want[(size_t)y * x_res + x]) << "(" << x << ", " << y << ")";
}

TEST_F(geneviz_scene, a_filled_disc_is_one_span_per_row_by_the_midpoint_method)
{
    size.set(32, 16);
    // Radius 5 by hand: the midpoint steps (x, y, d) are (0, 5, -4),
    // (1, 5, -1), (2, 5, 4), (3, 4, 3); each row takes the half width of
    // the first step that reaches it, in the order the steps reach them.
    const int rows[][2] = {{0, 5}, {5, 0}, {-5, 0}, {1, 5}, {-1, 5}, {2, 5}, {-2, 5}, {3, 4}, {-3, 4}, {4, 3}, {-4, 3}};
    const uint8_t rgb[3] = {200, 100, 50};
    const uint32_t colour = 0xC86432, grey = 0x505050;
    std::vector<uint32_t> f((size_t)32 * 16, grey), want = f;
    auto px = [&](std::vector<uint32_t> &v, int x, int y) -> uint32_t & { return v[(size_t)y * 32 + x]; };
    // Each span is a line of pixel pairs: the span in the colour, its
    // partner (below; right of a one-pixel span) kept at 65535/65536.
    for (auto [cx, cy] : {std::pair{10, 3}, {22, 8}})
        for (auto [dy, half] : rows) {
            const int y = cy + dy;
            if (y < 0)
                continue;     // above the frame: skipped
            for (int x = cx - half; x <= cx + half; x++) {
                px(want, x, y) = pair_scaled(colour);
                if (half > 0)
                    px(want, x, y + 1) = pair_scaled(px(want, x, y + 1));
            }
            if (half == 0)
                px(want, cx + 1, y) = pair_scaled(px(want, cx + 1, y));
        }
    geneviz_fill_disc(f.data(), 10, 3, 5, rgb);
    geneviz_fill_disc(f.data(), 22, 8, 5, rgb);
    for (int y = 0; y < 16; y++)
        for (int x = 0; x < 32; x++)
            ASSERT_EQ(px(f, x, y), px(want, x, y)) << "(" << x << ", " << y << ")";
}

namespace {

// The disc as gfx_line_aa draws it, one span a row in the midpoint order:
// the fill must keep the line's pixel pairs at every frame edge.
void disc_by_lines(uint32_t *frame, int32_t cx, int32_t cy, int32_t radius, const uint8_t rgb[3])
{
    std::vector<uint8_t> drawn((size_t)y_res, 0);
    auto span = [&](int32_t row, int32_t half) {
        if (row < 0 || row >= y_res || drawn[(size_t)row])
            return;
        drawn[(size_t)row] = 1;
        gfx_line_aa(frame, cx - half, row, cx + half, row, rgb, 255, 0);
    };
    for (int32_t x = 0, y = radius, d = 1 - radius; x <= y;) {
        span(cy + x, y), span(cy - x, y), span(cy + y, x), span(cy - y, x);
        x++;
        if (d < 0) {
            d += 2 * x + 1;
        } else {
            y--;
            d += 2 * (x - y) + 1;
        }
    }
}

}  // namespace

TEST_F(geneviz_scene, a_disc_at_the_frame_edges_keeps_the_lines_pixel_pairs)
{
    // 37 x 23 so that no edge falls on a vector boundary; the background
    // has zero channels and alpha, which the pairs must keep.
    const struct {
        int32_t cx, cy, r;
    } cases[] = {
        {18, 11, 0},  {18, 11, 1},  {18, 11, 6},   {0, 0, 5},     {36, 22, 5},  {36, 0, 3},   {0, 22, 3},
        {35, 11, 1},  {36, 11, 0},  {-3, 11, 4},   {40, 11, 4},   {18, -4, 5},  {18, 26, 5},  {-9, 11, 4},
        {18, 11, 40}, {-1, -1, 1},  {37, 23, 1},   {30, 21, 9},   {5, 5, 2},
    };
    const uint8_t colours[][3] = {{200, 100, 50}, {0, 255, 1}};
    size.set(37, 23);
    for (const auto &c : cases)
        for (const auto &rgb : colours) {
            std::vector<uint32_t> got((size_t)37 * 23), want;
            for (size_t i = 0; i < got.size(); i++)
                got[i] = (uint32_t)(i * 2654435761u) & 0xFF00FFFFu;
            want = got;
            geneviz_fill_disc(got.data(), c.cx, c.cy, c.r, rgb);
            disc_by_lines(want.data(), c.cx, c.cy, c.r, rgb);
            // A second disc over the first: the pairs stack in order.
            geneviz_fill_disc(got.data(), c.cx + 2, c.cy + 1, c.r, rgb);
            disc_by_lines(want.data(), c.cx + 2, c.cy + 1, c.r, rgb);
            for (size_t i = 0; i < got.size(); i++)
                ASSERT_EQ(got[i], want[i]) << "disc (" << c.cx << ", " << c.cy << ") r " << c.r << " at ("
                                           << i % 37 << ", " << i / 37 << ")";
        }
}

TEST_F(geneviz_scene, a_straight_scene_with_unwritten_rings_puts_its_blocks_at_minus_43_plus_the_share)
{
    // straight_v over a 100 x 60 cell at (0, 0): v 12, half 6, still (speed
    // and chaos 0). Train 2 is mirrored from the right edge: with
    // e = 0 - 43 + snd2_mod x 6 / 127 it spans x from 100 - 6 - e - 64 / 8
    // to 100 - e, rows 72 - 12j to 78 - 12j (j 0..5): outside the cell, on
    // the canvas only. Train 1 starts at x -43 + the share, off the frame.
    std::vector<uint32_t> f = scene_frame();
    S.narativ = 127, S.speed = 0, S.chaos = 0, S.snd2 = 64, S.snd1 = 0, S.snd1_mod = 0;
    std::fill(std::begin(S.ring_a), std::end(S.ring_a), 0);
    std::fill(std::begin(S.ring_b), std::end(S.ring_b), 0);
    for (auto [mod, share] : {std::pair{0, 0}, {64, 3}, {127, 6}}) {
        SCOPED_TRACE(mod);
        S.snd2_mod = mod;
        std::vector<uint32_t> &canvas = canvases[0];
        std::fill(canvas.begin(), canvas.end(), 0x777777u);
        geneviz_scene_draw(f.data(), 0, 0, 100, 60, 5);
        const int e = -43 + share;
        for (int y = 0; y < 100; y++)
            for (int x = 0; x < 200; x++) {
                const bool cleared = x <= 100 && y <= 60;
                const int j = (78 - y) / 12;
                const bool block = x >= 100 - 6 - e - 8 && x <= 100 - e && y <= 78 && (78 - y) % 12 <= 6 && j <= 5;
                // The palette stands in black in these tests.
                ASSERT_EQ(canvas[(size_t)y * 200 + x], cleared || block ? 0u : 0x777777u) << x << ", " << y;
            }
        EXPECT_EQ(std::count(f.begin(), f.end(), 0u), (long)f.size()) << "the cell itself stays empty";
    }
}

// The rectangle blend gives the same bytes on every instruction set (AVX2
// both ways), with scale rows of any bytes (sums that carry into the next
// channel and the fourth byte included), rectangles of every width up to
// past two steps, cut by the frame's edges.
// A table of the data file's rule (but for one row) and a table of noise:
// the rows of the rule are worked out without the table where the
// processor allows, the others looked up, and every level gives the same
// bytes.
TEST_F(geneviz_scene, the_blend_is_the_same_on_every_instruction_set)
{
    for (bool rule : {false, true}) {
        std::srand(7);
        for (size_t i = 0; i < blend_table.size(); i++)
            blend_table[i] = rule ? gfx_coltab_value((int)(i / 256 % 256), (int)(i % 256)) : (uint8_t)std::rand();
        if (rule)
            blend_table[40 * 256 + 99] ^= 1;
        std::vector<uint32_t> start(frame.size());
        for (uint32_t &p : start)
            p = (uint32_t)std::rand() << 16 ^ (uint32_t)std::rand();
        const uint8_t rgb[3] = {200, 17, 255};
        isa_cap_guard guard;
        std::vector<uint32_t> first;
        for (int32_t level : isa_cap_guard::levels())
            with_each_table_way([&](int way) {
                guard.cap(level);
                frame = start;
                for (int32_t w = 1; w <= 40; w++)
                    geneviz_blend_rect(frame.data(), (w * 7) % x_res - 3, w % y_res, (w * 7) % x_res - 3 + w,
                                       w % y_res + 2, rgb, (w * 13) % 140 - 6);
                // The row the rule lacks is read as it is (k = 87).
                geneviz_blend_rect(frame.data(), 0, 0, x_res - 1, 3, rgb, 87);
                if (first.empty())
                    first = frame;
                else
                    EXPECT_EQ(frame, first) << "rule " << rule << " level " << level << " way " << way;
            });
    }
}

TEST_F(geneviz_scene, scenes_kept_at_their_cells_draw_band_by_band_as_at_the_canvas_corner)
{
    // Teams draw the node scenes in bands of rows, each scene's canvas
    // pixels kept at the scene's frame place; a team of one keeps them at
    // the canvas's top-left. Cells past every edge of a 61 x 43 frame, as
    // wide as the frame, and moved by the shake (chaos): both ways leave
    // the same frame, over a background the adds and pairs must keep.
    size.set(61, 43);
    S.narativ = 127, S.time_ctl = 127, S.speed = 90, S.snd1 = 60, S.snd2 = 30, S.snd1_mod = 20, S.snd2_mod = 90;
    engine_time = 2345;
    struct cell {
        int32_t x, y, w, h;
    };
    const cell cells[] = {{10, 8, 30, 20}, {-12, -7, 25, 18}, {45, 30, 25, 20}, {0, 0, 61, 43},
                          {-30, 20, 61, 30}, {50, -5, 11, 9}, {3, 38, 7, 5}};
    std::vector<uint32_t> background((size_t)61 * 43);
    for (size_t i = 0; i < background.size(); i++)
        background[i] = (uint32_t)(i * 2654435761u) & 0xFF7F3F5Fu;
    auto in_bands = [&](const geneviz_steps &steps, std::vector<uint32_t> &canvas, int32_t band) {
        std::vector<uint32_t> got = background;
        std::fill(canvas.begin(), canvas.end(), 0x777777u);
        // Bands in any order: from the foot up.
        for (int32_t first = (42 / band) * band; first >= 0; first -= band)
            geneviz_steps_draw(steps, got.data(), canvas.data(), first, first + band);
        return got;
    };
    // Discs, bars and outlines straight on the frame, at its edges: the
    // pairs' rows below and the last row moved in by one.
    {
        std::vector<uint32_t> &canvas = scratch(0);
        geneviz_steps steps;
        for (auto [cx, cy, r] : {std::tuple{30, 20, 9}, {0, 0, 5}, {60, 42, 5}, {20, 43, 1}, {10, 42, 0}, {59, 41, 0},
                                 {-4, 21, 6}, {64, 5, 4}, {30, -3, 4}, {30, 20, 40}})
            steps.push_back({geneviz_step::disc, false, 0, 0, cx, cy, r, 0, 0xC86432});
        steps.push_back({geneviz_step::rect, false, 0, 0, 50, 45, 5, 40, 0xFFFFFF});
        steps.push_back({geneviz_step::line, false, 0, 0, -5, 50, 70, -8, 0xFFC020});
        steps.push_back({geneviz_step::line, false, 0, 0, 0, 13, 60, 13, 0xFFC020});
        steps.push_back({geneviz_step::disc, false, 0, 0, 40, 41, 3, 0, 0x10FF01});
        std::vector<uint32_t> want = background;
        geneviz_steps_draw(steps, want.data(), canvas.data(), 0, INT32_MAX);
        for (int32_t band : {1, 2, 7})
            ASSERT_EQ(in_bands(steps, canvas, band), want) << "frame steps, bands of " << band;
    }
    for (int32_t chaos : {0, 60, 127})
        for (const cell &c : cells)
            for (int mask = 1; mask < 16; mask++) {
                S.chaos = chaos;
                std::vector<uint32_t> &canvas = scratch(0);
                geneviz_canvas = canvas.data();
                geneviz_steps corner, at_cell;
                csrand(99);
                geneviz_scene_record(corner, c.x, c.y, c.w, c.h, (uint8_t)mask, false);
                csrand(99);
                geneviz_scene_record(at_cell, c.x, c.y, c.w, c.h, (uint8_t)mask, true);
                ASSERT_EQ(corner.size(), at_cell.size());
                std::vector<uint32_t> want = background;
                geneviz_steps_draw(corner, want.data(), canvas.data(), 0, INT32_MAX);
                for (int32_t band : {1, 6, 43})
                    ASSERT_EQ(in_bands(at_cell, canvas, band), want)
                        << "chaos " << chaos << ", cell (" << c.x << ", " << c.y << ") " << c.w << " x " << c.h
                        << ", mask " << mask << ", bands of " << band;
            }
}
