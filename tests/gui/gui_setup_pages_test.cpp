/*
 * Drives the setup screen through keys, clicks and direct calls, then reads back its globals,
 * glyph cells and pixels. A key or button only records a question or an answer; the screen's
 * update acts on it later, by quitting, saving or dropping the question, while Enter, Space and
 * the watch button relaunch at once. The fixture's clock stands at 100000, which is why that
 * number turns up as a time stamp. The MIDI tests fill the device and monitor globals by hand and
 * put them back, since these outlast a test.
 */
#include "core/engine/config_keys.h"
#include "core/core_state.h"
#include "core/engine_clock.h"
#include "core/engine/setup_screen.h"
#include "gui/gui_setup_screen.h"
#include "gui/gui_states.h"
#include "gui_fixture.h"
#include "platform/plat_system.h"
#include "show/midi.h"
#include "support/setup_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

namespace {

// The setup screen as gui_setup builds it, on a bitmap large enough for
// the page canvas and the MIDI monitor; the relaunch goes to a recorder.
class setup_pages : public testing::Test {
protected:
    // Built here and not as a plain member, so that the setup state and the run folder exist
    // before the screen does.
    void SetUp() override { gui = std::make_unique<gui_fixture>(960, 640); }
    void TearDown() override
    {
        // The bitmap and screen go first, then the items of the main panel, which is a global and
        // would otherwise keep them for the next test.
        gui.reset();
        gui_panel_release(&setup_main_panel);
    }
    // Reads count glyph cells to the right of the given cell as text; blank cells come back as
    // spaces, which the tests use to check that a label was wiped.
    std::string row_text(int32_t column, int32_t row, int32_t count)
    {
        std::string s;
        for (int32_t i = 0; i < count; i++)
            s += (char)gui->glyph_at(column + i, row);
        return s;
    }

