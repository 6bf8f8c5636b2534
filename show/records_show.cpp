// The record interpreter's show and clock commands: preset inserts, the
// show clock, deleting the rest of the list, music and module state,
// logging, snapshots, "end", inline command lines, scene fades, overlays,
// $define and engine settings.
//
// State: module_pos, module_row and module_instruments, engine thread only.
#include "show/records_commands.h"

#include "core/core_state.h"
#include "core/crand.h"
#include "core/engine_clock.h"
#include "core/engine_settings.h"
#include "core/core_state.h"
#include "core/gpu_pass.h"
#include "core/log.h"
#include "core/pack.h"
#include "core/text.h"
#include "core/source.h"
#include "gui/pages/gui_pages.h"
#include "mixer/effects/fx_scene.h"
#include "platform/plat_system.h"
#include "show/audio.h"
#include "show/midi.h"
#include "sources/generative/generative_sources.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

// Carries out one parsed event per handler, reading its split fields from records_args and its
// time from the event itself. Insert and inline-line handlers feed text back through the line
// parsers, stamped with the running event's time, so one event can grow the list it sits in. Goto
// and delete work on that same list and on the engine clock. The remaining handlers set request
// flags, settings or effect rows, or pass the values on to audio, triggers and the shader command.
// The records_insert_base set for a "plus" insert holds just while its lines are read and goes
// back to -1 afterwards.
int32_t module_pos = -1, module_row = -1;
records_instrument module_instruments[records_instrument_count];

void records_cmd_nothing(records_args &) {}

// ---- inserts ----

static int records_insert_line(void *user, const std::string &line)
{
    return records_parse_file_line(*static_cast<int32_t *>(user), line);
}

// A preset's lines as events timed from `time`; with `plus` its absolute
// times count from there too.
static void records_insert_lines(int32_t time, std::string_view data, bool plus)
{
    if (plus)
        records_insert_base = time;
    // The callback gets the address of the local time, so the reading must finish before this
    // function returns. Each line is given that same time.
    records_read_lines(data, records_insert_line, &time);
    records_insert_base = -1;
}

static void records_insert_file(record_event *event, const char *name, bool plus)
{
    char *data = nullptr;
    int32_t size = pack_read_file(name, &data);
    // A negative size means the read failed; an empty file goes on as an empty view and adds no
    // lines.
    if (size < 0) {
        engine_log("script > can't insert %s", name);
        return;
    }
    records_insert_lines(event->time, std::string_view(data, (size_t)size), plus);
    // The buffer goes away here, so events made from its lines must own their texts instead of
    // pointing into it.
    pack_buffer_free(data);
}

void records_insert_preset_text(int32_t time, std::string_view text)
{
    // A preset that wants the shader pass switches it on with its own line.
    gpu_pass_off();
    records_insert_lines(time, text, false);
}

void records_cmd_insert(records_args &a)
{
    // Runs before the file is read, so an insert that fails still leaves the shader pass off.
    gpu_pass_off();
    records_insert_file(a.event, a.text, false);
}

void records_cmd_insert_plus(records_args &a)
{
    // Unlike a plain insert this leaves the shader pass as it is, so the preset adds to what is
    // running.
    records_insert_file(a.event, a.text, true);
}

static bool records_is_preset(const std::string &file)
{
    // The length test rejects a bare ".crs". The comparison is case-sensitive, which is why disk
    // names are lower-cased before they come here.
    return file.size() > 4 && file.compare(file.size() - 4, 4, ".crs") == 0;
}

// The presets of a folder: the files on disk under the data folder and
// the pack's members there (the insert reads the pack), each once, sorted
// so a seeded show picks the same one.
static std::vector<std::string> records_folder_presets(const std::string &folder)
{
    std::vector<std::string> names;
    std::error_code ec;
    std::filesystem::directory_iterator it(plat_path("dat\\" + folder), ec);
    // With the error_code forms a missing folder ends the loop instead of throwing, and the pack
    // is still searched.
    for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        std::string file = text_lower(it->path().filename().string());
        if (records_is_preset(file))
            names.push_back(file);
    }
    // The closing backslash keeps folder "a" from matching members of "ab". Pack names are
    // compared as stored, so they match only in lower case.
    std::string prefix = text_lower(folder) + "\\";
    for (const pack_dir_entry &e : pack_directory) {
        if (e.name.compare(0, prefix.size(), prefix) != 0)
            continue;
        std::string file = e.name.substr(prefix.size());
        // A further backslash means a subfolder. Those members are left out, just as the disk
        // iterator does not descend.
        if (records_is_preset(file) && file.find('\\') == std::string::npos)
            names.push_back(file);
    }
    // unique() drops equal neighbours only, so the sort must come first. A preset both on disk and
    // in the pack would otherwise have twice the chance of being picked.
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

