// The frame page on the test screen: tabs and their keys, the preview
// outline and markers, the status strip's views and the level view's walk.
#include "gui/pages/gui_page_frame.h"

#include "core/core_state.h"
#include "core/engine/input.h"
#include "core/engine_clock.h"
#include "core/input_event.h"
#include "core/log.h"
#include "gui/pages/gui_pages.h"
#include "mixer/mixer.h"
#include "show/midi.h"
#include "show/records.h"
#include "support/page_screen.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The frame page over the whole screen with the preview in column 1, and
// the status strip right of the tab bar.
constexpr int32_t status_x = 101, status_y = 61;
constexpr int32_t tabs_x = 160 + 3, tabs_y = 496 + 3;

class frame_page : public ::testing::Test {
protected:
    void SetUp() override
    {
        gui_page_column = 1;
        gui_page_current = 0;
        gui_page_frame_tabs.selected = 0;
        gui_page_status_icons.selected = 0;
        gui_page_status_view = 0;
        gui_page_log_scroll = 0;
        gui_preview_mouse = gui_marker_state = 0;
        gui_channel_previews = 0;
        gui_hidden = 0;
        x_res = 64;
        y_res = 48;
        frame.assign((size_t)x_res * (size_t)y_res, 0);
        for (int32_t y = 0; y < y_res; y++)
            for (int32_t x = 0; x < x_res; x++)
                frame[(size_t)(y * x_res + x)] = (uint32_t)(x * 4) << 16 | (uint32_t)(y * 5) << 8 | 0x40;
        saved_out = out_frame;
        out_frame = frame.data();
        ASSERT_TRUE(screen.setup_ok);
        ASSERT_TRUE(screen.art_ok);
        screen.place(page, gui_page_frame_layout, 0, 0, page_screen::columns, page_screen::rows);
        screen.place(strip, gui_page_status_layout, status_x, status_y, 19, 6);
        page_screen::update();
    }
    void TearDown() override { out_frame = saved_out; }

    std::vector<uint32_t> frame;
    void *saved_out = nullptr;
    gui_panel page{}, strip{};      // outlive the screen that releases them
    page_screen screen;
};

TEST_F(frame_page, shifted_function_keys_choose_pages_and_the_same_tab_changes_nothing)
{
    page_screen::key(0x3C, 0, true);     // Shift+F2: tab 1
    EXPECT_EQ(gui_page_current, 7);
    EXPECT_EQ(gui_page_frame_tabs.selected, 1);
    page_screen::key(0x43, 0, true);     // Shift+F9: tab 8
    EXPECT_EQ(gui_page_current, 8);
    page_screen::update();

    // Pressing the selected tab's key again asks for no repaint and leaves
    // the page as it is.
    gui_page_current = 3;
    page_screen::key(0x43, 0, true);
    EXPECT_EQ(gui_page_current, 3);
    EXPECT_EQ(gui_page_frame_preview_canvas.pixel_repaint, 0);

    // Without Shift a function key is not a tab key.
    page_screen::key(0x3B);
    EXPECT_EQ(gui_page_current, 3);
}

TEST_F(frame_page, grave_toggles_the_hidden_state_and_asks_for_a_redraw)
{
    page_screen::key(0x29);
    EXPECT_EQ(gui_hidden, 1);
    EXPECT_EQ(gui_hide_request, gui_repaint_count);
    page_screen::key(0x58, 0, true);     // Shift+F12
    EXPECT_EQ(gui_hidden, 0);
    EXPECT_EQ(gui_full_redraw, gui_repaint_count);
}

TEST_F(frame_page, a_tab_index_outside_the_bar_is_ignored)
{
    gui_page_current = 5;
    for (int32_t index : {9, 10, -1, 1000})
        gui_page_frame_tab(index);
    EXPECT_EQ(gui_page_current, 5);
    gui_page_frame_tab(8);
    EXPECT_EQ(gui_page_current, 8);
}

TEST_F(frame_page, a_click_on_each_tab_chooses_its_page)
{
    const int32_t middles[9] = {25, 82, 136, 187, 247, 316, 385, 448, 499};
    for (int32_t tab = 8; tab >= 0; tab--) {
        page_screen::click(tabs_x + middles[tab], tabs_y + 4);
        EXPECT_EQ(gui_page_current, gui_page_frame_tab_pages[(size_t)tab]) << "tab " << tab;
    }
    page_screen::click(tabs_x + middles[5], tabs_y + 4);   // SR2
    EXPECT_EQ(gui_page_current, 2);
}

TEST_F(frame_page, outline_goldens_on_out_and_qua)
{
    page_screen::key(0x3C, 0, true);     // Shift+F2, then Shift+F1 back to OUT
    page_screen::key(0x3B, 0, true);
    screen.clear();
    gui_panel_show(&page);
    page_screen::update();
    EXPECT_EQ(screen.golden("gui", "frame_out.ppm", 150, 470, 660, 40), "");
    EXPECT_EQ(screen.pixel(160 + 641, 100), 0xFFFFFFu);

    page_screen::key(0x3C, 0, true);
    screen.clear();
    gui_panel_show(&page);
    page_screen::update();
    EXPECT_EQ(screen.golden("gui", "frame_qua.ppm", 150, 470, 660, 40), "");
    // The dashed outline alternates its colours pixel by pixel.
    EXPECT_EQ(screen.pixel(160 + 641, 100), 0x008000u);
    EXPECT_EQ(screen.pixel(160 + 641, 101), 0xC00000u);
}

