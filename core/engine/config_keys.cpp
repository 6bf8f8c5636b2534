/*
 * Holds the engine's configuration as four tables of rows and turns them into the text of the
 * configuration file. A row's type decides what its value means and how it is written. config_save
 * rebuilds the whole file from the live tables through config_file_text, config_write_table and
 * value_text, so the tables are the state that everything here shares. config_keys_reset_values
 * has to run before the values are used or saved, since the zeros they start with are not the
 * defaults of rows such as fps_max or display_primary. Each table ends at its first row with a
 * null key.
 */
#include "core/engine/config_keys.h"

#include "core/engine/engine_init.h"
#include "core/text.h"
#include "platform/plat_system.h"
#include "show/midi.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

// Rows: layout bits, enabled, key, type, section title, default text. The
// value fields start at zero; config_keys_reset_values gives them their
// defaults. Threads: see the header.
config_key config_keys_main[] = {
    {0x00, 1, "###########################", config_comment, nullptr, nullptr},
    {0x00, 1, "# Morphotrack config file #", config_comment, nullptr, nullptr},
    {0x00, 1, "###########################", config_comment, nullptr, nullptr},
    {0x08, 1, "resolution", config_resolution, "Startup & Engine", nullptr},
    {0x00, 1, "render_cores", config_render_threads, nullptr, nullptr},
    {0x00, 0, "master_last", config_switch, nullptr, nullptr},
    {0x00, 0, "master_with_fx", config_switch, nullptr, nullptr},
    {0x00, 0, "glgpu", config_switch, nullptr, nullptr},
    {0x00, 1, "interactive", config_switch, nullptr, nullptr},
    {0x00, 0, "fastquit", config_switch, nullptr, nullptr},
    {0x00, 1, "log", config_switch, nullptr, nullptr},
    {0x00, 0, "noloader", config_switch, nullptr, nullptr},
    {0x00, 0, "loader_priority", config_number, nullptr, "%02d,1,5,3"},
    {0x00, 0, "fps25", config_switch, nullptr, nullptr},
    {0x00, 1, "fps_max", config_number, nullptr, "%02d,1,99,60"},
    {0x00, 0, "fps_nolimit", config_switch, nullptr, nullptr},
    {0x00, 0, "info_show", config_switch, nullptr, nullptr},
    {0x00, 0, "mac_keyb", config_switch, nullptr, nullptr},
    {0x00, 0, "gen_old", config_switch, nullptr, nullptr},
    {0x12, 0, "app_switch_on", config_switch, nullptr, nullptr},
    {0x08, 1, "state_dir", config_text, "Video, Image and Preset Saving", "states"},
    {0x00, 1, "avi_dir", config_text, nullptr, "avi"},
    {0x00, 1, "snap_dir", config_text, nullptr, "snap"},
    {0x00, 1, "state_source_dir", config_text, nullptr, "snap_source"},
    {0x00, 0, "saveavi", config_switch, nullptr, nullptr},
    {0x00, 0, "saveavi_fps", config_number, nullptr, "%03d,1,120,25"},
    {0x00, 0, "saveavi_split_seconds", config_number, nullptr, "%03d,1,999,30"},
    {0x12, 0, "saveavi_nosplit", config_switch, nullptr, nullptr},
    {0x08, 0, "timeline", config_text, "Timeline", "timeline.ctd"},
    {0x00, 0, "timeline_music", config_text, nullptr, "music.mp3"},
    {0x00, 0, "timeline_play", config_switch, nullptr, nullptr},
    {0x12, 0, "timeline_midi_start_play", config_switch, nullptr, nullptr},
    {0x08, 0, "replay", config_text, "Recording and Replay of Timeline/State Script", "timeline.ctl"},
    {0x00, 0, "record", config_text, nullptr, "timeline.ctl"},
    {0x00, 0, "norecord", config_switch, nullptr, nullptr},
    {0x00, 0, "record_key", config_text, nullptr, ""},
    {0x14, 0, "record_mouse", config_switch, nullptr, nullptr},
    {0x08, 1, "display_primary", config_role_primary, "Display Settings", nullptr},
    {0x01, 1, "display_secondary", config_role_secondary, nullptr, nullptr},
    {0x00, 0, "output_mode", config_output_mode, nullptr, nullptr},
    {0x00, 0, "output_mode_nostretch", config_switch, nullptr, nullptr},
    {0x00, 0, "output_scanline_start", config_number, nullptr, "%03d,0,638,60"},
    {0x00, 0, "output_scanline_end", config_number, nullptr, "%03d,1,639,420"},
    {0x00, 0, "output_scanline_blank", config_switch, nullptr, nullptr},
    {0x00, 0, "output_shader", config_text, nullptr, "morphotrack\\shader.tga"},
    {0x00, 0, "output_shift_x", config_number, nullptr, "%03d,0,639,0"},
    {0x12, 0, "output_shift_y", config_number, nullptr, "%03d,0,479,0"},
    {0x08, 0, "gui_windowed", config_switch, "GUI Customization", nullptr},
    {0x00, 0, "gui_mode", config_gui_mode, nullptr, nullptr},
    {0x00, 0, "gui_windowed_type", config_gui_size, nullptr, nullptr},
    {0x00, 0, "gui_wallpaper", config_text, nullptr, "morphotrack\\wallpaper.tga"},
    {0x00, 0, "gui_windowed_topmost", config_switch, nullptr, nullptr},
    {0x00, 0, "gui_plock_on", config_switch, nullptr, nullptr},
    {0x00, 0, "quadra_raw", config_switch, nullptr, nullptr},
    {0x12, 0, "posteffects_gens_all", config_switch, nullptr, nullptr},
    {0x08, 0, "midi_control_device", config_midi_input, "Midi Devices", nullptr},
    {0x00, 0, "midi_launch_device", config_midi_input, nullptr, nullptr},
    {0x00, 0, "midi_launch_device_out", config_midi_output, nullptr, nullptr},
    {0x12, 0, "midi_sync_device", config_midi_input, nullptr, nullptr},
    {0x08, 0, "bpm", config_number, "BPM", "%03d,1,999,90"},
    {0x12, 0, "bpm_sync", config_tempo_sync, nullptr, nullptr},
    {0x08, 0, "sound_device", config_number, "Audio Options", "%02d,0,15,0"},
    {0x12, 0, "music", config_text, nullptr, "music.mp3"},
    {0x08, 0, "sound_device", config_number, "Audio Options", "%02d,0,15,0"},
    {0x00, 0, "nosound", config_switch, nullptr, nullptr},
    {0x00, 0, "sound_record_on", config_switch, nullptr, nullptr},
    {0x00, 0, "sound_record", config_text, nullptr, "record.raw"},
    {0x00, 0, "sound_record_device", config_number, nullptr, "%02d,0,15,0"},
    {0x00, 0, "music", config_text, nullptr, "music.mp3"},
    {0x00, 0, "music_hotkey", config_text, nullptr, ""},
    {0x00, 0, "replay_music", config_text, nullptr, "music.mp3"},
    {0x00, 0, "restart", config_switch, nullptr, nullptr},
    {0x12, 0, "restart_time", config_text, nullptr, "00:00:00.000"},
    {0x08, 0, "osc_ip", config_text, "Networking", "192.168.1.20"},
    {0x00, 0, "osc_port", config_number, nullptr, "%04d,0,9999,7777"},
    {0x12, 0, "osc_address", config_text, nullptr, "/morphotrack"},
    {0x08, 0, "preset_xfmotion_frames", config_number, "Misc Options", "%02d,1,70,1"},
    {0x04, 0, "launchpad_load_states", config_switch, nullptr, nullptr},
    {0, 0, nullptr, config_not_written, nullptr, nullptr},
};

