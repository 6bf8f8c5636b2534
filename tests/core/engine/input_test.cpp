// Keyboard and mouse input: modifiers, characters, the recorded key text,
// the quit keys, the tap tempo and the mouse on the operator layout.
#include "core/config.h"
#include "core/core_state.h"
#include "core/engine_clock.h"
#include "core/engine/engine_loop.h"
#include "core/engine_settings.h"
#include "core/engine/engine_thread.h"
#include "core/engine/source_registry.h"
#include "mixer/mixer.h"
#include "core/engine/input.h"
#include "core/engine/output.h"
#include "core/engine/frame_tick.h"
#include "mixer/mixer.h"
#include "gui/gui.h"
#include "gui/pages/gui_pages.h"
#include "sources/generative/generative_sources.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

struct key {
    uint8_t vk, scan;
    bool extended;
};
// Left and right Ctrl share scan code 0x1D, and the two Alt keys share 0x38, so the extended flag
// and the key code tell the sides apart. The Shift keys have different scan codes and neither is
// extended.
constexpr key lctrl = {0xA2, 0x1D, false}, rctrl = {0xA3, 0x1D, true}, lalt = {0xA4, 0x38, false},
              ralt = {0xA5, 0x38, true}, lshift = {0xA0, 0x2A, false}, rshift = {0xA1, 0x36, false},
              lwin = {0x5B, 0x5B, true};

struct step {
    key k;
    bool down;
};

// The emulator's key record empty, with capture on.
void keyboard_capture()
{
    msdos_keyboard.ch = msdos_keyboard.scan = msdos_keyboard.alt = 0;
    msdos_keyboard.pending = 0;
    msdos_keyboard.capture = 1;
}

// Folds the steps in order into one event that starts empty, so a modifier pressed early is still
// held when a later key arrives. It calls input_apply_key directly and leaves the key queue and
// input_current out of it.
input_event run_keys(const std::vector<step> &steps)
{
    input_event ev = {};
    for (const step &s : steps)
        input_apply_key(ev, {(uint8_t)s.down, s.k.scan, (uint8_t)(s.k.extended ? 1 : 0), s.k.vk});
    return ev;
}

// The flags and the mods byte are checked separately because they don't move together. Left Ctrl
// gives 0x06 and right Ctrl 0x0a, so 0x02 is common to both sides and 0x04 and 0x08 mark the side.
// Releasing the left one while the right is held leaves rctrl at 1 but ctrl at 0, with mods at
// 0x02. Releasing Shift empties mods altogether, though the ctrl flags stay set.
TEST(input_keys_test, modifier_sequences)
{
    static const struct {
        const char *what;
        std::vector<step> steps;
        uint8_t ctrl, lctrl, rctrl, alt, lalt, ralt, shift, win, mods;
    } cases[] = {
        {"left ctrl", {{lctrl, true}}, 1, 1, 0, 0, 0, 0, 0, 0, 0x06},
        {"right ctrl", {{rctrl, true}}, 1, 0, 1, 0, 0, 0, 0, 0, 0x0a},
        {"left, right, release left", {{lctrl, true}, {rctrl, true}, {lctrl, false}}, 0, 0, 1, 0, 0, 0, 0, 0, 0x02},
        {"both ctrl released", {{lctrl, true}, {rctrl, true}, {lctrl, false}, {rctrl, false}}, 0, 0, 0, 0, 0, 0, 0, 0,
         0},
        {"right alt", {{ralt, true}}, 0, 0, 0, 1, 0, 1, 0, 0, 0x50},
        {"left alt, right alt, release right", {{lalt, true}, {ralt, true}, {ralt, false}}, 0, 0, 0, 0, 1, 0, 0, 0,
         0x10},
        {"ctrl and shift", {{lctrl, true}, {lshift, true}}, 1, 1, 0, 0, 0, 0, 1, 0, 0x07},
        {"shift released clears every bit", {{lctrl, true}, {rshift, true}, {rshift, false}}, 1, 1, 0, 0, 0, 0, 0, 0,
         0},
        {"windows key", {{lwin, true}}, 0, 0, 0, 0, 0, 0, 0, 1, 0x80},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        input_event ev = run_keys(c.steps);
        EXPECT_EQ(ev.ctrl, c.ctrl);
        EXPECT_EQ(ev.lctrl, c.lctrl);
        EXPECT_EQ(ev.rctrl, c.rctrl);
        EXPECT_EQ(ev.alt, c.alt);
        EXPECT_EQ(ev.lalt, c.lalt);
        EXPECT_EQ(ev.ralt, c.ralt);
        EXPECT_EQ(ev.shift, c.shift);
        EXPECT_EQ(ev.win, c.win);
        EXPECT_EQ(ev.mods, c.mods);
    }
}

