/*
 * Converts between SDL's events and plat_event records in both directions, with SDL's own queue as
 * the only store. A round pumps the window system's events into that queue and then takes them off
 * one by one, each translated into a freshly reset record. Pushing runs the mapping backwards, so
 * a pushed record goes through the same translation as a real event when it is taken. Event types
 * without a kind of their own are still delivered, as plat_event_other.
 */
#include "platform/plat_events.h"
#include "platform/plat_video_thread.h"

#include <SDL.h>

#include <cstring>

// SDL's mask is re-coded bit by bit because its order differs from the plat_button one; left and
// right held together give 1 | 2 = 3.
static uint32_t buttons_from_sdl_state(Uint32 state)
{
    uint32_t b = 0;
    if (state & SDL_BUTTON_LMASK)
        b |= plat_button_left;
    if (state & SDL_BUTTON_RMASK)
        b |= plat_button_right;
    if (state & SDL_BUTTON_MMASK)
        b |= plat_button_middle;
    return b;
}

static uint32_t button_from_sdl(Uint8 button)
{
    switch (button) {
    case SDL_BUTTON_LEFT: return plat_button_left;
    case SDL_BUTTON_RIGHT: return plat_button_right;
    case SDL_BUTTON_MIDDLE: return plat_button_middle;
    // Extra buttons give 0: the event is still reported as a mouse button, with no bit set.
    default: return 0;
    }
}

static void translate_window_event(const SDL_WindowEvent &w, plat_event &out)
{
    out.window_id = w.windowID;
    switch (w.event) {
    case SDL_WINDOWEVENT_FOCUS_GAINED: out.kind = plat_event_focus_gained; break;
    case SDL_WINDOWEVENT_FOCUS_LOST: out.kind = plat_event_focus_lost; break;
    case SDL_WINDOWEVENT_RESTORED: out.kind = plat_event_restored; break;
    case SDL_WINDOWEVENT_CLOSE: out.kind = plat_event_close; break;
    case SDL_WINDOWEVENT_EXPOSED: out.kind = plat_event_exposed; break;
    case SDL_WINDOWEVENT_MOVED: out.kind = plat_event_moved; break;
    default: out.kind = plat_event_other; break;
    }
}

static void translate(const SDL_Event &e, plat_event &out)
{
    // Fields the event's type does not fill must read as their defaults, not as what the caller's
    // record held from the event before.
    out = plat_event{};
    switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        out.kind = plat_event_key;
        out.window_id = e.key.windowID;
        out.pressed = e.type == SDL_KEYDOWN;
        out.scancode = e.key.keysym.scancode;
        break;
    case SDL_MOUSEMOTION:
        out.kind = plat_event_mouse_motion;
        out.window_id = e.motion.windowID;
        out.x = e.motion.x;
        out.y = e.motion.y;
        out.buttons = buttons_from_sdl_state(e.motion.state);
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        out.kind = plat_event_mouse_button;
        out.window_id = e.button.windowID;
        out.x = e.button.x;
        out.y = e.button.y;
        out.buttons = button_from_sdl(e.button.button);
        out.pressed = e.type == SDL_MOUSEBUTTONDOWN;
        break;
    case SDL_MOUSEWHEEL:
        out.kind = plat_event_mouse_wheel;
        out.window_id = e.wheel.windowID;
        // A flipped wheel reports its notches with the opposite sign; negating them keeps positive
        // meaning away from the user.
        out.wheel = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
        break;
    case SDL_WINDOWEVENT:
        translate_window_event(e.window, out);
        break;
    case SDL_QUIT:
        out.kind = plat_event_quit;
        break;
    case SDL_DROPFILE:
        out.kind = plat_event_drop_file;
        out.window_id = e.drop.windowID;
        // SDL hands the path over to the receiver, so it is copied first and then released with
        // SDL's own allocator.
        if (e.drop.file) {
            out.path = e.drop.file;
            SDL_free(e.drop.file);
        }
        break;
    default:
        out.kind = plat_event_other;
        break;
    }
}

void plat_events_pump()
{
    plat_video_thread_note("plat_events_pump");
    SDL_PumpEvents();
}

