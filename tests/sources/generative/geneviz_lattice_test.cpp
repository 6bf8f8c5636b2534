// Geneviz's lattice: pen and eraser steps, the painted box and the
// collapse, the rectangle rules and their pairs, runners and full blocks.
#include "geneviz_fixture.h"

namespace {

// The same numbering as the helper that links nodes, so these names can be passed to it and
// compared with a runner's or a step's direction.
enum { up = 0, right = 1, down = 2, left = 3 };

// Adds drawing and search helpers to the fixture. Tests here call single passes directly instead
// of rendering, so what an earlier pass would have set, such as the window or the painted box,
// they set by hand.
class geneviz_lattice : public geneviz_test {
protected:
    void window(int32_t top, int32_t bottom, int32_t l, int32_t r)
    {
        S.top = top, S.bottom = bottom, S.left = l, S.right = r;
    }
    // The outline of a w x h cell rectangle at (x, y).
    void box(int32_t x, int32_t y, int32_t w, int32_t h)
    {
        // Width and height count cells, so w x h cells span w + 1 by h + 1 nodes. Links inside are
        // not drawn: a 2 x 2 box leaves its middle node without any.
        for (int32_t i = 0; i < w; i++) {
            geneviz_link(x + i, y, right);
            geneviz_link(x + i, y + h, right);
        }
        for (int32_t j = 0; j < h; j++) {
            geneviz_link(x, y + j, down);
            geneviz_link(x + w, y + j, down);
        }
    }
    std::vector<std::vector<int32_t>> rects()
    {
        // Pairing works on the rectangles this pass finds, so the order is fixed.
        geneviz_rect_pass();
        geneviz_pairing();
        std::vector<std::vector<int32_t>> out;
        for (int32_t i = 0; i < S.rect_count; i++) {
            const geneviz_rect &r = geneviz_rects[i];
            // Pair is 1 for the rectangle that absorbs its neighbour, -1 for the absorbed one and
            // 0 for a single one. The pair's size is read only for 1 and reported as 0 otherwise.
            out.push_back({r.x, r.y, r.w, r.h, r.type, r.pair, r.pair == 1 ? r.pair_w : 0, r.pair == 1 ? r.pair_h : 0});
        }
        return out;
    }
};

}  // namespace

TEST_F(geneviz_lattice, pen_links_both_nodes_and_completes_a_full_node)
{
    window(64, 64, 64, 65);
    // Three links give (65, 64) the mask 1 + 2 + 4 = 7. The pen arriving from the left adds 8,
    // which makes 15 and completes the node.
    geneviz_link(65, 64, up);
    geneviz_link(65, 64, right);
    geneviz_link(65, 64, down);
    S.pen_x = 64, S.pen_y = 64;
    EXPECT_EQ(geneviz_pen_step(), right);
    EXPECT_EQ(S.pen_x, 65);
    const geneviz_node &a = *geneviz_node_at(64, 64), &b = *geneviz_node_at(65, 64);
    EXPECT_EQ(a.link_right, 1);
    EXPECT_EQ(a.link_mask, 2);
    EXPECT_EQ(a.completed, 0);
    EXPECT_EQ(b.link_mask, 15);
    EXPECT_EQ(b.completed, 1);
    // Back left: the link is there already, nothing changes but the pen.
    EXPECT_EQ(geneviz_pen_step(), left);
    EXPECT_EQ(S.pen_x, 64);
    EXPECT_EQ(a.link_mask, 2);
}

TEST_F(geneviz_lattice, eraser_moves_across_a_missing_link_and_cuts_a_present_one)
{
    window(64, 64, 64, 65);
    // In a window of one row and two columns each step has a single way to go, so the directions
    // are certain.
    S.eraser_x = 64, S.eraser_y = 64;
    EXPECT_EQ(geneviz_eraser_step(), right);
    EXPECT_EQ(S.eraser_x, 65);
    // The eraser now stands on (65, 64). Going back over this link removes it at both ends, which
    // leaves both nodes without links.
    geneviz_link(64, 64, right);
    EXPECT_EQ(geneviz_eraser_step(), left);
    EXPECT_EQ(S.eraser_x, 64);
    EXPECT_EQ(geneviz_node_at(64, 64)->link_mask, 0);
    EXPECT_EQ(geneviz_node_at(65, 64)->on, 0);
}

TEST_F(geneviz_lattice, no_candidate_in_the_window_takes_no_step)
{
    window(10, 10, 10, 10);
    S.pen_x = 64, S.pen_y = 64;
    // At chaos 0 the directions are tried in a fixed order; 63 checks that a higher chaos finds no
    // way out either.
    for (int32_t chaos : {0, 63}) {
        S.chaos = chaos;
        EXPECT_EQ(geneviz_pen_step(), geneviz_no_dir);
        EXPECT_EQ(S.pen_x, 64);
        EXPECT_EQ(geneviz_node_at(64, 64)->link_mask, 0);
    }
}

