// Triggers and string variables: "set", "trigger" and "trigger_remove"
// are taken out of the due events before the interpreter sees them. A
// trigger arms a command on a show time, a key or the module's state; when
// it fires its command becomes a new event at the current show time.
//
// Threads: engine thread only (the frame tick, the key routine and the
// module commands all run there).
#include "show/records_commands.h"

#include "core/engine_clock.h"
#include "core/input_event.h"
#include "core/log.h"
#include "core/text.h"

#include <algorithm>
#include <cstring>
#include <string>

records_string_var records_string_vars[records_string_var_max];
int32_t records_string_var_count;

namespace {
const char *const trigger_type_names[] = {"time",           "module_instrument", "module_position",
                                          "key_down",       "key_up",            "joy_button_down",
                                          "joy_button_up",  "joy_analog"};

// Type names, compared fields and variable names are cut to these lengths
// wherever they are read, so a removal compares what was added.
constexpr size_t type_name_max = 134;
constexpr size_t compared_field_max = 15;
constexpr size_t var_name_max = 128;
// A trigger that re-arms itself adds one a turn for ever: the list stops
// taking new ones here.
constexpr int32_t trigger_max = 4096;
int32_t trigger_count;

std::string cut(std::string text, size_t n)
{
    if (text.size() > n)
        text.resize(n);
    return text;
}

// Everything after the n-th ',' of `text`, as written; "" when it has fewer.
const char *after_comma(const char *text, int n)
{
    for (; n > 0; n--) {
        text = strchr(text, ',');
        if (!text)
            return "";
        text++;
    }
    return text;
}

std::string field(const std::string &text, int n)
{
    return records_field(text.c_str(), n);
}

int32_t trigger_type(const std::string &name)
{
    for (int32_t i = 0; i < 8; i++)
        if (name == trigger_type_names[i])
            return i;
    return -1;
}

void schedule(const std::string &command, const char *arguments)
{
    records_add_event(engine_time, command.c_str(), arguments, 0);
}

void unlink(records_trigger *t)
{
    (t->previous ? t->previous->next : records_triggers) = t->next;
    if (t->next)
        t->next->previous = t->previous;
    delete t;
    trigger_count--;
}
}

void records_trigger_add(int32_t time, const char *type_name, const char *condition)
{
    if (!type_name || !*type_name || !condition || !*condition) {
        engine_log("!! error insert trigger");
        return;
    }
    std::string name = cut(text_lower(text_trim_blanks(type_name)), type_name_max);
    int32_t type = trigger_type(name);
    if (type < 0) {
        engine_log("trigger: unknown type '%s'", name.c_str());
        return;
    }
    if (trigger_count >= trigger_max) {
        engine_log("trigger: %d triggers armed, '%s' not added", trigger_count, name.c_str());
        return;
    }
    auto *t = new records_trigger{time, type, condition, 0, nullptr, nullptr};
    records_trigger **end = &records_triggers;
    records_trigger *last = nullptr;
    while (*end) {
        last = *end;
        end = &(*end)->next;
    }
    t->previous = last;
    *end = t;
    trigger_count++;
}

void records_trigger_remove(const char *type_name, const char *condition)
{
    if (!type_name || !*type_name || !condition || !*condition) {
        engine_log("!! error trigger remove");
        return;
    }
    std::string name = cut(text_lower(text_trim_blanks(type_name)), type_name_max);
    std::string given = condition;
    if (name == "module_instrument" || name == "module_position") {
        int32_t type = name == "module_instrument" ? 1 : 2;
        for (records_trigger *t = records_triggers; t; t = t->next) {
            if (t->type != type || t->fired)
                continue;
            bool same = cut(field(t->text, 0), compared_field_max) == cut(field(given, 0), compared_field_max);
            if (type == 2)
                same = same &&
                       cut(field(t->text, 1), compared_field_max) == cut(field(given, 1), compared_field_max);
            if (same)
                t->fired = 1;
        }
        return;
    }
    if (name != "key_down" && name != "key_up")
        return;
    int32_t type = name == "key_down" ? 3 : 4;
    std::string key = field(given, 0);
    if (key.empty())
        return;
    // The first match goes; a match that was the list's first lets the
    // search go on from the trigger after the new first one.
    records_trigger *t = records_triggers;
    while (t) {
        if (t->type == type && field(t->text, 0).rfind(key[0], 0) == 0) {
            if (t == records_triggers) {
                records_trigger *next = t->next;
                unlink(t);
                t = next ? next->next : nullptr;
                continue;
            }
            engine_log("...");
            unlink(t);
            return;
        }
        t = t->next;
    }
}

