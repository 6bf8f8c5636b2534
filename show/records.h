// Record events as the engine core calls them: the replay at start, the
// save at exit, and the state the settings start-up resets.
#pragma once

#include <cstdint>
#include <string>

// Frees every event, then reads a record file as events.
void records_load_replay(const char *name);
// Time of the first event with this command; false when there is none.
bool records_first_event_time(const char *command, int32_t &time);
// Inserts one event after all events of equal or earlier time.
void records_add_event(int32_t time, const char *command, const char *argument, uint8_t done);
// Marks done every event not yet done whose time is below `time`.
void records_mark_done_before(int32_t time);
// Writes the recorded events.
void records_save(const char *name);
// Frees every event; the list is empty again.
void records_free_all();
// The record loop state cleared, its first flag set.
void records_loop_reset();
// The two values trigger conditions compare against, back to -1.
void records_trigger_values_reset();
// The record parser's insert time base back to -1 (none).
void records_insert_base_reset();
// Fills the mouse part of a copy of the input record for input target 0..8.
struct input_event;
void records_fill_input_event(input_event &copy, int target);

// The two halves of a parameter line ("name,value"), each trimmed of blanks
// and lower-cased: the text before the first comma (the whole line without
// one), and the text after it up to the next comma (empty without one).
std::string records_param_name(const char *line);
std::string records_param_value(const char *line);
