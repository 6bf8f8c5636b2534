// The MIDI mapper: controller messages (controller 0..127, value 0..127)
// become changes of engine parameters. A message passes three stages: the
// relative encoder runs and the touch pad, the named mapping, then the input
// message to the four channels' sources and the posteffect unit.
//
// State: midi_names, midi_touchpad, midi_ring's contents, midi_conductor;
// engine thread only, except the ring's producer side (see midi.h).
#include "show/midi.h"
#include "show/midi_mapping.h"

#include "core/config.h"
#include "core/engine_clock.h"
#include "core/input_event.h"
#include "core/log.h"
#include "platform/plat_system.h"
#include "show/records.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <unordered_map>

midi_ring_record midi_ring;
midi_touchpad_state midi_touchpad;
uint8_t midi_touchpad_active;
int32_t midi_touchpad_channel = -1;
midi_conductor_calls midi_conductor;
uint8_t midi_monoscope;

midi_name midi_names[] = {
    {"midi_mixer_xfade", 0, 0}, {"midi_mixer_xfade2", 0, 0}, {"midi_mixer_xfade3", 0, 0},
    {"midi_mixer_contrast", 0, 0}, {"midi_mixer_brightness", 0, 0}, {"midi_mixer_colorize", 0, 0},
    {"midi_mixer_colorize_color", 0, 0}, {"midi_mixer_blur", 0, 0}, {"midi_mixer_tdistort", 0, 0},
    {"midi_mixer_master_level", 0, 0}, {"midi_snap_screen", 0, 0}, {"midi_snap_state", 0, 0},
    {"midi_save_avi", 0, 0}, {"midi_mixer_tdistort_map", 0, 0}, {"midi_monoscope", 0, 0},
    {"midi_timeline_play", 0, 0}, {"midi_mixer_fader_fmap_3rd", 0, 0}, {"midi_mixer_key_down", 0, 0},
    {"midi_mixer_key_up", 0, 0}, {"midi_mixer_key_color", 0, 0}, {"midi_mixer_row_size", 0, 0},
    {"midi_mixer_row_pos", 0, 0}, {"midi_mixer_row_start", 0, 0},
#define MIDI_FADER_ROWS(f)                                                                          \
    {"midi_mixer_" f "_fmap", 0, 0}, {"midi_mixer_" f "_key_level", 0, 0},                          \
        {"midi_mixer_" f "_outline", 0, 0}, {"midi_mixer_" f "_outline_r", 0, 0},                   \
        {"midi_mixer_" f "_outline_g", 0, 0}, {"midi_mixer_" f "_outline_b", 0, 0},                 \
        {"midi_mixer_" f "_rotate", 0, 0}, {"midi_mixer_" f "_rotate_add", 0, 0},                   \
        {"midi_mixer_" f "_rotate_dir", 0, 0}, {"midi_mixer_" f "_seq", 0, 0},                      \
        {"midi_mixer_" f "_seq_delay", 0, 0},
    MIDI_FADER_ROWS("fader") MIDI_FADER_ROWS("fader2") MIDI_FADER_ROWS("fader3")
#undef MIDI_FADER_ROWS
    {"midi_mixer_contrast_gen", 0, 0}, {"midi_mixer_brightness_gen", 0, 0},
    {"midi_mixer_colorize_gen", 0, 0}, {"midi_mixer_colorize_gray", 0, 0},
    {"midi_mixer_colorize_color_gen", 0, 0}, {"midi_mixer_blur_seq", 0, 0}, {"midi_mixer_blur_gen", 0, 0},
    {"midi_mixer_time_distort_on", 0, 0}, {"midi_mixer_time_distort_gen", 0, 0},
#define MIDI_GEN_ROWS(f)                                                                            \
    {"midi_mixer_" f "_gen_rnd", 0, 0}, {"midi_mixer_" f "_gen_sin", 0, 0},                         \
        {"midi_mixer_" f "_gen_frq", 0, 0}, {"midi_mixer_" f "_gen_dly", 0, 0},
    MIDI_GEN_ROWS("fader") MIDI_GEN_ROWS("fader2") MIDI_GEN_ROWS("fader3") MIDI_GEN_ROWS("mouse")
#undef MIDI_GEN_ROWS
    {"midi_posteffects_vid3d", 0, 0}, {"midi_posteffects_vid3dsphere", 0, 0},
    {"midi_posteffects_luma_pixel", 0, 0}, {"midi_posteffects_luma_blur", 0, 0},
    {"midi_posteffects_emboss_blur", 0, 0}, {"midi_posteffects_pixelate_int", 0, 0},
    {"midi_posteffects_logz_sigma", 0, 0}, {"midi_posteffects_outline", 0, 0},
    {"midi_presets_autochange", 0, 0}, {"midi_presets_autochange_time", 0, 0},
    {"midi_presets_autochange_xfade", 0, 0}, {"midi_presets_autochange_xfade_time", 0, 0},
    {"midi_generators_master_level", 0, 0}, {"midi_bpm_tap", 0, 0}, {"midi_bpm_sync", 0, 0},
    {"midi_mixer_master_volume", 0, 0}, {"midi_touchpad_x", 0, 0}, {"midi_touchpad_y", 0, 0},
    {"midi_touchpad_onoff", 0, 0}, {"midi_touchpad_but1", 0, 0}, {"midi_touchpad_but2", 0, 0},
    {"midi_touchpad_but3", 0, 0}, {"midi_touchpad_but4", 0, 0}, {"midi_touchpad_but5", 0, 0},
    {"midi_touchpad_but6", 0, 0}, {"midi_touchpad_but7", 0, 0}, {"midi_touchpad_but8", 0, 0},
    {"midi_touchpad_but9", 0, 0}, {"midi_touchpad_but10", 0, 0}, {"midi_touchpad_but11", 0, 0},
    {"midi_touchpad_but12", 0, 0}, {"midi_relative_source1", 0, 0}, {"midi_relative_source2", 0, 0},
    {"midi_relative_source3", 0, 0}, {"midi_relative_master", 0, 0},
    {nullptr, 0, 0},
};
static_assert(sizeof midi_names / sizeof midi_names[0] == midi_name_count + 1);

