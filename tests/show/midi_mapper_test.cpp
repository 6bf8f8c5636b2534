// The MIDI mapper: configured controllers move their parameters through the
// three stages of a message, and "midiOFF" lines do exactly the same.
#include "show_fixture.h"

#include "core/input_event.h"
#include "mixer/fader_maps.h"
#include "mixer/mixer.h"
#include "show/midi.h"

#include <string>
#include <vector>

namespace {

// Feeds controller messages and record events to the MIDI mapper and checks what they leave behind
// in the mixer parameters, the current input, the touch pad, the launcher and the conductor hooks.
// A mapper test first sets the configuration and restarts the mapper, then dispatches controller
// numbers with values, then reads the targets. All of this lives in globals, so the fixture copies
// the mixer, map count and input before a test and puts them back after it. The ring test at the
// end stands outside the fixture and resets the ring's counters itself.
class midi_mapper_test : public show_test {
protected:
    void SetUp() override
    {
        show_test::SetUp();
        saved_mixer = mixer_state;
        saved_maps = mixer_fader_map_count;
        saved_input = input_current;
        input_current = input_event{};
        mixer_state.cross_fade[0] = mixer_state.cross_fade[1] = 0;
        // Empty hooks at the start and at the end: a callback set by one test must not be called
        // from the next.
        midi_conductor = midi_conductor_calls{};
    }
    void TearDown() override
    {
        mixer_state = saved_mixer;
        mixer_fader_map_count = saved_maps;
        input_current = saved_input;
        midi_conductor = midi_conductor_calls{};
        midi_launcher_clear();
        // The configuration is emptied before the mapper starts again, so the mapper is left
        // without this test's mappings. In the reverse order it would start from the old lines.
        config_clear();
        midi_mapper_init();
        show_test::TearDown();
    }
    // Configuration lines, then the mapper's start-up.
    static void configure(std::initializer_list<const char *> lines)
    {
        // Each call replaces the earlier configuration instead of adding to it. The table test
        // depends on this, since it gives controller 20 to a different row on each pass.
        config_clear();
        for (const char *l : lines)
            config_add_line(l);
        midi_mapper_init();
    }
    static int32_t param(const char *name)
    {
        // The name must be a known mixer parameter, because the result of the search is
        // dereferenced without a check.
        return *mixer_param_find(name)->value;
    }
    mixer_state_record saved_mixer;
    int32_t saved_maps = 0;
    input_event saved_input;
};

// The relative runs would take controllers 0..7 (their keys absent): every
// mapping below uses controllers from 20 and sets the runs out of the way.
const char *const relative_away[] = {"midi_relative_source1=100", "midi_relative_source2=100",
                                     "midi_relative_source3=100", "midi_relative_master=100"};

struct mapping_case {
    const char *key;            // the configured row
    const char *param;          // the mixer parameter it moves
    int32_t before;
    int32_t value;              // the controller's value
    int32_t expected;
};

TEST_F(midi_mapper_test, controller_messages_move_their_parameters_by_rule)
{
    // The map-index rows depend on this count. Their expected values fit value * (count - 1) / 127
    // rounded down: 127 gives 4, and 63 gives 63 * 4 / 127 = 1.98, so 1.
    mixer_fader_map_count = 5;
    const mapping_case cases[] = {
        {"midi_mixer_xfade", "cross_fade", 0, 127, 255},            // level: 127 gives 255
        {"midi_mixer_xfade", "cross_fade", 0, 64, 128},             // level: x 2
        {"midi_mixer_xfade2", "cross_fade2", 0, 10, 20},
        {"midi_mixer_blur", "blur", 0, 77, 77},                     // value
        {"midi_mixer_contrast", "contrast", 0, 100, 100},
        {"midi_mixer_colorize_color", "colorize_color", 0, 127, 255},
        {"midi_mixer_fader_fmap", "fader_map", 0, 127, 4},          // map index: 5 maps
        {"midi_mixer_fader2_fmap", "fader2_map", 0, 63, 1},
        {"midi_mixer_tdistort_map", "time_distort_map", 0, 127, 4},
        {"midi_mixer_fader_outline", "fader_outline", 0, 0, 1},     // toggle, any value
        {"midi_mixer_fader3_rotate", "fader3_rotate", 1, 127, 0},
        {"midi_mixer_fader2_rotate_dir", "fader2_rotate_dir", 3, 5, -3},    // negation
        {"midi_mixer_fader3_outline_g", "fader3_outline_g", 0, 50, 100},
        {"midi_mixer_fader_seq_delay", "fader_seq_delay", 0, 33, 33},
        {"midi_mixer_colorize_gray", "gray", 0, 1, 1},
        {"midi_mixer_time_distort_on", "time_distort_type", 2, 1, 0},     // (t + 1) mod 3
        {"midi_mixer_fader2_gen_frq", "cross_fade2_gen_freq", 0, 90, 90},
        {"midi_mixer_mouse_gen_dly", "mouse_gen_hold", 0, 12, 12},
        {"midi_mixer_key_up", "key_up", 0, 127, 255},
        {"midi_mixer_row_size", "effect_row_size", 0, 9, 9},
        {"midi_mixer_master_level", "master_levels", 0, 100, 200},
    };
    for (const mapping_case &c : cases) {
        SCOPED_TRACE(c.key);
        std::string line = std::string(c.key) + "=20";
        // The relative runs go to 100 so that controller 20 reaches the mapping under test. The
        // start value is written after this restart, just before the message.
        configure({relative_away[0], relative_away[1], relative_away[2], relative_away[3], line.c_str()});
        *mixer_param_find(c.param)->value = c.before;
        midi_dispatch_controller(20, (uint8_t)c.value);
        EXPECT_EQ(param(c.param), c.expected);
        EXPECT_EQ(input_current.controller_value[20], c.value);
        EXPECT_EQ(input_current.controller_changed[20], 0);     // cleared after the message
        EXPECT_EQ(input_current.type, input_midi_controller);
    }
}

TEST_F(midi_mapper_test, keys_map_with_one_level_of_indirection_and_unmapped_rows_do_nothing)
{
    // The value of midi_mixer_xfade is not a number but another key, which is looked up in turn:
    // fader1 leads to controller 9. A known row without a line answers 0, an unknown name -1.
    configure({"midi_mixer_xfade=fader1", "fader1=9", "midi_mixer_xfade2=21"});
    EXPECT_EQ(midi_controller_by_name("midi_mixer_xfade"), 9);
    EXPECT_EQ(midi_controller_by_name("midi_mixer_blur"), 0);
    EXPECT_EQ(midi_controller_by_name("no_such_row"), -1);
    // Without their keys every relative run starts at 0 and takes 0..7;
    // controller 9 goes to the mapping.
    midi_dispatch_controller(9, 127);
    EXPECT_EQ(param("cross_fade"), 255);
    EXPECT_EQ(param("cross_fade2"), 0);
}

TEST_F(midi_mapper_test, relative_runs_give_signed_deltas_per_slot)
{
    // Source 1 has no key, so its run starts at 0 and controller 3 is slot 3. Source 2 starts at
    // 40 and fills the slots from 8, so controller 42 is slot 8 + 2 = 10. Deltas are value - 64,
    // as in 65 giving 1 and 63 giving -1, except that 64 itself gives -64, the same as 0.
    configure({"midi_relative_source2=40", "midi_mixer_xfade=3"});
    struct {
        uint8_t controller, value;
        int slot;
        int8_t delta;
    } const cases[] = {
        {3, 64, 3, -64}, {3, 0, 3, -64}, {3, 63, 3, -1}, {42, 65, 10, 1}, {47, 127, 15, 63},
    };
    for (const auto &c : cases) {
        // Cleared so that the step read below can only come from this message, as several cases
        // share slot 3.
        input_current.encoder_step[c.slot] = 0;
        midi_dispatch_controller(c.controller, c.value);
        EXPECT_EQ(input_current.encoder_step[c.slot], c.delta) << int(c.controller) << "," << int(c.value);
        EXPECT_EQ(input_current.encoder_changed[c.slot], 0);
    }
    // The run skips the touch pad only: the mapping still reads the value
    // (the last message on controller 3 was 63).
    EXPECT_EQ(param("cross_fade"), 126);
}

TEST_F(midi_mapper_test, touch_pad_buttons_switch_modes_on_the_next_message)
{
    // The pad is switched on by a bare key with no value. Controllers 20 and 21 are its axes, 22
    // makes it active, and 30 and 31 are two of its mode buttons.
    configure({relative_away[0], relative_away[1], relative_away[2], relative_away[3], "midi_touchpad_on",
               "midi_touchpad_x=20", "midi_touchpad_y=21", "midi_touchpad_onoff=22", "midi_touchpad_but2=30",
               "midi_touchpad_but5=31"});
    EXPECT_EQ(midi_touchpad.mode, 1);
    midi_dispatch_controller(22, 127);          // pad active
    midi_dispatch_controller(20, 127);          // mode 1: x is cross_fade2, level
    EXPECT_EQ(param("cross_fade2"), 255);
    midi_dispatch_controller(30, 127);          // button 2, applied next
    // The button has been received but the mode is still 1. The change is carried out when the
    // next message arrives, which is then already handled in the new mode.
    EXPECT_EQ(midi_touchpad.mode, 1);
    midi_dispatch_controller(21, 40);           // mode 2: y is contrast, value
    EXPECT_EQ(midi_touchpad.mode, 2);
    EXPECT_EQ(param("contrast"), 40);
    midi_dispatch_controller(31, 127);          // button 5: mouse mode
    midi_dispatch_controller(20, 127);
    EXPECT_EQ(midi_touchpad.mode, 5);
    // In mouse mode the full value 127 lands on x = 639 and is also recorded as an event. The y
    // part is 0 because the earlier message on controller 21 came in mode 2 and went to contrast.
    EXPECT_EQ(input_current.x, 639);
    EXPECT_EQ(show_events(), (std::vector<std::string>{"0 mouse_position 639,0"}));
}

TEST_F(midi_mapper_test, show_rows_reach_the_conductor_and_the_playlist)
{
    // Static, so the lambdas below can use it without capturing anything. It therefore outlives
    // the test body and has to be cleared first.
    static std::vector<std::string> calls;
    calls.clear();
    midi_conductor.bpm_tap = [](int32_t now) { calls.push_back("tap " + std::to_string(now)); };
    midi_conductor.beat_reset = [] { calls.push_back("beat"); };
    midi_conductor.send_channel = [](int32_t channel, bool pe) {
        calls.push_back("send " + std::to_string(channel) + (pe ? "+pe" : ""));
    };
    configure({relative_away[0], relative_away[1], relative_away[2], relative_away[3], "midi_bpm_tap=50",
               "midi_bpm_sync=51", "midi_presets_autochange=52", "midi_presets_autochange_time=53",
               "midi_monoscope=54"});
    engine_time = 1234;
    midi_dispatch_controller(50, 127);
    midi_dispatch_controller(51, 0);
    // A tap passes the engine time and then sends to the four channels. A sync resets the beat
    // before it sends, and it does so for the value 0 as well.
    EXPECT_EQ(calls, (std::vector<std::string>{"tap 1234", "send 0+pe", "send 1+pe", "send 2+pe", "send 3+pe",
                                               "beat", "send 0+pe", "send 1+pe", "send 2+pe", "send 3+pe"}));
    midi_dispatch_controller(52, 127);
    midi_dispatch_controller(53, 4);
    EXPECT_EQ(midi_launcher.autochange, 1);
    EXPECT_EQ(midi_launcher.interval, 1000);
    uint8_t mono = midi_monoscope;
    midi_dispatch_controller(54, 127);
    midi_dispatch_controller(54, 0);            // a button's press and release toggle twice
    EXPECT_EQ(midi_monoscope, mono);
}

// "midiOFF" lines in a record file move the parameters exactly as the
// controller messages do; out-of-range numbers are refused.
TEST_F(midi_mapper_test, midioff_events_match_controller_messages)
{
    mixer_fader_map_count = 5;
    configure({relative_away[0], relative_away[1], relative_away[2], relative_away[3], "midi_mixer_xfade=20",
               "midi_mixer_fader_fmap=21", "midi_mixer_blur=22"});
    // The controller may be given by row name or by number: midi_mixer_xfade and 20 mean the same
    // one here. The value may carry a modifier prefix, so lctrl-90 is read as 90 and not as -90.
    records_add_event(10, "midiOFF", "midi_mixer_xfade,64", 0);
    records_add_event(20, "midiOFF", "21,127", 0);
    records_add_event(30, "midiOFF", "midi_mixer_blur,lctrl-90", 0);
    records_add_event(40, "midiOFF", "22,300", 0);
    records_add_event(50, "midiOFF", "-5,10", 0);
    run_due(100);
    // The results are copied out before the mixer is put back below. Without that reset the second
    // half could pass on values left by the first.
    int32_t by_command[3] = {param("cross_fade"), param("fader_map"), param("blur")};
    EXPECT_TRUE(log.contains("midi: controller 22, value 300 out of range"));
    EXPECT_TRUE(log.contains("midi: controller -5, value 10 out of range"));

    mixer_state = saved_mixer;
    midi_dispatch_controller(20, 64);
    midi_dispatch_controller(21, 127);
    midi_dispatch_controller(22, 90);
    EXPECT_EQ(by_command[0], param("cross_fade"));
    EXPECT_EQ(by_command[1], param("fader_map"));
    EXPECT_EQ(by_command[2], param("blur"));
    // Fixed numbers as well as the comparison, since two paths that both did nothing would also
    // agree.
    EXPECT_EQ(by_command[0], 128);
    EXPECT_EQ(by_command[1], 4);
    EXPECT_EQ(by_command[2], 90);
}

// One slot of the ring stays unused, so size - 1 pushes succeed and the next is refused. That is
// how a full ring differs from an empty one, where read equals write.
TEST(midi_ring, a_full_ring_drops_the_newest_and_counts_it)
{
    midi_ring.read = 0;
    midi_ring.write = 0;
    midi_ring.dropped = 0;
    for (int i = 0; i < midi_ring_size - 1; i++)
        ASSERT_TRUE(midi_ring_push((uint8_t)(i & 127), 1));
    EXPECT_FALSE(midi_ring_push(99, 99));
    EXPECT_EQ(midi_ring.dropped.load(), 1);
    // The write index names the newest entry, not the next free slot. It still holds the last
    // accepted number, size - 2, so the refused 99 overwrote nothing.
    EXPECT_EQ(midi_ring.controller[midi_ring.write], (uint8_t)((midi_ring_size - 2) & 127));
    // Moving read up to write leaves the ring empty for whatever runs next.
    midi_ring.read = midi_ring.write.load();
    midi_ring.dropped = 0;
}

} // namespace
