// The operator's hot keys and the tempo keys (interactive mode), and the
// tap tempo.
//
// State: input_entry, input_browser_index, bpm_taps, the pending F-key
// sources and the time of the last Right arrow; the thread that runs the
// turn.
#include "core/engine/input.h"

#include "core/config.h"
#include "core/core_state.h"
#include "core/engine/engine_restart.h"
#include "core/engine_clock.h"
#include "core/engine/engine_loop.h"
#include "core/engine_settings.h"
#include "core/engine/engine_thread.h"
#include "core/engine/source_registry.h"
#include "mixer/mixer.h"
#include "core/engine/frame_tick.h"
#include "core/gpu_pass.h"
#include "core/log.h"
#include "core/engine/output.h"
#include "core/text.h"
#include "gui/gui.h"
#include "gui/pages/gui_pages.h"
#include "mixer/fader_maps.h"
#include "mixer/faders/fader_modes.h"
#include "mixer/mixer.h"
#include "platform/plat_system.h"
#include "posteffects/posteffects.h"
#include "show/midi.h"
#include "show/records.h"
#include "show/timeline.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

// Carries out the operator's keyboard commands for faders, channels, outputs and presets, and
// measures the tempo from taps. input_hot_keys reads input_current and input_selection, then tries
// its groups of keys in a fixed order, so one press can act in more than one group. Source choices
// wait in pending_source until the end of the same call, while copies and swaps are left in
// channel_op_queue. The tempo keys are a separate entry, called for each interactive press, and
// need the Win key.
input_entry_state input_entry;
int32_t input_browser_index = -1;
bpm_tap_state bpm_taps;

static const char *pending_source[4];
// Far enough below zero that the first Right press is not taken for the second of a pair, even
// when the tick count starts near 0.
static int64_t right_arrow_stamp = -1000;

// With music loaded the restart is left to the engine's clock; without it the timeline and beat
// clock are restarted directly.
static void restart_show()
{
    if (timeline_music_loaded()) {
        engine_restart_clock();
    } else {
        timeline_start();
        beat_clock_reset();
    }
}

static void recenter_targets()
{
    for (int t = 0; t < input_target_count; t++) {
        input_current.target_x[t] = x_res / 2;
        input_current.target_y[t] = y_res / 2;
    }
}

// Shared by right Ctrl+R and right Ctrl+A; the latter first resets the posteffects of the four
// channels and deactivates them.
static void reset_mixer_keys()
{
    mixer_reset();
    input_entry.option = 0;
    midi_monoscope = 0;
    gpu_pass_off();
    input_browser_index = -1;
    recenter_targets();
}

// Preset files "dat\<folder>\*.crs", in name order.
static std::vector<std::string> browser_files(const std::string &folder)
{
    std::vector<std::string> names;
    std::error_code err;
    std::filesystem::path dir = plat_path("dat\\" + folder);
    // With the error code a missing folder yields an empty list instead of an exception.
    for (const auto &entry : std::filesystem::directory_iterator(dir, err)) {
        std::string name = entry.path().filename().string();
        // The size test keeps out a file called just ".crs"; the extension matches in either case.
        if (entry.is_regular_file(err) && name.size() > 4 && text_lower(name.substr(name.size() - 4)) == ".crs")
            names.push_back(name);
    }
    // Directory order is unspecified, and input_browser_index is a position in this list, so
    // stepping needs a stable order.
    std::sort(names.begin(), names.end());
    return names;
}

static void browse_states(int step)
{
    std::string folder = config_value("browse_states_dir");
    std::vector<std::string> files = browser_files(folder);
    int32_t n = (int32_t)files.size();
    if (n == 0)
        return;
    // Wraps at both ends. With three files, a step back from -1 or 0 goes to 2, and a step forward
    // from -1 or 2 goes to 0.
    if (step < 0)
        input_browser_index = input_browser_index <= 0 ? n - 1 : input_browser_index - 1;
    else
        input_browser_index = input_browser_index < 0 || input_browser_index >= n - 1 ? 0 : input_browser_index + 1;
    char text[512];
    snprintf(text, sizeof text, "%s\\%s", folder.c_str(), files[(size_t)input_browser_index].c_str());
    engine_log("insert %s", text);
    // The last argument is 0 here, whereas the events recorded for changes made on the spot pass
    // 1.
    records_add_event(engine_time, "insert", text, 0);
}