const midi_name *midi_row(const char *name)
{
    // Every row of the mapping is looked up by name at each controller
    // message: by hash, where a walk of the names took a hundred string
    // compares a row. The first of two rows of one name wins, as in a walk.
    static const std::unordered_map<std::string_view, const midi_name *> rows = [] {
        std::unordered_map<std::string_view, const midi_name *> m;
        for (const midi_name *row = midi_names; row->name; row++)
            m.emplace(row->name, row);
        return m;
    }();
    const auto it = rows.find(name);
    return it == rows.end() ? nullptr : it->second;
}

int32_t midi_controller_by_name(const char *name)
{
    const midi_name *row = midi_row(name);
    return row ? row->controller : -1;
}

bool midi_ring_push(uint8_t controller, uint8_t value)
{
    int32_t w = midi_ring.write.load(std::memory_order_relaxed);
    int32_t next = (w + 1) % midi_ring_size;
    if (next == midi_ring.read.load(std::memory_order_acquire)) {
        midi_ring.dropped.fetch_add(1, std::memory_order_relaxed);
        return false;
    }
    midi_ring.controller[next] = controller;
    midi_ring.value[next] = value;
    midi_ring.write.store(next, std::memory_order_release);
    return true;
}

void midi_mapper_init()
{
    engine_log("> midi_mapper < init");
    memset(midi_ring.controller, 0, sizeof midi_ring.controller);
    memset(midi_ring.value, 0, sizeof midi_ring.value);
    midi_ring.read = 0;
    midi_ring.write = 0;
    midi_ring.dropped = 0;

    for (midi_name *row = midi_names; row->name; row++) {
        row->controller = 0;
        row->mapped = 0;
        if (!config_has(row->name))
            continue;
        // One level of indirection: a value that is itself a key names the
        // key holding the number.
        const char *v = config_value(row->name);
        if (v && config_has(v))
            v = config_value(v);
        row->controller = (uint8_t)atoi(v ? v : "");
        row->mapped = 1;
    }

    midi_touchpad = midi_touchpad_state{};
    midi_touchpad.memory[0] = midi_touchpad.memory[1] = -1;
    plat_sleep_ms(1);
    if (config_has("midi_touchpad_on")) {
        midi_touchpad.on = 1;
        midi_touchpad.pending_button = 0;
        midi_touchpad.mode = 1;
        engine_log("> midi_mapper < touchpad on (%d+%d @ %d)", midi_controller_by_name("midi_touchpad_x"),
                   midi_controller_by_name("midi_touchpad_y"), midi_controller_by_name("midi_touchpad_onoff"));
    }
    static const char *const relative[4] = {"midi_relative_source1", "midi_relative_source2",
                                            "midi_relative_source3", "midi_relative_master"};
    for (int i = 0; i < 4; i++) {
        midi_touchpad.relative[i].first = (uint8_t)midi_controller_by_name(relative[i]);
        midi_touchpad.relative[i].enabled = 1;
    }
    if (midi_launch_out_index != -1)
        midi_launchpad_init();
}

