// Window events: SDL events become window-event records and keys; the
// queue's bound; dropped presets; the drain.
#include "core/config.h"
#include "core/core_state.h"
#include "core/disk.h"
#include "core/engine_clock.h"
#include "core/engine/event_queue.h"
#include "core/engine/frame_tick.h"
#include "core/engine/input.h"
#include "core/engine_settings.h"
#include "core/engine/output.h"
#include "platform/plat_keys.h"
#include "platform/plat_video.h"
#include "show/midi.h"
#include "show/records.h"
#include "support/test_fixtures.h"

#include <gtest/gtest.h>

namespace {

// Pushes made-up platform events and follows them through the engine's two stages. event_pump
// takes events from the platform queue: keys go to the key queue, while Print Screen, Escape, a
// close and a dropped file take effect during the pump itself. Mouse and focus events become
// records that wait in event_queue until event_queue_drain applies them at the time it is given.
// Tests must therefore push, pump and, for mouse and focus, drain, in that order. All of this
// state is global, so SetUp and TearDown both empty the queues, the config and the pending launch.
class event_test : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(plat_video_init());
        plat_events_flush();
        event_queue_clear();
        // key_queue_take needs somewhere to put the keys, so the leftovers land in an array nobody
        // reads. Without this, keys from an earlier test would upset the exact count that the scan
        // code test expects.
        key_queue_entry drop[key_queue_max];
        key_queue_take(drop);
        config_clear();
        setup_mode = 0;
        engine_loop_active = true;
        engine_state_restart();
        snap_request = 0;
        launcher_pending = {};
        records_recording = 1;
        records_norecord = 0;
        records_free_all();
    }
    void TearDown() override
    {
        plat_events_flush();
        event_queue_clear();
        engine_loop_active = false;
        engine_state_restart();
        setup_mode = 1;
        config_clear();
        launcher_pending = {};
        records_free_all();
    }
    // The ASSERT returns from this helper alone, so a refused push marks the test failed but its
    // body carries on. The default buttons value of 0 means that no button is held, which the
    // middle button test relies on.
    static void push_motion(int32_t x, int32_t y, uint32_t buttons = 0)
    {
        plat_event e;
        e.kind = plat_event_mouse_motion;
        e.x = x;
        e.y = y;
        e.buttons = buttons;
        ASSERT_TRUE(plat_event_push(e));
    }
    // A name the platform doesn't know gives scan code 0 and fails here with the name printed, so
    // a misspelt key isn't mistaken for a fault in the pump.
    static void push_key(const char *name, bool down)
    {
        plat_event e;
        e.kind = plat_event_key;
        e.scancode = plat_key_scancode_from_name(name);
        e.pressed = down;
        ASSERT_NE(e.scancode, 0) << name;
        ASSERT_TRUE(plat_event_push(e));
    }
    static void push_drop(const std::string &path)
    {
        plat_event e;
        e.kind = plat_event_drop_file;
        e.path = path;
        ASSERT_TRUE(plat_event_push(e));
    }
};

TEST_F(event_test, the_1025th_event_stays_in_sdls_queue)
{
    // One motion more than the queue holds. Every queued event has i below 2000, so x equals i and
    // y is 0, which lets the loop below compare the low 16 bits of lparam with i. A bound above
    // 2000 would break that comparison.
    for (int i = 0; i < event_queue_max + 1; i++)
        push_motion(i % 2000, i / 2000);
    event_pump();
    ASSERT_EQ(event_queue.count, event_queue_max);
    EXPECT_EQ(plat_events_waiting(), 1);
    for (int i = 0; i < event_queue_max; i++)
        ASSERT_EQ(event_queue.events[i].lparam & 0xFFFF, (uint64_t)i);
    // The drain applies the records in order, so the mouse ends at the x of the last queued
    // motion, event_queue_max - 1. With the queue empty again, the second pump can fetch the
    // motion left behind.
    event_queue_drain(0);
    EXPECT_EQ(event_queue.count, 0);
    EXPECT_EQ(mouse_state.x, event_queue_max - 1);
    event_pump();
    EXPECT_EQ(event_queue.count, 1);
    EXPECT_EQ(plat_events_waiting(), 0);
}

