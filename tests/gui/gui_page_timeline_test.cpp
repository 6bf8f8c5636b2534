// The timeline page on the test screen: the visible span, the markers on
// the track, the row list, the preset sub-panel's selection, lock and
// delete, a table changed under a selection, and golden pictures of the
// strip at two scales.
#include "gui/pages/gui_page_timeline.h"

#include "core/engine_clock.h"
#include "gui/pages/gui_pages.h"
#include "show/timeline.h"
#include "support/page_screen.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The origin in character cells of 8 pixels. The golden test multiplies it by 8, so moving the
// page here moves the compared area with it.
constexpr int32_t page_x = 2, page_y = 20;

// Builds the page afresh for each test. The timeline state lives in globals that outlast a test,
// so it is reset both before and after; tests that depend on the scale, duration or view position
// set these themselves.
class timeline_page : public ::testing::Test {
protected:
    void SetUp() override
    {
        timeline_reset();
        gui_page_timeline_reset();
        timeline_cursor_time = 0;
        // A fatal failure here ends SetUp and skips the test body, so the page is not built on a
        // screen that failed to start.
        ASSERT_TRUE(screen.setup_ok);
        gui_page_timeline_build();
        screen.place(page, gui_page_timeline_layout, page_x, page_y, 200, 16);
        page_screen::update();
    }
    void TearDown() override
    {
        // The page and screen members are destroyed only after TearDown, so the release still
        // finds both alive.
        timeline_reset();
        gui_page_timeline_reset();
        gui_page_timeline_release();
    }
    // Replaces the table with one entry per time, named p0.crs, p1.crs and so on in the order
    // given. The 1000 is the xfade time that the panel test reads back after a selection.
    static void fill(std::initializer_list<int32_t> times)
    {
        timeline_reset();
        int32_t k = 0;
        for (int32_t t : times)
            timeline_add_entry(t, ("p" + std::to_string(k++) + ".crs").c_str(), 0, 1000, 0, 0, 1);
    }
    gui_panel page{};
    page_screen screen;
};

// 194 * 480000 is 93120000. The positive scales agree with that number divided by 262 and by
// 16384, rounded down. A scale of zero or less has to give the whole 93120000, not a division by
// zero or a negative span.
TEST_F(timeline_page, the_visible_span_follows_the_scale)
{
    const struct {
        int32_t scale;
        int64_t span;
    } cases[] = {{16, 355419}, {1000, 5683}, {0, 194LL * 480000}, {-5, 194LL * 480000}};
    for (const auto &c : cases) {
        timeline_view_scale = c.scale;
        EXPECT_EQ(gui_page_timeline_span(), c.span) << c.scale;
    }
}

TEST_F(timeline_page, markers_show_only_inside_the_span)
{
    timeline_view_scale = 1000;
    timeline_duration_ms = 100000;
    // The left edge is duration * position / 2048, here 100000 * 1024 / 2048 = 50000.
    timeline_view_position = 1024;
    const int64_t left = 50000, span = 5683;
    ASSERT_EQ(gui_page_timeline_left(), left);
    // The span is half open: its first millisecond lands on pixel 0, its last on 5682 * 1552 /
    // 5683 = 1551, and the next one is already outside. A position of -1 means the marker is not
    // shown.
    const struct {
        int64_t t;
        int32_t position;
    } cases[] = {{left - 1, -1}, {left, 0}, {left + span - 1, (int32_t)((span - 1) * 1552 / span)}, {left + span, -1}};
    for (const auto &c : cases)
        EXPECT_EQ(gui_page_timeline_marker_position(c.t, timeline_track_pixels), c.position) << c.t;
    // A track without width gives -1 even for a time inside the span, where scaling to pixels
    // would have no meaning.
    EXPECT_EQ(gui_page_timeline_marker_position(left, 0), -1);
    // A long show: the left edge and the offsets need 64 bits.
    timeline_duration_ms = 2000000000;
    // The product 2000000000 * 2048 is about 4.1e12 before the division brings it back to
    // 2000000000.
    timeline_view_position = 2048;
    timeline_view_scale = 16;
    EXPECT_EQ(gui_page_timeline_left(), 2000000000);
    EXPECT_EQ(gui_page_timeline_marker_position(2000000000 + 355418, timeline_track_pixels), 1551);
    // The way back from pixel to time: 1551 * 355419 / 1552 rounds down to 355189, which is added
    // to the left edge.
    gui_page_timeline_cursor_set(1551, timeline_track_pixels);
    EXPECT_EQ(timeline_cursor_time, 2000000000 + 1551LL * 355419 / 1552);
}

