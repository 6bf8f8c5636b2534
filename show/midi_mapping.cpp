// The named mapping and the touch pad's targets: a mapped row whose
// controller changed in this message moves its mixer parameter, toggles a
// switch or requests an action.
//
// State: the mixer values it writes and midi_touchpad; engine thread only.
#include "show/midi.h"
#include "show/midi_mapping.h"

#include "core/core_state.h"
#include "core/engine_clock.h"
#include "core/engine_settings.h"
#include "core/input_event.h"
#include "gui/pages/gui_pages.h"
#include "mixer/fader_maps.h"
#include "mixer/mixer.h"
#include "show/records.h"
#include "show/timeline.h"

#include <cstdio>
#include <cstring>

// Applies one MIDI controller message to the show. The tables pair a mapping row name with a mixer
// parameter name and a rule; midi_read looks both up by name at each use and passes over a pair it
// cannot find. midi_apply_mapping walks the tables and the hand-written cases in a fixed order,
// while midi_touchpad_axis uses the same reader with targets chosen by midi_touchpad.mode.
// input_current must already hold the message: its changed flags are only read here, so applying
// the same message twice would flip every fired toggle back.
bool midi_changed(const char *name)
{
    const midi_name *row = midi_row(name);
    return row && row->mapped && input_current.controller_changed[row->controller];
}

// Unlike midi_changed this does not test `mapped`, and an unknown row gives 0, which is also a
// real controller value. Callers therefore ask midi_changed first and read the value only after a
// yes.
uint8_t midi_value_of(const char *name)
{
    const midi_name *row = midi_row(name);
    return row ? input_current.controller_value[row->controller] : 0;
}

// The `midi_level` scale: value x 2, 127 giving 255.
static int32_t midi_level(uint8_t v)
{
    // Plain doubling would stop at 254, so the top value is handled apart to reach full level: 64
    // gives 128, 126 gives 252 and 127 gives 255.
    return v == 127 ? 255 : v * 2;
}

// The pointer leads to the parameter's own storage, so a write through it changes the mixer at
// once. An unknown name gives null, which callers must test.
static int32_t *midi_param(const char *param)
{
    mixer_param *p = mixer_param_find(param);
    return p ? p->value : nullptr;
}

// The first two rules and the map index take the controller's value; toggle and negate ignore it
// and work on what the parameter holds, so for them the change itself is the trigger.
enum midi_rule : uint8_t { rule_value, rule_level, rule_toggle, rule_negate, rule_map_index };

// One reader: when the row fired, writes the parameter by the rule.
static void midi_read(const char *row, const char *param, midi_rule rule)
{
    if (!midi_changed(row))
        return;
    int32_t *target = midi_param(param);
    if (!target)
        return;
    uint8_t v = midi_value_of(row);
    switch (rule) {
    case rule_value: *target = v; break;
    case rule_level: *target = midi_level(v); break;
    // Only the lowest bit flips, so the parameter is expected to hold 0 or 1.
    case rule_toggle: *target ^= 1; break;
    // A direction of 1 becomes -1 and back; a parameter at 0 stays at 0.
    case rule_negate: *target = -*target; break;
    // Spreads 0..127 over the loaded maps, rounding down. With 5 maps 64 gives 64 * 4 / 127 = 2,
    // 126 gives 3, and only 127 reaches the last index, 4.
    case rule_map_index:
        // No maps loaded: index 0 rather than a negative one.
        *target = mixer_fader_map_count > 1 ? v * (mixer_fader_map_count - 1) / 127 : 0;
        break;
    }
}

struct midi_rule_row {
    const char *row;
    const char *param;
    midi_rule rule;
};

// The walk has no count: it stops at the first entry whose row is null, so each table passed in
// must keep its closing null entry as the last one.
static void midi_read_rows(const midi_rule_row *rows)
{
    for (; rows->row; rows++)
        midi_read(rows->row, rows->param, rows->rule);
}

// ---- the touch pad ----

