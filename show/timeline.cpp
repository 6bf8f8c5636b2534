// The timeline table, its start-up, its start and its file.
//
// State: timeline_entries, timeline_count, timeline_state,
// timeline_cursor_time and timeline_interpreter; engine thread only.
#include "show/timeline.h"

#include "core/config.h"
#include "core/confman.h"
#include "core/engine_clock.h"
#include "core/log.h"
#include "core/pack.h"
#include "core/text.h"
#include "gfxlib/gfx_picture.h"
#include "gui/gui_item.h"
#include "mixer/effects/fx_scene.h"
#include "script/script_interp.h"
#include "script/script_natives.h"
#include "script/script_value.h"
#include "show/audio.h"
#include "show/records.h"

#include <cstdio>
#include <cstring>
#include <utility>

// Holds a table of timed presets, fills it from a script or a table file, and turns it into record
// events. timeline_init settles the music first, then empties and refills the table by one of the
// two routes. timeline_start later reads the finished table, queues its events, sets the show
// clock and starts the music, so it has to come after the fill. Rows below timeline_count are
// live; slots past it can still own a label picture, which is why adding and resetting release
// labels there too.
timeline_entry timeline_entries[timeline_max_entries];
int32_t timeline_count;
timeline_state_record timeline_state;
int32_t timeline_cursor_time;
CScriptInterpreter *timeline_interpreter;

// The TIMELINE schema's row variables, bound to its columns while the
// file is read.
static char timeline_row_preset[128];
static int32_t timeline_row_time;
static uint8_t timeline_row_xfade;
static int32_t timeline_row_xfade_time;
static char timeline_row_type[16];
static uint8_t timeline_row_active;
static uint8_t timeline_row_param;

static void timeline_bind_rows()
{
    // The column table keeps these addresses, so each row read overwrites the same static
    // variables; a row must be copied into the table before the next is read.
    confman_column *c = confman_timeline.columns;
    c[confman_tl_preset].dest = timeline_row_preset;
    c[confman_tl_time].dest = &timeline_row_time;
    c[confman_tl_xfade].dest = &timeline_row_xfade;
    c[confman_tl_xfade_time].dest = &timeline_row_xfade_time;
    c[confman_tl_xfade_type].dest = timeline_row_type;
    c[confman_tl_active].dest = &timeline_row_active;
    c[confman_tl_param].dest = &timeline_row_param;
}

static std::string timeline_type_name(int32_t type)
{
    // 32 bytes is ample: the longest name in the list, "stripe_shift", takes 13 with its
    // terminator.
    char name[32];
    str_field(timeline_xfade_names, name, type, '|', true);
    return name;
}

// The table owns its rows' label pictures (allocated with new).
static void timeline_label_release(timeline_entry &e)
{
    if (e.label) {
        gfx_picture_release(e.label);
        delete e.label;
        e.label = nullptr;
    }
}

void timeline_set_label(int32_t index, const picture &thumbnail)
{
    if (index < 0 || index >= timeline_count || timeline_count > timeline_max_entries)
        return;
    timeline_entry &e = timeline_entries[index];
    // The old label goes before the thumbnail is checked, so a thumbnail that is not 32-bit or has
    // no pixels leaves the entry without a label.
    timeline_label_release(e);
    if (thumbnail.kind != gfx_kind_32bit || !thumbnail.pixels)
        return;
    auto *copy = new picture{};
    gfx_picture_alloc32(copy, thumbnail.width, thumbnail.height);
    // Without pixel memory the new picture is dropped and the label stays null, as if no thumbnail
    // had been given.
    if (!copy->pixels) {
        delete copy;
        return;
    }
    memcpy(copy->pixels, thumbnail.pixels, (size_t)gfx_picture_bytes(*copy));
    e.label = copy;
}

void timeline_add_entry(int32_t time, const char *preset, uint8_t xfade, int32_t xfade_time, uint8_t xfade_type,
                        uint8_t param, uint8_t active)
{
    // A full table drops the new row silently, and the count stays at its maximum.
    if (timeline_count >= timeline_max_entries)
        return;
    timeline_entry &e = timeline_entries[timeline_count++];
    // A row past the count may still hold a label from a table cleared by
    // a new script or file.
    timeline_label_release(e);
    // Wiping the whole row also resets the fields not passed in, such as the launcher page and
    // item. The label pointer is lost here, so its picture has to be released first.
    e = timeline_entry{};
    e.time = time;
    e.xfade = xfade;
    e.active = active;
    e.xfade_time = xfade_time;
    e.xfade_type = xfade_type;
    e.param = param;
    e.preset = preset ? preset : "";
}

