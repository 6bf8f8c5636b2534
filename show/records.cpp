// The record list, record lines and record files.
//
// State: records_head, records_tail and the nodes are guarded by
// records_lock while an event is inserted (render workers insert too); the
// walks, truncation, replay and save run on the engine thread when no
// render worker is busy. records_defines, records_insert_base and the
// switches belong to the engine thread.
#include "show/records.h"
#include "show/records_cursor.h"

#include "core/log.h"
#include "core/pack.h"
#include "core/text.h"
#include "gui/gui_item.h"
#include "platform/plat_system.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <unordered_set>

// Keeps the timed list of show commands, fills it from live events, typed lines and record files,
// and writes it back to a file. Live and typed events go through records_add_event, which obeys
// the recording switches and sorts by time; replayed lines go through records_append, which does
// neither. Both meet in records_link_after, which updates the links, the tail and the cursor
// together, while the paths that remove nodes rebuild the cursor with records_cursor_recount.
// records_head is a sentinel and holds no event: the first real event has a null `earlier`, not a
// pointer to the head.
record_event records_head;
std::mutex records_lock;
records_trigger *records_triggers;
records_loop_state records_loop;
int32_t records_recording_state;
std::atomic<uint8_t> records_recording{1};
uint8_t records_norecord;
// -1 means no base: records_parse_line then takes timestamps as written.
int32_t records_insert_base = -1;
records_define_entry records_defines[records_define_max];
int32_t records_define_count;

// The latest event, or the head while the list is empty.
static record_event *records_tail = &records_head;
records_cursor_state records_cursor;
// Node serials; any thread makes nodes.
static std::atomic<uint32_t> records_serial_next{1};
// While it is set, nodes made on this thread take its serial as their origin;
// records_drop_added_by uses that to find what an event added.
thread_local record_event *records_running;
// Set when a re-arm dropped the running event (engine thread).
static bool records_running_dropped;

// Null text is a valid "no argument" and leaves `failed` alone, so the caller can tell it from a
// copy that could not be made. The copy belongs to the node and is released with free.
static char *records_copy_text(const char *text, bool &failed)
{
    if (!text)
        return nullptr;
    size_t n = strlen(text) + 1;
    char *copy = static_cast<char *>(malloc(n));
    if (!copy) {
        failed = true;
        return nullptr;
    }
    memcpy(copy, text, n);
    return copy;
}

// The links are not touched, so a node in the list has to be unlinked first or its whole chain
// given up.
static void records_free_node(record_event *e)
{
    free(e->command);
    free(e->argument);
    delete e;
}

// A node with copies of both texts; null (and recording stopped) when the
// memory is not there.
static record_event *records_new_node(int32_t time, const char *command, const char *argument, uint8_t done)
{
    bool failed = false;
    record_event *e = new (std::nothrow) record_event{time, nullptr, nullptr, done, nullptr, nullptr, 0, 0};
    if (e) {
        // A null command is stored as an empty string, so later code can compare and print it
        // without a test. A null argument stays null.
        e->command = records_copy_text(command ? command : "", failed);
        e->argument = records_copy_text(argument, failed);
        // 0 stays free for "no origin" when the counter wraps.
        do
            e->serial = records_serial_next++;
        while (e->serial == 0);
        e->origin = records_running ? records_running->serial : 0;
    }
    // One failed copy is enough to give up the node, including the copy that worked. Clearing
    // records_recording makes records_add_event drop later events until something switches it on
    // again; replay does not look at it.
    if (!e || failed) {
        if (e)
            records_free_node(e);
        records_recording = 0;
        engine_log("Record ALLOC ERROR - stopping event recording");
        return nullptr;
    }
    return e;
}

// 1 when `b` follows `a` in the list with an earlier time.
static int32_t records_step_back(const record_event *a, const record_event *b)
{
    // Equal times do not count, and a missing neighbour on either side gives 0, so the ends of the
    // list never add a step.
    return a && b && b->time < a->time ? 1 : 0;
}