// Sources, tools and their settings, written under a single banner because only the first row has
// a section title. On a config_source row the value is a function key number from 1 to 20, or 0
// for none. Its key must begin with the seven characters "source_", which config_write_table cuts
// off to name the source in the binding line. Rows are written in table order, so a setting such
// as noise_list belongs right after its source.
config_key config_keys_sources[] = {
    {0x1A, 0, "sources_off", config_switch, "Sources", nullptr},
    {0x48, 0, "source_aviplay", config_source, nullptr, nullptr},
    {0x00, 0, "aviplay_list", config_text, nullptr, "list.txt"},
    {0x00, 0, "aviplay_hd_list", config_text, nullptr, "list_hd.txt"},
    {0x00, 0, "aviplay_xfd", config_switch, nullptr, nullptr},
    {0x00, 0, "aviplay_xfd_time", config_number, nullptr, "%03d,1,5000,1000"},
    {0x11, 0, "aviplay_bank_start", config_number, nullptr, "%02d,0,99,77"},
    {0x48, 0, "source_picblur", config_source, nullptr, nullptr},
    {0x11, 0, "picblur_dir", config_text, nullptr, "list.txt"},
    {0x59, 1, "source_shifter", config_source, nullptr, nullptr},
    {0x59, 1, "source_black", config_source, nullptr, nullptr},
    {0x48, 0, "source_noise", config_source, nullptr, nullptr},
    {0x11, 0, "noise_list", config_text, nullptr, "list.txt"},
    {0x48, 1, "source_capture", config_source, nullptr, nullptr},
    {0x00, 0, "capture_device", config_number, nullptr, "%02d,0,15,0"},
    {0x00, 0, "capture_buffer_size", config_number, nullptr, "%02d,1,128,16"},
    {0x00, 0, "capture_nodialogs", config_switch, nullptr, nullptr},
    {0x00, 0, "capture_16:9", config_switch, nullptr, nullptr},
    {0x00, 0, "capture_wide_full", config_switch, nullptr, nullptr},
    {0x00, 0, "capture_deinterlace", config_switch, nullptr, nullptr},
    {0x00, 0, "capture_diz_fullhd", config_switch, nullptr, nullptr},
    {0x11, 0, "capture_flip_vert", config_switch, nullptr, nullptr},
    {0x48, 1, "source_typer", config_source, nullptr, nullptr},
    {0x11, 0, "typer_font", config_text, nullptr, "list.txt"},
    {0x59, 0, "source_slider", config_source, nullptr, nullptr},
    {0x59, 1, "source_render", config_source, nullptr, nullptr},
    {0x48, 0, "source_swfplay", config_source, nullptr, nullptr},
    {0x14, 0, "swfplay_list", config_text, nullptr, "list.txt"},
    {0x00, 0, "source_painter", config_source, nullptr, nullptr},
    {0x00, 0, "source_mk-3d", config_source, nullptr, nullptr},
    {0x00, 0, "source_rotozoom", config_source, nullptr, nullptr},
    {0x00, 0, "source_alfapic", config_source, nullptr, nullptr},
    {0x00, 0, "source_picliner", config_source, nullptr, nullptr},
    {0x00, 0, "source_picblock", config_source, nullptr, nullptr},
    {0x00, 0, "source_picslicer", config_source, nullptr, nullptr},
    {0x00, 0, "source_mk-schm", config_source, nullptr, nullptr},
    {0x00, 0, "source_copper", config_source, nullptr, nullptr},
    {0x00, 0, "source_mtadist", config_source, nullptr, nullptr},
    {0x00, 0, "source_picwave", config_source, nullptr, nullptr},
    {0x00, 0, "source_picmaze", config_source, nullptr, nullptr},
    {0x00, 0, "source_picplasma", config_source, nullptr, nullptr},
    {0x00, 0, "source_genetron", config_source, nullptr, nullptr},
    {0x00, 0, "source_lumatron", config_source, nullptr, nullptr},
    {0x00, 0, "source_poemviz", config_source, nullptr, nullptr},
    {0x00, 0, "source_banner", config_source, nullptr, nullptr},
    {0x00, 0, "tool_shaders", config_tool, nullptr, nullptr},
    {0x00, 0, "tool_colors", config_tool, nullptr, nullptr},
    {0x00, 0, "tool_generators", config_tool, nullptr, nullptr},
    {0x00, 0, "tool_painter", config_tool, nullptr, nullptr},
    {0x00, 0, "tool_gifmaker", config_tool, nullptr, nullptr},
    {0x00, 0, "tool_browser", config_tool, nullptr, nullptr},
    {0x00, 0, "tool_clipboard", config_tool, nullptr, nullptr},
    {0x00, 0, "gifmaker_fixdim", config_switch, nullptr, nullptr},
    {0x00, 0, "gifmaker_wid", config_number, nullptr, "%04d,0,3840,512"},
    {0x00, 0, "gifmaker_hei", config_number, nullptr, "%04d,0,2160,512"},
    {0x00, 0, "source_ms-dos", config_source, nullptr, nullptr},
    {0x00, 0, "source_kinect", config_source, nullptr, nullptr},
    {0x00, 0, "tool_launchpad", config_tool, nullptr, nullptr},
    {0x00, 0, "source_starfield", config_source, nullptr, nullptr},
    {0, 0, nullptr, config_not_written, nullptr, nullptr},
};

