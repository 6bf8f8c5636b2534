// Record events as the engine core calls them: the replay at start, the
// save at exit, and the state the settings start-up resets.
//
// Threads: the engine thread, except records_add_event, which sources call
// from the render workers too: it takes records_lock, and so does every
// other change of the list.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>

struct input_event;

// One timed event of the time-ordered list.
struct record_event {
    int32_t time;               // show milliseconds
    char *command;
    char *argument;
    uint8_t done;
    record_event *next;         // null ends the list
};
// The list's head: a static node that holds no event.
extern record_event records_head;

struct records_trigger {
    int32_t type;               // 0 time
    uint8_t fired;
    records_trigger *next;      // null ends the list
};
extern records_trigger *records_triggers;

// The record loop (nothing switches it on yet).
struct records_loop_state {
    uint8_t on;
    int32_t start;
    int32_t end;
};
extern records_loop_state records_loop;

// 1 while recording, 2 when the End key asked it to stop.
extern int32_t records_recording_state;


// Frees every event, then reads a record file as events.
void records_load_replay(const char *name);
// Time of the first event with this command; false when there is none.
bool records_first_event_time(const char *command, int32_t &time);
// Inserts one event after all events of equal or earlier time.
void records_add_event(int32_t time, const char *command, const char *argument, uint8_t done);
extern std::mutex records_lock;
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
void records_fill_input_event(input_event &copy, int target);

void records_parse_line(const char *line, int32_t time);
// The command interpreter for one due event.
void records_execute(record_event *event);
// 1 when it handled the event ("set", "trigger", "trigger_remove").
int32_t records_trigger_commands(record_event *event);
// Evaluates one trigger; the new fired byte.
uint8_t records_trigger_fire(records_trigger *trigger);
void records_expand_macros(record_event *event);
void records_fader_param_event();
void records_fader2_param_event();
void records_fader3_param_event();
// The two halves of a parameter line ("name,value"), each trimmed of blanks
// and lower-cased: the text before the first comma (the whole line without
// one), and the text after it up to the next comma (empty without one).
std::string records_param_name(const char *line);
std::string records_param_value(const char *line);
