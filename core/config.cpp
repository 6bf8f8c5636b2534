/*
 * Turns text lines into a fixed array of key and value rows and answers lookups by a linear
 * search. Rows are appended in call order and a lookup stops at the first match, so a line added
 * before the built-in ones wins over them. Stored text is lower-case while the search compares
 * exactly, so callers must ask with lower-case keys.
 */
#include "core/config.h"

#include "core/log.h"
#include "core/text.h"

#include <cstring>

config_entry config_store[config_max_rows];
int32_t config_count;

// The production's own lines, in the order they are stored.
static const char *const config_builtin_lines[] = {
    "fastquit",
    "no_shutdown_logo",
    "master_with_fx",
    "mmx",
    "res_x=1920",
    "res_y=1080",
    "render_mth=4",
    "fps_max=60",
    "useSDL",
    "bpm=94",
    "bpm_sync=int",
    "posteffects_gens_all",
    "log",
    "master_last",
    "master_with_fx",
    "fastquit",
    "quit_js=quit",
    "preset_xfmotion_frames=100",
    "source_jscode",
    "jscode_list=list.txt",
    "source_mk-3d",
    "source_noise",
    "source_izocube",
    "source_jpgplay",
    "source_copper",
    "source_shifter",
    "source_render",
    "source_picplasma",
    "source_picwave",
    "source_picmaze",
    "source_picblock",
    "source_picblur",
    "picblur_dir=demo",
    "source_picliner",
    "source_mtadist",
    "source_mk-schm",
    "source_genetron",
    "source_alfapic",
    "source_source",
    "source_vecwrl",
    "source_black",
    "sound_device=0",
    "timeline_music=Pallux.mp3",
    "timeline_js=fenwater.js",
    "state_dir=state.fenwater\\",
    // The masks stage's pictures, which veil cross-fades; last, so that the
    // rows before it keep their places.
    "posteffects_masks_on",
    nullptr,
};

// dst must hold config_text_max + 1 bytes: the cut at 63 leaves room for the final zero.
static void copy_field(char *dst, std::string_view src)
{
    std::string lower = text_lower(text_trim_blanks(src));
    size_t n = lower.size() < (size_t)config_text_max ? lower.size() : (size_t)config_text_max;
    memcpy(dst, lower.data(), n);
    dst[n] = 0;
}

void config_add_line(const char *line)
{
    if (!line || !*line || line[0] == '#' || line[0] == ';')
        return;
    if (config_count >= config_max_rows) {
        engine_log("> config < store full, line ignored: %s", line);
        return;
    }
    std::string_view text(line);
    // Only the first '=' splits, so a value may hold one itself: "a=b=c" gives key "a" and value
    // "b=c".
    size_t eq = text.find('=');
    config_entry &row = config_store[config_count];
    if (eq == std::string_view::npos) {
        copy_field(row.key, text);
        row.value[0] = 0;
    } else {
        copy_field(row.key, text.substr(0, eq));
        copy_field(row.value, text.substr(eq + 1));
    }
    config_count++;
}

void config_add_defaults(int32_t windowed, int32_t display_index)
{
    for (int i = 0; config_builtin_lines[i]; i++)
        config_add_line(config_builtin_lines[i]);
    // windowed goes before display_index, and a value other than 1 counts as not windowed.
    if (windowed == 1) {
        config_add_line("display_primary=output");
        config_add_line("gui_windowed");
    } else if (display_index == 0) {
        config_add_line("display_primary=output");
    } else {
        config_add_line("display_secondary=output");
    }
}

void config_clear()
{
    memset(config_store, 0, sizeof config_store);
    config_count = 0;
}

static const config_entry *config_find(const char *key)
{
    for (int32_t i = 0; i < config_count; i++)
        if (strcmp(config_store[i].key, key) == 0)
            return &config_store[i];
    return nullptr;
}

bool config_has(const char *key)
{
    return config_find(key) != nullptr;
}

// A key stored without a value also gives "", so use config_has to tell it from an absent key. The
// pointer leads into the store, and config_clear wipes the text behind it.
const char *config_value(const char *key)
{
    const config_entry *row = config_find(key);
    return row ? row->value : "";
}

int32_t config_int(const char *key)
{
    return text_atoi(config_value(key));
}

void config_blank_key(const char *key)
{
    for (int32_t i = 0; i < config_count; i++)
        if (strcmp(config_store[i].key, key) == 0) {
            // The row keeps its place and still counts, so no other row moves. If a later row has
            // the same key, lookups find that one from now on.
            config_store[i].key[0] = 0;
            return;
        }
}