void records_trigger_remove_type(const char *)
{
    engine_log("!! error trigger remove");
}

static int32_t trigger_time_of(const std::string &text)
{
    if (records_is_timestamp(text.c_str()))
        return records_timestamp_ms(text.c_str());
    return records_number(text.c_str());
}

uint8_t records_trigger_fire(records_trigger *t)
{
    if (!t)
        return 1;
    const std::string &c = t->text;
    std::string f0 = field(c, 0);
    switch (t->type) {
    case 0: {
        if (f0.empty()) {
            engine_log("bad trigger data");
            return 1;
        }
        std::string command = field(c, 1);
        if (engine_time < trigger_time_of(f0) || command.empty())
            return 0;
        schedule(command, after_comma(c.c_str(), 2));
        return 1;
    }
    case 1: {
        if (f0.empty()) {
            engine_log("bad trigger data");
            return 1;
        }
        int32_t n = records_number(f0.c_str());
        if (n < 0 || n >= records_instrument_count || !module_instruments[n].hit)
            return 0;
        module_instruments[n].hit = 0;
        std::string command = field(c, 1);
        if (!command.empty())
            schedule(command, after_comma(c.c_str(), 2));
        return 0;
    }
    case 2: {
        std::string f1 = field(c, 1);
        if (f0.empty() || f1.empty()) {
            engine_log("bad trigger data");
            return 1;
        }
        if (records_number(f0.c_str()) == module_pos && records_number(f1.c_str()) == module_row)
            schedule(field(c, 2), after_comma(c.c_str(), 3));
        return 0;
    }
    case 3: {
        char key = (char)tolower(input_current.key);
        if (f0.empty() || f0[0] != key)
            return 0;
        std::string command = field(c, 1);
        if (command.empty())
            return 1;
        schedule(command, after_comma(c.c_str(), 2));
        return 0;
    }
    default:
        return 0;
    }
}

static void fire_all_of(int32_t type)
{
    for (records_trigger *t = records_triggers; t; t = t->next)
        if (t->type == type && !t->fired)
            t->fired = records_trigger_fire(t);
}

void records_triggers_fire_instrument(int32_t)
{
    fire_all_of(1);
}

void records_triggers_fire_position()
{
    fire_all_of(2);
}

void records_triggers_fire_keys()
{
    fire_all_of(3);
}

const records_string_var *records_string_var_find(const std::string &name)
{
    std::string key = cut(name, var_name_max);
    for (int32_t i = 0; i < records_string_var_count; i++)
        if (records_string_vars[i].name == key)
            return &records_string_vars[i];
    return nullptr;
}

// "set,str,name,text": the text is everything after the third ',' as
// written; no text stores nothing.
static void records_set(const char *text)
{
    if (records_field(text, 0) != "str")
        return;
    std::string name = cut(records_field(text, 1), var_name_max);
    const char *value = after_comma(text, 2);
    // A full table stores nothing at all, not even a new text for a name
    // it holds.
    if (name.empty() || !*value || records_string_var_count >= records_string_var_max)
        return;
    for (int32_t i = 0; i < records_string_var_count; i++)
        if (records_string_vars[i].name == name) {
            records_string_vars[i].text = value;
            return;
        }
    records_string_vars[records_string_var_count++] = {name, value};
}

void records_string_vars_clear()
{
    for (int32_t i = 0; i < records_string_var_count; i++)
        records_string_vars[i] = records_string_var{};
    records_string_var_count = 0;
}

void records_triggers_clear()
{
    while (records_triggers)
        unlink(records_triggers);
}

int32_t records_trigger_commands(record_event *event)
{
    if (!event || !event->command)
        return 0;
    const char *text = event->argument ? event->argument : "";
    if (strcmp(event->command, "set") == 0) {
        records_set(text);
        return 1;
    }
    if (strcmp(event->command, "trigger") == 0) {
        std::string type = records_field(text, 0);
        const char *comma = strchr(text, ',');
        records_trigger_add(event->time, type.c_str(), comma ? comma + 1 : "");
        return 1;
    }
    if (strcmp(event->command, "trigger_remove") == 0) {
        std::string type = records_field(text, 0);
        const char *comma = strchr(text, ',');
        if (comma)
            records_trigger_remove(type.c_str(), comma + 1);
        else
            records_trigger_remove_type(type.c_str());
        return 1;
    }
    return 0;
}