// One preset picked at random from a folder. The folder comes from preset
// text, so it must stay under the data folder.
void records_cmd_insert_rand(records_args &a)
{
    std::vector<std::string> names;
    // A rejected folder name leaves the list empty and so ends in the same warning as a folder
    // without presets.
    if (pack_name_is_safe(a.text))
        names = records_folder_presets(a.text);
    if (names.empty()) {
        engine_log("WARNING (insert_rand) >> no *.crs files here %s", a.text);
        return;
    }
    std::string path = std::string(a.text) + "\\" + names[(size_t)crand() % names.size()];
    // This event lives on the stack and borrows path's buffer, so both must last until
    // records_execute returns. With three names and a crand() of 7, index 1 is picked.
    record_event chosen{a.event->time, const_cast<char *>("insert"), path.data(), 1, nullptr, nullptr, 0, 0};
    records_execute(&chosen);
}

// ---- the show clock ----

// A time argument: a time text, '+' or '-' from the event's time, or a
// number.
static int32_t records_time_argument(const char *text, int32_t event_time)
{
    // For an event at 5000, "+250" gives 5250, "-250" gives 4750 and a plain "250" gives 250.
    if (records_is_timestamp(text))
        return records_timestamp_ms(text);
    if (text[0] == '+')
        return records_time_add(event_time, records_value(text + 1));
    // Widened before negating, since the lowest int32_t has no positive counterpart.
    if (text[0] == '-')
        return records_time_add(event_time, -(int64_t)records_value(text + 1));
    return records_number(text);
}

void records_cmd_goto(records_args &a)
{
    int32_t t = strcmp(a.text, "<realtime>") == 0 ? records_realtime_ms()
                                                   : records_time_argument(a.text, a.event->time);
    engine_time_base = t;
    engine_time = t;
    engine_time_exact = t;
    // Going back from 9000 to 3000 re-arms the done events from 3000 on, this goto included, so
    // the section loops. A jump to the event's own time takes the other branch; re-arming there
    // would make the goto due again at once.
    if (t < a.event->time) {
        records_rearm_from(t);
    } else {
        records_mark_done_before(t);
    }
    // Stamped last, so time spent editing the list does not count as elapsed since the stamp.
    clock_start_stamp = engine_clock_now();
}

void records_cmd_delete_up(records_args &a)
{
    int32_t t = a.text[0] ? records_time_argument(a.text, a.event->time) : a.event->time;
    // The running event stays even when it is later: the due walk goes on
    // from it.
    records_truncate_after(t, a.event);
}

// ---- music and module state ----

void records_cmd_music_stop(records_args &)
{
    audio_music_stop();
}

void records_cmd_music_volume(records_args &a)
{
    int32_t slot = records_number(a.field0);
    if (slot >= 0 && slot < audio_sound_slot_count)
        audio_sound_slot_volume(slot, records_number(a.field1));
}

void records_cmd_module_position(records_args &a)
{
    // Both values are stored before the triggers fire, so whatever those run sees the new
    // position.
    module_pos = records_number(a.field0);
    module_row = records_number(a.field1);
    records_triggers_fire_position();
}

void records_cmd_module_instrument(records_args &a)
{
    int32_t i = records_number(a.field0);
    if (i < 0 || i >= records_instrument_count)
        return;
    records_instrument &row = module_instruments[i];
    if (strcmp(a.field1, "on") == 0) {
        row.on = 1;
        row.hit = 1;
        records_triggers_fire_instrument(i);
    } else if (strcmp(a.field1, "note") == 0) {
        row.note = records_number(a.field2.c_str());
    } else if (strcmp(a.field1, "volume") == 0) {
        row.volume = records_number(a.field2.c_str());
    }
}

// ---- log, snapshots and engine flow ----

void records_cmd_log(records_args &a)
{
    // The text goes in as an argument, so percent signs in it are not read as formats.
    engine_log("%s", a.text);
}

void records_cmd_time(records_args &)
{
    engine_log("%s", records_format_datetime().c_str());
}

void records_cmd_screen_snap(records_args &)
{
    snap_request = 0;
    screenshot_request = 1;
    if (engine_settings.gui_visible)
        gui_snap_indicator = 1;
}

void records_cmd_state_snap(records_args &)
{
    store_request = 1;
}

void records_cmd_quenda(records_args &)
{
    quenda_on = !quenda_on;
    // The reset happens on switching on, not on switching off.
    if (quenda_on)
        quenda_reset();
}

void records_cmd_end(records_args &)
{
    engine_state_request(engine_quitting);
}