// Several rows come in pairs that only the flags or the virtual key tell apart. Return and Keypad
// Enter share scan 0x1C and key 0x0D and differ in the extended flag; Home and Keypad 7 share 0x47
// but differ in both flag and virtual key.
TEST_F(event_test, keys_carry_set1_scan_codes_extended_bit_and_virtual_keys)
{
    static const struct {
        const char *name;
        uint8_t scan, flags, vk;
    } cases[] = {
        {"A", 0x1E, 0, 'A'},           {"1", 0x02, 0, '1'},           {"Return", 0x1C, 0, 0x0D},
        {"Keypad Enter", 0x1C, 1, 0x0D}, {"Left Ctrl", 0x1D, 0, 0xA2},  {"Right Ctrl", 0x1D, 1, 0xA3},
        {"Left Alt", 0x38, 0, 0xA4},    {"Right Alt", 0x38, 1, 0xA5},  {"Left Shift", 0x2A, 0, 0xA0},
        {"Right", 0x4D, 1, 0x27},       {"Home", 0x47, 1, 0x24},       {"Keypad 7", 0x47, 0, 0x67},
        {"'", 0x28, 0, 0xDE},           {"F10", 0x44, 0, 0x79},        {"Left GUI", 0x5B, 1, 0x5B},
    };
    for (const auto &c : cases) {
        push_key(c.name, true);
        push_key(c.name, false);
    }
    event_pump();
    key_queue_entry keys[key_queue_max];
    // Each case gives two entries, so 15 rows make 30. This has to be an ASSERT, since the loop
    // reads keys up to index 29, and key_queue_max must not be smaller than the count.
    ASSERT_EQ(key_queue_take(keys), 2 * (int)std::size(cases));
    for (size_t i = 0; i < std::size(cases); i++) {
        SCOPED_TRACE(cases[i].name);
        const key_queue_entry &down = keys[2 * i], &up = keys[2 * i + 1];
        EXPECT_EQ(down.pressed, 1);
        EXPECT_EQ(up.pressed, 0);
        EXPECT_EQ(down.scan, cases[i].scan);
        EXPECT_EQ(down.flags, cases[i].flags);
        EXPECT_EQ(down.vk, cases[i].vk);
    }
}

TEST_F(event_test, print_screen_and_escape_act_at_once)
{
    push_key("PrintScreen", true);
    event_pump();
    EXPECT_EQ(snap_request, 1);

    push_key("Escape", true);
    event_pump();
    EXPECT_EQ(engine_state, engine_quitting);

    // Quitting is a state that Escape can't change, so without this restart the quit_js line would
    // have no visible effect.
    engine_state_restart();
    config_add_line("quit_js=quit");
    push_key("Escape", true);
    event_pump();
    EXPECT_EQ(engine_state, engine_quit_script);
}

TEST_F(event_test, closing_the_window_asks_first_unless_fastquit)
{
    plat_event close;
    close.kind = plat_event_close;
    plat_event_push(close);
    event_pump();
    EXPECT_EQ(engine_state, engine_quit_asked);

    engine_state_restart();
    config_add_line("fastquit");
    plat_event_push(close);
    event_pump();
    EXPECT_EQ(engine_state, engine_quitting);
}

// The engine is already quitting before the events arrive. Neither the question, the quit script
// nor a second quit may replace that state, whichever config line is active.
TEST_F(event_test, esc_and_close_never_leave_quitting)
{
    plat_event close;
    close.kind = plat_event_close;
    for (const char *config : {"", "fastquit", "quit_js=quit"}) {
        // Clearing first keeps the lines from piling up, so each round tests one setting alone.
        config_clear();
        if (*config)
            config_add_line(config);
        engine_state_request(engine_quitting);
        push_key("Escape", true);
        plat_event_push(close);
        event_pump();
        EXPECT_EQ(engine_state, engine_quitting) << config;
    }
}

// The press makes one record and the release makes none, hence the count of 1. The release shows
// only when a later mouse message arrives with its own button state: the motion to 5, 6 carries no
// buttons, so middle falls to 0.
TEST_F(event_test, middle_button_release_waits_for_the_next_mouse_message)
{
    plat_event e;
    e.kind = plat_event_mouse_button;
    e.buttons = plat_button_middle;
    e.pressed = 1;
    plat_event_push(e);
    e.pressed = 0;
    plat_event_push(e);
    event_pump();
    ASSERT_EQ(event_queue.count, 1);
    event_queue_drain(0);
    EXPECT_EQ(mouse_state.middle, 1);
    push_motion(5, 6);
    event_pump();
    event_queue_drain(0);
    EXPECT_EQ(mouse_state.middle, 0);
    EXPECT_EQ(mouse_state.y, 6);
}

TEST_F(event_test, wheel_turns_into_notches)
{
    plat_event e;
    e.kind = plat_event_mouse_wheel;
    e.wheel = -2;
    plat_event_push(e);
    event_pump();
    event_queue_drain(0);
    EXPECT_EQ(mouse_state.wheel, -2);
}