// A pending event behind the first pending one moves the walk's start back
// to it. In a list out of time order positions cannot be told by time, so
// the walk starts again from the head.
static void records_cursor_rewind(record_event *e)
{
    record_event *&first = records_cursor.first_pending;
    // With no step back the list is in time order and comparing times is enough. An event at the
    // same time as the first pending one was linked behind it, so the start stays where it is.
    if (records_cursor.step_backs == 0) {
        if (first && e->time >= first->time)
            return;
        first = e;
    } else {
        first = records_head.next;
    }
    records_cursor.moves++;
}

void records_cursor_recount()
{
    records_cursor.first_pending = nullptr;
    records_cursor.step_backs = 0;
    for (record_event *e = records_head.next; e; e = e->next) {
        if (!e->done && !records_cursor.first_pending)
            records_cursor.first_pending = e;
        // Reads the `earlier` links, so these must already be right when the recount runs.
        records_cursor.step_backs += records_step_back(e->earlier, e);
    }
    records_cursor.moves++;
}

static void records_link_after(record_event *at, record_event *e)
{
    // The sentinel is never stored in `earlier`; walks towards the front turn null back into
    // &records_head themselves.
    record_event *before = at == &records_head ? nullptr : at;
    // The new node replaces one neighbouring pair by two, so the count changes by their
    // difference. Putting time 5 between 10 and 30 makes 10 to 5 a step back: 1 + 0 - 0 = 1. This
    // must come before the relinking, as it still needs the old at->next.
    records_cursor.step_backs += records_step_back(before, e) + records_step_back(e, at->next) -
                                 records_step_back(before, at->next);
    e->next = at->next;
    e->earlier = before;
    if (at->next)
        at->next->earlier = e;
    else
        records_tail = e;
    at->next = e;
    if (!e->done)
        records_cursor_rewind(e);
}

void records_add_event(int32_t time, const char *command, const char *argument, uint8_t done)
{
    if (!records_recording || records_norecord)
        return;
    // The node is built before the lock is taken, so other threads do not wait for the allocation
    // and text copies.
    record_event *e = records_new_node(time, command, argument, done);
    if (!e)
        return;
    std::lock_guard<std::mutex> hold(records_lock);
    // From the late end: appending in time order costs nothing.
    record_event *at = records_tail;
    // Stops at the first event that is not later, so equal times keep their order of arrival: 20
    // added to 10, 20, 30 goes behind the old 20.
    while (at != &records_head && time < at->time)
        at = at->earlier ? at->earlier : &records_head;
    records_link_after(at, e);
}

// Replay appends in file order, unsorted and whatever the switches say.
static void records_append(int32_t time, const char *command, const char *argument, uint8_t done)
{
    if (record_event *e = records_new_node(time, command, argument, done)) {
        std::lock_guard<std::mutex> hold(records_lock);
        // A file whose times go backwards is kept that way; the cursor's step_backs records it,
        // and the cursor then stops trusting times.
        records_link_after(records_tail, e);
    }
}

static void records_free_from(record_event *first)
{
    while (first) {
        record_event *next = first->next;
        records_free_node(first);
        first = next;
    }
}

void records_free_all()
{
    // std::mutex cannot be locked twice by one thread, so the helpers called below rely on this
    // hold and take no lock of their own.
    std::lock_guard<std::mutex> hold(records_lock);
    records_free_from(records_head.next);
    records_head.next = nullptr;
    records_tail = &records_head;
    records_cursor_recount();
    records_due_reset();
}

int32_t records_count()
{
    int32_t n = 0;
    for (record_event *e = records_head.next; e; e = e->next)
        n++;
    return n;
}

// Only the neighbours and the tail are changed. Callers save e->next beforehand if they walk on,
// and recount the cursor afterwards, since step_backs and first_pending are not adjusted here.
static void records_unlink(record_event *e)
{
    record_event *before = e->earlier ? e->earlier : &records_head;
    before->next = e->next;
    if (e->next)
        e->next->earlier = e->earlier;
    else
        records_tail = before;
}