// Every row here starts disabled, so until one is enabled the file shows them all commented out,
// as in ";midi_mixer_xfade=0". The closing row has a null key and ends the loops, so its section
// title never reaches the file. config_key_find does not look in this table; code that needs one
// of these rows has to go to the table itself.
config_key config_keys_midi_mixer[] = {
    {0x08, 0, "midi_mixer_xfade", config_midi_continuous, "Sources' Crossfades", nullptr},
    {0x00, 0, "midi_mixer_xfade2", config_midi_continuous, nullptr, nullptr},
    {0x12, 0, "midi_mixer_xfade3", config_midi_continuous, nullptr, nullptr},
    {0x08, 0, "midi_mixer_contrast", config_midi_continuous, "Master Mixer Posteffects", nullptr},
    {0x00, 0, "midi_mixer_brightness", config_midi_continuous, nullptr, nullptr},
    {0x00, 0, "midi_mixer_colorize", config_midi_continuous, nullptr, nullptr},
    {0x00, 0, "midi_mixer_colorize_color", config_midi_continuous, nullptr, nullptr},
    {0x00, 0, "midi_mixer_blur", config_midi_continuous, nullptr, nullptr},
    {0x00, 0, "midi_mixer_tdistort", config_midi_continuous, nullptr, nullptr},
    {0x00, 0, "midi_mixer_tdistort_map", config_midi_continuous, nullptr, nullptr},
    {0x80, 0, "midi_mixer_key_down", config_midi_continuous, nullptr, nullptr},
    {0x00, 0, "midi_mixer_key_up", config_midi_continuous, nullptr, nullptr},
    {0x00, 0, "midi_mixer_key_color", config_midi_continuous, nullptr, nullptr},
    {0x00, 0, "midi_mixer_row_size", config_midi_continuous, nullptr, nullptr},
    {0x00, 0, "midi_mixer_row_pos", config_midi_continuous, nullptr, nullptr},
    {0x12, 0, "midi_mixer_row_start", config_midi_continuous, nullptr, nullptr},
    {0x08, 0, "midi_mixer_fader_gen_rnd", config_midi_continuous, "Generators", nullptr},
    {0x00, 0, "midi_mixer_fader_gen_sin", config_midi_continuous, nullptr, nullptr},
    {0x00, 0, "midi_mixer_fader_gen_frq", config_midi_continuous, nullptr, nullptr},
    {0x00, 0, "midi_mixer_fader_gen_dly", config_midi_continuous, nullptr, nullptr},
    {0x80, 0, "midi_mixer_fader2_gen_rnd", config_midi_continuous, nullptr, nullptr},
    {0x00, 0, "midi_mixer_fader2_gen_sin", config_midi_continuous, nullptr, nullptr},
    {0x00, 0, "midi_mixer_fader2_gen_frq", config_midi_continuous, nullptr, nullptr},
    {0x00, 0, "midi_mixer_fader2_gen_dly", config_midi_continuous, nullptr, nullptr},
    {0x80, 0, "midi_mixer_fader3_gen_rnd", config_midi_continuous, nullptr, nullptr},
    {0x00, 0, "midi_mixer_fader3_gen_sin", config_midi_continuous, nullptr, nullptr},
    {0x00, 0, "midi_mixer_fader3_gen_frq", config_midi_continuous, nullptr, nullptr},
    {0x00, 0, "midi_mixer_fader3_gen_dly", config_midi_continuous, nullptr, nullptr},
    {0x80, 0, "midi_mixer_mouse_gen_rnd", config_midi_continuous, nullptr, nullptr},
    {0x00, 0, "midi_mixer_mouse_gen_sin", config_midi_continuous, nullptr, nullptr},
    {0x00, 0, "midi_mixer_mouse_gen_frq", config_midi_continuous, nullptr, nullptr},
    {0x14, 0, "midi_mixer_mouse_gen_dly", config_midi_continuous, nullptr, nullptr},
    {0x08, 0, "midi_mixer_fader_fmap", config_midi_continuous, "Faders' Parameters", nullptr},
    {0x00, 0, "midi_mixer_fader_key_level", config_midi_continuous, nullptr, nullptr},
    {0x00, 0, "midi_mixer_fader_outline", config_midi_button, nullptr, nullptr},
    {0x00, 0, "midi_mixer_fader_outline_r", config_midi_continuous, nullptr, nullptr},
    {0x00, 0, "midi_mixer_fader_outline_g", config_midi_continuous, nullptr, nullptr},
    {0x00, 0, "midi_mixer_fader_outline_b", config_midi_continuous, nullptr, nullptr},
    {0x00, 0, "midi_mixer_fader_rotate", config_midi_button, nullptr, nullptr},
    {0x00, 0, "midi_mixer_fader_rotate_add", config_midi_continuous, nullptr, nullptr},
    {0x00, 0, "midi_mixer_fader_rotate_dir", config_midi_button, nullptr, nullptr},
    {0x00, 0, "midi_mixer_fader_seq", config_midi_button, nullptr, nullptr},
    {0x00, 0, "midi_mixer_fader_seq_delay", config_midi_continuous, nullptr, nullptr},
    {0x00, 0, "midi_mixer_fader_fmap_3rd", config_midi_button, nullptr, nullptr},
    {0x80, 0, "midi_mixer_fader2_fmap", config_midi_continuous, nullptr, nullptr},
    {0x00, 0, "midi_mixer_fader2_key_level", config_midi_continuous, nullptr, nullptr},
    {0x00, 0, "midi_mixer_fader2_outline", config_midi_button, nullptr, nullptr},
    {0x00, 0, "midi_mixer_fader2_outline_r", config_midi_continuous, nullptr, nullptr},
    {0x00, 0, "midi_mixer_fader2_outline_g", config_midi_continuous, nullptr, nullptr},
    {0x00, 0, "midi_mixer_fader2_outline_b", config_midi_continuous, nullptr, nullptr},
    {0x00, 0, "midi_mixer_fader2_rotate", config_midi_button, nullptr, nullptr},
    {0x00, 0, "midi_mixer_fader2_rotate_add", config_midi_continuous, nullptr, nullptr},
    {0x00, 0, "midi_mixer_fader2_rotate_dir", config_midi_button, nullptr, nullptr},
    {0x00, 0, "midi_mixer_fader2_seq", config_midi_button, nullptr, nullptr},
    {0x00, 0, "midi_mixer_fader2_seq_delay", config_midi_continuous, nullptr, nullptr},
    {0x80, 0, "midi_mixer_fader3_fmap", config_midi_continuous, nullptr, nullptr},
    {0x00, 0, "midi_mixer_fader3_key_level", config_midi_continuous, nullptr, nullptr},
    {0x00, 0, "midi_mixer_fader3_outline", config_midi_button, nullptr, nullptr},
    {0x00, 0, "midi_mixer_fader3_outline_r", config_midi_continuous, nullptr, nullptr},
    {0x00, 0, "midi_mixer_fader3_outline_g", config_midi_continuous, nullptr, nullptr},
    {0x00, 0, "midi_mixer_fader3_outline_b", config_midi_continuous, nullptr, nullptr},
    {0x00, 0, "midi_mixer_fader3_rotate", config_midi_button, nullptr, nullptr},
    {0x00, 0, "midi_mixer_fader3_rotate_add", config_midi_continuous, nullptr, nullptr},
    {0x00, 0, "midi_mixer_fader3_rotate_dir", config_midi_button, nullptr, nullptr},
    {0x00, 0, "midi_mixer_fader3_seq", config_midi_button, nullptr, nullptr},
    {0x14, 0, "midi_mixer_fader3_seq_delay", config_midi_continuous, nullptr, nullptr},
    {0x08, 0, nullptr, config_not_written, "Midi Monitor", nullptr},
};

