/*
 * Fills engine_settings from the configuration store and starts the core modules on the engine
 * thread. engine_init clears the record, lets engine_init_paths set up the frame pool, the replay
 * times and the folders, reads the display and output keys, and then runs the module starts. The
 * remaining keys are read after that. Small helpers give each kind of key its own rule: numbers
 * are clamped, switches go by presence, roles and texts have a fallback. The order matters,
 * because later steps use fields and buffers that earlier ones have set.
 */
#include "core/engine/engine_init.h"

#include "core/config.h"
#include "core/crand.h"
#include "core/core_state.h"
#include "core/engine/engine_prelude.h"
#include "core/engine/engine_restart.h"
#include "core/engine_clock.h"
#include "core/engine/engine_frames.h"
#include "core/gpu_pass.h"
#include "core/engine/input.h"
#include "core/load_steps.h"
#include "core/log.h"
#include "core/source.h"
#include "core/text.h"
#include "gfxlib/gfx_load.h"
#include "gfxlib/gfx_tables.h"
#include "gfxlib/gfx_ttf.h"
#include "mixer/mixer.h"
#include "platform/plat_system.h"
#include "show/audio.h"
#include "show/midi.h"
#include "show/records.h"
#include "show/timeline.h"
#include "sources/generative/quenda.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

// Engine thread (see engine_settings.h).
engine_settings_record engine_settings;

// A numeric output_mode value is a position in this list, counted from 0: "7" selects 1152x768.
// Inserting or removing an entry changes what such values select in existing configurations, while
// values written as names keep their meaning.
const char *const engine_output_mode_list =
    "640x480|768x576|800x480|800x600|1024x576|1024x600|1024x768|1152x768|1152x864|1280x720|"
    "1280x768|1280x800|1280x864|1280x960|1280x1024|1366x768|1440x900|1440x960|1440x1050|"
    "1440x1080|1600x900|1600x1200|1680x1050|1920x1080|1920x1200|2560x1200|2560x1440|2560x1600|"
    "3840x2160";

// A number key: its default when absent, else its atoi value clamped.
static int32_t setting_int(const char *key, int32_t absent, int32_t low, int32_t high)
{
    // The default is returned as it is, without clamping: an absent output_mode_width gives x_res
    // even where that is above the limit of 2560.
    if (!config_has(key))
        return absent;
    return std::clamp(config_int(key), low, high);
}

// Presence alone decides; the value of the key is not looked at here.
static uint8_t setting_switch(const char *key)
{
    return config_has(key) ? 1 : 0;
}

// The match is exact and case-sensitive; any other text counts as no role.
static int32_t setting_role(const char *key)
{
    if (!config_has(key))
        return display_none;
    const char *value = config_value(key);
    if (strcmp(value, "output") == 0)
        return display_output;
    if (strcmp(value, "gui") == 0)
        return display_gui;
    return display_none;
}

// Splits the list at its bars, picks an entry by position or by name, and parses the two numbers
// around its 'x'. Width and height are written only on success, so a caller's values survive a
// false return.
bool engine_output_mode(const char *value, int32_t &width, int32_t &height)
{
    std::string_view text(value);
    std::vector<std::string_view> modes;
    std::string_view list(engine_output_mode_list);
    for (size_t start = 0;;) {
        size_t bar = list.find('|', start);
        // The last entry has no bar after it; npos as the length then takes the rest of the list.
        modes.push_back(list.substr(start, bar == std::string_view::npos ? bar : bar - start));
        if (bar == std::string_view::npos)
            break;
        start = bar + 1;
    }
    int32_t chosen = -1;
    // All digits (an empty value counts) is an index, anything else a name.
    if (std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        int32_t index = text_atoi(text);
        // Positions run from 0 to 28; "29" leaves chosen at -1 and the function returns false.
        if (index < (int32_t)modes.size())
            chosen = index;
    } else {
        for (size_t i = 0; i < modes.size() && chosen < 0; i++)
            if (modes[i] == text)
                chosen = (int32_t)i;
    }
    if (chosen < 0)
        return false;
    std::string_view mode = modes[(size_t)chosen];
    size_t x = mode.find('x');
    width = text_atoi(mode.substr(0, x));
    height = text_atoi(mode.substr(x + 1));
    return true;
}