// Only the last extension counts, in either letter case: a.crs.txt is ignored and A.CRS is read.
// The payload is the file's text with its line ends unchanged.
TEST_F(event_test, dropped_presets_by_extension)
{
    temp_dir dir;
    write_text(dir.file("A.CRS"), "00:00:01.000,source,down,black\r\n");
    write_text(dir.file("a.crs.txt"), "not a preset");
    push_drop(dir.file("a.crs.txt"));
    event_pump();
    EXPECT_FALSE(launcher_pending.set);

    log_capture log;
    // A marker value: the drop must fill the payload and leave due as it was.
    launcher_pending.due = 77;
    push_drop(dir.file("A.CRS"));
    event_pump();
    ASSERT_TRUE(launcher_pending.set);
    EXPECT_EQ(launcher_pending.payload, "00:00:01.000,source,down,black\r\n");
    EXPECT_EQ(launcher_pending.due, 77);
    EXPECT_TRUE(log.contains("PRESET DROP " + dir.file("A.CRS")));
}

// The dropped preset reaches the show: the next frame tick puts its lines
// in the list, timed from that turn, and runs those already due.
TEST_F(event_test, a_dropped_preset_plays_at_the_next_frame_tick)
{
    temp_dir dir;
    write_text(dir.file("drop.crs"), "log,dropped and played\r\n+1000,log,a second later\r\n");
    push_drop(dir.file("drop.crs"));
    event_pump();
    frame_tick_call_table saved = frame_tick_calls;
    // This fixture installs no fake calls, so the mixer step is replaced by one that does nothing.
    // The table is put back before the checks, because a failing ASSERT would leave the test
    // early.
    frame_tick_calls.mix = [](int32_t) {};
    log_capture log;
    // The tick's time becomes the base of the preset's lines. The first is due at 5000 and runs in
    // this tick; +1000 gives 6000, so the second stays in the list undone.
    engine_time = 5000;
    engine_frame_tick();
    frame_tick_calls = saved;
    EXPECT_TRUE(log.contains("dropped and played"));
    EXPECT_FALSE(launcher_pending.set);
    const record_event *later = nullptr;
    for (const record_event *e = records_head.next; e; e = e->next)
        if (e->argument && std::string(e->argument) == "a second later")
            later = e;
    ASSERT_NE(later, nullptr);
    EXPECT_EQ(later->time, 6000);
    EXPECT_EQ(later->done, 0);
}

// A failed read keeps the payload that was already pending. The drop is logged as well as the read
// error, so a PRESET DROP line alone doesn't prove that the preset was loaded.
TEST_F(event_test, a_dropped_preset_that_cannot_be_read_publishes_nothing)
{
    temp_dir dir;
    log_capture log;
    launcher_pending_drop("kept");
    push_drop(dir.file("gone.crs"));
    event_pump();
    EXPECT_EQ(launcher_pending.payload, "kept");
    EXPECT_TRUE(log.contains("FILEREAD ERROR: " + dir.file("gone.crs")));
    EXPECT_TRUE(log.contains("PRESET DROP " + dir.file("gone.crs")));
}

// Activation is at 1000. A loss at 1400, 400 later, keeps the display, while one at 1500, 500
// later, releases it, so the limit lies above 400 and no higher than 500. Restoring the window
// takes the display back.
TEST_F(event_test, focus_loss_soon_after_activation_keeps_the_gui_display)
{
    engine_settings_record saved = engine_settings;
    engine_settings.display_primary = display_gui;
    engine_settings.display_secondary = display_output;
    engine_settings.gui_windowed = 0;
    engine_settings.gui_only = 0;
    gui_display_released = 0;
    // Each event gets its own pump and drain, so it is handled at its own time instead of sharing
    // one with the others.
    auto window_event = [](plat_event_kind kind, int32_t now) {
        plat_event e;
        e.kind = kind;
        plat_event_push(e);
        event_pump();
        event_queue_drain(now);
    };
    window_event(plat_event_focus_gained, 1000);
    window_event(plat_event_focus_lost, 1400);
    EXPECT_EQ(gui_display_released, 0);
    window_event(plat_event_focus_lost, 1500);
    EXPECT_EQ(gui_display_released, 1);
    window_event(plat_event_restored, 1600);
    EXPECT_EQ(gui_display_released, 0);
    output_release_list();
    engine_settings = saved;
}

// The case of the name and of the wanted extension are both ignored. A name without a dot has no
// extension, even when the whole name equals the one asked for.
TEST(disk, file_has_extension_ignores_letter_case)
{
    EXPECT_TRUE(file_has_extension("A.CRS", "crs"));
    EXPECT_TRUE(file_has_extension("/x/y.Crs", "CRS"));
    EXPECT_FALSE(file_has_extension("a.crs.txt", "crs"));
    EXPECT_FALSE(file_has_extension("crs", "crs"));
    EXPECT_FALSE(file_has_extension("", "crs"));
}

}   // namespace