// These rows start disabled too and are out of reach of config_key_find. midi_touchpad_on is a
// switch, written as a bare key, while the other rows carry a number. A new row has to go above
// the closing null-key row, or neither the writer nor the reset would get to it.
config_key config_keys_midi_other[] = {
    {0x08, 0, "midi_snap_screen", config_midi_button, "Savings & Engine", nullptr},
    {0x00, 0, "midi_snap_state", config_midi_button, nullptr, nullptr},
    {0x00, 0, "midi_save_avi", config_midi_button, nullptr, nullptr},
    {0x00, 0, "midi_monoscope", config_midi_button, nullptr, nullptr},
    {0x00, 0, "midi_timeline_play", config_midi_button, nullptr, nullptr},
    {0x00, 0, "midi_bpm_tap", config_midi_button, nullptr, nullptr},
    {0x12, 0, "midi_bpm_sync", config_midi_button, nullptr, nullptr},
    {0x08, 0, "midi_touchpad_on", config_switch, "Touch Pad", nullptr},
    {0x80, 0, "midi_touchpad_x", config_midi_continuous, "", nullptr},
    {0x00, 0, "midi_touchpad_y", config_midi_continuous, nullptr, nullptr},
    {0x00, 0, "midi_touchpad_onoff", config_midi_continuous, nullptr, nullptr},
    {0x00, 0, "midi_touchpad_but1", config_midi_button, nullptr, nullptr},
    {0x00, 0, "midi_touchpad_but2", config_midi_button, nullptr, nullptr},
    {0x00, 0, "midi_touchpad_but3", config_midi_button, nullptr, nullptr},
    {0x00, 0, "midi_touchpad_but4", config_midi_button, nullptr, nullptr},
    {0x00, 0, "midi_touchpad_but5", config_midi_button, nullptr, nullptr},
    {0x00, 0, "midi_touchpad_but6", config_midi_button, nullptr, nullptr},
    {0x00, 0, "midi_touchpad_but7", config_midi_button, nullptr, nullptr},
    {0x00, 0, "midi_touchpad_but8", config_midi_button, nullptr, nullptr},
    {0x00, 0, "midi_touchpad_but9", config_midi_button, nullptr, nullptr},
    {0x00, 0, "midi_touchpad_but10", config_midi_button, nullptr, nullptr},
    {0x00, 0, "midi_touchpad_but11", config_midi_button, nullptr, nullptr},
    {0x12, 0, "midi_touchpad_but12", config_midi_button, nullptr, nullptr},
    {0x08, 0, "midi_presets_autochange", config_midi_button, "Presets", nullptr},
    {0x00, 0, "midi_presets_autochange_time", config_midi_continuous, nullptr, nullptr},
    {0x00, 0, "midi_presets_autochange_xfade", config_midi_button, nullptr, nullptr},
    {0x12, 0, "midi_presets_autochange_xfade_time", config_midi_continuous, nullptr, nullptr},
    {0x08, 0, "midi_mixer_master_level", config_midi_continuous, "Misc", nullptr},
    {0x14, 0, "midi_generators_master_level", config_midi_continuous, nullptr, nullptr},
    {0x08, 0, "midi_relative_source1", config_midi_continuous, "Posteffects Relative", nullptr},
    {0x00, 0, "midi_relative_source2", config_midi_continuous, nullptr, nullptr},
    {0x00, 0, "midi_relative_source3", config_midi_continuous, nullptr, nullptr},
    {0x12, 0, "midi_relative_master", config_midi_continuous, nullptr, nullptr},
    {0x08, 0, nullptr, config_not_written, "Midi Monitor", nullptr},
};

