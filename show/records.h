// Record events, triggers and the record loop, as the engine core calls
// them.
//
// Threads: engine thread only.
#pragma once

#include <cstdint>

struct input_event;

struct record_event {
    int32_t time;               // show milliseconds
    char *command;
    char *argument;
    uint8_t done;
    record_event *next;         // null ends the list
};
// The time-ordered list; the head is a static node that holds no event.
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

void records_add_event(int32_t time, const char *command, const char *argument, uint8_t done);
void records_parse_line(const char *line, int32_t time);
void records_execute(record_event *event);
int32_t records_trigger_commands(record_event *event);
uint8_t records_trigger_fire(records_trigger *trigger);
void records_expand_macros(record_event *event);
// Fills the mouse part of `copy` for input target 0..7 (-1: the target of
// the current GUI page).
void records_fill_input_event(input_event &copy, int32_t target);
void records_fader_param_event();
void records_fader2_param_event();
void records_fader3_param_event();
