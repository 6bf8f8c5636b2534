// Window events: SDL's events become the engine's window-event records and
// keys, and the main loop drains them once per turn.
//
// Threads: the pump, the handler and the drain run on the thread that owns
// SDL video (the engine thread on the full-screen road). The queue's lock is
// held around the pump, as every append happens inside it. The dropped
// preset is handed to the show control under its own lock.
#pragma once

#include "platform/plat_events.h"

#include <cstdint>
#include <mutex>
#include <string>

// Message codes of window_event, as the engine's handlers know them.
enum window_message : uint32_t {
    wm_activate = 0x0006,
    wm_setfocus = 0x0007,
    wm_killfocus = 0x0008,
    wm_syscommand = 0x0112,
    wm_mousemove = 0x0200,
    wm_lbuttondown = 0x0201,
    wm_lbuttonup = 0x0202,
    wm_rbuttondown = 0x0204,
    wm_rbuttonup = 0x0205,
    wm_mbuttondown = 0x0207,
    wm_mbuttondblclk = 0x0209,
    wm_mousewheel = 0x020A,
    wm_appcommand = 0x0319,
};
inline constexpr uint64_t sc_restore = 0xF120;
inline constexpr uint64_t wa_active = 1;
// Button bits of a mouse message's wparam.
inline constexpr uint64_t mk_lbutton = 0x01, mk_rbutton = 0x02, mk_mbutton = 0x10;

struct window_event {
    uint32_t window;
    uint32_t message;
    uint64_t wparam;
    uint64_t lparam;
};

inline constexpr int event_queue_max = 1024;
struct event_queue_record {
    window_event events[event_queue_max];
    int32_t count;
};
extern event_queue_record event_queue;
extern std::mutex event_queue_lock;
extern int32_t event_focus_stamp;       // engine time of the last focus or activation, -1 none

// Appends one record; false (dropped) when 1,024 are queued.
bool event_queue_append(const window_event &event);
// Takes SDL's events while fewer than 1,024 records are queued; the rest
// stay in SDL's queue for the next turn.
void event_pump();
// What the engine's window procedure does with one event.
void event_handle(const plat_event &event);
// Applies the queued records in order (focus, restore, mouse, wheel) at
// engine time `now`, then empties the queue.
void event_queue_drain(int32_t now);
// Empties the queue without applying it.
void event_queue_clear();

