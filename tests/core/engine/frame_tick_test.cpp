// The frame tick with fake show control and mixer calls: the order of its
// steps, the due events, the channel rotation and Print Screen.
#include "core/core_state.h"
#include "core/engine_clock.h"
#include "core/engine/engine_loop.h"
#include "core/engine_settings.h"
#include "core/engine/engine_thread.h"
#include "core/engine/source_registry.h"
#include "mixer/mixer.h"
#include "core/engine/frame_tick.h"
#include "core/engine/input.h"
#include "gui/gui.h"
#include "gui/pages/gui_pages.h"
#include "gui/pages/tools.h"
#include "mixer/mixer.h"
#include "posteffects/posteffects.h"
#include "show/audio.h"
#include "show/midi.h"
#include "show/records.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Runs engine_frame_tick with a table of fake calls that write a line of text into one shared
// list, so a test can compare the order and arguments of a whole tick. The fixture starts each
// test at time 1000 with the previous frame at 960, making a frame of 40. A test then sets up
// requests, events or input, runs the tick and checks both the list and the global state. Fake
// events still go into the real record list, so sorting and the walk over due events are
// exercised. Since adding an event also writes a line, tests clear the list between setup and
// tick.
std::vector<std::string> calls;             // what the fakes saw, in order
// An optional hook that lets a test act in the middle of the event walk. It is empty unless a test
// sets it, and the fixture clears it before and after each test.
std::function<void(record_event *)> on_execute;

// Noted, then added to the show control's own list.
void fake_add_event(int32_t time, const char *command, const char *argument, uint8_t done)
{
    // A null argument is noted as empty text. The space after the command stays, which is why
    // expected lines such as "add ahead " end in a blank.
    calls.push_back(std::string("add ") + command + " " + (argument ? argument : ""));
    records_add_event(time, command, argument ? argument : "", done);
}

// The fake leaves the event's done mark alone, so when a later tick doesn't run an event again,
// that isn't the fake's doing.
void fake_execute(record_event *e)
{
    calls.push_back(std::string("execute ") + e->command);
    if (on_execute)
        on_execute(e);
}

// The entries are matched to the table's members by position, so their order must follow the
// declaration. Copy and swap have the same signature, and exchanging them would still compile. The
// trigger fake always reports 1, and only the command "set" is classed as a trigger command.
const frame_tick_call_table fake_calls = {
    [] { calls.push_back("quit script"); },
    [] { calls.push_back("audio"); },
    [](int32_t, int32_t, int32_t) { calls.push_back("launchpad"); },
    [] { calls.push_back("notes"); },
    [](uint8_t c, uint8_t v) { calls.push_back("controller " + std::to_string(c) + "=" + std::to_string(v)); },
    fake_add_event,
    [](records_trigger *) -> uint8_t { calls.push_back("trigger"); return 1; },
    [](record_event *e) -> int32_t { return strcmp(e->command, "set") == 0; },
    [](record_event *) {},
    fake_execute,
    [](int32_t) { calls.push_back("mix"); },
    [](uint8_t a, uint8_t b, uint8_t) { calls.push_back("copy " + std::to_string(a) + ">" + std::to_string(b)); },
    [](uint8_t a, uint8_t b, uint8_t) { calls.push_back("swap " + std::to_string(a) + "," + std::to_string(b)); },
};

