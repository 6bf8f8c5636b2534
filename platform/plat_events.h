// SDL's event queue, one event at a time, as plain records. Runs on the
// thread that owns SDL video.
#pragma once

#include <cstdint>
#include <string>

enum plat_event_kind : uint8_t {
    plat_event_other = 0,
    plat_event_key,
    plat_event_mouse_motion,
    plat_event_mouse_button,
    plat_event_mouse_wheel,
    plat_event_focus_gained,
    plat_event_focus_lost,
    plat_event_restored,
    plat_event_close,           // the window's close button
    plat_event_quit,            // the last window closed, or the session ends
    plat_event_drop_file,
    plat_event_exposed,
    plat_event_moved,
};

// Mouse button bits of `buttons`.
enum : uint32_t {
    plat_button_left = 1,
    plat_button_right = 2,
    plat_button_middle = 4,
};

struct plat_event {
    plat_event_kind kind = plat_event_other;
    uint32_t window_id = 0;
    int32_t x = 0, y = 0;       // pointer position in the window
    uint32_t buttons = 0;       // motion: buttons held; button: the button that changed
    uint8_t pressed = 0;        // key or button went down
    int32_t wheel = 0;          // notches, positive away from the user
    int32_t scancode = 0;       // SDL scancode of a key
    std::string path;           // dropped file
};

// Takes the next event off SDL's queue without waiting; false when it is
// empty. Call plat_events_pump first in each round so SDL collects the
// window system's events.
void plat_events_pump();
bool plat_event_take(plat_event &event);
// Events waiting in SDL's queue.
int plat_events_waiting();
// Puts an event on SDL's queue, as the window system would (tests).
bool plat_event_push(const plat_event &event);
// Empties SDL's queue.
void plat_events_flush();
