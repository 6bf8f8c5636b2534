// The timeline as the engine core calls it.
#pragma once

#include <cstdint>
#include <string>

struct picture;

// One timed preset of the timeline table.
struct timeline_entry {
    int32_t time;               // show time in milliseconds
    uint8_t xfade;              // cross-faded into
    uint8_t active;
    int32_t xfade_time;         // milliseconds
    uint8_t xfade_type;         // index into timeline_xfade_names
    int32_t param;              // the table reader and the save keep a byte
    picture *label;             // label picture, or null
    std::string preset;         // preset file name, at most 127 characters
};
inline constexpr int timeline_max_entries = 1024;
inline constexpr const char *timeline_xfade_names =
    "cross|adds|blow|stripe_shift|block_move|motion|adds_blur|banner";
// Threads: the engine thread (start-up and the timeline page).
extern timeline_entry timeline_entries[timeline_max_entries];
extern int32_t timeline_count;

// Loads the timeline music and runs the timeline script (or reads the table).
void timeline_init();
// Turns the table into record events and starts the show.
void timeline_start();
// The timeline music is loaded on its sound slot (slot 7).
bool timeline_music_loaded();
void timeline_music_stop(int slot);
void timeline_clear_started();
// The timeline's script interpreter exists.
bool timeline_has_interpreter();
// Runs one text in the timeline's interpreter; false with the error's text
// when the script threw.
bool timeline_script_execute(const char *text, std::string &error);