void records_drop_added_by(std::vector<uint32_t> serials)
{
    std::lock_guard<std::mutex> hold(records_lock);
    // `sources` are the given events, which are not removed for being listed; `dropped` collects
    // what they added, so that events added by those are found as well.
    std::unordered_set<uint32_t> sources(serials.begin(), serials.end()), dropped;
    // An event may lie before the event that added it (a negative offset),
    // so the walk goes round until a whole pass drops nothing.
    for (bool again = true; again;) {
        again = false;
        for (record_event *e = records_head.next; e;) {
            record_event *next = e->next;
            // The test on e->serial matters for the running event: it stays linked after being
            // dropped, and without the test every pass would drop it again and the loop would not
            // end.
            if (e->origin && (sources.count(e->origin) || dropped.count(e->origin)) && !dropped.count(e->serial)) {
                dropped.insert(e->serial);
                again = true;
                // The running event is still in use by its caller, so it is only marked here;
                // records_walk_next removes it when the walk moves on.
                if (e == records_running) {
                    records_running_dropped = true;
                } else {
                    records_unlink(e);
                    records_free_node(e);
                }
            }
            e = next;
        }
    }
    // The freed nodes may include the cursor's first pending one, so it is rebuilt before the lock
    // is released.
    records_cursor_recount();
}

record_event *records_walk_next(record_event *e)
{
    // Fetched before the node may be freed below. A walk that runs events has to step with this
    // function, or a dropped running event would stay in the list.
    record_event *next = e->next;
    if (records_running_dropped && e == records_running) {
        records_running_dropped = false;
        std::lock_guard<std::mutex> hold(records_lock);
        records_unlink(e);
        records_free_node(e);
        records_cursor_recount();
    }
    return next;
}

void records_truncate_after(int32_t time, record_event *keep)
{
    std::lock_guard<std::mutex> hold(records_lock);
    record_event *before = &records_head;
    // The cut lies at the first later event in list order, and everything behind it goes, whatever
    // its time. With 10, 50, 20 and a limit of 30, both 50 and 20 are behind the cut.
    while (before->next && before->next->time <= time)
        before = before->next;
    record_event *rest = before->next;
    before->next = nullptr;
    records_tail = before;
    for (record_event *e = rest; e;) {
        // Saved first, because relinking `keep` overwrites its next pointer and the other nodes
        // are freed.
        record_event *next = e->next;
        if (e == keep)
            records_link_after(records_tail, e);
        else
            records_free_node(e);
        e = next;
    }
    records_cursor_recount();
}

// Goes through the whole list rather than stopping at the first later event, since a replayed list
// may be out of time order.
void records_mark_done_until(int32_t time)
{
    for (record_event *e = records_head.next; e; e = e->next)
        if (!e->done && e->time <= time)
            e->done = 1;
}

// Times are whole numbers, so "before 1000" is the same as "until 999".
void records_mark_done_before(int32_t time)
{
    // Nothing lies before the earliest time there is.
    if (time != INT32_MIN)
        records_mark_done_until(time - 1);
}

// First means first in list order, which need not be the earliest time. `time` is left as it was
// when the command is not found.
bool records_first_event_time(const char *command, int32_t &time)
{
    for (record_event *e = records_head.next; e; e = e->next)
        if (strcmp(e->command, command) == 0) {
            time = e->time;
            return true;
        }
    return false;
}

// ---- splitters and values ----

std::string records_param_name(const char *line)
{
    std::string_view s = line ? line : "";
    return std::string(text_trim_blanks(text_lower(s.substr(0, s.find(',')))));
}

// Takes only the second field, lower-cased and trimmed: "fade, ON ,3" gives "on". A line without a
// comma gives an empty string.
std::string records_param_value(const char *line)
{
    std::string_view s = line ? line : "";
    size_t comma = s.find(',');
    if (comma == std::string_view::npos)
        return {};
    s.remove_prefix(comma + 1);
    return std::string(text_trim_blanks(text_lower(s.substr(0, s.find(',')))));
}

// Callers with fixed buffers get the field cut to the buffer.
static void records_field_out(const std::string &field, std::span<char> out)
{
    if (out.empty())
        return;
    // One byte is kept back for the closing 0, so a 64-byte buffer holds at most 63 characters.
    size_t n = std::min(field.size(), out.size() - 1);
    memcpy(out.data(), field.data(), n);
    out[n] = 0;
}

void records_param_name(const char *line, std::span<char> out)
{
    records_field_out(records_param_name(line), out);
}

void records_param_value(const char *line, std::span<char> out)
{
    records_field_out(records_param_value(line), out);
}

// `n` counts from 0: the $define reader takes the name from field 0 and the value from field 1.
// Null text is read as an empty string.
std::string records_field(const char *text, int n, char separator)
{
    char out[512];
    str_field(text ? text : "", out, n, separator, true);
    return out;
}