void midi_touchpad_set(bool on)
{
    midi_touchpad.hand_sensor = on ? 1 : 0;
    midi_touchpad.on = on ? 1 : midi_touchpad.on;
}

// No input is ever opened; closing them leaves none.
void midi_inputs_close()
{
    midi_device_present = 0;
    midi_input_devices.count = 0;
}

// ---- the touch pad ----

// Step 3 of a message: the pending button first, then the switch, the two
// axes and the buttons; true when the message was the touch pad's.
static void midi_touchpad_message()
{
    midi_touchpad_state &t = midi_touchpad;
    if (t.pending_button)
        midi_apply_touchpad_mode(t.pending_button);
    t.pending_button = 0;
    if (midi_changed("midi_touchpad_onoff")) {
        t.active = midi_value_of("midi_touchpad_onoff") ? 1 : 0;
        return;
    }
    if (t.active && midi_touchpad_axis(true))
        return;
    if (t.active && midi_touchpad_axis(false))
        return;
    for (int i = 1; i <= 12; i++) {
        char name[32];
        snprintf(name, sizeof name, "midi_touchpad_but%d", i);
        if (midi_changed(name)) {
            if (midi_value_of(name))
                t.pending_button = (uint8_t)i;
            return;
        }
    }
}

// Stage 6: every channel's source and posteffect set reads the message.
static void midi_send_to_channels()
{
    if (!midi_conductor.send_channel)
        return;
    for (int32_t channel = 0; channel < 4; channel++)
        midi_conductor.send_channel(channel, true);
}

void midi_dispatch_controller(uint8_t ctl, uint8_t val)
{
    // Controllers index 256-entry tables, so any byte is safe; values are
    // 7-bit and a larger one is held at 127 so the scales stay in range.
    if (val > 127)
        val = 127;
    input_event &ev = input_current;
    ev.midi_controller = ctl;
    ev.midi_value = val;
    ev.controller_value[ctl] = val;
    ev.controller_changed[ctl] = 1;
    ev.type = input_midi_controller;

    bool relative = false;
    for (int i = 0; i < 4 && !relative; i++) {
        const auto &run = midi_touchpad.relative[i];
        if (!run.enabled || ctl < run.first || ctl >= run.first + 8)
            continue;
        int slot = ctl - run.first + 8 * i;
        ev.encoder_step[slot] = val <= 64 ? (int8_t)(uint8_t)(val | 0xC0) : (int8_t)(val & 0x3F);
        ev.encoder_changed[slot] = 1;
        relative = true;
    }
    if (!relative && midi_touchpad.on)
        midi_touchpad_message();

    midi_apply_mapping();
    midi_send_to_channels();
    memset(ev.encoder_changed, 0, sizeof ev.encoder_changed);
    ev.controller_changed[ctl] = 0;
}
