// What the display, input and frame-tick modules use of the engine thread,
// the engine settings, the main loop's clocks and the source registry.
//
// Those modules are being built alongside; until they land, this header
// declares the few names used here and engine_link_placeholder.cpp holds
// them. When the real modules arrive this header only includes theirs.
//
// Threads: everything here belongs to the engine thread (the settings are
// written once at its start and only read afterwards).
#pragma once

#include <cstdint>

struct input_event;

enum display_role_value : int32_t {
    display_role_none = -1,
    display_role_output = 0,
    display_role_gui = 1,
};

struct engine_settings_record {
    uint8_t keyboard_release;
    uint8_t fps25;
    int32_t fps_video;
    int32_t leap_sensor;
    uint8_t interactive;
    int32_t display_primary;
    int32_t display_secondary;
    uint8_t gui_visible;
    uint8_t gui_only;
    uint8_t gui_page;
    uint8_t gui_fullscreen_selector;
    uint8_t gui_windowed;
    uint8_t norecord;
    uint8_t saveavi;
    int32_t output_width;
    int32_t output_height;
    uint8_t output_nostretch;
    uint8_t output_keep_aspect;
    int32_t output_crop_left;
    int32_t output_scanline_start;
    int32_t output_scanline_end;
    uint8_t app_switch_on;
    uint8_t mac_keyb;
    uint8_t bpm_external;
    int32_t bpm;
    int32_t overcontrol_row;
    uint8_t tool_count;
};
extern engine_settings_record engine_settings;

// Engine clock and beat clock of the main loop.
extern int32_t engine_time;
extern double engine_time_exact;
extern int32_t engine_time_base;
extern int64_t clock_start_stamp;       // -1: the next turn takes a new stamp
extern int32_t frame_delta;
extern int32_t engine_run_time;
extern int64_t engine_start_ms;
extern int32_t beat_tick;
extern int32_t beat_tick_count;
extern double beat_time;
extern uint8_t engine_loop_started;
void beat_clock_reset();
void engine_restart_clock();
void engine_call_quit_script();

// The frame the displays show: x_res x y_res pixels.
extern uint32_t *out_frame;

// The source registry and its message protocol.
enum source_msg : uint8_t {
    msg_load = 0, msg_reset, msg_tick, msg_input, msg_render, msg_save, msg_load_line,
    msg_deactivate, msg_copy, msg_free, msg_swap, msg_build_panels, msg_overlay,
    msg_loaded, msg_add_picture, msg_rotate, msg_restore, msg_set_provider, msg_select,
};

struct source_ctx {
    uint8_t step;
    input_event *input;
    uint8_t slot;
    uint8_t result;
    uint8_t want_deactivate;
    uint8_t want_overcontrol;
    int32_t file_index;
    void *params;
    void *default_block;
    int32_t default_size;
};

typedef void (*source_handler_fn)(uint8_t code, source_ctx *ctx);

struct source_entry {
    source_handler_fn handler;
    const char *name;
    const char *short_name;
    uint8_t kind;               // 1 source, 2 tool
    uint8_t state;              // 1 loaded
};
extern source_entry source_registry[];