class frame_tick_test : public ::testing::Test {
protected:
    // Copied when the fixture object is built, which happens anew for each test and before SetUp,
    // so TearDown can undo any setting that a test changes.
    engine_settings_record saved_settings = engine_settings;
    mixer_channel saved_channels[mixer_channel_rows];
    void SetUp() override
    {
        // A byte copy saves the rows with their pointers but not the blocks these point to. A test
        // that writes into a channel's existing parameter block would have to restore it itself.
        memcpy(saved_channels, mixer_channels, sizeof saved_channels);
        frame_tick_calls = fake_calls;
        calls.clear();
        on_execute = nullptr;
        records_recording = 1;
        records_norecord = 0;
        records_free_all();
        records_triggers = nullptr;
        records_loop = {};
        engine_state_restart();
        engine_time = 1000;
        frame_prev_time = 960;
        input_current = {};
        snap_request = 0;
        // Equal read and write positions mean an empty ring, so no controller message from an
        // earlier test is served.
        midi_ring.read = midi_ring.write = 0;
        channel_op_queue = {};
        audio_capture_open_flag = 0;
        bpm_auto = 0;
        // The mixer's start values are no changes to record.
        mixer_params_mark_logged();
    }
    void TearDown() override
    {
        frame_tick_calls = frame_tick_default_calls;
        records_free_all();
        records_triggers = nullptr;
        memcpy(mixer_channels, saved_channels, sizeof saved_channels);
        engine_settings = saved_settings;
        engine_state_restart();
        on_execute = nullptr;
    }
};

// Gives every step something to do and checks the complete sequence. A controller message is
// recorded before it is passed on, and that record isn't executed in the same tick. Triggers come
// before due events, and the mix comes after both.
TEST_F(frame_tick_test, steps_run_in_order)
{
    engine_state_request(engine_quit_script);
    audio_capture_open_flag = 1;
    midi_launchpad_message.status = 0x90;
    midi_launchpad_message.data1 = 1;
    midi_launchpad_message.data2 = 2;
    midi_launchpad_message.pending = 1;
    // The message goes into slot 1 with write at 1 and read at 0, because the ring's next entry is
    // the one after the read position.
    midi_ring.controller[1] = 7;
    midi_ring.value[1] = 64;
    midi_ring.write = 1;
    // The trigger list points at this local variable, so TearDown must empty the list before
    // another test runs a tick.
    records_trigger trigger{};     // an armed time trigger
    records_triggers = &trigger;
    fake_add_event(900, "source", "down,black", 0);
    calls.clear();
    engine_frame_tick();
    EXPECT_EQ(calls, (std::vector<std::string>{"quit script", "audio", "launchpad", "notes", "add midi 7,64",
                                               "controller 7=64", "trigger", "execute source", "mix"}));
    // Once the script step has run, the state goes back to running by itself. The fake trigger
    // call doesn't touch the trigger, so its fired mark comes from the tick.
    EXPECT_EQ(engine_state, engine_running);
    EXPECT_EQ(trigger.fired, 1);
    EXPECT_FLOAT_EQ(frame_rate, 1000.0f / 40);
    EXPECT_EQ(frame_prev_time, 1000);
    EXPECT_EQ(input_current.type, input_none);
}

// The tick compares the mixer's values with those last logged. The first tick finds contrast 10
// higher and adds one record; the second finds no difference and must add none.
TEST_F(frame_tick_test, a_changed_mixer_value_is_recorded_once)
{
    int32_t saved = mixer_state.contrast;
    mixer_state.contrast = saved + 10;
    engine_frame_tick();
    std::string want = "add mixer contrast," + std::to_string(saved + 10);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), want), 1);
    calls.clear();
    engine_frame_tick();
    // Searching backwards from position 0 can only match at the start of the text, so this is a
    // test for the prefix "add mixer".
    for (const std::string &c : calls)
        EXPECT_EQ(c.rfind("add mixer", 0), std::string::npos) << c;
    // After putting the value back, the logged copy has to be refreshed too, or the restored
    // contrast would itself count as a change.
    mixer_state.contrast = saved;
    mixer_params_mark_logged();
}

// The return to running applies only if the script left the state alone. A script that asks to
// quit must not have its request overwritten.
TEST_F(frame_tick_test, a_quit_asked_by_the_quit_script_stands)
{
    engine_state_request(engine_quit_script);
    frame_tick_calls.quit_script = [] { engine_state_request(engine_quitting); };
    engine_frame_tick();
    EXPECT_EQ(engine_state, engine_quitting);
}