bool plat_event_take(plat_event &event)
{
    SDL_Event e;
    // SDL_GETEVENT removes the event from the queue but collects nothing new from the window
    // system. A true result may still carry plat_event_other, so only false means empty.
    if (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) != 1)
        return false;
    translate(e, event);
    return true;
}

int plat_events_waiting()
{
    // With no buffer given, SDL_PeepEvents counts the matching events and leaves them queued; its
    // negative error result is reported as 0.
    int n = SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT);
    return n < 0 ? 0 : n;
}

// The inverse of translate_window_event; a kind added there needs its line here too, or pushing it
// sends SDL_WINDOWEVENT_NONE.
static SDL_WindowEventID window_event_id(plat_event_kind kind)
{
    switch (kind) {
    case plat_event_focus_gained: return SDL_WINDOWEVENT_FOCUS_GAINED;
    case plat_event_focus_lost: return SDL_WINDOWEVENT_FOCUS_LOST;
    case plat_event_restored: return SDL_WINDOWEVENT_RESTORED;
    case plat_event_close: return SDL_WINDOWEVENT_CLOSE;
    case plat_event_exposed: return SDL_WINDOWEVENT_EXPOSED;
    case plat_event_moved: return SDL_WINDOWEVENT_MOVED;
    default: return SDL_WINDOWEVENT_NONE;
    }
}

bool plat_event_push(const plat_event &event)
{
    SDL_Event e;
    // Clears the whole union, so fields not set below are zero; for the wheel that means the
    // normal direction, and translate keeps its sign.
    memset(&e, 0, sizeof e);
    switch (event.kind) {
    case plat_event_key:
        e.type = event.pressed ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.windowID = event.window_id;
        e.key.state = event.pressed ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.scancode = (SDL_Scancode)event.scancode;
        break;
    case plat_event_mouse_motion:
        e.type = SDL_MOUSEMOTION;
        e.motion.windowID = event.window_id;
        e.motion.x = event.x;
        e.motion.y = event.y;
        e.motion.state = (event.buttons & plat_button_left ? SDL_BUTTON_LMASK : 0) |
                         (event.buttons & plat_button_right ? SDL_BUTTON_RMASK : 0) |
                         (event.buttons & plat_button_middle ? SDL_BUTTON_MMASK : 0);
        break;
    case plat_event_mouse_button:
        e.type = event.pressed ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.windowID = event.window_id;
        e.button.x = event.x;
        e.button.y = event.y;
        // SDL names one button per event, so right wins over middle and left is the fallback: bits
        // 2 | 4 push the right button.
        e.button.button = event.buttons & plat_button_right    ? SDL_BUTTON_RIGHT
                          : event.buttons & plat_button_middle ? SDL_BUTTON_MIDDLE
                                                               : SDL_BUTTON_LEFT;
        e.button.state = event.pressed ? SDL_PRESSED : SDL_RELEASED;
        break;
    case plat_event_mouse_wheel:
        e.type = SDL_MOUSEWHEEL;
        e.wheel.windowID = event.window_id;
        e.wheel.y = event.wheel;
        break;
    case plat_event_quit:
        e.type = SDL_QUIT;
        break;
    case plat_event_drop_file:
        e.type = SDL_DROPFILE;
        e.drop.windowID = event.window_id;
        // Copied with SDL's allocator because translate releases the string with SDL_free.
        e.drop.file = SDL_strdup(event.path.c_str());
        break;
    case plat_event_other:
        e.type = SDL_USEREVENT;
        break;
    default:
        e.type = SDL_WINDOWEVENT;
        e.window.windowID = event.window_id;
        e.window.event = window_event_id(event.kind);
        break;
    }
    // SDL_PushEvent gives 1 when queued, 0 when an event filter dropped the event and a negative
    // value on error; only the first counts as success.
    return SDL_PushEvent(&e) == 1;
}

void plat_events_flush()
{
    plat_video_thread_note("plat_events_flush");
    // Pumping first brings in what the window system still holds, so those events are dropped too
    // instead of turning up in the next round.
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
}
