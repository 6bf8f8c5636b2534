// The command handlers of the record interpreter, shared by its files.
// Every handler gets the event and its argument text split once.
//
// Threads: engine thread only.
#pragma once

#include "show/records.h"

#include <cstdint>
#include <string>

struct source_ctx;

struct records_args {
    record_event *event;
    const char *text;           // the argument text, "" when the event has none
    char field0[512];           // before the first comma, trimmed, lower case
    char field1[512];           // between the first and the second comma
    std::string field2;         // the third field
    const char *rest;           // after the first comma, unchanged; "" without
};

using records_command_fn = void (*)(records_args &a);

// Channel commands.
void records_cmd_source(records_args &a);
void records_cmd_state(records_args &a);
void records_cmd_mixer(records_args &a);
// Fader 1, 2 and the master fader at 0, 1, 2.
template <int fader>
void records_cmd_fader_mode(records_args &a);
template <int fader>
void records_cmd_fader_param(records_args &a);
template <int fader>
void records_cmd_fader_seq(records_args &a);
template <int fader>
void records_cmd_fader_param_seq(records_args &a);
void records_cmd_blur(records_args &a);
void records_cmd_blur_seq(records_args &a);
void records_cmd_midi(records_args &a);
void records_cmd_mouse_position(records_args &a);
void records_cmd_mouse_buttons(records_args &a);
void records_cmd_mouse_wheel(records_args &a);
void records_cmd_mouse_wheel_button(records_args &a);
void records_cmd_posteffect(records_args &a);
void records_cmd_combo(records_args &a);
void records_cmd_key_down(records_args &a);
void records_cmd_key_up(records_args &a);

// Show and clock commands.
// A preset's text as "insert" takes a file's: its lines timed from `time`.
void records_insert_preset_text(int32_t time, std::string_view text);
void records_cmd_insert(records_args &a);
void records_cmd_insert_plus(records_args &a);
void records_cmd_insert_rand(records_args &a);
void records_cmd_goto(records_args &a);
void records_cmd_nothing(records_args &a);
void records_cmd_music_stop(records_args &a);
void records_cmd_music_volume(records_args &a);
void records_cmd_module_position(records_args &a);
void records_cmd_module_instrument(records_args &a);
void records_cmd_log(records_args &a);
void records_cmd_time(records_args &a);
void records_cmd_screen_snap(records_args &a);
void records_cmd_state_snap(records_args &a);
void records_cmd_delete_up(records_args &a);
void records_cmd_quenda(records_args &a);
void records_cmd_end(records_args &a);
void records_cmd_cmd(records_args &a);
void records_cmd_record(records_args &a);
void records_cmd_scene_fade(records_args &a);
void records_cmd_overlay(records_args &a);
void records_cmd_define(records_args &a);
void records_cmd_preset(records_args &a);
void records_cmd_shader(records_args &a);
void records_cmd_engine(records_args &a);

// The combo and shader commands, with the target's slot and the line in
// the ctx.
void records_combo_command(source_ctx *ctx);
void records_shader_command(source_ctx *ctx);

// The module state the module commands keep for the module triggers.
struct records_instrument {
    int32_t on;
    int32_t volume;
    int32_t note;
    uint8_t hit;
};
inline constexpr int records_instrument_count = 256;
extern int32_t module_pos, module_row;
extern records_instrument module_instruments[records_instrument_count];
void records_triggers_fire_position();
void records_triggers_fire_instrument(int32_t instrument);

// ---- triggers and string variables ----

// Appends a trigger ("time", "module_instrument", "module_position",
// "key_down", "key_up", "joy_button_down", "joy_button_up", "joy_analog")
// with the condition text as written.
void records_trigger_add(int32_t time, const char *type_name, const char *condition);
// Disarms the module triggers of that condition, or removes key triggers.
void records_trigger_remove(const char *type_name, const char *condition);
// A removal without a condition: logged, nothing changes.
void records_trigger_remove_type(const char *type_name);
// The key triggers against the key of the current input record: the key
// routine's share, on every key press it passes to the show.
void records_triggers_fire_keys();
// Frees every trigger (tests; nothing in the show clears the list).
void records_triggers_clear();

struct records_string_var {
    std::string name;           // trimmed, lower case
    std::string text;           // as written
};
inline constexpr int32_t records_string_var_max = 512;
extern records_string_var records_string_vars[records_string_var_max];
extern int32_t records_string_var_count;
// The first variable of that name, null when none.
const records_string_var *records_string_var_find(const std::string &name);
void records_string_vars_clear();

// The most events one macro expansion adds; a longer ramp is cut with a
// log line, its final event always added.
inline constexpr int32_t records_macro_event_limit = 1024;