// Sets both music flags on success but leaves them alone on failure, so callers clear them
// beforehand.
static void timeline_music_open()
{
    const char *file = config_value("timeline_music");
    if (!audio_sound_up())
        audio_sound_slots_init();
    // Asked again because the slot set-up just above may have failed; the slot is closed first so
    // that the open finds it free.
    if (audio_sound_up())
        audio_sound_slot_close(timeline_music_slot);
    if (audio_sound_slot_open(timeline_music_slot, file) == 0) {
        audio_sound_slot_set_active(timeline_music_slot);
        timeline_state.music_loaded = 1;
        timeline_state.music_on = 1;
    } else {
        engine_log("> timeline < error init sound file: %s", file);
    }
}

// A type text: a digit string naming a type, or a name; anything else
// keeps the previous row's type.
static void timeline_resolve_type(const char *text, uint8_t &type)
{
    bool digits = true;
    for (const char *c = text; *c; c++)
        digits = digits && *c >= '0' && *c <= '9';
    // An out-of-range number such as "12" also keeps the previous row's type, since this branch
    // returns without trying the names.
    if (digits) {
        int32_t n = text_atoi(text);
        if (n >= 0 && n < 8)
            type = (uint8_t)n;
        return;
    }
    for (int32_t n = 0; n < 8; n++)
        if (timeline_type_name(n) == text) {
            type = (uint8_t)n;
            return;
        }
}

static void timeline_read_file()
{
    confman_timeline.default_file = config_has("timeline") ? config_value("timeline") : "timeline.ctd";
    timeline_count = 0;
    if (!confman_open(confman_timeline)) {
        // Closed after a failed open as well; the table then stays empty.
        confman_close(confman_timeline);
        return;
    }
    timeline_bind_rows();
    // Declared outside the loop so that it carries over from row to row; a first row with an
    // unknown type gets 0, "cross".
    uint8_t type = 0;
    while (confman_read_row(confman_timeline)) {
        timeline_resolve_type(timeline_row_type, type);
        timeline_add_entry(timeline_row_time, timeline_row_preset, timeline_row_xfade, timeline_row_xfade_time, type,
                           timeline_row_param, timeline_row_active);
    }
    confman_close(confman_timeline);
}

// Set when the music was opened ahead of the timeline's start-up, which
// then keeps it as it is (running, or failed and logged once).
static bool timeline_music_opened_ahead;

bool timeline_music_open_ahead()
{
    if (timeline_music_opened_ahead || !config_has("timeline_music") ||
        !audio_sound_decode_ahead_ready(config_value("timeline_music")))
        return false;
    timeline_state.music_loaded = 0;
    timeline_state.music_on = 0;
    timeline_music_open();
    // Set even when the open failed, so timeline_init neither retries nor logs the failure twice.
    timeline_music_opened_ahead = true;
    return true;
}

void timeline_init()
{
    // The reset on the next line would wipe the flags of music opened ahead, so they are saved
    // here and put back below.
    timeline_state_record ahead = timeline_state;
    timeline_state = timeline_state_record{};
    // Reading the flag also clears it, so a later timeline_init opens the music itself.
    if (std::exchange(timeline_music_opened_ahead, false)) {
        timeline_state.music_loaded = ahead.music_loaded;
        timeline_state.music_on = ahead.music_on;
    } else if (config_has("timeline_music")) {
        timeline_music_open();
    }
    if (config_has("timeline_js")) {
        timeline_run_script();
        return;
    }
    timeline_read_file();
}

void timeline_run_script()
{
    if (!timeline_interpreter) {
        timeline_interpreter = new CScriptInterpreter();
        js_register_general_natives(timeline_interpreter);
        js_register_math_natives(timeline_interpreter);
        timeline_register_natives(timeline_interpreter);
    }
    // Cleared before the script is read: if the file can't be read, the table ends up empty rather
    // than holding old rows.
    timeline_count = 0;
    char *text = nullptr;
    int32_t size = pack_read_file(config_value("timeline_js"), &text);
    if (size < 0)
        return;
    // The start-up script has no budget (it may build a long show), but a
    // quit request stops it.
    std::string error;
    if (!timeline_script_execute(text, error, config_value("timeline_js")) && !error.empty())
        engine_log("ERROR: %s\n", error.c_str());
    pack_buffer_free(text);
}