int32_t records_number(const char *text)
{
    return text ? text_atoi(text) : 0;
}

// The words are compared exactly, in lower case. Other text is read as a number, and any non-zero
// result becomes 1.
int32_t records_flag(const char *text)
{
    if (!text)
        return 0;
    if (strcmp(text, "off") == 0)
        return 0;
    if (strcmp(text, "on") == 0)
        return 1;
    return records_number(text) != 0;
}

void records_define(const char *name, int32_t value)
{
    // A full table ignores further names without a message.
    if (records_define_count >= records_define_max)
        return;
    records_define_entry &row = records_defines[records_define_count++];
    // The "$" is stored with the name, so a word such as "$intro" in a line matches the entry
    // directly.
    snprintf(row.name, sizeof row.name, "$%s", name ? name : "");
    row.value = value;
}

int32_t records_value(const char *word)
{
    if (!word)
        return 0;
    int32_t sign = 1;
    // The sign is split off only for the lookup, so "-$intro" finds "$intro" and negates its
    // value.
    const char *rest = word;
    if (*rest == '+' || *rest == '-')
        sign = *rest++ == '-' ? -1 : 1;
    // The first entry of a name wins over later ones. The product is made in 64 bits because
    // negating INT32_MIN does not fit in 32; it is held at INT32_MAX.
    for (int32_t i = 0; i < records_define_count; i++)
        if (strcmp(records_defines[i].name, rest) == 0)
            return (int32_t)std::clamp<int64_t>((int64_t)sign * records_defines[i].value, INT32_MIN, INT32_MAX);
    // Not a defined name: the whole word is read as a number, including the sign.
    return records_number(word);
}

int32_t records_time_add(int32_t time, int64_t offset)
{
    // The sum is made in 64 bits and held at the ends, so 2147483000 plus 1000 gives 2147483647
    // instead of wrapping to a negative time.
    return (int32_t)std::clamp<int64_t>(time + offset, INT32_MIN, INT32_MAX);
}

// `maximum` must not be negative, as std::clamp needs its lower bound to be no greater than the
// upper one.
int32_t records_value_clamped(const char *word, int32_t maximum)
{
    return std::clamp(records_value(word), 0, maximum);
}

// ---- times ----

bool records_is_timestamp(const char *text)
{
    // Only the length and the separators are checked, not the digits. The length test comes first
    // so that the fixed positions exist.
    return text && strlen(text) >= 12 && text[2] == ':' && text[5] == ':' && text[8] == '.';
}

int32_t records_timestamp_ms(const char *t)
{
    // Any byte counts as (byte - '0'), letters and bytes above 0x7F too, so
    // the sum can leave the int32 range; it is held there like every other
    // show time.
    auto d = [t](int i) { return (int64_t)(signed char)t[i] - '0'; };
    // "01:02:03.045" gives 3600000 + 120000 + 3000 + 45 = 3723045. The caller must have made sure
    // of the 12 characters.
    int64_t ms = (d(0) * 10 + d(1)) * 3600000 + (d(3) * 10 + d(4)) * 60000 + (d(6) * 10 + d(7)) * 1000 +
                 d(9) * 100 + d(10) * 10 + d(11);
    return records_time_add(0, ms);
}

// Milliseconds since local midnight, but in whole seconds: the result is a multiple of 1000.
int32_t records_realtime_ms()
{
    std::tm now = plat_local_time();
    return now.tm_hour * 3600000 + now.tm_min * 60000 + now.tm_sec * 1000;
}

std::string records_format_datetime()
{
    std::tm now = plat_local_time();
    char text[32];
    // Day, month, year, then the time of day. tm_mon counts from 0, hence the + 1, and tm_year
    // counts from 1900, so 131 % 100 gives 31.
    snprintf(text, sizeof text, "%02d%02d%02d-%02d%02d%02d", now.tm_mday, now.tm_mon + 1, now.tm_year % 100,
             now.tm_hour, now.tm_min, now.tm_sec);
    return text;
}

// ---- record lines ----