TEST_F(geneviz_lattice, node_clear_cuts_the_neighbours_links)
{
    box(60, 60, 1, 1);
    geneviz_node_clear(61, 60);
    // Clearing (61, 60) takes the right link from (60, 60), leaving down (4), and the up link from
    // (61, 61), leaving left (8).
    EXPECT_EQ(geneviz_node_at(60, 60)->link_mask, 4);
    EXPECT_EQ(geneviz_node_at(61, 61)->link_mask, 8);
    // Coordinates run from 0 to 127; one step outside on either side must be ignored.
    geneviz_node_clear(-1, 5);
    geneviz_node_clear(128, 5);
}

TEST_F(geneviz_lattice, rectangle_rules_and_pairs)
{
    struct row {
        const char *what;
        void (*draw)();
        std::vector<std::vector<int32_t>> found;     // x, y, w, h, type, pair, pair_w, pair_h
    };
    // Types are 0 for one cell, 1 for two wide, 2 for two tall and 3 for 2 x 2. A divider decides
    // between one type 1 or 2 rectangle and a pair of single cells.
    const row cases[] = {
        {"one cell", [] { geneviz_link(60, 60, right), geneviz_link(61, 60, down), geneviz_link(61, 61, left),
                          geneviz_link(60, 61, up); },
         {{60, 60, 1, 1, 0, 0, 0, 0}}},
        {"two cells side by side pair",
         [] {
             for (int x : {60, 61})
                 geneviz_link(x, 60, right), geneviz_link(x, 61, right);
             for (int x : {60, 61, 62})
                 geneviz_link(x, 60, down);
         },
         {{60, 60, 1, 1, 0, 1, 2, 1}, {61, 60, 1, 1, 0, -1, 0, 0}}},
        {"two cells stacked pair",
         [] {
             for (int y : {60, 61, 62})
                 geneviz_link(60, y, right);
             for (int y : {60, 61})
                 geneviz_link(60, y, down), geneviz_link(61, y, down);
         },
         {{60, 60, 1, 1, 0, 1, 1, 2}, {60, 61, 1, 1, 0, -1, 0, 0}}},
        {"2 x 1 without its divider",
         [] {
             for (int x : {60, 61})
                 geneviz_link(x, 60, right), geneviz_link(x, 61, right);
             geneviz_link(60, 60, down), geneviz_link(62, 60, down);
         },
         {{60, 60, 2, 1, 1, 0, 0, 0}}},
        {"1 x 2 without the outside link",
         [] {
             geneviz_link(60, 60, right), geneviz_link(60, 62, right);
             for (int y : {60, 61})
                 geneviz_link(60, y, down), geneviz_link(61, y, down);
         },
         {}},
        {"1 x 2 with the outside link",
         [] {
             // The tall shape counts only with a link leading out to the left of its bottom-left
             // node (60, 62); the case above is the same drawing without it.
             geneviz_link(60, 60, right), geneviz_link(60, 62, right), geneviz_link(60, 62, left);
             for (int y : {60, 61})
                 geneviz_link(60, y, down), geneviz_link(61, y, down);
         },
         {{60, 60, 1, 2, 2, 0, 0, 0}}},
        {"2 x 2 open inside",
         [] {
             for (int x : {60, 61})
                 geneviz_link(x, 60, right), geneviz_link(x, 62, right);
             for (int y : {60, 61})
                 geneviz_link(60, y, down), geneviz_link(62, y, down);
         },
         {{60, 60, 2, 2, 3, 0, 0, 0}}},
    };
    for (const row &c : cases) {
        TearDown();     // gives the colour table back before SetUp takes it again
        // Links pile up in the global lattice, so each drawing needs a fresh one.
        SetUp();
        c.draw();
        EXPECT_EQ(rects(), c.found) << c.what;
    }
}

TEST_F(geneviz_lattice, an_empty_lattice_has_an_empty_box_and_no_eraser_clamp)
{
    S.eraser_x = 3, S.eraser_y = 120;
    // 128, one past the last node, is the corner of an empty box, together with size 0.
    S.paint_x = 128, S.paint_y = 128;
    geneviz_upkeep();
    EXPECT_EQ((std::vector<int32_t>{S.paint_x, S.paint_y, S.paint_w, S.paint_h}),
              (std::vector<int32_t>{128, 128, 0, 0}));
    EXPECT_EQ(S.eraser_x, 3);
    EXPECT_EQ(S.eraser_y, 120);
}

TEST_F(geneviz_lattice, the_box_collapses_one_empty_row_and_column_a_frame)
{
    box(60, 60, 1, 1);      // rows 60, 61 and columns 60, 61
    box(63, 63, 1, 1);      // rows 63, 64 and columns 63, 64
    // Far outside the box: the upkeep must pull the eraser to the nearest node inside, column 60
    // and row 60 + 5 - 1 = 64.
    S.eraser_x = 0, S.eraser_y = 127;
    geneviz_upkeep();
    EXPECT_EQ((std::vector<int32_t>{S.paint_x, S.paint_y, S.paint_w, S.paint_h}),
              (std::vector<int32_t>{60, 60, 5, 5}));
    EXPECT_EQ(S.eraser_x, 60);
    EXPECT_EQ(S.eraser_y, 64);
    geneviz_upkeep();       // row 62 and column 62 go
    EXPECT_EQ((std::vector<int32_t>{S.paint_x, S.paint_y, S.paint_w, S.paint_h}),
              (std::vector<int32_t>{60, 60, 4, 4}));
    // The second box moved up and left by one, so its corner from (63, 63) is here now, with right
    // (2) and down (4).
    EXPECT_EQ(geneviz_node_at(62, 62)->link_mask, 6);
    geneviz_upkeep();
    EXPECT_EQ(S.paint_w, 4);    // nothing empty is left inside
}

