// The engine's window procedure and event queue on SDL.
//
// State: event_queue (guarded by event_queue_lock), event_focus_stamp and
// the held mouse buttons belong to the SDL video thread. A dropped preset
// goes to the show control's launcher, which the same thread runs (the
// engine thread; drops are ignored on the setup screen).
#include "core/engine/event_queue.h"

#include "core/config.h"
#include "core/core_state.h"
#include "core/disk.h"
#include "core/engine_clock.h"
#include "core/engine/engine_loop.h"
#include "core/engine_settings.h"
#include "core/engine/engine_thread.h"
#include "core/engine/source_registry.h"
#include "mixer/mixer.h"
#include "core/engine/frame_tick.h"
#include "core/engine/input.h"
#include "core/log.h"
#include "core/engine/output.h"
#include "gui/gui.h"
#include "gui/gui_item.h"
#include "platform/plat_keys.h"
#include "show/midi.h"

event_queue_record event_queue;
std::mutex event_queue_lock;
int32_t event_focus_stamp = -1;

static uint64_t held_buttons;           // mk_* bits of the buttons down

// Takes no lock itself: event_pump already holds event_queue_lock when an event gets here, and one
// thread must not lock a std::mutex twice.
bool event_queue_append(const window_event &event)
{
    if (event_queue.count >= event_queue_max)
        return false;
    event_queue.events[event_queue.count++] = event;
    return true;
}

void event_queue_clear()
{
    std::lock_guard<std::mutex> hold(event_queue_lock);
    event_queue.count = 0;
}

// x fills bits 0 to 15 and y bits 16 to 31, each cut to 16 bits. An x of -5 is stored as 0xFFFB,
// and the int16_t cast in apply_event turns it back into -5.
static uint64_t pack_position(int32_t x, int32_t y)
{
    return ((uint64_t)(uint16_t)y << 16) | (uint16_t)x;
}

// Without the question, a configured "quit_js" goes first: the state engine_quit_script makes the
// next frame tick run it. The setup screen skips the script and quits directly.
static void set_quit_state(bool ask_first)
{
    if (ask_first)
        engine_state_request(engine_quit_asked);
    else
        engine_state_request(config_has("quit_js") && !setup_mode ? engine_quit_script : engine_quitting);
}

// Keys arrive from our own windows; Esc and Print Screen act at once, as a
// system-wide keyboard hook would have done.
static void handle_key(const plat_event &e)
{
    plat_key_code code;
    if (!plat_key_lookup(e.scancode, code))
        return;
    // Only this push depends on the foreground flag; the Esc and Print Screen tests below do not
    // look at it.
    if (!gui_not_foreground)
        key_queue_push({e.pressed, code.scan, (uint8_t)(code.extended ? 1 : 0), code.vk});
    if (setup_mode)
        return;
    // Esc never asks first, whatever "fastquit" says, and has no effect until the loop is active.
    if (code.vk == vk_escape && e.pressed && engine_loop_active)
        set_quit_state(false);
    if (code.vk == vk_snapshot && e.pressed)
        snap_request = 1;
}

static void handle_mouse(const plat_event &e)
{
    // The message starts as 0, which still means "nothing to queue" at the test further down.
    window_event w = {e.window_id, 0, 0, pack_position(e.x, e.y)};
    if (e.kind == plat_event_mouse_motion) {
        // A motion event carries the state of all three buttons, so the mask is rebuilt from it
        // instead of being changed bit by bit.
        held_buttons = (e.buttons & plat_button_left ? mk_lbutton : 0) |
                       (e.buttons & plat_button_right ? mk_rbutton : 0) |
                       (e.buttons & plat_button_middle ? mk_mbutton : 0);
        w.message = wm_mousemove;
    } else {
        static const struct {
            uint32_t button;
            uint64_t bit;
            uint32_t down, up;      // 0: not queued
        } buttons[] = {
            {plat_button_left, mk_lbutton, wm_lbuttondown, wm_lbuttonup},
            {plat_button_right, mk_rbutton, wm_rbuttondown, wm_rbuttonup},
            {plat_button_middle, mk_mbutton, wm_mbuttondown, 0},
            {0, 0, 0, 0},
        };
        for (int i = 0; buttons[i].button; i++) {
            if (e.buttons != buttons[i].button)
                continue;
            // The mask changes before it goes into the record: a left press while the right button
            // is held gives 0x01 | 0x02 = 0x03, and releasing the left one then gives 0x02.
            held_buttons = e.pressed ? held_buttons | buttons[i].bit : held_buttons & ~buttons[i].bit;
            w.message = e.pressed ? buttons[i].down : buttons[i].up;
        }
        // A middle release stops here with its bit already cleared; the next move or button record
        // carries the change.
        if (w.message == 0)
            return;
    }
    w.wparam = held_buttons;
    event_queue_append(w);
}

