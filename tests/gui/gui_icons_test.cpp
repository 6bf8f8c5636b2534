// Picture buttons, icon strips, the icon grid and the track marker driven
// through gui_route_mouse, and the rectangle copy they draw with.
#include "core/log.h"
#include "gui/gui_draw.h"
#include "gui/gui_icons.h"
#include "gui_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Items sit at cell (2, 2) of a panel at the origin: pixel (16, 16).
constexpr int32_t item_px = 16;

// Sends one mouse event at an offset from the item's corner. The event is rebuilt from zero on
// each call, so a call without press or held also acts as the button's release. A press counts as
// held too.
void at(int32_t x, int32_t y, bool press = false, bool held = false, int32_t wheel = 0)
{
    gui_event = {};
    gui_event.type = gui_event_mouse;
    gui_event.x = item_px + x;
    gui_event.y = item_px + y;
    gui_event.left_pressed = press;
    gui_event.left_held = press || held;
    gui_event.wheel = wheel;
    gui_route_mouse();
}

// Puts one item on a fresh panel and shows it. The item works on the caller's record itself, which
// is how the tests can read the hover and repaint state back, so the record must live as long as
// the panel is driven.
gui_item *place(gui_fixture &gui, int32_t kind, void *record)
{
    gui_panel *p = gui.panel(0, 0, 16, 8);
    gui_item *item = gui_panel_add_item(p, 2, 2, record, kind);
    gui_panel_show(p);
    return item;
}

// A 32-bit picture whose pixel (x, y) is 0xYYXX plus a tag.
struct test_picture {
    picture pic{};
    test_picture(int32_t w, int32_t h)
    {
        gfx_picture_alloc32(&pic, w, h);
        for (int32_t y = 0; y < h; y++)
            for (int32_t x = 0; x < w; x++) {
                // The colour names its own place: pixel (3, 5) is 0x00AA0503. A copied pixel can
                // thus be traced back to its source.
                const uint32_t px = 0x00AA0000u | (uint32_t)y << 8 | (uint32_t)x;
                memcpy(pic.pixels + ((size_t)y * (size_t)w + (size_t)x) * 4, &px, 4);
            }
    }
    ~test_picture() { gfx_picture_release(&pic); }
};

// Must build the same value as the test_picture constructor, since the tests compare the screen
// against it.
uint32_t source_px(int32_t x, int32_t y)
{
    return 0x00AA0000u | (uint32_t)y << 8 | (uint32_t)x;
}

// --- rectangle copy -------------------------------------------------------

struct copy_case {
    const char *name;
    // Source corner, size and destination corner, as handed to gui_copy_rect.
    int32_t sx, sy, w, h, dx, dy;
    int32_t want_x, want_y, want_w, want_h;     // the recorded rectangle; w 0: none
};
class gui_copy_rects : public testing::TestWithParam<copy_case> {};

TEST_P(gui_copy_rects, cut_to_the_clip_and_the_picture)
{
    const copy_case &c = GetParam();
    gui_fixture gui(64, 32);
    test_picture t(16, 16);
    // Drops what was recorded before, so the count below belongs to this one copy.
    gui_dirty_list.count = 0;
    gui_copy_rect(&t.pic, c.sx, c.sy, c.w, c.h, c.dx, c.dy);
    if (c.want_w == 0) {
        EXPECT_EQ(gui_dirty_list.count, 0);
        return;
    }
    ASSERT_EQ(gui_dirty_list.count, 1);
    const gui_dirty_rect r = gui_dirty_list.rects[0];
    EXPECT_EQ(r.x, c.want_x);
    EXPECT_EQ(r.y, c.want_y);
    EXPECT_EQ(r.width, c.want_w);
    EXPECT_EQ(r.height, c.want_h);
    // Each copied pixel is the source moved by the same cut.
    for (int32_t y = r.y; y < r.y + r.height; y++)
        for (int32_t x = r.x; x < r.x + r.width; x++)
            ASSERT_EQ(gui.pixel(x, y), source_px(c.sx + x - c.dx, c.sy + y - c.dy)) << x << "," << y;
    // The pixel just right of the recorded rectangle must be untouched, or the copy went wider
    // than it recorded.
    EXPECT_EQ(gui.pixel(r.x + r.width, r.y), bitmap_blank);
}