    setup_fixture setup;
    std::vector<std::vector<std::string>> &spawned = setup_fixture::spawned;
    run_dir_fixture run;
    std::unique_ptr<gui_fixture> gui;
};

TEST_F(setup_pages, setup_main_holds_its_items_in_order)
{
    ASSERT_TRUE(gui->setup_ok);
    EXPECT_EQ(setup_main_panel.name, "SETUP MAIN");
    EXPECT_EQ(setup_main_panel.width, 120);
    EXPECT_EQ(setup_main_panel.height, 100);
    EXPECT_EQ(setup_main_panel.visible, 1);
    ASSERT_NE(gui_screen_list, nullptr);
    EXPECT_EQ(gui_screen_list->panel, &setup_main_panel);
    // Kind, column and row of each item in list order. The order matters, as events and painting
    // walk the same list.
    std::vector<std::array<int32_t, 3>> items;
    for (gui_item *item = setup_main_panel.first; item; item = item->next)
        if (item->kind != 6)    // the credit line stands only at Christmas
            items.push_back({item->kind, item->x, item->y});
    EXPECT_EQ(items, (std::vector<std::array<int32_t, 3>>{
                         {11, 0, 0}, {20, 0, 0}, {4, 1, 36}, {19, 98, 36}, {3, 57, 36}}));
    EXPECT_EQ(row_text(1, 36, 10), "fullscreen");
}

// tm_mon counts from 0, so 11 is December and 10 is November. Both end days belong to the season.
TEST(setup_credit_season, from_23_to_27_december)
{
    struct {
        int month, day;
        bool shown;
    } cases[] = {{11, 22, false}, {11, 23, true}, {11, 27, true}, {11, 28, false}, {10, 25, false}};
    for (const auto &c : cases) {
        std::tm t{};
        t.tm_mon = c.month;
        t.tm_mday = c.day;
        EXPECT_EQ(setup_credit_season(t), c.shown) << c.month << "/" << c.day;
    }
}

// Each row starts from a known question and no answer, sends one key and checks the whole outcome.
// A pending question changes the meaning of keys: Esc asks to leave when there is none and answers
// no when there is one, and Ctrl+R does not replace it. An answer leaves the question standing,
// because the update needs to know what was answered.
TEST_F(setup_pages, keys_of_the_panel)
{
    constexpr int32_t esc = 1, f5 = 0x3F;
    struct {
        const char *what;
        uint8_t question_before;
        int32_t vk, scan;
        bool ctrl, alt;
        uint8_t question, answer, step;
        size_t spawns;
    } cases[] = {
        {"Enter relaunches", 0, 13, 0x1C, false, false, setup_forget_exit, 0, 0, 1},
        {"Space relaunches", 0, 32, 0x39, false, false, setup_forget_exit, 0, 0, 1},
        {"Enter with Alt relaunches too", 0, 13, 0x1C, false, true, setup_forget_exit, 0, 0, 1},
        {"Ctrl+S asks save and exit", 0, 'S', 0x1F, true, false, setup_save_exit, 0, 0, 0},
        {"Ctrl+R asks save and run", 0, 'R', 0x13, true, false, setup_save_run, 0, 0, 0},
        {"Ctrl+R keeps a pending question", 1, 'R', 0x13, true, false, setup_save_exit, 0, 0, 0},
        {"Ctrl+Alt+S does nothing", 0, 'S', 0x1F, true, true, 0, 0, 0, 0},
        {"Esc asks to leave", 0, 27, esc, false, false, setup_forget_exit, 0, 0, 0},
        {"Esc answers no", 2, 27, esc, false, false, setup_save_run, setup_no, 0, 0},
        {"Y answers yes", 1, 'Y', 0x15, false, false, setup_save_exit, setup_yes, 0, 0},
        {"n answers no", 1, 'n', 0x31, false, false, setup_save_exit, setup_no, 0, 0},
        {"M reconnects MIDI", 0, 'M', 0x32, false, false, 0, 0, 1, 0},
        {"Alt+Ctrl+F5 does nothing", 0, 0x74, f5, true, true, 0, 0, 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        spawned.clear();
        // The relaunch rows leave the engine quitting, so each row sets it running again.
        engine_state_restart();
        setup_question = c.question_before;
        setup_answer = setup_no_answer;
        midi_reconnect_step = 0;
        gui_fixture::key(c.vk, c.scan, c.ctrl, c.alt);
        EXPECT_EQ(setup_question, c.question);
        EXPECT_EQ(setup_answer, c.answer);
        EXPECT_EQ(midi_reconnect_step, c.step);
        EXPECT_EQ(spawned.size(), c.spawns);
        // A relaunch is the one case here that ends the running engine at once; a question alone
        // has to leave it running.
        EXPECT_EQ(engine_state, c.spawns ? engine_quitting : engine_running);
        // None of these keys may change the page; for F5 this shows that Ctrl held with Alt blocks
        // the switch.
        EXPECT_EQ(setup_page, 0);
    }
}

// The answers act on the setup screen's own update, though no panel shows
// the status line.
TEST_F(setup_pages, answered_questions_act_on_the_next_update)
{
    constexpr int32_t esc = 1;
    // With no question pending the update has to do nothing.
    setup_screen_gui_update();
    EXPECT_EQ(engine_state, engine_running);

    // Save and exit answered with no: the engine runs on and the question is cleared, ready for
    // the next one.
    gui_fixture::key('S', 0x1F, true);
    gui_fixture::key('N', 0x31);
    setup_screen_gui_update();
    EXPECT_EQ(engine_state, engine_running);
    EXPECT_EQ(setup_question, setup_no_question);

    // Esc and then Y leaves without a relaunch.
    gui_fixture::key(27, esc);
    gui_fixture::key('Y', 0x15);
    setup_screen_gui_update();
    EXPECT_EQ(engine_state, engine_quitting);
    EXPECT_TRUE(spawned.empty());

    engine_state_restart();
    // The same question answered with yes: besides quitting, it writes the settings file into the
    // test's run folder.
    gui_fixture::key('S', 0x1F, true);
    gui_fixture::key('Y', 0x15);
    setup_screen_gui_update();
    EXPECT_EQ(engine_state, engine_quitting);
    EXPECT_TRUE(std::filesystem::exists(run.path() / "morphotrack.ini"));

    engine_state_restart();
    // The key sets the step to 1 and a single update moves it on to 2.
    gui_fixture::key('M', 0x32);
    setup_screen_gui_update();
    EXPECT_EQ(midi_reconnect_step, 2);
}

TEST_F(setup_pages, alt_f5_builds_the_report_once)
{
    gui_fixture::key(0x74, 0x3F, false, true);
    EXPECT_EQ(setup_page, 4);
    EXPECT_EQ(config_report_time, 100000);
    EXPECT_EQ(config_report_errors, 3);     // no avi, snap or states folder here
    EXPECT_EQ(setup_page_tabs.selected, 4);
    EXPECT_EQ(setup_page_tabs.repaint, gui_repaint_count);
    EXPECT_EQ(setup_page_canvas.cell_repaint, gui_repaint_count);

    // Cleared so that the second key press can be seen to ask for a repaint, although the later
    // clock must not give the report a new time.
    setup_page_tabs.repaint = 0;
    engine_time = 200000;
    gui_fixture::key(0x74, 0x3F, false, true);
    EXPECT_EQ(config_report_time, 100000);  // the page was current: no rebuild
    EXPECT_EQ(setup_page_tabs.repaint, gui_repaint_count);

    // Alt+F1 goes back to page 0, which shows its panel and hides that of page 4.
    gui_fixture::key(0x70, 0x3B, false, true);
    EXPECT_EQ(setup_page, 0);
    EXPECT_EQ(setup_page_panels[0].visible, 1);
    EXPECT_EQ(setup_page_panels[4].visible, 0);
}

// The reveal depends on the time since the report was built, so the test moves the clock and not
// the report. 2799 is the last moment before the end and already shows 70 lines; from 2800 on a
// paint leaves the reveal alone and asks for no further repaint.
TEST_F(setup_pages, the_report_rises_into_view)
{
    gui_setup_screen_page(4);
    engine_time = config_report_time + 2799;
    gui_setup_screen_status_cells(0, 0, &setup_page_canvas);
    EXPECT_EQ(config_report_reveal, 70);
    setup_page_canvas.cell_repaint = 0;
    gui_setup_screen_status_cells(0, 0, &setup_page_canvas);
    // 70 lines revealed: the report starts at row 3, one line every other row.
    EXPECT_EQ(row_text(5, 3, 10), "*** CONFIG");
    EXPECT_EQ(row_text(5, 7, 10), "* INVALID ");
    EXPECT_EQ(gui->glyph_at(2, 70), 147);
    engine_time = config_report_time + 2800;
    setup_page_canvas.cell_repaint = 0;
    gui_setup_screen_status_cells(0, 0, &setup_page_canvas);
    EXPECT_EQ(config_report_reveal, 70);
    EXPECT_EQ(setup_page_canvas.cell_repaint, 0);

    // Any other page clears the canvas.
    gui_setup_screen_page(1);
    gui_setup_screen_status_cells(0, 0, &setup_page_canvas);
    EXPECT_EQ(row_text(5, 3, 10), std::string(10, ' '));
    EXPECT_EQ(setup_report_cleared, 0);
}

TEST_F(setup_pages, full_screen_switch_shows_the_display_selector)
{
    ASSERT_NE(setup_display_item, nullptr);
    gui_update();   // the selector prints its label on its first update
    EXPECT_EQ(row_text(101, 36, 7), "primary");
    // Pixel (10, 291), just inside the switch at cell (1, 36).
    gui_fixture::mouse(1 * 8 + 2, 36 * 8 + 3, true);      // a click on the switch
    EXPECT_EQ(setup_fullscreen, 0);
    EXPECT_EQ(setup_display_item->visible, 0);
    EXPECT_EQ(row_text(101, 36, 7), std::string(7, ' '));
    // In a window the words start with win and carry no display number, unlike the full screen
    // words of the watch button test.
    EXPECT_EQ(setup_relaunch_words(), (std::vector<std::string>{"win", "fhd", "sgpu"}));
    gui_setup_screen_set_fullscreen(1);
    EXPECT_EQ(setup_display_item->visible, 1);
    EXPECT_EQ(setup_fullscreen, 1);
}

// The click lands on the kind-3 item at cell (57, 36). Displays count from 0 inside and from 1 in
// the words, so display 1 is passed on as 2.
TEST_F(setup_pages, watch_button_relaunches)
{
    setup_display = 1;
    gui_fixture::mouse(57 * 8 + 12, 36 * 8 + 3, true);
    ASSERT_EQ(spawned.size(), 1u);
    EXPECT_EQ(spawned[0], (std::vector<std::string>{"fs", "fhd", "2", "sgpu"}));
    EXPECT_EQ(engine_state, engine_quitting);
}

// A new question is stamped with the current time. The second call comes while the first question
// is unanswered and must not replace it.
TEST_F(setup_pages, question_buttons)
{
    gui_setup_screen_question(1);
    EXPECT_EQ(setup_question, setup_save_run);
    EXPECT_EQ(setup_question_time, 100000);
    gui_setup_screen_question(0);
    EXPECT_EQ(setup_question, setup_save_run);
}

// The MIDI monitor, on the device state the page reads.
class setup_midi_page : public setup_pages {
protected:
    // The MIDI state is cleared first, then the base class has to be called, or the screen and the
    // main panel would not be released.
    void TearDown() override
    {
        midi_device_present = 0;
        midi_monitor_list = {};
        setup_pages::TearDown();
    }
    uint32_t pixel(int32_t x, int32_t y) { return gui->pixel(x, y); }
};

// The monitor paints when called at (728, 72), as in the tests below; at (0, 0) it has to leave
// both the bitmap and the dirty list untouched.
TEST_F(setup_midi_page, paints_only_at_its_place)
{
    gui_dirty_list.count = 0;
    gui_setup_screen_midi_monitor(0, 0, &setup_midi_canvas);
    EXPECT_EQ(gui_dirty_list.count, 0);
    EXPECT_EQ(pixel(10, 30), bitmap_blank);
}

TEST_F(setup_midi_page, without_a_device_it_asks_for_one)
{
    gui_setup_screen_midi_monitor(728, 72, &setup_midi_canvas);
    EXPECT_EQ(pixel(728 + 5, 72 + 3), 0x80C0FFu);       // the light-blue strip
    // Counts pixels of the text colour in the message's area, so the test does not depend on exact
    // letter shapes.
    int orange = 0;
    for (int32_t y = 93; y < 99; y++)
        for (int32_t x = 734; x < 900; x++)
            orange += pixel(x, y) == 0xC04020u;
    EXPECT_GT(orange, 20);
}

// Both keys listen to controller 7 and both are marked as seen, but the text is that of the other
// key, without its midi_ prefix. No enabled key has 9, so the second line's translation stays
// empty.
TEST_F(setup_midi_page, messages_and_their_translation)
{
    config_key *mixer = &config_keys_midi_mixer[4], *other = &config_keys_midi_other[0];
    // Guards the table index: the expected translation holds only while this key is first in its
    // table.
    ASSERT_STREQ(other->key, "midi_snap_screen");
    mixer->enabled = other->enabled = 1;
    mixer->value = other->value = 7;
    midi_device_present = 1;
    midi_monitor_list.count = 2;
    midi_monitor_list.counter = 5;
    midi_monitor_list.lines[0].controller = 7;
    midi_monitor_list.lines[1].controller = 9;
    gui_setup_screen_midi_translate(2, &setup_midi_translate_callback);
    EXPECT_STREQ(midi_monitor_list.lines[0].translation, "snap_screen");
    EXPECT_STREQ(midi_monitor_list.lines[1].translation, "");
    EXPECT_EQ(mixer->seen, 1);
    EXPECT_EQ(other->seen_time, 100000);
    EXPECT_EQ(setup_midi_canvas.pixel_repaint, gui_repaint_count);

    gui_setup_screen_midi_monitor(728, 72, &setup_midi_canvas);
    // The second message has no translation: a black band in its column.
    for (int32_t x = 808; x < 948; x += 20)
        EXPECT_EQ(pixel(x, 72 + 28 + 2), 0u) << x;
    // The first message's row, 7 pixels above the second; some white pixels are enough to show
    // that its text was drawn.
    int white = 0;
    for (int32_t x = 739; x < 751; x++)
        white += pixel(x, 72 + 21 + 2) == 0xFFFFFFu;
    EXPECT_GT(white, 0);
    // The key tables are globals, so both keys are switched off again.
    mixer->enabled = other->enabled = 0;
}

// Names have a fixed width: 30 characters are cut to 25 and abc gets 22 spaces. The index right
// after the last device reads none, and indexes further out give 25 spaces.
TEST_F(setup_midi_page, device_names_are_25_characters)
{
    midi_device_caps devices[2] = {{"123456789012345678901234567890"}, {"abc"}};
    midi_device_list saved = midi_input_devices;
    midi_input_devices.count = 2;
    midi_input_devices.devices = devices;
    EXPECT_STREQ(gui_setup_screen_midi_list1_name(0), "1234567890123456789012345");
    EXPECT_EQ(std::string(gui_setup_screen_midi_list1_name(1)), "abc" + std::string(22, ' '));
    // Index 2 equals the device count.
    EXPECT_EQ(std::string(gui_setup_screen_midi_list1_name(2)), "none" + std::string(21, ' '));
    EXPECT_EQ(std::string(gui_setup_screen_midi_list1_name(99)), std::string(25, ' '));
    // The list points at a local array, so the old list has to be back before the test returns.
    midi_input_devices = saved;
}

// Step 20 is the end of the sequence that the M key starts at 1; the callback sets it back to 0,
// the idle state.
TEST_F(setup_midi_page, reconnect_ends_at_step_20)
{
    midi_reconnect_step = 20;
    gui_setup_screen_midi_reconnect(2, &setup_midi_reconnect_callback);
    EXPECT_EQ(midi_reconnect_step, 0);
}

} // namespace