void midi_apply_touchpad_mode(uint8_t button)
{
    midi_touchpad_state &t = midi_touchpad;
    // Buttons 1 to 4 choose the mode of the same number, 7 chooses mode 9 and 8 returns to mode 0.
    // Buttons 5 and 6 switch between two modes each, 5/6 and 7/8, entering at the lower one, so
    // their entries in the table are not used.
    if (button >= 1 && button <= 8) {
        static const uint8_t modes[9] = {0, 1, 2, 3, 4, 0, 0, 9, 0};
        if (button == 5)
            t.mode = t.mode == 5 ? 6 : 5;
        else if (button == 6)
            t.mode = t.mode == 7 ? 8 : 7;
        else
            t.mode = modes[button];
        // -1 equals none of the slot numbers 0..3, so after leaving modes 10..13 the next slot
        // button starts from its first state again.
        t.memory[0] = t.memory[1] = -1;
    } else if (button >= 9 && button <= 12) {
        // Buttons 9..12 give modes 10..13, the range in which midi_touchpad_axis stores the raw
        // position instead of writing a parameter.
        t.mode = (uint8_t)(button + 1);
        int32_t k = button - 9;
        // Pressing the same button again moves its slot from memory[0] to memory[1], and a third
        // press moves it back. Button 10 (slot 1) gives {1, -1}, then {-1, 1}, then {1, -1};
        // another button in between starts with its own slot in memory[0].
        if (k == t.memory[0]) {
            t.memory[1] = k;
            t.memory[0] = -1;
        } else {
            t.memory[0] = k;
            t.memory[1] = -1;
        }
    }
}

// Mode 5: the pad moves the engine's mouse, recorded as a done event.
static void midi_touchpad_mouse(bool x_axis, uint8_t v)
{
    input_event &ev = input_current;
    // Scales the pad to a 640 x 480 area with y turned over, so pad value 0 is the bottom line. A
    // value of 64 gives x = 322 or y = 479 - 241 = 238. The other coordinate keeps what the event
    // already held, and both go into the recorded text.
    if (x_axis)
        ev.x = v * 639 / 127;
    else
        ev.y = 479 - v * 479 / 127;
    ev.type = input_mouse_event;
    char text[32];
    snprintf(text, sizeof text, "%d,%d", ev.x, ev.y);
    // The move has already happened, so done is 1: the event stays in the list but is not pending.
    records_add_event(engine_time, "mouse_position", text, 1);
    if (midi_conductor.mouse_to_sources)
        midi_conductor.mouse_to_sources();
}

bool midi_touchpad_axis(bool x_axis)
{
    const char *row = x_axis ? "midi_touchpad_x" : "midi_touchpad_y";
    if (!midi_changed(row))
        return false;
    // Targets by mode 0..9: x then y; null: nothing.
    static const midi_rule_row targets[10][2] = {
        {{row, nullptr, rule_value}, {row, nullptr, rule_value}},
        {{row, "cross_fade2", rule_level}, {row, "cross_fade", rule_level}},
        {{row, "brightness", rule_value}, {row, "contrast", rule_value}},
        {{row, "colorize_color", rule_level}, {row, "colorize", rule_value}},
        {{row, "blur", rule_value}, {row, "time_distort", rule_value}},
        {{row, nullptr, rule_value}, {row, nullptr, rule_value}},
        {{row, "key_down", rule_level}, {row, "key_up", rule_level}},
        {{row, "effect_row_pos_add", rule_value}, {row, "effect_row_start_add", rule_value}},
        {{row, nullptr, rule_value}, {row, "effect_row_size", rule_value}},
        {{row, "cross_fade3", rule_level}, {row, nullptr, rule_value}},
    };
    uint8_t mode = midi_touchpad.mode;
    uint8_t v = midi_value_of(row);
    // Mode 5 has to be taken before the table, where its entries are empty. A mode above 13
    // matches no branch and writes nothing.
    if (mode == 5) {
        midi_touchpad_mouse(x_axis, v);
    } else if (mode >= 10 && mode <= 13) {
        (x_axis ? midi_touchpad.x : midi_touchpad.y) = v;
    } else if (mode < 10) {
        // The table is static, so its row members keep the axis name of the very first call,
        // whichever axis that was. Only param and rule may be used from it; the read below passes
        // the current `row` instead.
        const midi_rule_row &t = targets[mode][x_axis ? 0 : 1];
        if (t.param)
            midi_read(row, t.param, t.rule);
    }
    // True even when the mode has no target for this axis: the result says that the axis moved,
    // not that something was written.
    return true;
}