TEST_F(timeline_page, the_row_list_plays_stops_and_sets_the_loop)
{
    timeline_cursor_time = 9000;
    gui_page_timeline_play_action(3);
    EXPECT_EQ(timeline_view.loop_end, 9000);
    timeline_cursor_time = 12000;
    // Action 2 sets the loop start at the cursor. 12000 lies behind the end at 9000, so the end
    // has to move up too, or the loop would run backwards.
    gui_page_timeline_play_action(2);
    EXPECT_EQ(timeline_view.loop_start, 12000);
    EXPECT_EQ(timeline_view.loop_end, 12000);
    // Action 0 plays and action 1 stops; play_enabled tells which of the two is in force.
    gui_page_timeline_play_action(0);
    EXPECT_EQ(gui_page_timeline_play_enabled(0), 1);
    EXPECT_EQ(gui_page_timeline_play_enabled(1), 0);
    gui_page_timeline_play_action(1);
    EXPECT_EQ(gui_page_timeline_play_enabled(0), 0);
    EXPECT_EQ(engine_time, 0);
}

// The setter is ignored while music_loaded is 0, so the same call is tried again once it is 1.
TEST_F(timeline_page, the_music_switch_needs_the_music)
{
    timeline_state.music_loaded = 0;
    gui_page_timeline_set_mute(1);
    EXPECT_EQ(gui_page_timeline_get_mute(), 0);
    timeline_state.music_loaded = 1;
    gui_page_timeline_set_mute(1);
    EXPECT_EQ(gui_page_timeline_get_mute(), 1);
    gui_page_timeline_set_mute(0);
    EXPECT_EQ(gui_page_timeline_get_mute(), 0);
}

// Button 1 steps forward, button 0 back. Both -1 (nothing selected) and 7 (past the three entries)
// start from an end: forward gives entry 0, back gives entry 2.
TEST_F(timeline_page, previous_and_next_wrap_around)
{
    fill({1000, 2000, 3000});
    const struct {
        int32_t from, button, to;
    } cases[] = {{-1, 1, 0}, {-1, 0, 2}, {0, 0, 2}, {2, 1, 0}, {1, 1, 2}, {1, 0, 0}, {7, 0, 2}, {7, 1, 0}};
    for (const auto &c : cases) {
        timeline_view.selected = c.from;
        gui_page_timeline_prev_next(c.button);
        EXPECT_EQ(timeline_view.selected, c.to) << c.from << " " << c.button;
        // Entry n sits at 1000 * (n + 1), so this shows that a step also loads the new entry's
        // time.
        EXPECT_EQ(timeline_view.selected_time, 1000 * (c.to + 1));
    }
    timeline_reset();
    timeline_view.selected = -1;
    gui_page_timeline_prev_next(1);
    EXPECT_EQ(timeline_view.selected, -1);
}

// The lock passes on the difference, not the new time: entry 1 goes from 10000 to 12000, so entry
// 2 moves by the same 2000 to 17000. The earlier entry stays, and without the lock entry 1 moves
// alone.
TEST_F(timeline_page, lock_moves_the_later_entries_along)
{
    fill({8000, 10000, 15000});
    timeline_view.selected = 1;
    timeline_view.lock = 1;
    timeline_view.selected_time = 12000;
    gui_page_timeline_preset_time_changed();
    EXPECT_EQ(timeline_entries[0].time, 8000);
    EXPECT_EQ(timeline_entries[1].time, 12000);
    EXPECT_EQ(timeline_entries[2].time, 17000);
    timeline_view.lock = 0;
    timeline_view.selected_time = 11000;
    gui_page_timeline_preset_time_changed();
    EXPECT_EQ(timeline_entries[1].time, 11000);
    EXPECT_EQ(timeline_entries[2].time, 17000);
}