// The text after the n-th comma (1-based), or null.
static const char *records_after_comma(const char *line, int n)
{
    const char *s = line;
    for (int i = 0; i < n; i++) {
        s = strchr(s, ',');
        if (!s)
            return nullptr;
        s++;
    }
    // Points into `line` itself, so it is valid only as long as that text is; the text may be
    // empty when the comma was the last character.
    return s;
}

// Accepts "timestamp,command,argument", "+offset,command,argument" and "command,argument". `time`
// carries over between calls, so a line without a time uses the one before it. A result of 0 means
// end of input; a line that was read gives 1 even if the recording switches kept its event out.
int records_parse_line(int32_t &time, const char *line)
{
    if (!line || strcasecmp(line, "EOF") == 0)
        return 0;
    char command[64];
    const char *argument = nullptr;
    if (strlen(line) >= 13 && records_is_timestamp(line) && line[12] == ',') {
        time = records_timestamp_ms(line);
        // Only absolute timestamps are shifted by the base; an offset builds on a time that
        // already includes it.
        if (records_insert_base != -1)
            time = records_time_add(time, records_insert_base);
        records_param_value(line, command);
        argument = records_after_comma(line, 2);
    } else if (line[0] == '+') {
        char word[64];
        records_param_name(line + 1, word);
        // With `time` at 2000, "+500,fade,3" moves it to 2500 and adds "fade" with the argument
        // "3". The word may also be a defined name, as in "+$intro".
        time = records_time_add(time, records_value(word));
        records_param_value(line, command);
        argument = records_after_comma(line, 2);
    } else {
        records_param_name(line, command);
        argument = records_after_comma(line, 1);
    }
    records_add_event(time, command, argument, 0);
    return 1;
}

static std::string records_clean(std::string_view line)
{
    return std::string(text_trim_blanks(text_lower(line)));
}

static bool records_comment(const std::string &line)
{
    return line.empty() || line[0] == '#' || line[0] == ';';
}

// Empty and comment lines return 1, like a line that was read, so the caller carries on with the
// next.
int records_parse_file_line(int32_t &time, std::string line)
{
    line = records_clean(line);
    if (records_comment(line))
        return 1;
    return records_parse_line(time, line.c_str());
}

// Several record lines in one text, split at ";", sharing the running time. A text that starts
// with ";" is a comment as a whole, and the first empty part ends the loop.
int records_parse_lines(int32_t &time, std::string text)
{
    text = records_clean(text);
    if (records_comment(text))
        return 1;
    int result = 1;
    for (int n = 0;; n++) {
        std::string part = records_field(text.c_str(), n, ';');
        if (part.empty())
            break;
        result = records_parse_line(time, part.c_str());
        if (result == 0)
            break;
    }
    return result;
}

void records_read_lines(std::string_view data, int (*line_fn)(void *user, const std::string &line), void *user)
{
    std::string line;
    size_t i = 0;
    for (;;) {
        bool end = i >= data.size() || data[i] == 15;
        // A line also ends when it is full. The character at hand is then not consumed, so the
        // rest of a long line comes out as a further line.
        if (end || data[i] == '\n' || line.size() >= (size_t)records_line_max) {
            // Byte 15 ends the reading only at the start of a line. After some text it just closes
            // that line, and the step below moves past it.
            if (end && line.empty())
                return;
            std::string clean = records_clean(line);
            line.clear();
            if (!line_fn(user, clean))
                return;
            if (i < data.size() && (data[i] == '\n' || data[i] == 15))
                i++;
            continue;
        }
        // Carriage returns are dropped wherever they stand, so CR LF files give the same lines as
        // LF files.
        if (data[i] != '\r')
            line += data[i];
        i++;
    }
}

// ---- record files ----

