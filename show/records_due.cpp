// The due walk: once a turn, the pending events whose time has come run in
// list order. The list is in time order, so the walk starts at the first
// pending event and stops at the first future one: a turn costs what is
// due, not what the show has scheduled and recorded so far.
//
// State: the walk's carry-over below, engine thread only.
#include "show/records.h"
#include "show/records_cursor.h"

#include "core/log.h"

#include <utility>
#include <vector>

// A walk cut at records_walk_limit leaves the rest for the next turn. Those
// left-overs (the pending events at or before `since`) must shrink from one
// cut walk to the next; when they do not, the events keep adding themselves
// (a preset that inserts itself at its own time) and the rest is skipped.
int32_t records_walk_visited;
static int32_t records_carried = -1;    // left-overs of the last cut walk, -1 none
static int32_t records_carried_since;

// Pending events from `from` on with a time up to `until`.
static int32_t records_count_due(record_event *from, int32_t now, int32_t until, bool mark_done)
{
    int32_t n = 0;
    for (record_event *e = from; e; e = e->next) {
        if (e->time > now && records_cursor.step_backs == 0)
            break;
        if (e->done || e->time > until)
            continue;
        n++;
        if (mark_done)
            e->done = 1;
    }
    return n;
}

static void records_walk_cut(record_event *rest, int32_t now, int32_t ran)
{
    int32_t since = records_carried >= 0 ? records_carried_since : now;
    int32_t left = records_count_due(rest, now, since, false);
    if (records_carried >= 0 && left >= records_carried) {
        int32_t skipped = records_count_due(rest, now, now, true);
        engine_log("> records < %d due events skipped after %d in one turn: they keep adding themselves", skipped,
                   ran);
        records_carried = -1;
        return;
    }
    if (records_carried < 0)
        engine_log("> records < %d due events left for the next turn after %d", left, ran);
    records_carried = records_count_due(rest, now, now, false);
    records_carried_since = now;
}

int32_t records_run_due(int32_t now, void (*run)(record_event *event))
{
    records_cursor_state &cursor = records_cursor;
    // While the walk stands on the first pending event it moves the cursor
    // on with itself; once an edit moved the cursor (an event inserted
    // before the walk's position, a goto, a truncation) it is left there.
    bool follow = true;
    int32_t ran = 0;
    records_walk_visited = 0;
    record_event *next = nullptr;
    for (record_event *e = cursor.first_pending; e; e = next) {
        next = e->next;
        records_walk_visited++;
        if (e->done || e->time > now) {
            if (e->time > now && cursor.step_backs == 0)
                break;
            if (!e->done)
                follow = false;
            else if (follow)
                cursor.first_pending = e->next;
            continue;
        }
        if (ran >= records_walk_limit) {
            records_walk_cut(e, now, ran);
            return ran;
        }
        e->done = 1;
        ran++;
        if (follow)
            cursor.first_pending = e;
        uint32_t moves = cursor.moves;
        record_event *outer = records_running;
        records_running = e;
        run(e);
        if (cursor.moves != moves)
            follow = false;
        else if (follow)
            cursor.first_pending = e->next;
        next = records_walk_next(e);
        records_running = outer;
    }
    records_carried = -1;
    return ran;
}

void records_rearm_from(int32_t time)
{
    std::vector<uint32_t> again;
    for (record_event *e = records_head.next; e; e = e->next)
        if (e->done && e->time >= time)
            again.push_back(e->serial);
    records_drop_added_by(std::move(again));
    for (record_event *e = records_head.next; e; e = e->next)
        if (e->done && e->time >= time)
            e->done = 0;
    records_cursor_recount();
}

void records_due_reset()
{
    records_carried = -1;
}