// ---- the named mapping ----

static const midi_rule_row midi_rows_head[] = {
    {"midi_mixer_xfade", "cross_fade", rule_level},
    {"midi_mixer_blur", "blur", rule_value},
    {"midi_mixer_tdistort", "time_distort", rule_value},
    {"midi_mixer_xfade2", "cross_fade2", rule_level},
    {"midi_mixer_xfade3", "cross_fade3", rule_level},
    {"midi_mixer_contrast", "contrast", rule_value},
    {"midi_mixer_brightness", "brightness", rule_value},
    {"midi_mixer_colorize", "colorize", rule_value},
    {"midi_mixer_colorize_color", "colorize_color", rule_level},
    {nullptr, nullptr, rule_value},
};

static const midi_rule_row midi_rows_switches[] = {
    {"midi_mixer_tdistort_map", "time_distort_map", rule_map_index},
    {"midi_mixer_fader_fmap_3rd", "fader_map_3rd", rule_toggle},
    {nullptr, nullptr, rule_value},
};

// Here `f` forms the mapping row's name and `p` the parameter's, joined as string literals:
// "fader2" turns `_seq` into "midi_mixer_fader2_seq" driving "fader2_seq_play". The last entry
// ends with a comma, so uses stand side by side without one between them.
#define MIDI_FADER(f, p)                                                                            \
    {"midi_mixer_" f "_fmap", p "_map", rule_map_index},                                           \
        {"midi_mixer_" f "_key_level", p "_key_level", rule_value},                                \
        {"midi_mixer_" f "_outline", p "_outline", rule_toggle},                                   \
        {"midi_mixer_" f "_outline_r", p "_outline_r", rule_level},                                \
        {"midi_mixer_" f "_outline_g", p "_outline_g", rule_level},                                \
        {"midi_mixer_" f "_outline_b", p "_outline_b", rule_level},                                \
        {"midi_mixer_" f "_rotate", p "_rotate", rule_toggle},                                     \
        {"midi_mixer_" f "_rotate_add", p "_rotate_add", rule_value},                              \
        {"midi_mixer_" f "_rotate_dir", p "_rotate_dir", rule_negate},                             \
        {"midi_mixer_" f "_seq", p "_seq_play", rule_toggle},                                      \
        {"midi_mixer_" f "_seq_delay", p "_seq_delay", rule_value},
// The two names differ more here: MIDI_GEN("fader", "cross_fade") pairs "midi_mixer_fader_gen_dly"
// with "cross_fade_gen_hold".
#define MIDI_GEN(f, p)                                                                              \
    {"midi_mixer_" f "_gen_rnd", p "_gen_rand", rule_value},                                       \
        {"midi_mixer_" f "_gen_sin", p "_gen_sin", rule_value},                                    \
        {"midi_mixer_" f "_gen_frq", p "_gen_freq", rule_value},                                   \
        {"midi_mixer_" f "_gen_dly", p "_gen_hold", rule_value},

static const midi_rule_row midi_rows_faders[] = {
    MIDI_FADER("fader", "fader") MIDI_FADER("fader2", "fader2") MIDI_FADER("fader3", "fader3")
    {"midi_mixer_contrast_gen", "contrast_gen", rule_toggle},
    {"midi_mixer_brightness_gen", "brightness_gen", rule_toggle},
    {"midi_mixer_colorize_gen", "colorize_gen", rule_toggle},
    {"midi_mixer_colorize_gray", "gray", rule_toggle},
    {"midi_mixer_colorize_color_gen", "colorize_color_gen", rule_toggle},
    {"midi_mixer_blur_seq", "blur_seq_play", rule_toggle},
    {"midi_mixer_blur_gen", "blur_gen", rule_toggle},
    {nullptr, nullptr, rule_value},
};

static const midi_rule_row midi_rows_generators[] = {
    {"midi_mixer_time_distort_gen", "time_distort_gen", rule_toggle},
    MIDI_GEN("fader", "cross_fade") MIDI_GEN("fader2", "cross_fade2") MIDI_GEN("fader3", "cross_fade3")
    MIDI_GEN("mouse", "mouse")
    {"midi_mixer_key_down", "key_down", rule_level},
    {"midi_mixer_key_up", "key_up", rule_level},
    {"midi_mixer_key_color", "key_color", rule_level},
    {nullptr, nullptr, rule_value},
};
#undef MIDI_FADER
#undef MIDI_GEN

