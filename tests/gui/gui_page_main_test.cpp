// The main page on the test screen: the frame-rate graph and readout, the
// icons' flashes, the exit question and the sub-panel toggles.
#include "gui/pages/gui_page_main.h"

#include "core/core_state.h"
#include "core/engine_clock.h"
#include "core/engine_settings.h"
#include "core/engine/frame_tick.h"
#include "core/engine/input.h"
#include "gui/pages/gui_pages.h"
#include "support/page_screen.h"
#include "support/test_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

// Sets engine globals such as the frame rate and the clock directly, runs counted update passes on
// a placed main page, and reads back what the page drew, wrote as text or changed in the engine
// state. These globals outlast a test, so the fixture restarts the engine state and resets the
// page both before and after it. Mouse input is sent at screen pixels and has to find its item
// through the placed panel, so the position of the page and the cells used in the presses must
// agree with the layout.
constexpr int32_t main_x = 101, main_y = 0;

class main_page : public ::testing::Test {
protected:
    void SetUp() override
    {
        engine_state_restart();
        gui_page_column = 1;
        gui_page_main_reset();
        gui_subpanel_open = 0;
        gui_snap_indicator = gui_store_indicator = 0;
        engine_time = 0;
        frame_rate = 25.0f;
        beat_tick = 0;
        engine_run_time = 0;
        bpm_taps.last = -1000;
        engine_settings.bpm = 94;
        engine_settings.bpm_external = 0;
        bpm_auto = 0;
        ASSERT_TRUE(screen.setup_ok);
        ASSERT_TRUE(screen.art_ok);
        screen.place(page, gui_page_main_layout, main_x, main_y, 47, 5);
        page_screen::update();
    }
    void TearDown() override
    {
        engine_state_restart();
        gui_page_main_reset();
        gui_subpanel_open = 0;
    }
    // A left press at pixel (dx, dy) of the main page item at cell (cx, 0).
    static void press(int32_t cx, int32_t dx, int32_t dy)
    {
        page_screen::click((main_x + cx) * 8 + dx, main_y * 8 + dy);
    }
    // The graph is 80 pixels wide, so x 79 is its rightmost column. The mask drops the top byte
    // and leaves red, green and blue to compare.
    static uint32_t graph(int32_t x, int32_t y)
    {
        return reinterpret_cast<const uint32_t *>(gui_pages_art.fps_graph.pixels)[y * 80 + x] & 0xFFFFFF;
    }

    // Declared before the screen because members are destroyed in reverse order: the panel must
    // still exist while the screen that holds it is torn down.
    gui_panel page{};
    page_screen screen;
};

TEST_F(main_page, the_graph_column_and_the_readout_follow_the_frame_rate)
{
    // Read before the rate changes, to show later that drawing the column leaves row 31 alone.
    const uint32_t row31 = graph(79, 31);
    frame_rate = 7.5f;
    page_screen::update(1);
    // At 7.5 the eight rows 23 to 30 are filled. Row 22 carries the fraction: its red and green
    // lie halfway between the bar and the 0x40 background, and its blue stays at 0x40.
    for (int32_t y = 23; y <= 30; y++)
        EXPECT_EQ(graph(79, y), 0xFF7600u) << y;
    EXPECT_EQ(graph(79, 22), 0xA05B40u);
    for (int32_t y = 0; y <= 21; y++)
        EXPECT_EQ(graph(79, y), 0x404040u) << y;
    EXPECT_EQ(graph(79, 31), row31);
    EXPECT_EQ(gui_text_screen.foreground[13], 0xFF7600u);
    EXPECT_STREQ(gui_page_main_fps_text(nullptr, nullptr), "#05#00#0d#7.5#00#~169~~170~#02#FPS");

    frame_rate = 40.0f;
    page_screen::update(1);
    for (int32_t y = 0; y <= 30; y++)
        EXPECT_EQ(graph(79, y), 0xFFFFFFu) << y;
    EXPECT_STREQ(gui_page_main_fps_text(nullptr, nullptr), "#05#0#0d#40.0#00#~169~~170~#02#FPS");
    // No update runs here: the text is made from the rate at the time of the call, and the number
    // is held at 999.0.
    frame_rate = 1200.0f;
    EXPECT_STREQ(gui_page_main_fps_text(nullptr, nullptr), "#05##0d#999.0#00#~169~~170~#02#FPS");
}

// A rate with no integer value is clamped before it is converted (UBSan
// stops the test otherwise).
TEST_F(main_page, rates_without_an_integer_value_draw_a_defined_column)
{
    // 1e30 has to stay last, since the check after the loop looks at the column that the last rate
    // drew.
    const float rates[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                           -std::numeric_limits<float>::infinity(), -3.5f, 1e30f};
    for (float f : rates) {
        frame_rate = f;
        page_screen::update(1);
        gui_page_main_fps_text(nullptr, nullptr);
    }
    EXPECT_EQ(graph(79, 0), 0xFFFFFFu);     // 1e30 is drawn as a full white bar
}

