// The engine's own settings, read once from the configuration store by
// engine_init (core/engine/engine_init.h) on the engine thread.
//
// Threads: written by engine_init (and later by the few owners named in the
// fields) on the engine thread; other threads only read them.
#pragma once

#include "gfxlib/gfx_picture.h"

#include <cstdint>
#include <string>

enum display_role : int32_t {
    display_none = -1,
    display_output = 0,
    display_gui = 1,
};

// render_threads: 0 none, 2 one worker, 4 three workers, 255 by processors.
inline constexpr uint8_t render_threads_auto = 255;

struct engine_settings_record {
    uint8_t render_threads = 0;
    uint8_t glgpu = 0;
    uint8_t keyboard_release = 0;
    uint8_t fps25 = 0;
    int32_t fps_video = 0;
    int32_t fps_max = 0;
    uint8_t fps_nolimit = 0;
    int32_t leap_sensor = 0;
    uint8_t interactive = 0;
    uint8_t parallel_loops = 0;
    int32_t display_primary = display_none;
    int32_t display_secondary = display_none;
    uint8_t gui_visible = 0;
    uint8_t gui_only = 0;
    uint8_t gui_page = 0;
    uint8_t gui_fullscreen_selector = 0;
    uint8_t gui_windowed = 0;
    uint8_t norecord = 0;
    uint8_t saveavi = 0;
    uint8_t gen_old = 0;
    char avi_drive = 0;
    std::string avi_dir, snap_dir, state_dir;
    int32_t output_width = 0, output_height = 0;
    uint8_t output_nostretch = 0;
    uint8_t output_keep_aspect = 0;
    int32_t output_crop_left = 0;
    picture output_shader_picture{};
    uint8_t output_shader_on = 0;
    int32_t output_shift_x = 0, output_shift_y = 0;
    int32_t output_scanline_start = 0, output_scanline_end = 0;
    std::string work_dir;
    uint8_t app_switch_on = 0;
    uint8_t mac_keyb = 0;
    uint8_t master_with_fx = 0;
    uint8_t master_last = 0;
    uint8_t log_verbose = 0;
    uint8_t bpm_external = 0;
    int32_t bpm = 0;
    int32_t overcontrol_row = 0;    // registry row, 0 none
    uint8_t tool_count = 0;         // slotted tools loaded
    // Read and stored, no further effect.
    int32_t saveavi_split_seconds = 0;
    int32_t saveavi_pal_offset = 0;
    int32_t saveavi_x = 0, saveavi_y = 0, saveavi_wid = 0, saveavi_hei = 0;
};
extern engine_settings_record engine_settings;
