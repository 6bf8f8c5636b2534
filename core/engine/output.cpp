// Display devices: listing, opening by role with retries, presenting,
// re-creation and release.
//
// State: output_device_list, the backend pointer, gui_display_released,
// displays_ready, gui_width/gui_height and output_recreate_stamp; all of it
// belongs to the thread that owns SDL video.
#include "core/engine/output.h"

#include "core/config.h"
#include "core/core_state.h"
#include "core/engine_clock.h"
#include "core/engine/engine_loop.h"
#include "core/engine_settings.h"
#include "core/engine/engine_thread.h"
#include "core/engine/source_registry.h"
#include "mixer/mixer.h"
#include "core/engine/gui_surface.h"
#include "core/engine/input.h"
#include "core/log.h"
#include "gui/gui.h"
#include "platform/plat_video.h"

#include <cstring>

output_device_list_record output_device_list;
uint8_t gui_display_released;
uint8_t displays_ready;
// Time of the last re-creation after a failed present; negative means there has been none.
int32_t output_recreate_stamp = -1;

const output_backend output_sdl_backend = {
    plat_video_init, plat_display_count, plat_display_bounds, plat_window_open_fullscreen,
    plat_window_surface, plat_window_update, plat_window_close,
};
static const output_backend *backend = &output_sdl_backend;

// Passing null restores the SDL table. Windows already open are not moved over, and their handles
// would go to the new table's close.
void output_set_backend(const output_backend *b)
{
    backend = b ? b : &output_sdl_backend;
}

// Entry 0 is the primary and entry 1 the secondary. Null when the list is too short, which callers
// have to check.
static output_device *display_device(bool primary)
{
    int index = primary ? 0 : 1;
    return index < output_device_list.count ? &output_device_list.devices[index] : nullptr;
}

// Closes only the window and clears its handle, so a second call does nothing; size and blit stay
// in the record.
void output_release(output_device &device)
{
    if (device.sdl_window) {
        backend->close(device.sdl_window);
        device.sdl_window = nullptr;
    }
}

void output_release_list()
{
    // An entry without a blit is passed over, which is how configure_display marks the GUI's
    // display when the GUI is windowed.
    for (int i = 0; i < output_device_list.count; i++)
        if (output_device_list.devices[i].blit)
            output_release(output_device_list.devices[i]);
}

void output_enum_devices()
{
    // The window handles live in the list, so they must be closed before it is overwritten.
    output_release_list();
    output_device_list = {};
    if (!backend->init())
        return;
    int n = backend->display_count();
    output_device_list.count = n < output_device_max ? n : output_device_max;
    // Placeholder records: 640 x 480 and no blit until configure_display gives them a role.
    for (int i = 0; i < output_device_list.count; i++)
        output_device_list.devices[i] = {nullptr, 640, 480, 32, nullptr};
}

// Overwrites sdl_window without closing it, so the caller releases any earlier window first.
// Returns 0 once the window is open, even if its surface could not be blackened.
int32_t output_open(output_device &device, bool primary)
{
    if (!backend->init())
        return output_failed;
    plat_rect bounds = {0, 0, device.width, device.height};
    backend->display_bounds(primary ? 0 : 1, bounds);
    // Only the position comes from the display's bounds; the size is the one set in the record.
    device.sdl_window =
        backend->open(primary ? "-=UI=-" : "Morphotrack Output", bounds.x, bounds.y, device.width, device.height);
    if (!device.sdl_window)
        return output_failed;
    plat_surface surface;
    if (backend->surface(device.sdl_window, surface)) {
        // Cleared row by row because the pitch may exceed the 4 bytes per pixel of the visible
        // width.
        for (int32_t y = 0; y < surface.height; y++)
            memset((uint8_t *)surface.pixels + (int64_t)y * surface.pitch, 0, (size_t)surface.width * 4);
        backend->update(device.sdl_window);
    }
    return 0;
}

int32_t output_present(output_device &device)
{
    if (!device.sdl_window)
        return output_failed;
    // The surface is fetched anew for each frame and its own size is passed on, so the blit does
    // not rely on the record's.
    plat_surface surface;
    if (!backend->surface(device.sdl_window, surface))
        return output_failed;
    if (device.blit)
        device.blit(surface.pixels, surface.pitch, surface.width, surface.height);
    return backend->update(device.sdl_window) ? 0 : output_failed;
}