// The expected characters follow the US layout: key 2 with Shift gives @, and key code 0xDE gives
// a single or a double quote. Key code 0xE2 has no character of its own here and comes back as the
// code itself.
TEST(input_keys_test, characters_by_key_code_and_layout)
{
    static const struct {
        key k;
        bool shift;
        uint8_t ch;
    } cases[] = {
        {{'A', 0x1E, false}, false, 'a'},  {{'A', 0x1E, false}, true, 'A'}, {{0xDE, 0x28, false}, true, '"'},
        {{0xDE, 0x28, false}, false, '\''}, {{'2', 0x03, false}, true, '@'}, {{0xBD, 0x0C, false}, false, '-'},
        {{0xE2, 0x56, false}, false, 0xE2}, {{0x20, 0x39, false}, false, ' '},
    };
    for (const auto &c : cases) {
        std::vector<step> steps;
        // Shift goes in before the key because the steps are applied in order and it has to be
        // down when the key arrives.
        if (c.shift)
            steps.push_back({lshift, true});
        steps.push_back({c.k, true});
        EXPECT_EQ(run_keys(steps).ch, c.ch) << "scan " << (int)c.k.scan;
    }
}

// The text is the name of the selection, a comma, then the modifiers joined without a separator, a
// dash and the key. Ctrl and Alt name their side, as in rctrl and lalt, while Shift does not.
// Without modifiers the dash goes too, as in "up,7".
TEST(input_keys_test, recorded_key_text)
{
    static const struct {
        std::vector<step> steps;
        int32_t selection;
        const char *text;
    } cases[] = {
        {{{rctrl, true}, {lshift, true}, {{'A', 0x1E, false}, true}}, 0, "down,rctrlshift-A"},
        {{{{'7', 0x08, false}, true}}, 1, "up,7"},
        {{{lalt, true}, {{0x0D, 0x1C, false}, true}}, 4, "downup,lalt-enter"},
        {{{{0x20, 0x39, false}, true}}, 3, "master,space"},
    };
    for (const auto &c : cases) {
        char text[128];
        input_key_event_text(run_keys(c.steps), c.selection, text, sizeof text);
        EXPECT_STREQ(text, c.text);
    }
}

// Gives each test an empty config, an empty key queue, no held modifiers and a running engine,
// because all of these are globals that would otherwise carry over from the test before.
class input_queue_test : public ::testing::Test {
protected:
    // Copied when the fixture is built, which is before SetUp changes the settings, so TearDown
    // puts back the values from before the test.
    engine_settings_record saved = engine_settings;
    void SetUp() override
    {
        config_clear();
        engine_state_restart();
        input_current = {};
        // Taking the keys is how the queue is emptied; the copies are thrown away.
        key_queue_entry drop[key_queue_max];
        key_queue_take(drop);
        engine_settings.interactive = 0;
        caps_lock_mode = 0;
        gui_hidden = 0;
        gui_keyboard_grab = 0;
    }
    void TearDown() override
    {
        engine_settings = saved;
        engine_state_restart();
        config_clear();
    }
    // Queues a press and its release without handling them. The fields are down, scan code,
    // extended and key code, and nothing happens until the test calls input_keys.
    static void press(uint8_t vk, uint8_t scan)
    {
        key_queue_push({1, scan, 0, vk});
        key_queue_push({0, scan, 0, vk});
    }
};

// One input_keys call handles the whole queue in order. In the second round Escape and Y wait
// together, so a single turn goes from running through the question to quitting.
TEST_F(input_queue_test, escape_asks_and_y_quits)
{
    press(0x1B, 0x01);
    input_keys();
    EXPECT_EQ(engine_state, engine_quit_asked);
    press('N', 0x31);
    input_keys();
    EXPECT_EQ(engine_state, engine_running);
    press(0x1B, 0x01);
    press('Y', 0x15);
    input_keys();
    EXPECT_EQ(engine_state, engine_quitting);
    EXPECT_EQ(key_queue_count(), 0);
}

// A quit signal in the same turn as the answer: quitting stands, or the
// main thread would wait in its join while the loop runs on.
TEST_F(input_queue_test, no_answer_leaves_quitting)
{
    static const struct {
        uint8_t vk, scan;
    } answers[] = {{'N', 0x31}, {'Y', 0x15}, {0x1B, 0x01}};
    for (const auto &a : answers) {
        // Quitting holds against every answer, so without a restart the second and third rounds
        // would begin in the state left by the first.
        engine_state_restart();
        engine_state_request(engine_quit_asked);
        engine_state_request(engine_quitting);
        press(a.vk, a.scan);
        input_keys();
        EXPECT_EQ(engine_state, engine_quitting) << (int)a.vk;
    }
}