TEST_F(timeline_page, a_table_refilled_under_the_selection_is_left_alone)
{
    fill({1000, 2000, 3000, 4000, 5000, 6000});
    gui_timeline_entry e{5, 6000, nullptr};
    gui_page_timeline_select(&e);
    ASSERT_EQ(timeline_view.selected, 5);
    // A write through a valid selection first, so that the setter is known to work before it is
    // expected to do nothing.
    gui_page_timeline_set_param(7);
    EXPECT_EQ(timeline_entries[5].param, 7);
    // Two entries replace six, so index 5 is now past the count. Getters have to answer 0 and
    // setters and delete have to leave the table as it is.
    fill({1000, 2000});
    EXPECT_EQ(gui_page_timeline_get_param(), 0);
    EXPECT_EQ(gui_page_timeline_get_active(), 0);
    gui_page_timeline_set_active(0);
    gui_page_timeline_set_xfade(1);
    gui_page_timeline_set_xfade_type(3);
    timeline_view.selected_xfade_time = 500;
    gui_page_timeline_xfade_time_changed();
    gui_page_timeline_preset_time_changed();
    gui_page_timeline_delete();
    EXPECT_EQ(timeline_count, 2);
    // The slots past the count are still part of the table, so a write through the old index would
    // show up here.
    for (int32_t i = 2; i < 6; i++) {
        EXPECT_EQ(timeline_entries[i].time, 0);
        EXPECT_EQ(timeline_entries[i].xfade, 0);
    }
    // Painting the strip has to cope with the same state, so it is marked for a repaint and drawn
    // once.
    gui_page_timeline_strip.repaint = gui_repaint_count;
    page_screen::update();
}

TEST_F(timeline_page, delete_moves_the_rows_and_releases_the_label)
{
    fill({1000, 2000, 3000});
    // Gives the row about to be deleted a picture of its own on the heap, which delete has to
    // release.
    timeline_entries[1].label = new picture{};
    gfx_picture_alloc8(timeline_entries[1].label, 16, 8);
    gui_timeline_entry e{1, 2000, nullptr};
    gui_page_timeline_select(&e);
    gui_page_timeline_delete();
    ASSERT_EQ(timeline_count, 2);
    EXPECT_EQ(timeline_entries[1].time, 3000);
    EXPECT_EQ(timeline_entries[1].preset, "p2.crs");
    EXPECT_EQ(timeline_entries[2].preset, "");
    EXPECT_EQ(timeline_view.selected, -1);
    // The last entry: nothing moves.
    e = {1, 3000, nullptr};
    gui_page_timeline_select(&e);
    gui_page_timeline_delete();
    ASSERT_EQ(timeline_count, 1);
    EXPECT_EQ(timeline_entries[0].preset, "p0.crs");
    EXPECT_EQ(timeline_entries[1].preset, "");
}

TEST_F(timeline_page, selecting_an_entry_shows_the_preset_panel_and_delete_hides_it)
{
    gui_item *preset = nullptr;
    for (gui_item *item = page.first; item; item = item->next)
        if (item->kind == 10)
            preset = item;
    ASSERT_NE(preset, nullptr);
    // Hidden by hand first, so that the 1 checked below can come only from the selection.
    preset->visible = 0;
    fill({1000, 2000});
    gui_timeline_entry e{1, 2000, nullptr};
    gui_page_timeline_select(&e);
    EXPECT_EQ(preset->visible, 1);
    EXPECT_EQ(timeline_view.selected_time, 2000);
    EXPECT_EQ(timeline_view.selected_xfade_time, 1000);
    gui_page_timeline_delete();
    EXPECT_EQ(preset->visible, 0);
}

TEST_F(timeline_page, golden_pictures_of_the_strip_at_two_scales)
{
    fill({2000, 30000, 65000, 200000});
    gui_timeline_entry e{1, 30000, nullptr};
    gui_page_timeline_select(&e);
    timeline_cursor_time = 31000;
    timeline_view.loop_start = 29000;
    timeline_view.loop_end = 33000;
    timeline_duration_ms = 600000;
    // The left edge becomes 600000 * 100 / 2048 = 29296. At scale 16 the span reaches past 200000
    // and leaves out only the entry at 2000; at scale 1000 it ends near 34979, so of the entries
    // just 30000 is left, with the cursor and the loop end. The loop start at 29000 is left of the
    // strip in both.
    timeline_view_position = 100;
    const struct {
        int32_t scale;
        const char *name;
    } cases[] = {{16, "timeline_16.ppm"}, {1000, "timeline_1000.ppm"}};
    for (const auto &c : cases) {
        timeline_view_scale = c.scale;
        screen.clear();
        gui_panel_show(&page);
        page_screen::update();
        EXPECT_EQ(screen.golden("gui", c.name, page_x * 8, page_y * 8, 1568, 128), "") << c.name;
    }
}

}  // namespace