static void right_ctrl_key(uint8_t key)
{
    mixer_state_record &m = mixer_state;
    switch (key) {
    case '1':
        output_release_list();
        gui_display_recreate();
        output_recreate();
        break;
    case '2': output_toggle(); break;
    case '4':
        // The selector is closed whichever way the GUI toggles, so it does not stay up over a
        // hidden GUI.
        gui_selector_shown = 0;
        gui_hidden = !gui_hidden;
        break;
    case 'A':
        for (int ch = 0; ch < 4; ch++) {
            posteffects_reset_slot(ch);
            mixer_channel_deactivate(ch);
        }
        reset_mixer_keys();
        break;
    case 'R': reset_mixer_keys(); break;
    case 'B': midi_monoscope = !midi_monoscope; break;
    case 'C': m.key_level_clear = !m.key_level_clear; break;
    case 'G': m.gray = !m.gray; break;
    case 'I': input_entry.option = !input_entry.option; break;
    case 'L': m.display_switch = !m.display_switch; break;
    case 'Q': browse_states(-1); break;
    case 'W': browse_states(1); break;
    case 'S':
        screenshot_request = 1;
        if (engine_settings.gui_visible)
            gui_snap_indicator = 1;
        break;
    case 'T':
    case 'Y':
    case 'U': {
        int32_t type = key == 'T' ? 1 : key == 'Y' ? 2 : 3;
        // Pressing the key of the active type switches the distortion off: T at type 1 gives 0, T
        // at type 2 gives 1.
        m.time_distort_type = m.time_distort_type == type ? 0 : type;
        break;
    }
    case 'Z': gui_help_overlay = !gui_help_overlay; break;
    default: break;
    }
}

// fader must be 0..2; it picks both the setter and the command name under which the change is
// recorded.
static void set_fader_mode(int fader, const fader_mode &mode)
{
    static void (*const setters[3])(const char *) = {mixer_set_fader1_mode, mixer_set_fader2_mode,
                                                     mixer_set_fader3_mode};
    static const char *const commands[3] = {"fader", "fader2", "fader3"};
    setters[fader](mode.name);
    records_add_event(engine_time, commands[fader], mode.name, 1);
}

static void fader_keys(const input_event &ev, int fader)
{
    mixer_fader_state &f = mixer_state.fader[fader];
    bool plain = !ev.ctrl && !ev.alt && !ev.shift && !ev.win;
    if (plain) {
        // Mode keys are upper-case letters and digits: the key code, whatever
        // character it types.
        if (ev.key != '0')
            if (const fader_mode *mode = fader_mode_find_key(ev.key))
                set_fader_mode(fader, *mode);
        if (ev.key == '0')
            f.seq_play = !f.seq_play;
    }
    switch (ev.key) {
    case vk_home:
        // Shift+Home sets the inversion and does not toggle it; plain Home flips the direction
        // between 1 and -1.
        if (ev.shift)
            f.invert = 1;
        else
            f.rotate_dir = f.rotate_dir == 1 ? -1 : 1;
        break;
    case vk_insert:
        // Shift+Insert and Shift+Delete step rotate_add down and up within 0..255. Delete alone
        // stops the rotation and restores step 1 in direction 1.
        if (ev.shift)
            f.rotate_add = std::max(0, f.rotate_add - 1);
        else
            f.rotate = !f.rotate;
        break;
    case vk_delete:
        if (ev.shift) {
            f.rotate_add = std::min(255, f.rotate_add + 1);
        } else {
            f.rotate = 0;
            f.rotate_add = 1;
            f.rotate_dir = 1;
        }
        break;
    case vk_pause:
        // Alt is tested before Shift, so with both held the fade direction is flipped.
        if (ev.alt)
            f.outline_fade_dir = -f.outline_fade_dir;
        else if (ev.shift)
            f.outline_fade = !f.outline_fade;
        else
            f.outline = !f.outline;
        break;
    default: break;
    }
    if (ev.key == 'M') {
        mixer_state.blur_seq_play = !mixer_state.blur_seq_play;
    } else if (!ev.ctrl && !ev.alt && !ev.shift) {
        // Like the fader modes, the key code whatever character it types.
        for (const mixer_blur_mode_row *mode = mixer_blur_modes; mode->apply; mode++)
            if ((mode->key & 255) == ev.key) {
                snprintf(mixer_state.blur_mode_name, sizeof mixer_state.blur_mode_name, "%s", mode->name);
                // Moves the history down one place before entry 0 is overwritten, dropping the
                // oldest name. The ranges overlap, which is why this is memmove.
                memmove(mixer_state.blur_seq[1], mixer_state.blur_seq[0],
                        sizeof mixer_state.blur_seq - sizeof mixer_state.blur_seq[0]);
                snprintf(mixer_state.blur_seq[0], sizeof mixer_state.blur_seq[0], "%s", mode->name);
                records_add_event(engine_time, "blur", mode->name, 1);
                break;
            }
    }
    for (int32_t i = 0; i < mixer_fader_map_count; i++)
        if (fader_maps[i].key == ev.key && (ev.shift || ev.alt)) {
            // Shift sets the map of this fader, Alt alone the time distortion map that all faders
            // share. With both held, Shift wins.
            if (ev.shift)
                f.map = i;
            else
                mixer_state.time_distort_map = i;
            break;
        }
    if (fader == 0 && ev.lctrl && ev.key == '3')
        mixer_state.fader_map_3rd = !mixer_state.fader_map_3rd;
}