// A cut on one side moves the other along. Destination (-3, -2) loses 3 columns and 2 rows, which
// leaves 5 x 6 at (0, 0). Source (-4, -2) starts the copy 4 right and 2 down, at (14, 12), with 4
// x 6 left. Source (12, 14) has 16 - 12 = 4 columns and 16 - 14 = 2 rows to give. For the far
// offsets, INT32_MAX - 2 plus the width 8 does not fit in 32 bits, so the cut has to cope with
// that.
const copy_case copy_cases[] = {
    {"inside", 2, 3, 4, 5, 10, 10, 10, 10, 4, 5},
    {"cut at the bitmap's left and top", 0, 0, 8, 8, -3, -2, 0, 0, 5, 6},
    {"cut at the bitmap's right and bottom", 0, 0, 8, 8, 60, 28, 60, 28, 4, 4},
    {"source before the picture", -4, -2, 8, 8, 10, 10, 14, 12, 4, 6},
    {"source past the picture", 12, 14, 8, 8, 0, 0, 0, 0, 4, 2},
    {"wholly outside", 0, 0, 8, 8, 70, 0, 0, 0, 0, 0},
    {"size 0", 0, 0, 0, 8, 0, 0, 0, 0, 0, 0},
    {"far offsets", 0, 0, 8, 8, INT32_MAX - 2, INT32_MIN, 0, 0, 0, 0},
};
INSTANTIATE_TEST_SUITE_P(cases, gui_copy_rects, testing::ValuesIn(copy_cases), case_name<testing::TestParamInfo<copy_case>>);

TEST(gui_copy_rect, without_a_picture_logs_nullpic)
{
    gui_fixture gui(64, 32);
    std::vector<std::string> lines;
    log_set_sink([&](const std::string &l) { lines.push_back(l); });
    gui_copy_rect(nullptr, 0, 0, 4, 4, 0, 0);
    // The sink refers to the local vector, so it has to be taken out before the test returns.
    log_set_sink({});
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("NULLPIC"), std::string::npos);
    EXPECT_EQ(gui_dirty_list.count, 0);
}

// --- picture buttons ------------------------------------------------------

int32_t clicked, clicks;
// The records take a plain function pointer, so the click is kept in globals. Tests that count
// clicks set the counter to 0 first.
void on_click(int32_t i)
{
    clicked = i;
    clicks++;
}

// The rectangles give both corners inclusive: button 0 covers columns 0 to 7 and button 1 columns
// 8 to 15.
const gui_picbutton_entry buttons[] = {{0, 0, 7, 3, "PB00"}, {8, 0, 15, 3, "PB01"}};

TEST(gui_picture_buttons, the_selected_calls_nothing_another_repaints_all)
{
    gui_fixture gui(64, 32);
    test_picture t(16, 8);
    clicks = 0;
    // The buttons are drawn 1 pixel right of and 2 below the item. The unselected look lies 4 rows
    // further down the sheet, so button 1 starts out showing sheet row 4.
    gui_rec_picbuttons r{2, 1, 2, &t.pic, 4, 0, on_click, 0, buttons};
    place(gui, 8, &r);
    gui_update();
    // Button 0 selected: its upper look; button 1 its lower one.
    EXPECT_EQ(gui.pixel(item_px + 1, item_px + 2), source_px(0, 0));
    EXPECT_EQ(gui.pixel(item_px + 9, item_px + 2), source_px(8, 4));
    // The second update uses up the repaint counter. Only from 0 can the next checks show whether
    // a press asks for a repaint.
    gui_update();
    EXPECT_EQ(r.repaint, 0);
    // A press on the button already selected does nothing but set the hover help.
    at(3, 3, true);
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(r.repaint, 0);
    EXPECT_EQ(gui_hover_help, gui_help_id("PB00"));
    // Less the offset (1, 2) this is (15, 3), the last pixel that belongs to button 1.
    at(9 + 7, 2 + 3, true);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(clicked, 1);
    EXPECT_EQ(r.repaint, gui_repaint_count);
    gui_update();
    // Both buttons must change look, the one given up as well as the one taken.
    EXPECT_EQ(gui.pixel(item_px + 1, item_px + 2), source_px(0, 4));
    EXPECT_EQ(gui.pixel(item_px + 9, item_px + 2), source_px(8, 0));
    at(17, 3, true);    // past the last button
    EXPECT_EQ(clicks, 1);
}

// --- icon strip -----------------------------------------------------------

int32_t strip_state_on = -1;
// With strip_state_on at -1 no icon counts as on.
int32_t strip_state(int32_t i) { return i == strip_state_on ? 1 : 0; }

struct strip_fixture {
    gui_fixture gui{64, 32};
    test_picture t{8, 16};
    // Two 4 x 4 icons, looks 4 pixels apart; the second drawn at (6, 0).
    gui_rowlist_entry entries[2] = {{0, 0, 4, 4, -1, 99, "IC00", 0, 0}, {4, 0, 4, 4, 6, 0, "IC01", 0, 0}};
    gui_rec_rowlist rec{2, 0, 0, &t.pic, 4, 0, nullptr, strip_state, on_click, entries};
    // Finds the look from the icon's top-left pixel. Bits 8 to 15 hold the sheet row and each look
    // is 4 rows high, so row 12 means look 3.
    uint32_t look_of(int32_t icon) const
    {
        const uint32_t px = gui.pixel(item_px + (icon ? 6 : 0), item_px);
        return (px >> 8 & 0xFF) / 4;
    }
};