// A row's value is a position in this list, counted from 0: 0 writes 640x480 and 3 writes
// 1280x720. Reordering the entries changes the text that a held value turns into.
static const char *const resolution_list = "640x480|800x600|1024x768|1280x720|1920x1080";
// Some sizes appear twice, such as 1920x1080 at positions 13 and 16. Both write the same text, but
// dropping one would move the later entries down, 3840x2160 from 21 to 20 for instance, and give
// held values another meaning.
static const char *const gui_mode_list =
    "1024x768|1152x864|1280x768|1280x800|1280x960|1280x1024|1360x768|1366x768|1400x1050|"
    "1440x900|1600x900|1600x1200|1680x1050|1920x1080|1920x1200|2048x1152|1920x1080|1920x1200|"
    "1680x1050|2560x1440|2560x1600|3840x2160|1536x864";
static const char *const gui_size_list = "small|normal|wide";

// "=" and the list entry the value's low byte picks, trimmed and
// lower-cased; an index past the list leaves the line ending in '='.
static std::string list_value(const char *list, int32_t value)
{
    // Only the low byte selects, so 0x0103 picks the same entry as 3, and a negative value is
    // masked as well: -1 asks for entry 255, which is past the end of the lists above.
    return "=" + text_lower(text_trim_blanks(text_field(list, value & 0xFF, '|')));
}