uint8_t engine_render_threads_resolve(uint8_t mode, unsigned processors)
{
    if (mode != render_threads_auto)
        return mode;
    if (processors >= 4)
        return 4;
    return processors >= 2 ? 2 : 0;
}

static void settings_displays(engine_settings_record &s)
{
    s.display_primary = setting_role("display_primary");
    s.display_secondary = setting_role("display_secondary");
    // With no role given at all, the GUI goes to the primary display and the output to the
    // secondary, so there is something to see. One role alone is kept as configured.
    if (s.display_primary == display_none && s.display_secondary == display_none) {
        s.display_primary = display_gui;
        s.display_secondary = display_output;
    }
    s.gui_visible = s.display_primary == display_gui || s.display_secondary == display_gui;
    s.gui_only = s.display_primary == display_gui && s.display_secondary == display_none;
    if (config_has("gui_windowed")) {
        s.gui_windowed = 1;
        s.display_primary = display_gui;
        s.display_secondary = display_none;
    }
}

static void settings_output(engine_settings_record &s)
{
    // The separate width and height keys count only when output_mode is absent or selects nothing;
    // a valid mode overrides them.
    if (!config_has("output_mode") ||
        !engine_output_mode(config_value("output_mode"), s.output_width, s.output_height)) {
        s.output_width = setting_int("output_mode_width", x_res, 320, 2560);
        s.output_height = setting_int("output_mode_height", y_res, 200, 1920);
    }
    s.output_nostretch = setting_switch("output_mode_nostretch");
    if (config_has("output_mode_keep_aspect")) {
        s.output_keep_aspect = 1;
        // Half of the render columns left over once the output's aspect is applied to the render
        // height. Rendering 1280x720 for a 1024x768 output uses 1024 * 720 / 768 = 960 columns, so
        // 160 are cropped on the left. An output wider in aspect than the render gives a negative
        // value.
        s.output_crop_left = (x_res - s.output_width * y_res / s.output_height) >> 1;
    }
    s.output_scanline_start = setting_int("output_scanline_start", 0, 0, y_res - 1);
    s.output_scanline_end = setting_int("output_scanline_end", y_res - 1, 0, y_res - 1);
    // A reversed range keeps its end and starts from the top: start 400 with end 100 becomes 0 to
    // 100.
    if (s.output_scanline_end < s.output_scanline_start)
        s.output_scanline_start = 0;
}

static void settings_output_shader(engine_settings_record &s)
{
    if (config_has("output_shader")) {
        picture &shader = s.output_shader_picture;
        gfx_picture_load_unscaled(config_value("output_shader"), &shader);
        // The picture must match the render size exactly because it is not scaled on loading.
        // Otherwise it is released and output_shader_on keeps the 0 it got when the record was
        // cleared.
        if (shader.pixels && shader.kind == gfx_kind_32bit && shader.width == x_res && shader.height == y_res) {
            s.output_shader_on = 1;
        } else {
            engine_log("! output_shader in wrong format, needed in RGB and render resolution (%dx%d)!",
                       x_res, y_res);
            gfx_picture_release(&shader);
        }
    }
    s.output_shift_x = setting_int("output_shift_x", 0, 0, x_res - 1);
    s.output_shift_y = setting_int("output_shift_y", 0, 0, y_res - 1);
}

static void settings_render_threads(engine_settings_record &s)
{
    s.render_threads = 4;
    bool cores = config_has("render_cores");
    // Only render_cores understands "auto"; the number of threads is not settled here but left as
    // render_threads_auto.
    if (cores && strcmp(config_value("render_cores"), "auto") == 0) {
        s.render_threads = render_threads_auto;
    } else if (cores || config_has("render_mth")) {
        // render_cores wins when both keys are present. The number is rounded down to a supported
        // mode: 0 and 1 give 0, 2 and 3 give 2, 4 and above give 4.
        int32_t n = std::clamp(config_int(cores ? "render_cores" : "render_mth"), 0, 8);
        s.render_threads = n <= 1 ? 0 : n <= 3 ? 2 : 4;
    }
}