TEST(gui_icon_strip, four_looks_from_selection_and_hover)
{
    strip_fixture f;
    int32_t selected = 1;
    // With a variable set, the strip reads and writes the selection there. Neither strip_state nor
    // on_click takes part, so clicks stays 0 to the end.
    f.rec.selected = &selected;
    clicks = 0;
    place(f.gui, 25, &f.rec);
    gui_update();
    EXPECT_EQ(f.look_of(0), 0u);
    EXPECT_EQ(f.look_of(1), 1u);
    // Icon 1 is drawn over columns 6 to 9, so 7 is on it. Being selected and hovered gives look 3,
    // where selected alone gave 1.
    at(7, 1);
    EXPECT_EQ(f.rec.hovered, 1);
    EXPECT_EQ(gui_hover_help, gui_help_id("IC01"));
    gui_update();
    EXPECT_EQ(f.look_of(1), 3u);
    at(1, 1, true);
    EXPECT_EQ(selected, 0);
    gui_update();
    EXPECT_EQ(f.look_of(0), 3u);
    EXPECT_EQ(f.look_of(1), 0u);
    // A press in the gap takes the hover away but leaves the selection as it was.
    at(5, 1, true);     // the gap between the icons
    EXPECT_EQ(f.rec.hovered, -1);
    EXPECT_EQ(selected, 0);
    EXPECT_EQ(clicks, 0);
}

TEST(gui_icon_strip, without_a_variable_the_callbacks_decide)
{
    strip_fixture f;
    // There is no selection variable here, so strip_state says which icon is on and a press goes
    // to on_click.
    strip_state_on = 0;
    clicks = 0;
    place(f.gui, 25, &f.rec);
    gui_update();
    EXPECT_EQ(f.look_of(0), 1u);
    at(9, 3, true);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(clicked, 1);
    gui_update();
    // Look 2 is hovered but not on: the callback only counted the click, and strip_state still
    // names icon 0.
    EXPECT_EQ(f.look_of(1), 2u);
}

// --- grid -------------------------------------------------------------------

struct paint_call {
    int32_t index, in_use, x, y, highlighted;
    bool operator==(const paint_call &) const = default;
};
std::vector<paint_call> painted;
std::vector<std::array<int32_t, 3>> grid_clicks;
// Cell 3, the bottom right of the 2 x 2 grid, is the unused one.
int32_t grid_used(int32_t i) { return i != 3; }
void grid_paint_cb(int32_t i, int32_t u, int32_t x, int32_t y, int32_t h) { painted.push_back({i, u, x, y, h}); }
void grid_click(int32_t i, int32_t v, int32_t k) { grid_clicks.push_back({i, v, k}); }
// Cells of 8 x 8: the pointer is on the cell when inside its 8 x 8.
int32_t grid_hit(int32_t, int32_t x, int32_t y)
{
    // The 7 is no flag: the grid hands the hit result on to the click callback, where it appears
    // as the second argument.
    return gui_event.x >= x && gui_event.x < x + 8 && gui_event.y >= y && gui_event.y < y + 8 ? 7 : 0;
}

TEST(gui_icon_grid, hover_leave_and_click_kinds)
{
    gui_fixture gui(64, 48);
    painted.clear();
    grid_clicks.clear();
    gui_rec_grid r{2, 2, 0, 0, grid_used, 8, 8, grid_paint_cb, grid_click, grid_hit, "GRID", 0, 0, 0};
    place(gui, 22, &r);
    // Showing the panel marks the whole grid for painting. After two updates, 2 * 4 = 8 paints,
    // the mark is gone.
    EXPECT_EQ(r.hovered, gui_grid_all);
    gui_update();
    gui_update();
    ASSERT_EQ(painted.size(), 8u);     // every cell, twice
    EXPECT_EQ(painted[1], (paint_call{1, 1, 16 + 8, 16, 0}));
    EXPECT_EQ(painted[3], (paint_call{3, 0, 16 + 8, 16 + 8, 0}));
    EXPECT_EQ(r.hovered, -1);
    EXPECT_EQ(r.previous, -1);
    painted.clear();
    // (10, 2) is column 1, row 0, so cell 1. Press and wheel in one event make two calls: the
    // press with hit value 7 and kind 0, then the wheel with its step 2 and kind 3.
    at(10, 2, true, false, 2);
    EXPECT_EQ(grid_clicks, (std::vector<std::array<int32_t, 3>>{{1, 7, 0}, {1, 2, 3}}));
    EXPECT_EQ(r.hovered, 1);
    EXPECT_EQ(gui_hover_help, gui_help_id("GRID"));
    gui_update();
    gui_update();
    EXPECT_EQ(painted, (std::vector<paint_call>{{1, 1, 24, 16, 1}, {1, 1, 24, 16, 1}}));
    // The unused cell is not under the pointer: leaving repaints cell 1.
    painted.clear();
    at(10, 10);
    EXPECT_EQ(r.hovered, -1);
    // The cell just left is remembered, so that the next update can paint it once more without the
    // highlight.
    EXPECT_EQ(r.previous, 1);
    gui_update();
    EXPECT_EQ(painted, (std::vector<paint_call>{{1, 1, 24, 16, 0}}));
    gui_update();
    EXPECT_EQ(r.previous, -1);
    EXPECT_EQ(grid_clicks.size(), 2u);
}