// Snapshots and clip recording, as the record commands request them.
static void midi_requests()
{
    if (midi_changed("midi_snap_screen")) {
        snap_request = 0;
        screenshot_request = 1;
        if (engine_settings.gui_visible)
            gui_snap_indicator = 1;
    }
    if (midi_changed("midi_snap_state"))
        store_request = 1;
    // A recording starts only from 0, with its frame count set back. At 1 or 2 the message sets 2,
    // so a new recording cannot begin until saveavi is 0 again.
    if (midi_changed("midi_save_avi")) {
        // 2: the recording is asked to stop at its next frame.
        if (engine_settings.saveavi == 0) {
            engine_settings.saveavi = 1;
            saveavi_frame_count = 0;
        } else {
            engine_settings.saveavi = 2;
        }
    }
}

static void midi_effect_rows()
{
    // Holding ctrl sends the same three controllers to the random amounts instead of the fixed
    // ones; the two levels below are not affected.
    bool ctrl = input_current.ctrl != 0;
    midi_read("midi_mixer_row_start", ctrl ? "effect_row_start_add_rand" : "effect_row_start_add", rule_value);
    midi_read("midi_mixer_row_pos", ctrl ? "effect_row_pos_add_rand" : "effect_row_pos_add", rule_value);
    midi_read("midi_mixer_row_size", ctrl ? "effect_row_size_rand" : "effect_row_size", rule_value);
    midi_read("midi_mixer_master_level", "master_levels", rule_level);
    // This level is a field of mixer_state, set directly rather than through the named parameters,
    // and takes the raw 0..127 value.
    if (midi_changed("midi_generators_master_level"))
        mixer_state.gen_level = midi_value_of("midi_generators_master_level");
}

static void midi_show_rows()
{
    if (midi_changed("midi_timeline_play")) {
        // With the timeline already running, play only restarts the clock; otherwise it starts the
        // timeline first and then resets the beat. The midi_conductor hooks may be unset, so each
        // is tested before its call.
        if (timeline_state.running) {
            if (midi_conductor.restart_clock)
                midi_conductor.restart_clock();
        } else {
            timeline_start();
            if (midi_conductor.beat_reset)
                midi_conductor.beat_reset();
        }
    }
    if (midi_changed("midi_bpm_tap") && midi_conductor.bpm_tap)
        midi_conductor.bpm_tap(engine_time);
    if (midi_changed("midi_bpm_sync") && midi_conductor.beat_reset)
        midi_conductor.beat_reset();
    if (midi_changed("midi_presets_autochange"))
        midi_launcher.autochange ^= 1;
    // One controller step is 250, so 4 gives 1000 and 127 gives 31750. The fade time further down
    // uses the same scale.
    if (midi_changed("midi_presets_autochange_time"))
        midi_launcher.interval = midi_value_of("midi_presets_autochange_time") * 250;
    if (midi_changed("midi_presets_autochange_xfade"))
        playlist_scene_fade.on ^= 1;
    if (midi_changed("midi_presets_autochange_xfade_time"))
        playlist_scene_fade.time = midi_value_of("midi_presets_autochange_xfade_time") * 250;
}

// Every row is tested on its own, so one controller mapped to several rows drives them all in this
// order.
void midi_apply_mapping()
{
    midi_read_rows(midi_rows_head);
    midi_requests();
    midi_read_rows(midi_rows_switches);
    if (midi_changed("midi_monoscope"))
        midi_monoscope ^= 1;
    midi_read_rows(midi_rows_faders);
    if (midi_changed("midi_mixer_time_distort_on")) {
        // Steps 0, 1, 2 and back to 0. The added 3 brings a negative stored value into range as
        // well: -5 gives -4 % 3 = -1, then 2.
        if (int32_t *t = midi_param("time_distort_type"))
            *t = ((*t + 1) % 3 + 3) % 3;
    }
    midi_read_rows(midi_rows_generators);
    midi_effect_rows();
    midi_show_rows();
}