static void queue_copy(uint8_t from, uint8_t to)
{
    // Copying from an inactive channel is ignored. Otherwise slot 0 is overwritten, so a later key
    // replaces a request still waiting there.
    if (!mixer_channels[from].active)
        return;
    channel_op_queue.slots[0] = {channel_op_copy, from, to, 0, 0};
    channel_op_queue.served = 0;
}

static void reselect_channel(int32_t channel)
{
    // The select message goes out first, so the source is called before its parameters are reset.
    input_send_channel(msg_select, channel, false);
    mixer_channel_reset_params(channel);
}

static void arrow_keys(const input_event &ev)
{
    int64_t now = plat_ticks_ms();
    switch (ev.key) {
    case vk_down:
        if (ev.lctrl)
            reselect_channel(0);
        else if (ev.rctrl)
            queue_copy(1, 0);
        else
            input_selection = 0;
        break;
    case vk_up:
        if (ev.lctrl)
            reselect_channel(1);
        else if (ev.rctrl)
            queue_copy(0, 1);
        else
            input_selection = 1;
        break;
    case vk_left:
        // Selections 5, 6 and 7 are the three faders; input_hot_keys subtracts 5 to get the fader
        // index.
        input_selection = ev.rctrl ? 6 : 5;
        break;
    case vk_right: {
        // Two Right presses less than 200 ms apart reach the extra selections. Right Ctrl+Right at
        // 1000 ms selects 3; again at 1150 it selects 7, but at 1200 it would select 3 once more.
        // With right Alt as well, a first press changes nothing and the second selects 8.
        bool again = now - right_arrow_stamp < 200;
        if (ev.lctrl && ev.rctrl)
            input_selection = 4;
        else if (ev.lctrl)
            reselect_channel(2);
        else if (ev.rctrl && ev.ralt)
            input_selection = again ? 8 : input_selection;
        else if (ev.rctrl)
            input_selection = again ? 7 : 3;
        else
            input_selection = 2;
        // Stamped on every Right press whatever the modifiers, so the first press of a pair need
        // not use the same ones as the second.
        right_arrow_stamp = now;
        break;
    }
    default: break;
    }
}

static void function_keys(const input_event &ev)
{
    if (ev.key < vk_f1 || ev.key > vk_f10 || input_selection < 0 || input_selection > 4 || ev.alt || ev.shift)
        return;
    int k = ev.key - vk_f1;
    const char *name = ev.ctrl ? mixer_ctrl_fkey_sources[k] : mixer_fkey_sources[k];
    // Selection 4 stands for channels 0 and 1 together; it is not an index into pending_source,
    // which has four entries.
    if (input_selection == 4)
        pending_source[0] = pending_source[1] = name;
    else
        pending_source[input_selection] = name;
}

static void apply_pending_sources()
{
    for (int ch = 0; ch < 4; ch++) {
        const char *name = pending_source[ch];
        // Cleared before any test, so a name that matches no registry row is dropped and not tried
        // again on the next key.
        pending_source[ch] = nullptr;
        if (!name || !*name)
            continue;
        for (int32_t i = 0; source_registry[i].handler; i++) {
            const source_entry &row = source_registry[i];
            if (row.kind != 1 || row.state != 1 || !row.name || strcmp(row.name, name) != 0)
                continue;
            char text[160];
            snprintf(text, sizeof text, "%s,%s", mixer_channels[ch].name, name);
            records_add_event(engine_time, "source", text, 1);
            // Deactivated while source still holds the old row; the parameters are reset after the
            // new index is in place.
            mixer_channel_deactivate(ch);
            mixer_channels[ch].source = i;
            mixer_channel_reset_params(ch);
            break;
        }
    }
}

// True while the command entry holds the keyboard.
static bool command_entry(const input_event &ev)
{
    // Without the option or Enter, the answer is simply whether the entry is open; while it is,
    // input_hot_keys returns early and other keys do nothing there.
    if (!input_entry.option || !ev.enter)
        return input_entry.open;
    if (!input_entry.open) {
        input_entry.open = 1;
        input_entry.text[0] = 0;
        return true;
    }
    // The second Enter closes the entry and runs the trimmed line at the current time. Empty lines
    // and those starting with '#' or ';' are discarded. This Enter counts as taken too, so it
    // triggers no hot key.
    input_entry.open = 0;
    std::string line(text_trim_blanks(input_entry.text));
    if (!line.empty() && line[0] != '#' && line[0] != ';') {
        int32_t time = engine_time;
        records_parse_line(time, line.c_str());
    }
    return true;
}

