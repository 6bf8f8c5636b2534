// The timeline script's four natives: timelineXF, timeline, cmd and
// music_volume.
//
// State: none; they write the timeline table, the record list and sound
// slot 7 on the engine thread while the script runs.
#include "show/timeline.h"

#include "script/script_interp.h"
#include "script/script_value.h"
#include "show/audio.h"
#include "show/records.h"

// Gives the script interpreter four functions and turns each call into one timeline entry, one
// event record or one volume change. A callback fetches its arguments by name from the call's
// scope through the two small helpers, then passes them on at once and keeps nothing itself.
static int32_t timeline_arg_int(CScriptValue *scope, const char *name)
{
    return scope->get_parameter(name)->get_int();
}

static std::string timeline_arg_text(CScriptValue *scope, const char *name)
{
    return scope->get_parameter(name)->get_string();
}

static void timeline_js_timelinexf(CScriptValue *scope, void *)
{
    int32_t time = timeline_arg_int(scope, "time");
    std::string file = timeline_arg_text(scope, "filename");
    int32_t xfade_time = timeline_arg_int(scope, "xfade_time");
    int32_t type = timeline_arg_int(scope, "xfade_type");
    int32_t param = timeline_arg_int(scope, "xfade_param");
    // The casts keep only the low byte of the type and parameter, so a script value of 300 arrives
    // as 44.
    timeline_add_entry(time, file.c_str(), 1, xfade_time, (uint8_t)type, (uint8_t)param, 1);
}

static void timeline_js_timeline(CScriptValue *scope, void *)
{
    int32_t time = timeline_arg_int(scope, "time");
    std::string file = timeline_arg_text(scope, "filename");
    timeline_add_entry(time, file.c_str(), 0, 0, 0, 0, 1);
}

static void timeline_js_cmd(CScriptValue *scope, void *)
{
    int32_t time = timeline_arg_int(scope, "time");
    std::string command = timeline_arg_text(scope, "command");
    // Command words are at most 31 characters; longer ones are cut.
    std::string word = records_field(command.c_str(), 0).substr(0, 31);
    // Only the first comma splits: "a,10,20" gives the arguments "10,20", and a command without a
    // comma gives empty ones.
    size_t comma = command.find(',');
    std::string arguments = comma == std::string::npos ? "" : command.substr(comma + 1);
    records_add_event(time, word.c_str(), arguments.c_str(), 0);
}

static void timeline_js_music_volume(CScriptValue *scope, void *)
{
    // Without loaded music the call does nothing, and the volume is not kept here for later.
    if (timeline_state.music_loaded)
        audio_sound_slot_volume(timeline_music_slot, timeline_arg_int(scope, "vol"));
}

void timeline_register_natives(CScriptInterpreter *interp)
{
    // The parameter names in these signatures are the keys the callbacks look up, so a name must
    // change in both places together.
    interp->add_native("function timelineXF(time, filename, xfade_time, xfade_type, xfade_param)",
                       timeline_js_timelinexf, nullptr);
    interp->add_native("function timeline(time, filename)", timeline_js_timeline, nullptr);
    interp->add_native("function cmd(time, command)", timeline_js_cmd, nullptr);
    interp->add_native("function music_volume(vol)", timeline_js_music_volume, nullptr);
}