// Sets up one display's record by its role; `which` names it in the log.
static void configure_display(output_device *device, int32_t role, const char *which)
{
    if (role == display_output) {
        engine_log("> %s < output: %d %d", which, engine_settings.output_width, engine_settings.output_height);
        // The existing window handle is carried over; only size, depth and blit are replaced.
        if (device)
            *device = {device->sdl_window, engine_settings.output_width, engine_settings.output_height, 32,
                       output_blit};
    } else if (role == display_gui && !engine_settings.gui_windowed) {
        engine_log("> %s < gui: %d %d", which, gui_width, gui_height);
        if (device)
            *device = {device->sdl_window, gui_width, gui_height, 32, output_copy_rows};
    } else if (role == display_gui && device) {
        // A windowed GUI does not draw through this display. Without a blit the release functions
        // leave the entry alone.
        device->blit = nullptr;
    }
}

void output_init_displays()
{
    engine_log("> display(s) init <");
    // With no GUI size set, the GUI takes the engine's resolution.
    if (gui_width <= 0 || gui_height <= 0) {
        gui_width = x_res;
        gui_height = y_res;
    }
    output_enum_devices();
    // An empty list alone is not fatal. Only if the backend also fails to start does this return,
    // leaving displays_ready at 0.
    if (output_device_list.count == 0 && !backend->init())
        return;
    // References into the settings: a role given up below stays display_none for later presents
    // and toggles too.
    int32_t &primary = engine_settings.display_primary;
    int32_t &secondary = engine_settings.display_secondary;
    // Three rounds at most. The first uses the configured output size, the second changes the
    // height to 800, the third uses 1440 x 900. A display that still fails in the third loses its
    // role, so no retry is asked for and the loop ends.
    for (int attempt = 0;; attempt++) {
        configure_display(display_device(true), primary, "primary");
        configure_display(display_device(false), secondary, "secondary");
        bool retry = false;
        if (primary != display_none && !engine_settings.gui_windowed) {
            output_device *head = display_device(true);
            if (!head || output_open(*head, true) != 0) {
                if (attempt < 2)
                    retry = true;
                else {
                    engine_log("> primary < can't init");
                    primary = display_none;
                }
            }
        }
        // Skipped when the primary already wants another round, since that round reopens both
        // displays.
        if (!retry && secondary != display_none) {
            // A missing second display is not retried, as a smaller size would not help; the role
            // is dropped at once.
            if (output_device_list.count <= 1) {
                engine_log("DISPLAY_SECONDARY: no dual-head graphics card");
                secondary = display_none;
            } else if (output_open(*display_device(false), false) != 0) {
                if (attempt < 2)
                    retry = true;
                else {
                    engine_log("> secondary < can't init");
                    secondary = display_none;
                }
            }
        }
        if (!retry)
            break;
        // Rebuilding the list also closes a primary window that did open, so the next round starts
        // both from nothing.
        output_enum_devices();
        if (attempt == 0)
            engine_settings.output_height = 800;
        else {
            engine_settings.output_width = 1440;
            engine_settings.output_height = 900;
        }
    }
    displays_ready = 1;
}

static void recreate_one(output_device *device, bool primary)
{
    if (!device)
        return;
    // Must come before the record is rewritten, which drops the handle.
    if (device->blit)
        output_release(*device);
    *device = {nullptr, engine_settings.output_width, engine_settings.output_height, 32, output_blit};
    // Up to four immediate tries. If all fail the handle stays null, and output_present reports
    // the failure on the next frame.
    for (int attempt = 0; attempt < 4; attempt++)
        if (output_open(*device, primary) == 0)
            break;
}

void output_recreate()
{
    engine_log("recreate output");
    if (engine_settings.display_primary == display_output)
        recreate_one(display_device(true), true);
    if (engine_settings.display_secondary == display_output)
        recreate_one(display_device(false), false);
}