TEST_F(geneviz_lattice, runners_move_along_links_and_vanish_with_them)
{
    for (int x = 60; x < 64; x++)
        geneviz_link(x, 64, right);
    S.paint_x = 60, S.paint_y = 64, S.paint_w = 5, S.paint_h = 1;
    // Ready to go right from (60, 64) with a period of 2000 ms, counted from time 0.
    geneviz_runners[0] = {0, 60, 64, right, 2000};
    S.runner_count = 1;
    engine_time = 2000;
    geneviz_runners_step();
    EXPECT_EQ(geneviz_runners[0].x, 60);    // not yet: the period has to pass
    engine_time = 2001;
    // The runner's time moves on by the period to 2000, not to the clock's 2001, so late frames do
    // not add up to a drift.
    geneviz_runners_step();
    EXPECT_EQ((std::vector<int32_t>{geneviz_runners[0].time_ctl, geneviz_runners[0].x, geneviz_runners[0].dir}),
              (std::vector<int32_t>{2000, 61, right}));
    // Its link cut, the runner goes on the next step.
    geneviz_node_clear(62, 64);
    // The clock has not moved since the last step: a runner without its link goes at once, not
    // after its period.
    geneviz_runners_step();
    EXPECT_EQ(S.runner_count, 0);
}

TEST_F(geneviz_lattice, runners_stop_at_256)
{
    // 22 x 18 nodes all linked; the 320 inside have all four links and are
    // completed.
    for (int y = 9; y <= 26; y++)
        for (int x = 9; x <= 30; x++) {
            if (x < 30)
                geneviz_link(x, y, right);
            if (y < 26)
                geneviz_link(x, y, down);
        }
    int completed = 0;
    // Only the inner nodes, 20 x 16 = 320, which is 64 more than there is room for.
    for (int y = 10; y <= 25; y++)
        for (int x = 10; x <= 29; x++)
            geneviz_node_at(x, y)->completed = 1, completed++;
    ASSERT_EQ(completed, 320);
    S.paint_x = 9, S.paint_y = 9, S.paint_w = 22, S.paint_h = 18;
    engine_time = 100;
    // Each completed node that becomes a runner loses its flag. The rest keep theirs, and the
    // second step, with the list still full, must not go past the limit.
    geneviz_runners_step();
    EXPECT_EQ(S.runner_count, geneviz_runner_max);
    geneviz_runners_step();
    EXPECT_EQ(S.runner_count, geneviz_runner_max);
    // The nodes past the 256th wait for room.
    EXPECT_EQ(geneviz_node_at(29, 25)->completed, 1);
    EXPECT_EQ(geneviz_node_at(10, 10)->completed, 0);
}

TEST_F(geneviz_lattice, full_blocks_are_found_dropped_and_found_again)
{
    box(60, 60, 2, 2);
    // With the dividers the middle node (61, 61) has all four links; the outside links below fill
    // up the other three corners of the square at (60, 60).
    geneviz_link(61, 60, down), geneviz_link(61, 61, down);
    geneviz_link(60, 61, right), geneviz_link(61, 61, right);
    // Only the square at (60, 60) has four full nodes.
    geneviz_link(60, 60, up), geneviz_link(60, 60, left), geneviz_link(61, 60, up), geneviz_link(60, 61, left);
    S.paint_x = 59, S.paint_y = 59, S.paint_w = 4, S.paint_h = 4;
    engine_time = 10;
    geneviz_block_pass();
    ASSERT_EQ(S.block_count, 1);
    EXPECT_EQ((std::vector<int32_t>{geneviz_blocks[0].x, geneviz_blocks[0].y, geneviz_blocks[0].time_ctl}),
              (std::vector<int32_t>{60, 60, 10}));
    // A block already in the list must not be entered twice.
    geneviz_block_pass();
    EXPECT_EQ(S.block_count, 1);
    // A dying block stays whatever its links.
    geneviz_blocks[0].dying = 1;
    // Takes the left link from (60, 60), so the square no longer has four full nodes. Only the
    // dying flag keeps the block through the next pass.
    geneviz_node_clear(59, 60);
    geneviz_block_pass();
    EXPECT_EQ(S.block_count, 1);
    geneviz_blocks[0].dying = 0;
    geneviz_block_pass();
    EXPECT_EQ(S.block_count, 0);
    geneviz_link(60, 60, left);
    // The block found again is a new one: it carries the clock of this pass, 99, not the 10 of the
    // first find.
    engine_time = 99;
    geneviz_block_pass();
    ASSERT_EQ(S.block_count, 1);
    EXPECT_EQ(geneviz_blocks[0].time_ctl, 99);
}