static void settings_modules(const engine_settings_record &s)
{
    // The loading screen draws meanwhile: a short pause after each module.
    // Between them, the timeline music's silent prelude begins as soon as
    // the music is decoded, rather than after the last module.
    gfxlib_calls.fft_init = audio_fft_init;
    gfxlib_calls.datetime_stamp = records_format_datetime;
    // Needs gui_visible, so settings_displays has to run before the modules.
    load_step_run("gfxlib", [&] { gfxlib_init(s.gui_visible != 0); });
    // Repeated between the modules because the music may not be ready yet at this point; once the
    // prelude runs, further calls return at once.
    engine_prelude_begin_ahead();
    plat_sleep_ms(1);
    load_step_run("fonts", gfx_ttf_init);
    plat_sleep_ms(1);
    load_step_run("faders", mixer_faders_init);
    engine_prelude_begin_ahead();
    plat_sleep_ms(1);
    load_step_run("mixer", [] {
        mixer_init();
        mixer_reset();
    });
    engine_prelude_begin_ahead();
    load_step_run("quenda", quenda_init);
    engine_prelude_begin_ahead();
    plat_sleep_ms(1);
    plat_sleep_ms(1);
    // These entries are matched to the fields of midi_conductor_calls by position, so a change of
    // field order there must be followed here.
    midi_conductor = midi_conductor_calls{
        engine_restart_clock,
        beat_clock_reset,
        bpm_tap,
        [](int32_t channel, bool with_posteffects) { input_send_channel(msg_input, channel, with_posteffects); },
        input_mouse_to_sources,
        plat_clipboard_set,
        [](int32_t set) { input_send_posteffects(msg_reset, set); },
    };
    load_step_run("midi", [] {
        midi_mapper_init();
        plat_sleep_ms(1);
        midi_launcher_clear();
    });
    plat_sleep_ms(1);
    load_step_run("timeline", timeline_init);
    plat_sleep_ms(1);
}

void engine_init()
{
    engine_settings_record &s = engine_settings;
    // Releases the picture of an earlier start before the record is overwritten; afterwards its
    // pointer would be gone.
    gfx_picture_release(&s.output_shader_picture);
    s = engine_settings_record{};
    s.work_dir = plat_current_dir().substr(0, 255);
    // Comes after the clearing and after work_dir is set, since it writes into the same record and
    // may take the recording drive from work_dir.
    engine_init_paths();
    engine_log("> engine < init %dx%d", x_res, y_res);

    settings_displays(s);
    settings_output(s);
    s.fps25 = setting_switch("fps25");
    s.fps_nolimit = setting_switch("fps_nolimit");
    s.fps_max = setting_int("fps_max", 50, 1, 99);
    settings_modules(s);

    if (config_has("leap_touchpad"))
        midi_touchpad_set(true);
    s.glgpu = setting_switch("glgpu");
    if (s.glgpu)
        gpu_shader_files_load();
    // Loads a picture, so it waits until settings_modules has started gfxlib.
    load_step_run("output shader", [&] { settings_output_shader(s); });

    input_event_reset(x_res / 2, y_res / 2);
    midi_monitor_clear();
    records_loop_reset();
    s.gui_page = 0;
    records_trigger_values_reset();

    s.interactive = setting_switch("interactive");
    s.norecord = setting_switch("norecord");
    records_norecord = s.norecord;
    s.app_switch_on = setting_switch("app_switch_on");
    s.mac_keyb = setting_switch("mac_keyb");
    s.master_with_fx = setting_switch("master_with_fx");
    s.master_last = setting_switch("master_last");

    // fps_video takes precedence over saveavi_fps; both share the default of 25 and the same
    // range.
    if (config_has("fps_video"))
        s.fps_video = setting_int("fps_video", 25, 1, 1000);
    else
        s.fps_video = setting_int("saveavi_fps", 25, 1, 1000);
    s.saveavi_split_seconds = setting_int("saveavi_split_seconds", 60, 1, 999);

    settings_render_threads(s);
    s.keyboard_release = setting_switch("keyboard_release");

    // The start values are not changes: nothing is recorded for them.
    mixer_params_mark_logged();
    plat_sleep_ms(1);

    s.parallel_loops = 1;
    records_insert_base_reset();
    beat_tick_count = 0;
    s.bpm = setting_int("bpm", 90, 1, 999);
    // Compared without a config_has check, so this relies on config_value returning a string, not
    // null, for an absent key.
    s.bpm_external = strcmp(config_value("bpm_sync"), "ext") == 0 ? 1 : 0;

    s.gen_old = setting_switch("gen_old");
    s.leap_sensor = setting_switch("leap_sensor");
    s.gui_fullscreen_selector = setting_switch("gui_fullscreen_selector");
    s.log_verbose = setting_switch("log_verbose");
}

