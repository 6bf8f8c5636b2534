// The timeline: the show's running order of timed presets with optional
// scene fades, filled at start-up by the timeline script (or a record-table
// file) and turned into record events by timeline_start. Its script
// interpreter lives on and also runs the quit script.
//
// Threads: engine thread only.
#pragma once

#include <cstdint>
#include <string>

class CScriptInterpreter;
struct picture;

// One timed preset of the timeline table.
struct timeline_entry {
    int32_t time;               // show time in milliseconds
    uint8_t xfade;              // cross-faded into
    uint8_t active;             // 0: skipped by timeline_start
    int32_t xfade_time;         // milliseconds
    uint8_t xfade_type;         // index into timeline_xfade_names
    int32_t param;              // the table reader and the save keep a byte
    picture *label;             // label picture, or null; the table owns it
    std::string preset;         // preset file name under the state folder
    int32_t launcher_page;      // the playlist page and item it came from
    int32_t launcher_item;
};
inline constexpr int timeline_max_entries = 1024;
inline constexpr const char *timeline_xfade_names =
    "cross|adds|blow|stripe_shift|block_move|motion|adds_blur|banner";
extern timeline_entry timeline_entries[timeline_max_entries];
extern int32_t timeline_count;

struct timeline_state_record {
    uint8_t running;            // timeline_start has run
    uint8_t music_loaded;       // the timeline music is open on slot 7
    uint8_t music_on;           // the timeline music is to be played
    int32_t cursor_copy;
};
extern timeline_state_record timeline_state;
extern int32_t timeline_cursor_time;
extern CScriptInterpreter *timeline_interpreter;
inline constexpr int timeline_music_slot = 7;

// Start-up: the timeline music (unless it was opened ahead), then the
// script or the table file.
void timeline_init();
// Opens the timeline music ahead of timeline_init once its decoding ahead
// has ended (audio_sound_decode_ahead), so that it can start sooner; does
// nothing and waits for nothing before that, or when it was opened ahead
// already. True when it opened it now (loaded, or failed and logged).
bool timeline_music_open_ahead();
// Creates the interpreter on first use, clears the table and runs the
// script named by "timeline_js".
void timeline_run_script();
// Turns the active entries into record events, sets the show clock to the
// start time and starts the music there.
void timeline_start();
void timeline_save();
void timeline_mark_position();
void timeline_add_entry(int32_t time, const char *preset, uint8_t xfade, int32_t xfade_time, uint8_t xfade_type,
                        uint8_t param, uint8_t active);
// Removes entry `index` (nothing outside the table): the later rows move
// down as objects and the removed row's label picture is released.
void timeline_remove_entry(int32_t index);
// Gives entry `index` a copy of `thumbnail` as its label (null when the
// thumbnail has no pixels), releasing the label it had.
void timeline_set_label(int32_t index, const picture &thumbnail);
// Frees the table and the interpreter (end of the program, tests).
void timeline_reset();

// The timeline music is loaded and on.
bool timeline_music_loaded();
// Stops the timeline music's slot.
void timeline_music_stop(int slot);
void timeline_clear_started();
// The timeline's script interpreter exists.
bool timeline_has_interpreter();
// Runs one text in the timeline's interpreter, stopped after budget_ms
// (0: no bound) or by the quit request; false with the error's text when
// the script threw. A stopped script logs one line naming it (name) and
// gives false with no error text.
bool timeline_script_execute(const char *text, std::string &error, const char *name = "timeline",
                             int32_t budget_ms = 0);
// Registers the four timeline natives on an interpreter.
void timeline_register_natives(CScriptInterpreter *interp);