void records_cmd_cmd(records_args &a)
{
    int32_t time = a.event->time;
    // Copied before the argument is overwritten below, because the parser is given the text as
    // written, not the lower-cased form.
    std::string text = a.text;
    if (a.event->argument) {
        // Kept as parsed, so a saved list shows what ran.
        std::string clean(text_trim_blanks(text_lower(text)));
        // Trimming and lower-casing do not lengthen the text, so this fits as long as the
        // argument's buffer is at least as big as a.text needs.
        memcpy(a.event->argument, clean.c_str(), clean.size() + 1);
    }
    records_parse_lines(time, text);
}

void records_cmd_record(records_args &)
{
    snap_request = 0;
    engine_settings.saveavi = 1;
    saveavi_frame_count = 0;
}

void records_cmd_define(records_args &a)
{
    records_define(a.field0, records_number(a.field1));
}

void records_cmd_preset(records_args &a)
{
    records_launcher_find(a.field0);
}

void records_cmd_shader(records_args &a)
{
    source_ctx ctx;
    // The line is the one member records_shader_command reads. "mix_level, 300" is split there and
    // stored as 255 after clamping.
    ctx.line = a.text;
    records_shader_command(&ctx);
}

void records_cmd_engine(records_args &a)
{
    if (strcmp(a.field0, "master_last") == 0)
        engine_settings.master_last = (uint8_t)records_number(a.field1);
    else if (strcmp(a.field0, "master_with_fx") == 0)
        engine_settings.master_with_fx = (uint8_t)records_number(a.field1);
}

// ---- scene fades and overlays ----

static int32_t records_parsed(int32_t (*parse)(const char *), const char *text)
{
    return parse ? parse(text) : records_number(text);
}

void records_cmd_scene_fade(records_args &a)
{
    // The table ends at a null name. An unknown fade name falls out of the loop and leaves the
    // current fade untouched.
    for (int i = 0; fx_scene_fade_type[i].name; i++) {
        if (strcmp(fx_scene_fade_type[i].name, a.field1) != 0)
            continue;
        fx_scene_fade_state.type = (uint8_t)i;
        fx_scene_fade_state.state = 1;
        fx_scene_fade_state.duration = records_value(a.field0);
        fx_scene_fade_state.param = records_parsed(fx_scene_fade_type[i].parse_param, a.field2.c_str());
        return;
    }
}

static fx_scene_overlay_row *records_overlay(const std::string &name)
{
    for (fx_scene_overlay_row *row = fx_scene_overlay_type; row->name; row++)
        if (name == row->name)
            return row;
    return nullptr;
}

void records_cmd_overlay(records_args &a)
{
    // The first field is either a keyword, with the overlay name second, or the timing of a new
    // start, with the name third.
    std::string form = a.field0;
    if (form == "on" || form == "off" || form == "end") {
        fx_scene_overlay_row *row = records_overlay(a.field1);
        if (!row || !row->active)
            return;
        // "end" retires the row, while "on" and "off" change its visibility and leave it active,
        // so a hidden overlay can be shown again.
        if (form == "end")
            row->active = 0;
        else
            row->shown = form == "on";
        return;
    }
    if (form == "param") {
        fx_scene_overlay_row *row = records_overlay(a.field1);
        if (row && row->active && !a.field2.empty())
            row->param = records_parsed(row->parse_param, a.field2.c_str());
        return;
    }
    fx_scene_overlay_row *row = records_overlay(a.field2);
    if (!row)
        return;
    std::string param = records_field(a.text, 3);
    row->active = 1;
    // "100-500-200,20-80,name,5" gives attack 100, hold 500, release 200, total 800, start 20 and
    // peak 80 percent. The clamp keeps the sum of the three far below the int32_t limit.
    row->attack = records_value_clamped(records_field(a.field0, 0, '-').c_str(), 9999999);
    row->hold = records_value_clamped(records_field(a.field0, 1, '-').c_str(), 9999999);
    row->release = records_value_clamped(records_field(a.field0, 2, '-').c_str(), 9999999);
    row->total = row->attack + row->hold + row->release;
    row->start_percent = records_value_clamped(records_field(a.field1, 0, '-').c_str(), 100);
    row->peak_percent = records_value_clamped(records_field(a.field1, 1, '-').c_str(), 100);
    row->restart_pending = 1;
    // Counted from the event's time, not the engine's current one, so an event that runs late
    // keeps its place in the show.
    row->start = a.event->time;
    // A start without a parameter sets 0, whereas the "param" form ignores an empty one and keeps
    // the old value.
    row->param = param.empty() ? 0 : records_parsed(row->parse_param, param.c_str());
}