// A time difference of 0 is counted as 1, which gives a rate of 1000 and avoids a division by
// zero.
TEST_F(frame_tick_test, same_time_twice_rates_over_one_millisecond)
{
    frame_prev_time = 1000;
    engine_frame_tick();
    EXPECT_FLOAT_EQ(frame_rate, 1000.0f);
}

// Modifier names are joined without a separator and set before the value with a hyphen. The
// general ctrl flag is set along with lctrl but adds no text of its own. The record is calls[1],
// since "notes" comes first when no earlier step has work.
TEST_F(frame_tick_test, midi_text_names_the_modifiers)
{
    input_current.lctrl = input_current.ctrl = 1;
    input_current.shift = 1;
    midi_ring.controller[1] = 7;
    midi_ring.value[1] = 100;
    midi_ring.write = 1;
    engine_frame_tick();
    EXPECT_EQ(calls[1], "add midi 7,lctrlshift-100");
    EXPECT_EQ(midi_ring.read, 1);
}

// The events are added out of order and run by time, and the two at 990 keep the order in which
// they were added. The trigger command and the event already marked done are passed over although
// both are due.
TEST_F(frame_tick_test, due_events_run_in_time_order_and_future_ones_wait)
{
    fake_add_event(1200, "later", "", 0);
    fake_add_event(990, "second", "", 0);
    fake_add_event(500, "first", "", 0);
    fake_add_event(990, "third", "", 0);
    fake_add_event(100, "set", "", 0);          // a trigger command: not executed
    fake_add_event(50, "old", "", 1);           // already done
    calls.clear();
    engine_frame_tick();
    EXPECT_EQ(calls, (std::vector<std::string>{"notes", "execute first", "execute second", "execute third", "mix"}));
    calls.clear();
    // Exactly the time of the waiting event, which shows that an event is due once its time is
    // reached, not only after it has passed.
    engine_time = 1200;
    engine_frame_tick();
    EXPECT_EQ(calls, (std::vector<std::string>{"notes", "execute later", "mix"}));
}

// "ahead" has the same time as "tail" and was added later, so it is placed behind it and the
// running walk still reaches it. "behind", at 100, lands before the walk's position and waits for
// the next tick, which finds it overdue.
TEST_F(frame_tick_test, events_inserted_during_the_walk)
{
    fake_add_event(1000, "insert", "", 0);
    fake_add_event(1000, "tail", "", 0);
    on_execute = [](record_event *e) {
        if (strcmp(e->command, "insert") == 0) {
            fake_add_event(1000, "ahead", "", 0);   // after the walk position: this call
            fake_add_event(100, "behind", "", 0);   // before it: the next call
        }
    };
    calls.clear();
    engine_frame_tick();
    EXPECT_EQ(calls, (std::vector<std::string>{"notes", "execute insert", "add ahead ", "add behind ", "execute tail",
                                               "execute ahead", "mix"}));
    calls.clear();
    engine_frame_tick();
    EXPECT_EQ(calls, (std::vector<std::string>{"notes", "execute behind", "mix"}));
}

