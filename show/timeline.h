// The timeline as the engine core calls it.
#pragma once

#include <string>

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
