// Where the due walk starts, kept by the list's own edits (records.cpp)
// and moved on by the walk (records_due.cpp).
//
// Threads: as the list: inserts update it under records_lock, everything
// else runs on the engine thread while no render worker is busy.
#pragma once

#include <cstdint>
#include <vector>

struct record_event;

struct records_cursor_state {
    // Every event before it is done; null when every event is.
    record_event *first_pending;
    // Counts the times an edit of the list moved first_pending, so a walk
    // can tell that its own position no longer stands for it.
    uint32_t moves;
    // Events earlier than the event before them: a replay file out of time
    // order. While there are any, no walk may stop at a future event.
    int32_t step_backs;
};
extern records_cursor_state records_cursor;

// Finds the first pending event and the step-backs again from the head.
void records_cursor_recount();

// The event the due walk is running on this thread (null outside a run):
// the events added meanwhile record it as their origin.
extern thread_local record_event *records_running;
// Drops every event added by the run of an event in `serials`, and what
// those added in turn. The running event is only marked: it is still being
// walked, and records_walk_next frees it.
void records_drop_added_by(std::vector<uint32_t> serials);
// The event after `e` once it has run; frees `e` when a re-arm dropped it
// during its own run.
record_event *records_walk_next(record_event *e);
// Forgets the left-overs of the last cut walk (the list was emptied).
void records_due_reset();
