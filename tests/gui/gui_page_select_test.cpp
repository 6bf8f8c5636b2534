// The page selectors on the test screen: the slot and posteffect bars with
// their link flag, the working set kept across set changes, and the set
// pages' sub-page bars and keys.
#include "gui/pages/gui_page_select.h"

#include "gui/pages/gui_page_slots.h"
#include "gui/pages/gui_pages.h"
#include "posteffects/posteffects.h"
#include "support/page_screen.h"
#include "support/test_fixtures.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

// Drives the slot and posteffect selectors with simulated clicks and keys, and a few direct calls,
// then checks the shared page state they change. Each test starts with slot 0 and set 0 chosen,
// the link off and the working set equal to set 0. Input goes through the page screen to the bars,
// and the tests read back the selected indexes, the visible panels and the bytes of the sets. The
// sets are the fixture's own buffers, lent to the program for the length of a test.
constexpr int32_t bars_x = 130, bars_y = 0;       // cells
constexpr int32_t slots_x = 101, slots_y = 8;
constexpr int32_t sets_x = 150, sets_y = 10;

// Owns the buffers that the global set pointers refer to during a test, so TearDown has to put the
// old pointers back before the vectors are destroyed.
class selectors : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (size_t k = 0; k < 4; k++) {
            // Set k is filled with k + 1, so a byte tells which set it came from: 1 for set 0, 4
            // for set 3.
            sets[k].assign((size_t)posteffect_set_size, (uint8_t)(k + 1));
            saved_sets[k] = posteffect_sets[k];
            posteffect_sets[k] = sets[k].data();
        }
        work.assign((size_t)posteffect_set_size, 0);
        saved_work = posteffect_work_set;
        posteffect_work_set = work.data();
        gui_edit_channel = 0;
        // The working set has to match the selected set from the start. A set change writes it
        // back, so zeros left here would end up in set 0.
        memcpy(work.data(), sets[0].data(), work.size());
        gui_page_slots_link = 0;
        gui_page_slot_bar.selected = gui_page_pfx_bar.selected = 0;
        for (int32_t k = 0; k < 4; k++) {
            gui_page_sub_bars[k].selected = 0;
            gui_page_set_body[k].panel = nullptr;
            gui_page_set_sub[k] = 0;
        }
        slots_shown[0] = slots_shown[1] = 0;
        slots_column = 0;
        ASSERT_TRUE(screen.setup_ok);
        screen.place(bars, gui_page_selectors_layout, bars_x, bars_y, 40, 4);
        // All five panels share one place, the four slots first and then the tool with its own
        // layout. Only slot 0 starts out shown.
        for (int32_t s = 0; s < 5; s++)
            screen.place(gui_page_slot_panels[0][s], s < 4 ? gui_page_slots_layout[0] : gui_page_slots_tool_layout[0],
                         slots_x, slots_y, 47, 33, s == 0, true);
        for (int32_t k = 0; k < 4; k++)
            screen.place(gui_page_set_pages[k], gui_page_set_layouts[k], sets_x, sets_y, 47, 55, k == 0);
        page_screen::update();
    }
    void TearDown() override
    {
        for (size_t k = 0; k < 4; k++)
            posteffect_sets[k] = saved_sets[k];
        posteffect_work_set = saved_work;
        gui_page_slots_link = 0;
    }
    // A click on region `index` of a bar drawn at cell (bars_x, row).
    static void click_bar(int32_t row, int32_t x)
    {
        // Cells are 8 pixels, and the extra 3 puts the click inside the row: click_pfx(1) lands at
        // x 130 * 8 + 140 = 1180, y 2 * 8 + 3 = 19.
        page_screen::click(bars_x * 8 + x, (bars_y + row) * 8 + 3);
    }
    // Pixel offsets into the bar, one inside each region: slots 0 to 3, then the tool.
    static void click_slot(int32_t i) { click_bar(0, std::array{30, 95, 160, 220, 270}[(size_t)i]); }
    static void click_pfx(int32_t i) { click_bar(2, std::array{40, 140, 240, 300}[(size_t)i]); }

    std::array<std::vector<uint8_t>, 4> sets;
    std::array<uint8_t *, 4> saved_sets{};
    std::vector<uint8_t> work;
    uint8_t *saved_work = nullptr;
    gui_panel bars{};
    page_screen screen;
};