// Picks displays by their current role, so it has to run before a role is changed.
void output_release_all()
{
    output_device *head = display_device(true);
    output_device *second = display_device(false);
    if (engine_settings.display_primary == display_output && head && head->blit)
        output_release(*head);
    if (engine_settings.display_secondary == display_output && second && second->blit)
        output_release(*second);
}

static void toggle_role(int32_t &role)
{
    // Switching off changes only the role, as output_toggle has closed the window by then.
    // Switching on opens one through output_recreate.
    if (role == display_output) {
        role = display_none;
    } else {
        role = display_output;
        output_recreate();
    }
}

void output_toggle()
{
    if (!config_has("usesdl") && !engine_settings.gui_windowed)
        return;
    output_release_all();
    // When the GUI holds the primary, the output is toggled on the secondary so that the GUI keeps
    // its place.
    if (engine_settings.display_primary == display_gui)
        toggle_role(engine_settings.display_secondary);
    else
        toggle_role(engine_settings.display_primary);
}

void output_present_displays(int32_t now)
{
    bool failed = false;
    // Secondary first, then primary; the release and recreate functions below list the roles the
    // other way round.
    const int32_t roles[2] = {engine_settings.display_secondary, engine_settings.display_primary};
    for (int k = 0; k < 2; k++) {
        bool primary = k == 1;
        output_device *device = display_device(primary);
        if (roles[k] == display_gui) {
            // Once the GUI surface has presented itself, the display's own blit is not needed.
            if (gui_surface_present())
                continue;
            // A GUI display that was released on purpose is skipped and does not count as a
            // failure.
            if (!gui_display_released && device && output_present(*device) != 0)
                failed = true;
        } else if (roles[k] == display_output) {
            // An output role without a device does count as one, so re-creation keeps being tried.
            if (!device || output_present(*device) != 0)
                failed = true;
        }
    }
    // At most one re-creation in 250 units of now: after one at 1000, a failure at 1250 is let
    // pass and one at 1251 acts. The first failure acts immediately.
    if (failed && (output_recreate_stamp < 0 || now - output_recreate_stamp > 250)) {
        output_recreate();
        output_recreate_stamp = now;
    }
}

// The GUI's display follows the application's focus, unless the GUI runs
// in a window of its own or is the only thing shown.
static bool gui_display_follows_focus()
{
    return !engine_settings.gui_windowed && !engine_settings.gui_only;
}

void gui_display_hide()
{
    // Stops output_present_displays from presenting to the GUI's display. It closes nothing
    // itself; gui_display_release does that beforehand.
    gui_display_released = 1;
    plat_cursor_show(true);
}

void gui_display_release()
{
    engine_log("d release");
    const int32_t roles[2] = {engine_settings.display_primary, engine_settings.display_secondary};
    for (int k = 0; k < 2; k++) {
        output_device *device = display_device(k == 0);
        // Only the GUI's own display is closed, so an output on the other one keeps running.
        if (roles[k] == display_gui && gui_display_follows_focus() && device && device->blit)
            output_release(*device);
    }
    gui_display_hide();
}

void gui_display_resume()
{
    // The cursor that gui_display_hide brought back is hidden again, except for a windowed GUI.
    if (!engine_settings.gui_windowed)
        plat_cursor_show(false);
    input_clear_held_modifiers();
    gui_display_released = 0;
}

void gui_display_recreate()
{
    engine_log("d recreate");
    const int32_t roles[2] = {engine_settings.display_primary, engine_settings.display_secondary};
    for (int k = 0; k < 2; k++) {
        output_device *device = display_device(k == 0);
        // Displays with another role are left as they are, and so is the GUI's when it does not
        // follow the focus.
        if (roles[k] != display_gui || !gui_display_follows_focus() || !device)
            continue;
        // Closed first because the new record starts with a null handle.
        if (device->blit)
            output_release(*device);
        *device = {nullptr, gui_width, gui_height, 32, output_copy_rows};
        for (int attempt = 0; attempt < 4; attempt++)
            if (output_open(*device, k == 0) == 0)
                break;
    }
    // Runs even if no window could be opened: presenting is switched back on, and a missing window
    // then shows up as a failed present.
    gui_display_resume();
}
