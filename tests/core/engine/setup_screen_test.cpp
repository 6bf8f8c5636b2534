// The setup road in this process, headless: keys are pushed into the key
// queue turn by turn (through the clock the loop reads at each turn's
// start) and the relaunch goes to a recorder.
#include "core/core_state.h"
#include "core/engine_clock.h"
#include "core/engine/input.h"
#include "core/engine/setup_screen.h"
#include "gui/gui_fixture.h"
#include "gui/gui_setup_screen.h"
#include "platform/plat_system.h"
#include "show/midi.h"
#include "support/setup_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

struct scripted_key {
    int turn;
    key_queue_entry key;
};

class setup_road : public testing::Test {
protected:
    static inline std::vector<scripted_key> script;
    static inline int turns;

    static uint32_t scripted_clock()
    {
        turns++;
        for (const scripted_key &k : script)
            if (k.turn == turns)
                key_queue_push(k.key);
        if (turns > 200)    // never hang a test run
            engine_state_request(engine_quitting);
        return (uint32_t)(1000 + 10 * turns);
    }
    void SetUp() override
    {
        ASSERT_TRUE(setup.lock_held);
        script.clear();
        turns = 0;
        saved_clock = engine_clock_source;
        engine_clock_source = scripted_clock;
        saved_size = {x_res, y_res};
        x_res = 960;
        y_res = 304;
    }
    void TearDown() override
    {
        engine_clock_source = saved_clock;
        x_res = saved_size[0];
        y_res = saved_size[1];
        gui_panel_release(&setup_main_panel);
        gui_items_reset();
        gui_text_reset();
    }

    setup_fixture setup;
    std::vector<std::vector<std::string>> &spawned = setup_fixture::spawned;
    run_dir_fixture run;
    pack_fixture pack{{{gui_font_name, test_font_bytes()}}};
    uint32_t (*saved_clock)();
    std::array<int32_t, 2> saved_size;
};

TEST_F(setup_road, return_starts_the_full_screen_program)
{
    script = {
        {2, {1, 0x38, 0, vk_lmenu}},    // Alt+F5: the report, with no folders here
        {3, {1, 0x3F, 0, 0x74}},
        {4, {0, 0x3F, 0, 0x74}},
        {5, {0, 0x38, 0, vk_lmenu}},
        {7, {1, 0x1C, 0, vk_return}},
    };
    engine_run_setup_gui();
    EXPECT_EQ(turns, 7);
    EXPECT_EQ(engine_state, engine_quitting);
    EXPECT_EQ(setup_page, 4);
    EXPECT_EQ(config_report_errors, 3);
    ASSERT_EQ(spawned.size(), 1u);
    EXPECT_EQ(spawned[0], (std::vector<std::string>{"fs", "fhd", "1", "sgpu"}));
    EXPECT_TRUE(setup_fixture::lock_was_free);
    EXPECT_FALSE(setup_screen_running);
}

TEST_F(setup_road, a_state_already_quitting_runs_no_turn)
{
    engine_state_request(engine_quitting);
    engine_run_setup_gui();
    EXPECT_EQ(turns, 0);
    EXPECT_TRUE(spawned.empty());
}

TEST_F(setup_road, esc_then_y_leaves_without_a_relaunch)
{
    script = {
        {2, {1, 0x01, 0, vk_escape}},
        {3, {0, 0x01, 0, vk_escape}},
        {4, {1, 0x15, 0, 'Y'}},
    };
    engine_run_setup_gui();
    EXPECT_EQ(turns, 4);
    EXPECT_EQ(engine_state, engine_quitting);
    EXPECT_TRUE(spawned.empty());
}

// M closes the MIDI inputs and looks again: the steps run on the setup
// screen's own updates, the status line tells of it, and the counter comes
// back to 0 (the screen stands still for the three seconds of the steps).
TEST_F(setup_road, m_reconnects_midi_and_the_steps_end)
{
    script = {
        {2, {1, 0x32, 0, 'M'}},
        {3, {0, 0x32, 0, 'M'}},
        {30, {1, 0x01, 0, vk_escape}},
        {31, {0, 0x01, 0, vk_escape}},
        {32, {1, 0x15, 0, 'Y'}},
    };
    log_capture log;
    engine_run_setup_gui();
    EXPECT_EQ(turns, 32);
    EXPECT_EQ(midi_reconnect_step, 0);
    EXPECT_EQ(engine_state, engine_quitting);
}

} // namespace