// The 1920 x 1080 output's band is 640 x 360 from row 60, and a marker is
// drawn centred where input_mouse would send a click at it.
TEST_F(frame_page, markers_line_up_with_the_mouse_mapping)
{
    x_res = 1920;
    y_res = 1080;
    frame.assign((size_t)x_res * (size_t)y_res, 0);
    out_frame = frame.data();
    int32_t band = 0, top = 0;
    input_preview_band(band, top);
    EXPECT_EQ(band, 360);
    EXPECT_EQ(top, 60);

    gui_page_current = 2;           // SR2: target 4
    gui_preview_mouse = 1;
    input_current.target_x[4] = 960;
    input_current.target_y[4] = 540;
    screen.clear();
    page_screen::update();
    const int32_t cx = 160 + 960 * 640 / 1920, cy = 60 + 540 * 360 / 1080;
    EXPECT_NE(screen.pixel(cx, cy), 0u) << "marker centre";
    input_mouse_hit hit = input_mouse_area(cx, cy, false, false, false);
    EXPECT_EQ(hit.target, 4);
    EXPECT_NEAR(hit.x, 960, 3);
    EXPECT_NEAR(hit.y, 540, 3);
}

// Every sample of the level view's walk lies inside the frame: ASan sees
// a frame of exactly its size.
TEST(frame_page_level, the_walk_stays_inside_frames_of_every_size)
{
    const int32_t sizes[][2] = {{1, 1},    {2, 2},    {3, 1},    {1, 3},    {39, 7},     {40, 120},
                                {41, 121}, {100, 50}, {161, 119}, {640, 360}, {1920, 1080}, {2048, 7}};
    for (const auto &s : sizes) {
        std::vector<uint32_t> f((size_t)s[0] * (size_t)s[1], 0x00FF8040u);
        gui_page_frame_level_view(f.data(), s[0], s[1]);
        const picture &p = gui_page_status_picture(true);
        ASSERT_NE(p.pixels, nullptr);
        // One colour everywhere: the blue bar stands at its bin once the
        // walk takes more than a handful of samples.
        const auto *px = reinterpret_cast<const uint32_t *>(p.pixels);
        bool lit = false;
        for (int32_t c = 0; c < 148; c++)
            lit = lit || (px[33 * 152 + c] & 0xFF) >= 150;
        if ((int64_t)s[0] * s[1] >= 1600) {
            EXPECT_TRUE(lit) << s[0] << "x" << s[1];
        }
    }
    gui_page_frame_release();
}

TEST_F(frame_page, status_views_golden)
{
    // Recorded events: one in the future of the show clock stays hidden.
    records_free_all();
    records_norecord = 0;
    engine_time = 65000;
    records_add_event(1500, "fader", "50", 1);
    records_add_event(61234, "source", "down,noise", 1);
    records_add_event(3723456, "blur", "3", 1);
    midi_device_present = 1;
    midi_monitor_list = {};
    midi_monitor_list.count = 2;
    midi_monitor_list.counter = 7;
    midi_monitor_list.lines[0] = {12, 64, 4, "fader"};
    midi_monitor_list.lines[1] = {7, 127, 7, ""};
    // Five log lines after the spinner's first frame.
    while (log_spinner_index() != 0)
        engine_log("filler");
    for (int i = 0; i < 5; i++)
        engine_log("line %d", i);

    const int32_t px = status_x * 8, py = status_y * 8;
    const char *names[5] = {"status_level.ppm", "status_timeline.ppm", "status_record.ppm", "status_log.ppm",
                            "status_midi.ppm"};
    const int32_t icons[5] = {16, 55, 94, 120, 141};
    for (int32_t view = 4; view >= 0; view--) {
        screen.clear();
        page_screen::click(px + icons[view], py + 6);
        EXPECT_EQ(gui_page_status_view, view);
        page_screen::update();
        EXPECT_EQ(screen.golden("gui", names[view], px, py, 152, 48), "") << names[view];
    }
    records_free_all();
    midi_device_present = 0;
}

TEST_F(frame_page, the_log_view_scrolls_by_the_wheel_and_never_below_zero)
{
    gui_page_frame_status_select(gui_status_log);
    const int32_t px = status_x * 8 + 20, py = status_y * 8 + 20;
    page_screen::mouse(px, py, false, false, 2);
    EXPECT_EQ(gui_page_log_scroll, 2);
    page_screen::mouse(px, py, false, false, 3, true);
    EXPECT_EQ(gui_page_log_scroll, 17);
    page_screen::mouse(px, py, false, false, -40);
    EXPECT_EQ(gui_page_log_scroll, 0);

    // Scrolled past everything the log holds: nothing is drawn.
    gui_page_log_scroll = 1000000;
    page_screen::update();
    const picture &p = gui_page_status_picture(false);
    for (int64_t i = 0; i < (int64_t)p.width * p.height; i++)
        ASSERT_EQ(p.pixels[i], 0);
}

}  // namespace