// --- marker -----------------------------------------------------------------

int32_t marker_at = 10;
int32_t marker_sets;
std::vector<std::pair<int32_t, int32_t>> marker_paints;
int32_t marker_get(int32_t) { return marker_at; }
void marker_set(int32_t p, int32_t)
{
    marker_at = p;
    marker_sets++;
}
void marker_paint(int32_t x, int32_t y) { marker_paints.push_back({x, y}); }
// The position p comes in as a screen x with the item's 16 included: for a marker at 10 it is 26,
// and 24 to 28 hit.
int32_t marker_hit(int32_t p, int32_t) { return gui_event.x >= p - 2 && gui_event.x <= p + 2; }

struct marker_case {
    const char *name;
    int32_t start;
    std::vector<std::pair<int32_t, bool>> moves;    // pointer x, left held; the first is the press
    int32_t want;
};
class gui_track_markers : public testing::TestWithParam<marker_case> {};

TEST_P(gui_track_markers, drag_by_the_travel_since_the_grab)
{
    const marker_case &c = GetParam();
    gui_fixture gui(128, 32);
    marker_at = c.start;
    gui_rec_marker r{0, 40, marker_get, marker_set, marker_paint, marker_hit, nullptr, "MARK", 0, 0, 0};
    place(gui, 26, &r);
    gui_update();
    // Only the first move is a press. Later ones merely hold the button or not, so a drag once
    // ended cannot start again.
    for (size_t i = 0; i < c.moves.size(); i++)
        at(c.moves[i].first, 2, i == 0, c.moves[i].second);
    EXPECT_EQ(marker_at, c.want);
    // An event without the button must leave the mouse free, whatever the moves before it did.
    at(0, 2);
    EXPECT_EQ(gui_capture, 0);
}

// The marker moves by the pointer's travel and does not jump to it: grabbed at 11 and pulled to
// 16, it goes from 10 to 10 + 5 = 15. The result is held to 0..39, so 10 - 13 = -3 becomes 0 and
// 10 + 30 = 40 becomes 39. The event that releases the button no longer moves the marker, which is
// why 12 is not taken. A marker at -1 is within 2 pixels of the press at 0, so the hit test alone
// would not keep it from being grabbed.
const marker_case marker_cases[] = {
    {"travel of 5", 10, {{11, true}, {16, true}}, 15},
    {"past the left end", 10, {{9, true}, {-4, true}}, 0},
    {"past the right end", 10, {{10, true}, {40, true}}, 39},
    {"release ends the drag", 10, {{10, true}, {12, false}, {20, true}}, 10},
    {"press off the marker", 10, {{20, true}, {25, true}}, 10},
    {"no marker cannot be grabbed", -1, {{0, true}, {5, true}}, -1},
};
INSTANTIATE_TEST_SUITE_P(cases, gui_track_markers, testing::ValuesIn(marker_cases), case_name<testing::TestParamInfo<marker_case>>);

TEST(gui_track_marker, a_missing_marker_is_not_drawn_and_ends_a_drag)
{
    gui_fixture gui(128, 32);
    marker_at = 10;
    marker_paints.clear();
    gui_rec_marker r{0, 40, marker_get, marker_set, marker_paint, marker_hit, nullptr, "MARK", 0, 0, 0};
    place(gui, 26, &r);
    gui_update();
    // Show and update together paint the marker once, at the item's corner plus its position.
    EXPECT_EQ(marker_paints, (std::vector<std::pair<int32_t, int32_t>>{{16 + 10, 16}}));
    at(10, 2, true);
    ASSERT_EQ(gui_capture, 1);
    // The marker goes away in the middle of the drag. The update then adds no paint, and the next
    // mouse event gives the capture back although the button is still held.
    marker_at = -1;
    gui_update();
    EXPECT_EQ(marker_paints.size(), 1u);
    at(14, 2, false, true);
    EXPECT_EQ(gui_capture, 0);
    EXPECT_EQ(r.dragging, 0);
}

}  // namespace