TEST_F(main_page, the_exit_question_blinks_and_a_no_fades_the_icon_back)
{
    press(44, 5, 5);
    EXPECT_EQ(engine_state.load(), engine_quit_asked);
    const int32_t times[3] = {0, 1000, 6000};
    const char *names[3] = {"main_exit_0.ppm", "main_exit_1000.ppm", "main_exit_6000.ppm"};
    for (int i = 0; i < 3; i++) {
        engine_time = times[i];
        // Clearing and showing the panel again forces a full repaint, so each picture holds this
        // phase of the blink and no remains of the last one.
        screen.clear();
        gui_panel_show(&page);
        page_screen::update();
        // Rows 0 to 3: the clock of row 4 shows the time of day.
        EXPECT_EQ(screen.golden("gui", names[i], main_x * 8, 0, 376, 32), "") << names[i];
    }
    press(44, 10, 28);                  // "/": nothing
    EXPECT_EQ(engine_state.load(), engine_quit_asked);
    press(44, 20, 28);                  // "N"
    EXPECT_EQ(engine_state.load(), engine_running);
    // The answer changes the engine state at once, but the icon follows in the updates: the first
    // ends the blink and leaves the fade at 1, and seven more bring it to 0.
    page_screen::update(1);
    EXPECT_EQ(gui_exit_blink_start, -1);
    EXPECT_EQ(gui_exit_fade, 1);
    page_screen::update(7);
    EXPECT_EQ(gui_exit_fade, 0);
    // Back at full colour.
    EXPECT_EQ(0, memcmp(gui_pages_art.exit_icon.pixels, gui_pages_art.exit_source.pixels, 24 * 17 * 4));
}

TEST_F(main_page, an_answer_never_takes_back_a_quit_under_way)
{
    press(44, 5, 5);
    // The quit begins while the question is still open, so the "N" that follows must find the
    // state changed and leave it, not set it back to running.
    engine_state_request(engine_quitting);
    press(44, 20, 28);
    EXPECT_EQ(engine_state.load(), engine_quitting);
}

TEST_F(main_page, the_sub_panels_toggle_close_each_other_and_esc_closes_all)
{
    press(34, 5, 5);
    EXPECT_EQ(gui_states_open, 1);
    EXPECT_EQ(gui_subpanel_open, 1);
    press(37, 5, 5);
    EXPECT_EQ(gui_states_open, 0);
    EXPECT_EQ(gui_sources_open, 1);
    press(41, 5, 5);
    EXPECT_EQ(gui_sources_open, 0);
    EXPECT_EQ(gui_about_open, 1);
    // The same key is sent twice, and only the one with the Alt argument set may open the extra
    // panel.
    page_screen::key(0x0F, 9);           // Tab without Alt
    EXPECT_EQ(gui_extra_open, 0);
    page_screen::key(0x0F, 9, false, true);
    EXPECT_EQ(gui_extra_open, 1);
    EXPECT_EQ(gui_about_open, 0);
    page_screen::key(0x01, 27);
    EXPECT_EQ(gui_extra_open, 0);
    EXPECT_EQ(gui_subpanel_open, 0);
}

TEST_F(main_page, the_snapshot_flash_runs_fifteen_updates)
{
    engine_settings.gui_visible = 1;
    press(25, 5, 5);
    EXPECT_EQ(gui_snap_indicator, 1);
    int updates = 0;
    // The limit of 40 ends the loop if the indicator never leaves the positive range, so a fault
    // shows as a wrong count and not as a hang.
    while (gui_snap_indicator > 0 && updates < 40) {
        page_screen::update(1);
        updates++;
    }
    // Fourteen updates take the indicator from 1 to -1. The fifteenth is the one that sets it to 0
    // and leaves the two icon rows below cleared.
    EXPECT_EQ(updates, 14);
    EXPECT_EQ(gui_snap_indicator, -1);
    page_screen::update(1);
    EXPECT_EQ(gui_snap_indicator, 0);
    updates++;
    EXPECT_EQ(updates, 15);
    const auto *icon = reinterpret_cast<const uint32_t *>(gui_pages_art.snap_icon.pixels);
    for (int32_t x = 0; x < 17; x++) {
        EXPECT_EQ(icon[11 * 17 + x], 0u);
        EXPECT_EQ(icon[12 * 17 + x], 0u);
    }
    // The fixture does not set this flag itself, so the test puts it back for those that follow.
    engine_settings.gui_visible = 0;
}

// An icon of another size than its update copies stops that update.
TEST_F(main_page, an_icon_of_the_wrong_size_stops_its_update_with_a_log_line)
{
    picture small{};
    gfx_picture_alloc32(&small, 8, 8);
    // This copies the picture's description with its pixel pointer, not the pixels, so the real
    // icon must be put back for its memory to stay reachable.
    picture kept = gui_pages_art.video_on;
    gui_pages_art.video_on = small;
    gui_page_main_reset();
    log_capture log;
    engine_settings.fps25 = 1;
    page_screen::update(2);
    EXPECT_TRUE(log.contains_text("fixed-step icon"));
    EXPECT_EQ(gui_fps25_shown, 0);
    // The real icon returns before the small one is released, otherwise the art would point at
    // freed pixels.
    gui_pages_art.video_on = kept;
    gfx_picture_release(&small);
    engine_settings.fps25 = 0;
}

}  // namespace
