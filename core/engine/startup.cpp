#include "core/engine/startup.h"

#include "core/config.h"
#include "core/core_state.h"
#include "core/engine/engine_thread.h"
#include "core/engine/gui_window.h"
#include "core/log.h"
#include "core/pack.h"
#include "core/rows_pool.h"
#include "core/engine/setup_screen.h"
#include "core/text.h"
#include "platform/plat_system.h"
#include "show/midi.h"

#include <omp.h>

#include <cstdio>
#include <cstring>

// Written by the main thread during start-up, read-only afterwards (the
// atomics excepted); see core_state.h.

static void apply_word(const std::string &word, startup_flags &flags)
{
    if (word == "0" || word == "win") {
        flags.cmdline_windowed = 1;
        flags.setup_mode = 0;
    } else if (word == "1" || word == "fs") {
        flags.output_display_index = 0;
        flags.setup_mode = 0;
    } else if (word == "2") {
        flags.output_display_index = 1;
        flags.setup_mode = 0;
    } else if (word == "fgpu") {
        flags.cmdline_fgpu = 1;
    } else if (word == "sgpu") {
        flags.cmdline_fgpu = 0;
    }
    // "fhd" and every other word: no effect.
}

void startup_scan_words(const std::string &words, startup_flags &flags)
{
    size_t pos = words.find_first_not_of(' ');
    while (pos != std::string::npos && pos < words.size()) {
        std::string raw;
        size_t next;
        if (words[pos] == '"') {
            size_t close = words.find('"', pos + 1);
            if (close == std::string::npos)
                close = words.size();
            raw = words.substr(pos + 1, close - pos - 1);
            next = close + 2;   // the quote and the character after it
        } else {
            size_t blank = words.find(' ', pos);
            if (blank == std::string::npos)
                blank = words.size();
            raw = words.substr(pos, blank - pos);
            next = blank + 1;
        }
        if (raw.empty())
            break;
        if (raw.size() > 255)
            raw.resize(255);
        apply_word(text_lower(text_trim_blanks(raw)), flags);
        pos = next;
    }
}

void startup_frame_size(int32_t &width, int32_t &height, int32_t &size_index)
{
    width = 640;
    height = 480;
    size_index = 0;
    if (config_has("resolution")) {
        static const struct {
            const char *name;
            int32_t w, h, index;
        } sizes[] = {
            {"800x600", 800, 600, 1},
            {"1024x768", 1024, 768, 3},
            {"1280x720", 1280, 720, 2},
            {"1920x1080", 1920, 1080, 4},
            {nullptr, 0, 0, 0},
        };
        const char *value = config_value("resolution");
        for (int i = 0; sizes[i].name; i++)
            if (strcmp(value, sizes[i].name) == 0) {
                width = sizes[i].w;
                height = sizes[i].h;
                size_index = sizes[i].index;
            }
        return;
    }
    if (config_has("resolution_x"))
        width = config_int("resolution_x");
    else if (config_has("res_x"))
        width = config_int("res_x");
    if (config_has("resolution_y"))
        height = config_int("resolution_y");
    else if (config_has("res_y"))
        height = config_int("res_y");

    static const struct {
        int32_t w, h, index;
    } known[] = {
        {640, 480, 0}, {800, 600, 1}, {1280, 720, 2}, {1024, 768, 3}, {1920, 1080, 4}, {4096, 2160, 5},
    };
    size_index = 6;
    for (const auto &k : known)
        if (width == k.w && height == k.h)
            size_index = k.index;
}

void engine_launchpad_lights_resend()
{
    int32_t p = launchpad_page & 7;
    int32_t selected = launchpad_selected_row[p] & 7;
    for (int i = 0; i < 8; i++)
        midi_launchpad_short(0xB0, (uint8_t)(104 + i),
                             i == p ? (uint8_t)(launchpad_page_colour[p] | 0x0C) : 0x0C);
    for (int i = 0; i < 8; i++)
        midi_launchpad_short(0x90, (uint8_t)(16 * i + 8),
                             i == selected ? (uint8_t)(launchpad_row_colour[p][selected] | 0x0C) : 0x0C);
    midi_launchpad_lights_refresh();
}

int morphotrack_main(int argc, char **argv)
{
    plat_quit_signals_install();
    plat_set_ftz_daz();
    rows_pool_start(omp_get_max_threads()); // start the row loops' threads now, not in the first frame

    setup_mode = 1;
    engine_state_restart();

    program_path = plat_program_path();
    std::string words;
    for (int i = 1; i < argc; i++) {
        if (i > 1)
            words += ' ';
        words += argv[i];
    }
    startup_flags flags;
    startup_scan_words(words, flags);
    setup_mode = flags.setup_mode;
    cmdline_windowed = flags.cmdline_windowed;
    output_display_index = flags.output_display_index;
    cmdline_fgpu = flags.cmdline_fgpu;
    config_file_name = "morphotrack.ini";

    // A second instance leaves at once, silently.
    if (!plat_instance_acquire(engine_instance_name))
        return 0;

    if (pack_open(program_path.c_str(), engine_pack_name) != 0) {
        plat_message_box(engine_fatal_pack, engine_caption);
        plat_instance_release();
        return 0;
    }

    config_add_defaults(cmdline_windowed, output_display_index);
    char line[128];
    snprintf(line, sizeof line, "%%config=%s", config_file_name.c_str());
    config_add_line(line);
    log_set_stderr(config_has("log"));

    startup_frame_size(x_res, y_res, display_size_index);
    gui_windowed = config_has("gui_windowed") ? 1 : 0;

    if (setup_mode == 0) {
        engine_create_gui_window();
        engine_run_fullscreen();
    } else {
        engine_run_setup_gui();
    }

    // Exit sequence of both roads. The Windows build released stuck Ctrl
    // keys here; nothing on Linux holds them down for us.
    engine_close_windows();
    plat_instance_release();
    return 0;
}