// With both config lines present, Escape goes straight to the quit script and the question is not
// asked. The fixture clears the config afterwards, but setup_mode is outside its care and is set
// by hand.
TEST_F(input_queue_test, fastquit_with_a_quit_script_runs_it)
{
    config_add_line("fastquit");
    config_add_line("quit_js=bye");
    setup_mode = 0;
    press(0x1B, 0x01);
    input_keys();
    EXPECT_EQ(engine_state, engine_quit_script);
    setup_mode = 1;
}

TEST_F(input_queue_test, a_full_queue_drops_the_129th_key)
{
    for (int i = 0; i < key_queue_max; i++)
        EXPECT_TRUE(key_queue_push({1, 0x1E, 0, 'A'}));
    // The refused key must not disturb the ones already queued: the take below still returns
    // key_queue_max entries and leaves the queue empty.
    EXPECT_FALSE(key_queue_push({1, 0x1E, 0, 'A'}));
    key_queue_entry keys[key_queue_max];
    EXPECT_EQ(key_queue_take(keys), key_queue_max);
    EXPECT_EQ(key_queue_count(), 0);
}

TEST_F(input_queue_test, arrow_keys_choose_the_selection)
{
    // SetUp turns interactive off, so a test of the selection keys has to turn it on again.
    engine_settings.interactive = 1;
    input_selection = 5;
    // Arrow keys carry the extended flag. Up leads from selection 5 to 1, and Left leads from
    // there back to 5, so the second step depends on the first.
    key_queue_push({1, 0x48, 1, 0x26});     // Up
    input_keys();
    EXPECT_EQ(input_selection, 1);
    key_queue_push({1, 0x4B, 1, 0x25});     // Left
    input_keys();
    EXPECT_EQ(input_selection, 5);
}