// With no interpreter there is nothing to run and the result is true. On success `error` is left
// untouched, so a caller should pass it in empty.
bool timeline_script_execute(const char *text, std::string &error, const char *name, int32_t budget_ms)
{
    if (!timeline_interpreter)
        return true;
    timeline_interpreter->budget_ms = budget_ms;
    try {
        timeline_interpreter->execute(text ? text : "");
    } catch (CScriptException *e) {
        // A stop arrives as an exception too; clearing the text lets callers tell it from a real
        // script error.
        if (timeline_interpreter->stopped()) {
            engine_log("> timeline < script %s %s", name, e->text.c_str());
            error.clear();
        } else {
            error = e->text;
        }
        // The interpreter throws a pointer, so the handler has to free it once its text has been
        // copied.
        delete e;
        return false;
    }
    return true;
}

bool timeline_has_interpreter()
{
    return timeline_interpreter != nullptr;
}

void timeline_start()
{
    fx_scene_fade_state.state = 0;
    int32_t start = config_has("timeline_time") ? text_atoi(config_value("timeline_time")) : 0;
    std::string folder = config_value("state_dir");
    for (int32_t i = 0; i < timeline_count; i++) {
        const timeline_entry &e = timeline_entries[i];
        if (!e.active)
            continue;
        // Folder and preset are joined with nothing between them, so "state_dir" must bring its
        // own trailing separator.
        records_add_event(e.time, "insert", (folder + e.preset).c_str(), 0);
        if (!e.xfade)
            continue;
        char text[96];
        snprintf(text, sizeof text, "%d,%s,%d", e.xfade_time, timeline_type_name(e.xfade_type).c_str(), e.param);
        // Type 5, "motion", starts half its length early so that its middle falls on the preset's
        // time: an entry at 10000 with a 2000 ms fade gets its fade event at 9000. Other types
        // start with the preset.
        int32_t lead = e.xfade_type == 5 ? e.xfade_time >> 1 : 0;
        records_add_event(records_time_add(e.time, -(int64_t)lead), "fx_scene_fade", text, 0);
    }
    timeline_state.running = 1;
    timeline_state.cursor_copy = timeline_cursor_time;
    // The three clock values and the stamp are set together so that show time runs on from `start`
    // at this moment.
    engine_time_base = start;
    engine_time = start;
    engine_time_exact = start;
    clock_start_stamp = engine_clock_now();
    if (timeline_state.music_loaded && timeline_state.music_on) {
        audio_sound_slot_play(timeline_music_slot);
        audio_sound_slot_volume(timeline_music_slot, 0);
        // The music starts on the whole second of the start time.
        audio_sound_slot_seek(timeline_music_slot, (double)(start / 1000));
    }
}

void timeline_save()
{
    confman_save(confman_timeline, timeline_count);
    engine_log("timeline saved");
}

void timeline_mark_position()
{
    // While the timeline is not running, the last marked position is kept.
    if (timeline_state.running)
        timeline_cursor_time = engine_time;
}

bool timeline_music_loaded()
{
    return timeline_state.music_loaded && timeline_state.music_on;
}

void timeline_music_stop(int slot)
{
    // The music flags stay set, so a later timeline_start plays the slot again.
    audio_sound_slot_stop(slot);
}

void timeline_clear_started()
{
    timeline_state.running = 0;
}

void timeline_remove_entry(int32_t index)
{
    if (index < 0 || index >= timeline_count || timeline_count > timeline_max_entries)
        return;
    timeline_label_release(timeline_entries[index]);
    for (int32_t i = index; i + 1 < timeline_count; i++)
        timeline_entries[i] = std::move(timeline_entries[i + 1]);
    // Moving a row copies its label pointer, so the last slot now shares one with the row before
    // it. It is blanked without a release, since the picture belongs to the moved row. Removing
    // index 1 of 3 moves row 2 into slot 1, blanks slot 2 and leaves a count of 2.
    timeline_entries[--timeline_count] = timeline_entry{};
}

void timeline_reset()
{
    delete timeline_interpreter;
    timeline_interpreter = nullptr;
    // Walks the whole array rather than the live rows, because slots past the count may still own
    // labels.
    for (timeline_entry &e : timeline_entries) {
        timeline_label_release(e);
        e = timeline_entry{};
    }
    timeline_count = 0;
    timeline_state = timeline_state_record{};
    timeline_music_opened_ahead = false;
    confman_timeline.default_file = "timeline.ctd";
}