// Unlike list_value, this takes the whole value as the index, and a bad one drops the '=' too,
// leaving the bare key on the line. With "auto", "1", "2", "4", value 3 gives "=4" and value 4
// gives nothing.
static std::string choice_value(int32_t value, std::initializer_list<const char *> texts)
{
    if (value < 0 || value >= (int32_t)texts.size())
        return {};
    return std::string("=") + texts.begin()[value];
}

// A text set on the row wins over its default, and a row with neither yields an empty string, so
// the result is never null. It points at the string itself and not at a copy, so it is good only
// as long as that string lives.
const char *config_key_text(const config_key &row)
{
    if (row.text_value)
        return row.text_value;
    return row.default_text ? row.default_text : "";
}

// What follows the key on its line.
static std::string value_text(const config_key &row)
{
    switch (row.type) {
    // These four types put nothing after the key. For a switch, a source or a tool the ';' in
    // front tells whether it is on, and a comment row's key is the entire line. A source's
    // function key gets a line of its own in config_write_table.
    case config_switch:
    case config_comment:
    case config_source:
    case config_tool:
        return {};
    case config_text:
        return std::string("=") + config_key_text(row);
    case config_role_primary:
    case config_role_secondary:
        return choice_value(row.value, {"<none>", "gui", "output"});
    case config_resolution:
        return list_value(resolution_list, row.value);
    // The value is a position and not a thread count: 3 writes "=4" and 0 writes "=auto".
    case config_render_threads:
        return choice_value(row.value, {"auto", "1", "2", "4"});
    case config_output_mode:
        return list_value(engine_output_mode_list, row.value);
    case config_gui_mode:
        return list_value(gui_mode_list, row.value);
    case config_gui_size:
        return list_value(gui_size_list, row.value);
    case config_tempo_sync:
        return choice_value(row.value, {"int", "ext"});
    // The file gets the text that midi_device_list_name returns for the value, not the number.
    // Inputs and outputs use separate lists, so one value can stand for different devices in the
    // two types.
    case config_midi_input:
        return std::string("=") + midi_device_list_name(midi_input_devices, row.value);
    case config_midi_output:
        return std::string("=") + midi_device_list_name(midi_output_devices, row.value);
    default:
        // Number rows and the MIDI continuous and button rows end here as plain decimals. The
        // format that opens a number row's default text is not applied, so loader_priority at 3
        // gives "=3" and not "=03".
        return "=" + std::to_string(row.value);
    }
}