TEST_F(frame_tick_test, rotate_with_three_and_four_channels)
{
    // Whole sets: the posteffect unit marks a rotated set for rebuilding.
    static posteffect_set set_blocks[4];
    uint8_t *sets[4];
    for (int ch = 0; ch < 4; ch++) {
        sets[ch] = reinterpret_cast<uint8_t *>(&set_blocks[ch]);
        mixer_channels[ch].source = -1;
        // The speeds 10, 11, 12, 13 serve as labels, so the checks can tell which row ended up
        // where.
        mixer_channels[ch].speed = (uint8_t)(10 + ch);     // marks the row
        posteffect_sets[ch] = sets[ch];
    }
    // This turns the first three channels: the third row moves to the front and the others move
    // down, giving 12, 10, 11, with 13 untouched. The posteffect sets move along, so set 2 is now
    // first.
    channel_op_queue.slots[0] = {channel_op_rotate, 0, 0, 1, 0};
    engine_frame_tick();
    EXPECT_EQ(mixer_channels[0].speed, 12);
    EXPECT_EQ(mixer_channels[1].speed, 10);
    EXPECT_EQ(mixer_channels[2].speed, 11);
    EXPECT_EQ(mixer_channels[3].speed, 13);
    EXPECT_EQ(posteffect_sets[0], sets[2]);
    EXPECT_EQ(posteffect_sets[3], sets[3]);
    EXPECT_EQ(channel_op_queue.slots[0].op, channel_op_none);

    // This turns all four channels from where the first rotation left them: 12, 10, 11, 13 becomes
    // 13, 12, 10, 11.
    channel_op_queue.slots[1] = {channel_op_rotate, 0, 0, 0, 1};
    channel_op_queue.served = 1;
    engine_frame_tick();
    EXPECT_EQ(mixer_channels[0].speed, 13);
    EXPECT_EQ(mixer_channels[1].speed, 12);
    EXPECT_EQ(mixer_channels[2].speed, 10);
    EXPECT_EQ(mixer_channels[3].speed, 11);
    EXPECT_EQ(posteffect_sets[0], sets[2]);     // without the flag the sets stay
    // The fixture doesn't save the posteffect pointers, so the test has to clear them to keep
    // later ticks away from its blocks.
    for (int ch = 0; ch < 4; ch++)
        posteffect_sets[ch] = nullptr;
}

// Both slots are filled, but a tick serves only the one that served selects, so the swap survives
// the first tick. The operation is the last call noted, after the mix, and its slot is emptied
// afterwards.
TEST_F(frame_tick_test, copy_and_swap_are_served_from_the_selected_slot)
{
    channel_op_queue.slots[0] = {channel_op_copy, 0, 1, 0, 0};
    channel_op_queue.slots[1] = {channel_op_swap, 0, 1, 0, 0};
    engine_frame_tick();
    EXPECT_EQ(calls.back(), "copy 0>1");
    channel_op_queue.served = 1;
    engine_frame_tick();
    EXPECT_EQ(calls.back(), "swap 0,1");
    EXPECT_EQ(channel_op_queue.slots[1].op, channel_op_none);
}

// Each row gives the keys held and the video setting, then what one tick must leave behind.
// pending_after is 1 where the combination has no action yet, so the request waits for a later
// tick. While video is being recorded, either ctrl key alone waits in this way.
TEST_F(frame_tick_test, print_screen_combinations)
{
    static const struct {
        const char *what;
        uint8_t lctrl, rctrl, lalt, ralt, saveavi;
        uint8_t pending_after, snap_shown, store_shown, saveavi_after, fps25_after;
    } cases[] = {
        {"alone: screenshot", 0, 0, 0, 0, 0, 0, 1, 0, 0, 0},
        {"left ctrl + left alt: store", 1, 0, 1, 0, 0, 0, 0, 1, 0, 0},
        {"left ctrl: video frames", 1, 0, 0, 0, 0, 0, 0, 0, 1, 0},
        {"right ctrl: fixed step", 0, 1, 0, 0, 0, 0, 0, 0, 0, 1},
        {"alt alone waits", 0, 0, 1, 0, 0, 1, 0, 0, 0, 0},
        {"right ctrl while recording video waits", 0, 1, 0, 0, 1, 1, 0, 0, 1, 0},
        {"left ctrl while recording video waits", 1, 0, 0, 0, 1, 1, 0, 0, 1, 0},
    };
    engine_settings.gui_visible = 1;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        input_current = {};
        input_current.lctrl = c.lctrl;
        input_current.rctrl = c.rctrl;
        input_current.ctrl = c.lctrl | c.rctrl;
        input_current.lalt = c.lalt;
        input_current.ralt = c.ralt;
        input_current.alt = c.lalt | c.ralt;
        engine_settings.saveavi = c.saveavi;
        // Reset for each row because right ctrl toggles it; a 1 left by the fixed step row would
        // spoil the rows that follow.
        engine_settings.fps25 = 0;
        gui_snap_indicator = gui_store_indicator = 0;
        snap_request = 1;
        engine_frame_tick();
        EXPECT_EQ(snap_request, c.pending_after);
        EXPECT_EQ(gui_snap_indicator, c.snap_shown);
        EXPECT_EQ(gui_store_indicator, c.store_shown);
        EXPECT_EQ(screenshot_request, 0);   // one frame only
        EXPECT_EQ(store_request, 0);
        EXPECT_EQ(engine_settings.saveavi, c.saveavi_after);
        EXPECT_EQ(engine_settings.fps25, c.fps25_after);
    }
}