static int records_replay_line(void *user, const std::string &line)
{
    int32_t &time = *static_cast<int32_t *>(user);
    // The lines arrive lower-cased from records_read_lines, so this also matches the "EOF" that
    // records_save writes.
    if (line == "eof")
        return 0;
    if (records_comment(line))
        return 1;
    std::string rest;
    if (records_is_timestamp(line.c_str())) {
        // A file's timestamps are taken as they are, without the insert base that
        // records_parse_line adds.
        time = records_timestamp_ms(line.c_str());
        const char *after = records_after_comma(line.c_str(), 1);
        rest = after ? after : "";
    } else if (line[0] == '+') {
        size_t comma = line.find(',');
        time = records_time_add(
            time, records_value(line.substr(1, comma == std::string::npos ? std::string::npos : comma - 1).c_str()));
        rest = comma == std::string::npos ? "" : line.substr(comma + 1);
    } else {
        rest = line;
    }
    size_t comma = rest.find(',');
    std::string command = rest.substr(0, comma);
    // Points into `rest`, which must stay unchanged until records_append has copied the text.
    const char *argument = comma == std::string::npos ? nullptr : rest.c_str() + comma + 1;
    // Defined while loading, so that later "+$name" lines can use it. The line also stays in the
    // list, already done, so a save writes it out again.
    if (command == "$define") {
        std::string name = records_field(argument, 0);
        records_define(name.c_str(), records_number(records_field(argument, 1).c_str()));
        records_append(time, command.c_str(), argument, 1);
        return 1;
    }
    records_append(time, command.c_str(), argument, 0);
    return 1;
}

void records_load_replay(const char *name)
{
    // The old list goes before the file is read, so a file that cannot be read leaves an empty
    // list.
    records_free_all();
    char *data = nullptr;
    int32_t size = pack_read_file(name ? name : "", &data);
    if (size < 0)
        return;
    int32_t time = 0;
    records_read_lines(std::string_view(data, (size_t)size), records_replay_line, &time);
    pack_buffer_free(data);
}

static bool records_name_used(const std::string &name)
{
    int fd = pack_open_file(name.c_str());
    if (fd < 0)
        return false;
    pack_close_file(fd);
    return true;
}

// A free name is returned unchanged. Otherwise a number goes before the extension: "show.txt"
// becomes "show001.txt", then "show002.txt". If every number up to 99999 is taken, the wanted name
// itself comes back.
static std::string records_free_name(const std::string &name)
{
    if (!records_name_used(name))
        return name;
    size_t dot = name.rfind('.');
    std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
    std::string ext = dot == std::string::npos ? name : name.substr(dot + 1);
    for (int n = 1; n < 100000; n++) {
        char numbered[16];
        snprintf(numbered, sizeof numbered, "%03d", n);
        std::string candidate = stem + numbered + "." + ext;
        if (!records_name_used(candidate))
            return candidate;
    }
    return name;
}

static std::string records_time_text(int32_t t)
{
    char text[48];
    // The reverse of records_timestamp_ms: 3723045 gives "01:02:03.045".
    snprintf(text, sizeof text, "%02d:%02d:%02d.%03d", t / 3600000, t / 60000 % 60, t / 1000 % 60, t % 1000);
    return text;
}

void records_save(const char *name)
{
    std::string wanted = name ? name : "";
    // Checked before the search for a free name, so a refused name is never opened.
    if (!pack_name_is_safe(wanted.c_str())) {
        engine_log("error saving records to %s", wanted.c_str());
        return;
    }
    std::string file = records_free_name(wanted);
    std::string text;
    // Written in list order and without the done flags: a replay starts with all events pending
    // again except the $define lines.
    for (record_event *e = records_head.next; e; e = e->next) {
        std::string line = records_time_text(e->time) + "," + e->command;
        if (e->argument)
            line += std::string(",") + e->argument;
        // The reader cuts a line after 127 characters and ends one at LF or
        // byte 15: such a line would come back as two events, so it is left
        // out rather than replayed as something never recorded.
        if (line.size() > (size_t)records_save_line_max || line.find_first_of("\n\x0f") != std::string::npos) {
            engine_log("> records < %s,%s not saved to %s: a record line holds at most %d characters",
                       records_time_text(e->time).c_str(), e->command, file.c_str(), records_save_line_max);
            continue;
        }
        text += line + "\r\n";
    }
    // Tells the replay to stop here; it needs no line end, as the end of the data closes the last
    // line too.
    text += "EOF";
    // The text is built in full before this one write, so lines left out above do not stop the
    // rest from being saved.
    if (!plat_write_file_atomic(plat_path("dat\\" + file), text.data(), text.size()))
        engine_log("error saving records to %s", wanted.c_str());
}

void records_loop_reset()
{
    records_loop = records_loop_state{};
    records_loop.on = 0;
}

void records_trigger_values_reset() {}

void records_insert_base_reset()
{
    records_insert_base = -1;
}