static void handle_drop(const plat_event &e)
{
    if (!file_has_extension(e.path, "crs"))
        return;
    std::string text;
    // Only a negative result is a failure, so a result of 0 still hands the text over.
    bool ok = disk_read_file(e.path, text) >= 0;
    engine_log("PRESET DROP %s", e.path.c_str());
    if (ok)
        launcher_pending_drop(std::move(text));
}

void event_handle(const plat_event &e)
{
    if (e.kind == plat_event_key) {
        handle_key(e);   // keys never wait for the loop: they are the quit keys too
        return;
    }
    // Keys have been dealt with above; other events that arrive before the loop is active are
    // dropped here, except on the setup screen.
    if (!engine_loop_active && !setup_mode)
        return;
    switch (e.kind) {
    case plat_event_focus_gained:
        if (!setup_mode)
            event_queue_append({e.window_id, wm_activate, wa_active, 0});
        break;
    case plat_event_focus_lost:
        if (!setup_mode)
            event_queue_append({e.window_id, wm_killfocus, 0, 0});
        break;
    case plat_event_restored:
        if (!setup_mode)
            event_queue_append({e.window_id, wm_syscommand, sc_restore, 0});
        break;
    case plat_event_close:
    case plat_event_quit:
        if (setup_mode)
            set_quit_state(false);
        else
            set_quit_state(!config_has("fastquit"));
        break;
    case plat_event_mouse_motion:
    case plat_event_mouse_button:
        handle_mouse(e);
        break;
    case plat_event_mouse_wheel:
        // The step is scaled by 120 and kept as 16 bits in the upper half: -1 becomes -120, stored
        // as 0xFF88, which apply_event reads as signed and divides back to -1.
        event_queue_append({e.window_id, wm_mousewheel, (uint64_t)(uint16_t)(e.wheel * 120) << 16, 0});
        break;
    case plat_event_drop_file:
        if (!setup_mode)
            handle_drop(e);
        break;
    default:
        break;
    }
}

void event_pump()
{
    std::lock_guard<std::mutex> hold(event_queue_lock);
    plat_events_pump();
    plat_event e;
    // The count is tested before an event is taken, since a taken event could not go back to SDL.
    // An event adds at most one record, so the append always finds room here.
    while (event_queue.count < event_queue_max && plat_event_take(e))
        event_handle(e);
}

static void apply_event(const window_event &w, int32_t now)
{
    switch (w.message) {
    case wm_setfocus:
        gui_display_resume();
        event_focus_stamp = now;
        break;
    case wm_activate:
        if (w.wparam == wa_active && gui_display_released)
            gui_display_recreate();
        else
            gui_display_resume();
        event_focus_stamp = now;
        break;
    case wm_killfocus:
        // A loss of focus less than 500 ms after the last focus or activation is ignored: with the
        // stamp at 1,000, a loss at 1,400 changes nothing and one at 1,500 releases the display.
        if (now - event_focus_stamp >= 500 && !gui_display_released && w.wparam == 0 && w.lparam == 0)
            gui_display_release();
        break;
    case wm_syscommand:
        if (w.wparam == sc_restore && gui_display_released) {
            event_focus_stamp = now;
            gui_display_recreate();
        }
        break;
    case wm_appcommand:
        if (engine_settings.gui_visible) {
            gui_event.type = gui_event_app_command;
            gui_event.command = (int32_t)((w.lparam >> 16) & 0xFFFF);
            gui_route_mouse();
        }
        break;
    case wm_mousewheel:
        mouse_state.wheel = (int16_t)((w.wparam >> 16) & 0xFFFF) / 120;
        break;
    default:
        // The range covers the move and button codes; the wheel's code lies just above it and has
        // its own case. A record sets position and all three buttons together, so the latest one
        // decides the whole state.
        if (w.message >= wm_mousemove && w.message <= wm_mbuttondblclk) {
            mouse_state.x = (int16_t)(w.lparam & 0xFFFF);
            mouse_state.y = (int16_t)((w.lparam >> 16) & 0xFFFF);
            mouse_state.left = (w.wparam & mk_lbutton) != 0;
            mouse_state.right = (w.wparam & mk_rbutton) != 0;
            mouse_state.middle = (w.wparam & mk_mbutton) != 0;
        }
        break;
    }
}

void event_queue_drain(int32_t now)
{
    // Oldest first matters: a restore queued behind a loss of focus must find the display already
    // released, or it would do nothing.
    for (int32_t i = 0; i < event_queue.count; i++)
        apply_event(event_queue.events[i], now);
    event_queue.count = 0;
}
