// Record events: the one time-ordered list of timed commands that is both
// the show's schedule and its recording, the record-line grammar, record
// files, the $define values, and the command interpreter that runs a due
// event.
//
// Threads: the list is guarded by records_lock for insertion, because
// channel renders on the render workers add events while other renders do
// the same. Everything else (the due walk, the interpreter, replay, save,
// truncation, the $define table) runs on the engine thread while no render
// worker is busy, so it reads the links without the lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <span>
#include <string>

struct input_event;

// One timed event of the time-ordered list.
struct record_event {
    int32_t time;               // show milliseconds
    char *command;              // owned by the node
    char *argument;             // owned by the node; null when the event has none
    uint8_t done;               // 0 pending; 1 executed, recorded or skipped
    record_event *next;         // null ends the list
    record_event *earlier;      // null for the first event
    uint32_t serial;            // unique per node, never 0
    uint32_t origin;            // serial of the event whose run added it, 0 none
};
// The list's head: a static node that holds no event; its `next` is the
// earliest event.
extern record_event records_head;
extern std::mutex records_lock;

// An armed or spent trigger; the list keeps them in the order they were
// made and frees none when they fire (show/records_triggers.cpp).
struct records_trigger {
    int32_t time;               // show time of the "trigger" event (kept)
    int32_t type;               // 0 time, 1 module_instrument, 2 module_position,
                                // 3 key_down, 4 key_up, 5..7 joystick (never fire)
    std::string text;           // the condition: all after the type
    uint8_t fired;              // 1: spent or disarmed, not evaluated again
    records_trigger *previous;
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
// Cleared for good when an event cannot be allocated (on any thread).
extern std::atomic<uint8_t> records_recording;
// While set nothing is added: no recordings, no scheduled events.
extern uint8_t records_norecord;
// An "insert+" event's time while its file is parsed, -1 otherwise.
extern int32_t records_insert_base;

struct records_define_entry {
    char name[64];              // '$' and the name
    int32_t value;
};
inline constexpr int records_define_max = 128;
extern records_define_entry records_defines[records_define_max];
extern int32_t records_define_count;

// The longest line a record file holds; longer physical lines are split.
inline constexpr int records_line_max = 127;
// The longest event line the save writes: with its CR LF it still fits.
inline constexpr int records_save_line_max = records_line_max - 2;

// Inserts one event after every event of equal or earlier time. Safe from
// any thread.
void records_add_event(int32_t time, const char *command, const char *argument, uint8_t done);
// Frees every event; the list is empty again.
void records_free_all();
// Number of events in the list.
int32_t records_count();

// One record line at the running time `time` (moved by absolute and
// relative lines): 1, or 0 at the end marker "EOF".
int records_parse_line(int32_t &time, const char *line);
// A line of a file: trimmed and lower-cased first; empty lines and
// comments give 1 without an event.
int records_parse_file_line(int32_t &time, std::string line);
// Lines separated by ';' (the "cmd" command).
int records_parse_lines(int32_t &time, std::string text);
// Every line of a file's text as the record-file reader splits it, until
// `line_fn` returns 0.
void records_read_lines(std::string_view data, int (*line_fn)(void *user, const std::string &line), void *user);

// Frees every event, then reads a record file as events in file order.
void records_load_replay(const char *name);
// Writes the whole list as a record file under "dat\" (a used name gets a
// number: takes001.crs, takes002.crs, ...).
void records_save(const char *name);
// Time of the first event with this command; false when there is none.
bool records_first_event_time(const char *command, int32_t &time);
// Frees every event later than `time`, except `keep` (the event being run,
// which the due walk still stands on).
void records_truncate_after(int32_t time, record_event *keep = nullptr);
// Marks done every pending event with time <= `time`.
void records_mark_done_until(int32_t time);
// Marks done every pending event whose time is below `time`.
void records_mark_done_before(int32_t time);

bool records_is_timestamp(const char *text);
// hh:mm:ss.mmm read by position (no check that the characters are digits).
int32_t records_timestamp_ms(const char *text);
// Local time of day in milliseconds (whole seconds).
int32_t records_realtime_ms();
// Local date and time as DDMMYY-hhmmss.
std::string records_format_datetime();

void records_define(const char *name, int32_t value);
// A number, or a $define name after an optional sign.
int32_t records_value(const char *word);
// A time moved by an offset, held to the int32 range: a preset's huge
// relative time must not wrap round to the past.
int32_t records_time_add(int32_t time, int64_t offset);
int32_t records_value_clamped(const char *word, int32_t maximum);
// The leading decimal number of a text (blanks, sign, digits; 0 without).
int32_t records_number(const char *text);
// Flags: "off" 0, "on" 1, otherwise 1 when the leading number is not 0.
int32_t records_flag(const char *text);

// The parameter-line splitters: the field before the first comma, and the
// field between the first and the second comma (empty without a comma);
// both lower-cased and trimmed of spaces, cut to the buffer.
std::string records_param_name(const char *line);
std::string records_param_value(const char *line);
void records_param_name(const char *line, std::span<char> out);
void records_param_value(const char *line, std::span<char> out);
// Field n of a text split at `separator`, trimmed and lower-cased.
std::string records_field(const char *text, int n, char separator = ',');

// The record loop state cleared, its first flag set.
void records_loop_reset();
// The two values trigger conditions compare against, back to -1.
void records_trigger_values_reset();
// The record parser's insert time base back to -1 (none).
void records_insert_base_reset();

// ---- the command interpreter ----

// Runs one due event by its command word; unknown words do nothing.
void records_execute(record_event *event);
// "down"/"s1" 0, "up"/"s2" 1, "right"/"s3" 2, "master"/"mst" 3,
// "downup"/"updown"/"s1s2" 4, "all" 32, anything else -1.
int32_t records_target_by_word(const char *word);
// The mixer channel a word names (0..3), -1 none.
int32_t records_slot_by_name(const char *word);
// Fills the mouse part of a copy of the input record for input target
// 0..7; -1 follows the GUI's selection.
void records_fill_input_event(input_event &copy, int target);
// 1 when it handled the event ("set", "trigger", "trigger_remove").
int32_t records_trigger_commands(record_event *event);
// Evaluates one trigger; the new fired byte.
uint8_t records_trigger_fire(records_trigger *trigger);
void records_expand_macros(record_event *event);
void records_fader_param_event();
void records_fader2_param_event();
void records_fader3_param_event();

// ---- the due walk ----

// The most events one due walk runs: a preset that inserts itself at its
// own time cannot hold the frame tick. What is left waits for the next
// turn; when the left-overs stop shrinking from one turn to the next, the
// events are feeding themselves and the rest is skipped (marked done) and
// logged.
inline constexpr int32_t records_walk_limit = 4096;
// Marks done and hands to `run`, in list order, every pending event with a
// time up to `now`; events that `run` adds behind the current one and that
// are due run in the same walk, events added before it on the next. The
// walk starts at the first pending event and stops at the first future
// one. The number run.
int32_t records_run_due(int32_t now, void (*run)(record_event *event));
// Events the last walk looked at, run or passed over: what a turn cost.
extern int32_t records_walk_visited;
// Every done event at or after `time` is pending again (a goto back, the
// record loop). What those events added on their last run (the lines of an
// inserted preset, and what those added in turn) is dropped first: running
// again they add it again, so a looping show keeps one copy of its events.
void records_rearm_from(int32_t time);