// Appends to out without clearing it, which lets config_file_text chain the tables. The layout
// bits of a row play no part in the text.
void config_write_table(std::string &out, const config_key *table)
{
    for (const config_key *row = table; row->key; row++) {
        if (row->type == config_not_written)
            continue;
        // A title sits only on the first row of its group, so the banner comes out once, ahead of
        // that row. Moving or deleting the row takes the banner with it.
        if (row->section) {
            out += "# ----------------------------------\r\n# ";
            out += row->section;
            out += "\r\n# ----------------------------------\r\n";
        }
        // A disabled row keeps its key and value in the file behind the ';'. With the tables as
        // they start and after a reset, fps_max gives "fps_max=60" and fps25 gives ";fps25".
        if (!row->enabled)
            out += ';';
        out += row->key;
        out += value_text(*row);
        out += "\r\n";
        // A source bound to a function key: f1..f10, then cf1..cf10.
        if (row->type == config_source && row->value >= 1 && row->value <= 20 &&
            strlen(row->key) > 7) {
            char line[96];
            // Taking 1 off before the remainder and adding it back keeps values 10 and 20 at key
            // 10 instead of key 0. For source_noise with value 13, 12 % 10 + 1 is 3 and 13 is
            // above 10, so the line reads "cf3=noise"; key + 7 steps over "source_".
            snprintf(line, sizeof line, "%s%d=%s\r\n", row->value > 10 ? "cf" : "f",
                     (row->value - 1) % 10 + 1, row->key + 7);
            out += line;
        }
    }
}