std::vector<uint8_t> restore_messages;
void restore_handler(uint8_t code, source_ctx *)
{
    restore_messages.push_back(code);
}

TEST_F(frame_tick_test, clipboard_paste_restores_the_chosen_stores)
{
    // A registry of one usable row, closed by a row without a handler. The 4 at the end of the
    // first row is the number of parameter bytes that the restore copies.
    source_entry rows[] = {{restore_handler, "fake", "fake", 1, 1, "", nullptr, nullptr, nullptr, 4},
                           {nullptr, nullptr, nullptr, 0, 0, nullptr, nullptr, nullptr, nullptr, 0}};
    source_entry *saved_registry = source_registry;
    source_registry = rows;
    uint8_t block[8] = {};
    uint8_t stored[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    mixer_channels[1].params = block;
    mixer_channels[1].params_size = 8;
    mixer_channels[1].source = -1;
    mixer_channels[2].source = -1;
    clipboard_stores[2] = {0, stored, nullptr};
    clipboard_block = {};
    // Channel 1 asks for store 2, which holds source 0 and eight bytes. Channel 2 asks for stores
    // 99 and -5, which are out of range, so its source stays -1.
    clipboard_block.channels[1] = {1, 2, 0, 0};
    clipboard_block.channels[2] = {1, 99, 1, -5};   // bad store numbers restore nothing
    restore_messages.clear();
    clipboard_restore_request = 1;
    engine_frame_tick();
    EXPECT_EQ(clipboard_restore_request, 0);
    EXPECT_EQ(mixer_channels[1].source, 0);
    // Only the first four stored bytes arrive, although both the store and the channel's block
    // have eight; the rest of the block stays 0.
    EXPECT_EQ(std::vector<uint8_t>(block, block + 8), (std::vector<uint8_t>{1, 2, 3, 4, 0, 0, 0, 0}));
    EXPECT_EQ(restore_messages, std::vector<uint8_t>{msg_restore});
    EXPECT_EQ(mixer_channels[2].source, -1);
    // The rows and the stored bytes are locals of this test, so the registry and the store must
    // stop pointing at them before it returns.
    source_registry = saved_registry;
    clipboard_stores[2] = {};
    clipboard_block = {};
}

// Right ctrl with Print Screen switches the fixed step off. An ordinary tick would leave
// frame_prev_time at 1000; here it is set back by one video frame, 1000 / 25 = 40, to 960. The
// time base takes the current engine time, so the clock goes on from 1000 without a jump.
TEST_F(frame_tick_test, fixed_step_switched_off_rebases_the_clock)
{
    engine_settings.fps25 = 1;
    engine_settings.fps_video = 25;
    input_current.rctrl = input_current.ctrl = 1;
    snap_request = 1;
    engine_frame_tick();
    EXPECT_EQ(engine_settings.fps25, 0);
    EXPECT_EQ(frame_prev_time, 1000 - 40);
    EXPECT_EQ(engine_time_base, 1000);
    EXPECT_EQ(clock_start_stamp, -1);
}

}   // namespace