void input_hot_keys()
{
    const input_event &ev = input_current;
    // Taken once at the start: arrow_keys may change input_selection further down, but the press
    // still belongs to the fader selected when it arrived. fader is a valid index just when
    // fader_selected is true.
    bool fader_selected = input_selection >= 5 && input_selection <= 7;
    int fader = input_selection - 5;
    if (fader_selected && command_entry(ev))
        return;
    if (fader_selected && ev.win) {
        if (ev.key == 'M')
            midi_inputs_close();
        else if (ev.key == 'Z')
            restart_show();
        else if (ev.key == 'S' && !engine_settings.leap_sensor)
            engine_log("Error Leap sensor init");
    }
    if (fader_selected) {
        if (ev.key == vk_return && !input_entry.option)
            restart_show();
        else if (ev.rctrl && ev.ralt && ev.key == 'S')
            store_request = 1;
        else if (ev.rctrl && !ev.ralt && ((ev.key >= '0' && ev.key <= '9') || (ev.key >= 'A' && ev.key <= 'Z')))
            right_ctrl_key(ev.key);
        if (ev.lctrl) {
            static void (*const param_events[3])() = {records_fader_param_event, records_fader2_param_event,
                                                      records_fader3_param_event};
            param_events[fader]();
        }
    }
    function_keys(ev);
    if (fader_selected)
        fader_keys(ev, fader);
    arrow_keys(ev);
    if (ev.key == vk_tab && !ev.ctrl && !ev.alt) {
        channel_op_queue.slots[0] = {channel_op_swap, 0, 1, 0, 0};
        channel_op_queue.served = 0;
    } else if (ev.key == vk_tab && ev.lctrl && engine_settings.gui_fullscreen_selector) {
        gui_selector_shown = !gui_selector_shown;
    } else if (ev.key == vk_escape) {
        // One layer per press: with the selector open over a hidden GUI, the first Escape closes
        // the selector and the second brings the GUI back.
        if (gui_selector_shown)
            gui_selector_shown = 0;
        else if (gui_hidden)
            gui_hidden = 0;
    } else if (ev.key == vk_end && records_recording_state == 1) {
        records_recording_state = 2;
    }
    // Runs last, so a source picked by function_keys above takes effect within the same key press.
    apply_pending_sources();
}

void input_tempo_keys()
{
    const input_event &ev = input_current;
    if (!ev.win)
        return;
    switch (ev.key) {
    case 'B':
        engine_settings.bpm_external = !engine_settings.bpm_external;
        // The beat clock restarts when control returns to the internal tempo, not when the
        // external one takes over.
        if (!engine_settings.bpm_external)
            beat_clock_reset();
        break;
    case 'T': bpm_tap(engine_run_time); break;
    case 'S': beat_clock_reset(); break;
    case 'D': bpm_auto = !bpm_auto; break;
    default: break;
    }
}

// Just the start is cleared. The next tap then begins a new interval, and the estimate survives if
// that tap comes within 10 seconds of the last.
void input_tap_tempo_reset()
{
    bpm_taps.start = 0;
}

// Each interval between taps is averaged with the running estimate. From 100 bpm, taps at 20000,
// 20500 and 21000 ms measure 120 twice: the second tap sets (120 + 100) / 2 = 110, the third (120
// + 110) / 2 = 115.
void bpm_tap(int32_t now)
{
    if (engine_settings.bpm_external)
        return;
    // The first tap of a run has no previous tap to measure from.
    if (bpm_taps.last == 0 || now - bpm_taps.last > 10000) {
        bpm_taps.start = 0;
        bpm_taps.estimate = engine_settings.bpm;
    }
    // Requiring start below now keeps the divisor at 1 or more. Very short gaps are capped: 50 ms
    // would be 1200 and counts as 999.
    if (bpm_taps.start != 0 && bpm_taps.start < now) {
        int32_t tempo = std::clamp(60000 / (now - bpm_taps.start), 0, 999);
        tempo = (tempo + bpm_taps.estimate) / 2;
        engine_settings.bpm = tempo;
        bpm_taps.estimate = tempo;
        beat_clock_reset();
    }
    // Set after beat_clock_reset, so a tap tempo reset during that call cannot discard this tap as
    // the start of the next interval.
    bpm_taps.start = now;
    bpm_taps.last = now;
}