// Builds the text from the tables as they stand now and never from the file on disk, so a line in
// the old file that no row holds is gone after the next save. The order of the calls is the order
// of the parts in the file.
std::string config_file_text()
{
    std::string out;
    config_write_table(out, config_keys_main);
    config_write_table(out, config_keys_sources);
    config_write_table(out, config_keys_midi_mixer);
    config_write_table(out, config_keys_midi_other);
    return out;
}

bool config_save(const std::string &name)
{
    // The old file becomes the backup by a copy, so that the configuration
    // file exists at every moment and a failed write leaves it as it was.
    std::ifstream old(plat_path(name), std::ios::binary);
    // On a first save there is no old file to open, and the backup is skipped.
    if (old) {
        std::string bytes((std::istreambuf_iterator<char>(old)), std::istreambuf_iterator<char>());
        // Each save writes to the same ".bak" name, so it holds just the previous configuration.
        // The result is not looked at: a backup that cannot be written does not stop the save, and
        // the value returned below speaks for the configuration file alone.
        plat_write_file_atomic(name + ".bak", bytes.data(), bytes.size());
    }
    std::string text = config_file_text();
    return plat_write_file_atomic(name, text.data(), text.size());
}

// A null result has two meanings, and found tells them apart: false means the table has no such
// key, true means the key is there but its row is disabled. found is set here but never cleared,
// so the caller must pass it in as false.
static config_key *find_in(config_key *table, const char *key, bool &found)
{
    for (config_key *row = table; row->key; row++)
        if (strcmp(row->key, key) == 0) {
            // The search ends at the first row with this name, enabled or not. sound_device and
            // music stand twice in the main table, and for them the earlier row alone decides.
            found = true;
            return row->enabled ? row : nullptr;
        }
    return nullptr;
}

// Returns the live row, so a caller's changes to it go into the next save, or null when the key is
// unknown or its row is disabled. Only the main and the sources tables are searched:
// midi_sync_device is found if enabled, while midi_snap_screen always gives null.
config_key *config_key_find(const char *key)
{
    bool found = false;
    config_key *row = find_in(config_keys_main, key, found);
    // A disabled row in the main table ends the search here with null, without a look at the
    // sources table.
    if (found)
        return row;
    return find_in(config_keys_sources, key, found);
}

// Only the values go back to their defaults. The enabled flags are left alone, so a row that was
// switched on stays on.
void config_keys_reset_values()
{
    for (config_key *table : {config_keys_main, config_keys_sources, config_keys_midi_mixer,
                              config_keys_midi_other})
        for (config_key *row = table; row->key; row++) {
            // With the pointer cleared, config_key_text falls back on default_text. The old string
            // is not freed here.
            row->text_value = nullptr;
            // Zero already is the default of the types that pick from a list, such as "auto" for
            // render_cores, and means no function key for a source, so only the two cases below
            // need another value.
            row->value = 0;
            row->seen = 0;
            row->seen_time = 0;
            // Field 3 of a number row's default text, counted from 0, is its starting value:
            // "%02d,1,99,60" splits into "%02d", "1", "99" and "60", so fps_max starts at 60. A
            // number row without default text would stay at 0. The primary display is the other
            // exception, with 2 for "output".
            if (row->type == config_number && row->default_text)
                row->value = text_atoi(text_field(row->default_text, 3, ','));
            else if (row->type == config_role_primary)
                row->value = 2;
        }
}