// Several keys can arrive in one turn, but the emulator's record has room for one. In the first
// case A is kept and B is lost. Shift is passed over, so the B after it is taken as a capital,
// whereas Ctrl counts as a key itself: it gives 0xc0 with scan code 0, and the A behind it is
// lost. Alt sets just the alt state. The queue is emptied in every case.
TEST_F(input_queue_test, the_emulator_takes_the_first_press_of_a_turn)
{
    static const struct {
        const char *what;
        std::vector<key_queue_entry> keys;
        uint8_t ch, scan, alt;
    } cases[] = {
        {"letter", {{1, 0x1E, 0, 'A'}, {1, 0x30, 0, 'B'}}, 'a', 0x1E, 0},
        {"shift first, then the letter", {{1, 0x2A, 0, 0xA0}, {1, 0x30, 0, 'B'}}, 'B', 0x30, 0},
        {"the ctrl key itself", {{1, 0x1D, 0, 0xA2}, {1, 0x1E, 0, 'A'}}, 0xc0, 0, 0},
        {"arrow by scan code", {{1, 0x4D, 1, 0x27}}, 0, 0x4D, 0},
        {"space by character", {{1, 0x39, 0, 0x20}}, ' ', 0x39, 0},
        {"alt sets the alt state", {{1, 0x38, 0, 0xA4}}, 0, 0, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // No releases are queued in these cases, so the Shift or Ctrl of one case would still be
        // held in the next without this reset.
        input_current = {};
        keyboard_capture();
        for (const key_queue_entry &k : c.keys)
            key_queue_push(k);
        input_keys();
        EXPECT_EQ(msdos_keyboard.ch, c.ch);
        EXPECT_EQ(msdos_keyboard.scan, c.scan);
        EXPECT_EQ(msdos_keyboard.alt, c.alt);
        EXPECT_EQ(key_queue_count(), 0);
    }
    // Ctrl held from an earlier turn turns a letter into its control code.
    input_current = {};
    keyboard_capture();
    // Sets the held state directly, as an earlier turn would have left it. C is 0x43, and its
    // control code keeps the low five bits, 0x03.
    input_current.ctrl = input_current.lctrl = 1;
    key_queue_push({1, 0x2E, 0, 'C'});
    input_keys();
    EXPECT_EQ(msdos_keyboard.ch, 0x03);
    EXPECT_EQ(msdos_keyboard.pending, 1);
    // Empties the record first and then turns capture off, so that keys of later tests don't land
    // in the emulator.
    keyboard_capture();
    msdos_keyboard.capture = 0;
}

TEST_F(input_queue_test, hot_keys_of_a_fader_selection)
{
    engine_settings.interactive = 1;
    input_selection = 5;
    mixer_state = {};
    // Runs a full chord in one turn: Ctrl down, key down, key up, Ctrl up. The order matters,
    // since the key has to arrive while Ctrl is held, and the last release keeps Ctrl from
    // reaching the plain keys tested further down.
    auto with_right_ctrl = [](uint8_t vk, uint8_t scan) {
        key_queue_push({1, 0x1D, 1, 0xA3});
        key_queue_push({1, scan, 0, vk});
        key_queue_push({0, scan, 0, vk});
        key_queue_push({0, 0x1D, 1, 0xA3});
        input_keys();
    };
    with_right_ctrl('T', 0x14);
    EXPECT_EQ(mixer_state.time_distort_type, 1);
    // U replaces the type set by T, and a second U switches it off again, so the key both selects
    // and toggles.
    with_right_ctrl('U', 0x16);
    EXPECT_EQ(mixer_state.time_distort_type, 3);
    with_right_ctrl('U', 0x16);
    EXPECT_EQ(mixer_state.time_distort_type, 0);
    with_right_ctrl('G', 0x22);
    EXPECT_EQ(mixer_state.gray, 1);

    // The queue is emptied before each operation so that the new one lands in slot 0, where the
    // checks look.
    channel_op_queue = {};
    press(0x09, 0x0F);      // Tab: swap channels 0 and 1
    input_keys();
    EXPECT_EQ(channel_op_queue.slots[0].op, channel_op_swap);

    // The copy is tested with its source channel active. The channel table is global and not part
    // of the fixture, so the old value is put back by hand.
    uint8_t active = mixer_channels[0].active;
    mixer_channels[0].active = 1;
    channel_op_queue = {};
    key_queue_push({1, 0x1D, 1, 0xA3});
    key_queue_push({1, 0x48, 1, 0x26});     // right Ctrl + Up: copy 0 to 1
    key_queue_push({0, 0x1D, 1, 0xA3});
    input_keys();
    EXPECT_EQ(channel_op_queue.slots[0].op, channel_op_copy);
    EXPECT_EQ(channel_op_queue.slots[0].from, 0);
    EXPECT_EQ(channel_op_queue.slots[0].to, 1);
    mixer_channels[0].active = active;
    channel_op_queue = {};

    // A plain mode key selects that fader mode by its key code.
    input_selection = 6;
    press('Q', 0x10);
    input_keys();
    EXPECT_STREQ(mixer_state.fader[1].mode_name, "1hstripe");
    press('8', 0x09);
    input_keys();
    EXPECT_STREQ(mixer_state.fader[1].mode_name, "lumakey");
    EXPECT_STREQ(mixer_state.fader[1].param, "luma");

    // A plain blur key selects that master blur by its key code too.
    press('N', 0x31);
    input_keys();
    EXPECT_STREQ(mixer_state.blur_mode_name, "gausian");
    EXPECT_STREQ(mixer_state.blur_seq[0], "gausian");
    // The fixture restores the engine settings but not the mixer, so the modes and the blur are
    // cleared here.
    mixer_state = {};
}

// Each tempo is averaged with the one before in whole numbers. Taps 500 ms apart mean 120 bpm, and
// (120 + 94) / 2 gives 107. Taps 1000 ms apart mean 60 bpm, and (60 + 107) / 2 gives 83, the half
// dropped.
TEST(input_tempo_test, tap_tempo)
{
    engine_settings_record saved = engine_settings;
    engine_settings.bpm_external = 0;
    engine_settings.bpm = 94;
    bpm_taps = {};
    bpm_tap(20000);
    EXPECT_EQ(engine_settings.bpm, 94);     // the first tap only starts
    bpm_tap(20500);
    EXPECT_EQ(engine_settings.bpm, (120 + 94) / 2);
    EXPECT_EQ(engine_settings.bpm, 107);
    // The gap counts from the previous tap at 20500. Past the limit the tap becomes a new start
    // and leaves the tempo alone.
    bpm_tap(30501);                         // 10,001 ms later: a new measurement
    EXPECT_EQ(engine_settings.bpm, 107);
    EXPECT_EQ(bpm_taps.start, 30501);
    bpm_tap(31501);                         // 60 bpm against the estimate 107
    EXPECT_EQ(engine_settings.bpm, (60 + 107) / 2);
    // With an external tempo the taps are ignored, so 83 stays.
    engine_settings.bpm_external = 1;
    bpm_tap(32000);
    EXPECT_EQ(engine_settings.bpm, 83);
    engine_settings = saved;
}

class input_mouse_test : public ::testing::Test {
protected:
    engine_settings_record saved = engine_settings;
    void SetUp() override
    {
        gui_page_column = 0;
        gui_subpanel_open = 0;
        x_res = 640;
        y_res = 480;
    }
    void TearDown() override
    {
        engine_settings = saved;
        gui_page_column = 0;
    }
};

// The band is as wide as the 640 pixel layout and keeps the frame's proportions: 1920x1080 gives
// 640 * 1080 / 1920 = 360 lines, and (480 - 360) / 2 = 60 above it. A portrait frame makes the
// band taller than the layout, so its top is negative. For 853 lines the half of -373 is expected
// as -187, rounded down; division that truncates would give -186.
TEST_F(input_mouse_test, preview_band_follows_the_frame_aspect)
{
    static const struct {
        int32_t w, h, band, top;
    } cases[] = {
        {640, 480, 480, 0}, {1920, 1080, 360, 60}, {1280, 720, 360, 60}, {480, 640, 853, -187}, {100, 1, 6, 237},
    };
    for (const auto &c : cases) {
        x_res = c.w;
        y_res = c.h;
        int32_t band, top;
        input_preview_band(band, top);
        EXPECT_EQ(band, c.band) << c.w << "x" << c.h;
        EXPECT_EQ(top, c.top) << c.w << "x" << c.h;
    }
}

// Targets 0 to 2 are faders, and a channel is 3 plus its number. A quadrant is 320x240 with a band
// of 180 lines starting 30 down, so one layout pixel is six frame pixels: 200, 300 gives x 200 * 6
// = 1200 and y (300 - 270) * 6 = 180. Column 1 moves the main area 160 to the right, so 700 lies
// 220 into the right quadrant and gives 1320.
TEST_F(input_mouse_test, areas_and_targets)
{
    x_res = 1920;
    y_res = 1080;       // band 360 high, from y 60
    static const struct {
        int32_t x, y, page, column;
        bool started, rctrl, ralt;
        int32_t target, fx, fy;
    } cases[] = {
        {700, 100, 7, 1, false, false, false, 5, 1320, 420},     // quadrant page, top-right: channel 2
        {200, 300, 7, 0, false, false, false, 3, 1200, 180},   // bottom-left: channel 0
        {500, 300, 7, 0, false, true, false, 2, 1080, 180},    // bottom-right with right Ctrl: fader 2
        {500, 300, 7, 0, false, false, true, 1, 1080, 180},    // with right Alt: fader 1
        {500, 300, 7, 0, false, false, false, 0, 1080, 180},   // fader 3
        {320, 240, 1, 0, false, false, false, 3, 960, 540},    // page 1: channel 0, band from y 60
        {320, 240, 9, 0, false, false, false, 1, 960, 540},    // a page above 8: fader 1
        {80, 30, 1, 0, true, false, false, 6, 960, 1080 * 15 / 90},   // side column, top row: channel 3
        {80, 5, 1, 0, true, false, false, -1, 0, 0},           // side column, above the band
        {700, 100, 1, 0, false, false, false, -1, 0, 0},       // right of the main area
    };
    for (const auto &c : cases) {
        engine_settings.gui_page = (uint8_t)c.page;
        gui_page_column = c.column;
        input_mouse_hit hit = input_mouse_area(c.x, c.y, c.started, c.rctrl, c.ralt);
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        EXPECT_EQ(hit.target, c.target);
        // A miss has no position, so the zeros in those rows are fillers and are not compared.
        if (c.target >= 0) {
            EXPECT_EQ(hit.x, c.fx);
            EXPECT_EQ(hit.y, c.fy);
        }
    }
}

// Here the band starts at -187 and is 853 lines high, so it covers the whole height of the layout.
// The exact row depends on rounding, so y is held to the frame's range while x is exactly 320 *
// 480 / 640 = 240.
TEST_F(input_mouse_test, portrait_frames_map_without_dividing_by_zero)
{
    x_res = 480;
    y_res = 640;
    engine_settings.gui_page = 1;
    input_mouse_hit hit = input_mouse_area(320, 240, false, false, false);
    EXPECT_EQ(hit.target, 3);
    EXPECT_EQ(hit.x, 240);
    EXPECT_GE(hit.y, 0);
    EXPECT_LT(hit.y, 640);
}

}   // namespace