// Loads the recording first, then sets the engine times from its "start" event, or to -1 with a
// base of 0 when there is none. A restart moves only the base.
static void paths_replay()
{
    bool replay = config_has("replay");
    if (replay) {
        engine_log("> REPLAY < %s", config_value("replay"));
        records_load_replay(config_value("replay"));
    }
    int32_t start = 0;
    if (records_first_event_time("start", start)) {
        engine_time = start;
        engine_time_exact = start;
        engine_time_base = start;
    } else {
        engine_time = -1;
        engine_time_exact = -1;
        engine_time_base = 0;
    }
    // A restart is honoured only together with a replay, and it needs restart_time; without that
    // the base stays as set above.
    if (replay && config_has("restart")) {
        if (config_has("restart_time")) {
            engine_time_base = config_int("restart_time");
            records_add_event(engine_time_base, "restart", nullptr, 1);
            engine_log(">> RESTART = %d", engine_time_base);
        } else {
            engine_log("!! NO_RESTART_TIME !!");
        }
    }
    // Also true without a restart when the "start" event lies after 0. This must follow the
    // restart block, which may still change the base.
    if (engine_time_base > 0)
        records_mark_done_before(engine_time_base);
}

// The fallback replaces a missing key only; a key that is present but empty stays empty.
static std::string setting_text(const char *key, const char *absent)
{
    return config_has(key) ? std::string(config_value(key)) : std::string(absent);
}

static void paths_saveavi(engine_settings_record &s)
{
    s.saveavi = setting_switch("saveavi");
    int32_t pal = setting_int("saveavi_pal_x", 0, 0, 79) + 720 * setting_int("saveavi_pal_y", 0, 0, 95);
    // The default 34600 equals x 40, y 48 (40 + 720 * 48). Position 0,0 cannot be chosen, since a
    // sum of 0 means the default.
    s.saveavi_pal_offset = pal == 0 ? 34600 : pal;
    s.saveavi_x = setting_int("saveavi_x", 0, 0, x_res - 1);
    s.saveavi_y = setting_int("saveavi_y", 0, 0, y_res - 1);
    // Cuts the recorded area at the right edge: with x_res 1280 and saveavi_x 1000, an absent
    // width becomes 280. As saveavi_x is at most x_res - 1, at least one column remains.
    s.saveavi_wid = std::min(setting_int("saveavi_wid", x_res, 1, x_res), x_res - s.saveavi_x);
    s.saveavi_hei = std::min(setting_int("saveavi_hei", y_res, 1, y_res), y_res - s.saveavi_y);
}

void engine_init_paths()
{
    engine_settings_record &s = engine_settings;
    csrand(engine_clock_now());
    load_step_run("frame pool", frame_pool_alloc);
    paths_replay();

    s.snap_dir = setting_text("snap_dir", "snap");
    s.state_dir = setting_text("state_dir", "state");
    s.avi_dir = setting_text("avi_dir", "avi\\");
    // Guarantees the trailing backslash, so a file name can be appended directly.
    if (s.avi_dir.empty() || s.avi_dir.back() != '\\')
        s.avi_dir += '\\';
    paths_saveavi(s);
    // A path such as "D:\video\" gives its own drive letter; any other takes the first character
    // of work_dir, or 0 if that is empty.
    if (s.avi_dir.size() >= 3 && s.avi_dir.compare(1, 2, ":\\") == 0)
        s.avi_drive = s.avi_dir[0];
    else
        s.avi_drive = s.work_dir.empty() ? 0 : s.work_dir[0];

    // An alias of the pool's slot, not a buffer of its own, so frame_pool_alloc must have run; it
    // is null if that allocation failed.
    mix_frame = frame_pool[pool_mix_start];
    engine_start_ms = engine_clock_now();
    beat_clock_reset();
}