TEST_F(selectors, the_link_flag_works_both_ways_and_only_the_posteffect_side_logs)
{
    gui_page_slots_link = 1;
    {
        // Each click gets its own capture, so a message from one side can't be counted for the
        // other.
        log_capture log;
        click_slot(2);
        EXPECT_FALSE(log.contains_text("dont get it"));
    }
    EXPECT_EQ(gui_page_slot_bar.selected, 2);
    EXPECT_EQ(gui_page_pfx_bar.selected, 2);
    EXPECT_EQ(gui_edit_channel, 2);
    EXPECT_EQ(slots_shown[0], 2);
    EXPECT_TRUE(gui_page_slot_panels[0][2].visible);
    EXPECT_FALSE(gui_page_slot_panels[0][0].visible);
    EXPECT_TRUE(gui_page_set_pages[2].visible);
    EXPECT_FALSE(gui_page_set_pages[0].visible);
    {
        log_capture log;
        click_pfx(1);
        EXPECT_TRUE(log.contains_text("dont get it"));
    }
    EXPECT_EQ(gui_page_pfx_bar.selected, 1);
    EXPECT_EQ(gui_page_slot_bar.selected, 1);
    EXPECT_EQ(slots_shown[0], 1);
    EXPECT_EQ(gui_edit_channel, 1);
}

TEST_F(selectors, without_the_link_and_for_the_tool_the_posteffect_set_stays)
{
    click_slot(3);
    EXPECT_EQ(slots_shown[0], 3);
    EXPECT_EQ(gui_edit_channel, 0);
    gui_page_slots_link = 1;
    // Region 4 is the tool. There are only four posteffect sets, so even with the link on it has
    // no set to bring along.
    click_slot(4);
    EXPECT_EQ(slots_shown[0], 4);
    EXPECT_TRUE(gui_page_slot_panels[0][4].visible);
    EXPECT_EQ(gui_edit_channel, 0);
    EXPECT_EQ(gui_page_pfx_bar.selected, 0);
}

TEST_F(selectors, a_set_change_stores_the_working_set_first)
{
    // Routing copies the selected set in and out around every event; a set
    // change from the posteffect pages' keys finds edits in the working set.
    work[10] = 0x55;
    gui_page_slots_select_pfx(3);
    EXPECT_EQ(sets[0][10], 0x55);
    EXPECT_EQ(gui_edit_channel, 3);
    EXPECT_EQ(work[10], 4);     // set 4's bytes
    EXPECT_EQ(gui_text_screen.foreground[14], 0xC8C8C8u);
    // The working set holds set 3's bytes by now, so 4 is stored back there before set 1's 2 is
    // loaded.
    click_pfx(1);
    EXPECT_EQ(sets[3][10], 4);
    EXPECT_EQ(work[10], 2);
}

TEST_F(selectors, alt_f12_shows_the_pipeline_page_and_f12_alone_does_not)
{
    // 0x58 is the scan code of F12, and the last argument of the later calls holds Alt down.
    page_screen::key(0x58);
    EXPECT_EQ(gui_page_sub_bars[0].selected, 0);
    EXPECT_EQ(gui_page_set_body[0].panel, nullptr);
    page_screen::key(0x58, 0, false, true);
    EXPECT_EQ(gui_page_sub_bars[0].selected, 4);
    EXPECT_EQ(gui_page_set_sub[0], 4);
    EXPECT_EQ(gui_page_set_body[0].panel, &gui_page_sub_pages[4]);
    page_screen::key(0x43, 0, false, true);     // Alt+F9: the first stage panel
    EXPECT_EQ(gui_page_set_body[0].panel, &gui_page_sub_pages[0]);
    // The other set pages keep their own choice.
    EXPECT_EQ(gui_page_set_sub[1], 0);
    EXPECT_EQ(gui_page_set_body[1].panel, nullptr);
}

TEST_F(selectors, the_page_frame_outlines_in_the_set_colour)
{
    screen.clear();
    gui_page_border_paint(sets_x * 8, sets_y * 8, nullptr);
    // Set 0 is being edited, so the outline has its colour. The frame is 376 by 432 pixels: offset
    // 375, 431 is its last corner and 376 is already outside.
    EXPECT_EQ(screen.pixel(sets_x * 8, sets_y * 8 + 8), 0xC00000u);
    EXPECT_EQ(screen.pixel(sets_x * 8 + 375, sets_y * 8 + 431), 0xC00000u);
    EXPECT_EQ(screen.pixel(sets_x * 8 + 376, sets_y * 8 + 431), 0u);
}

}  // namespace
