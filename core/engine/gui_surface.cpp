// The windowed GUI surface and the system mouse.
//
// State: gui_surface, system_mouse_enabled/ready; the SDL video thread.
#include "core/engine/gui_surface.h"

#include "core/core_state.h"
#include "core/engine/input.h"
#include "core/engine/output.h"
#include "gui/gui.h"

#include <algorithm>
#include <cstring>

// Keeps a 32-bit pixel copy of the GUI, shows it in a window of its own and sets the start
// position of the system mouse. Opening makes the window first and then sizes the buffer from
// x_res and y_res. Each present pulls the GUI rows into the buffer and copies the buffer to the
// window, with the ready flag deciding whether it does anything.
gui_surface_record gui_surface;
uint8_t system_mouse_enabled;
int32_t system_mouse_ready;

bool gui_surface_init(plat_window *window)
{
    // Cleared first, so a failed call leaves a surface that gui_surface_present refuses.
    gui_surface.ready = 0;
    gui_surface.full_present = 0;
    gui_surface.window = nullptr;
    gui_surface.pixels.clear();
    gui_width = x_res;
    gui_height = y_res;
    if (!window || x_res <= 0 || y_res <= 0)
        return false;
    gui_surface.window = window;
    gui_surface.pixels.assign((size_t)x_res * (size_t)y_res, 0);
    gui_surface.ready = 1;
    return true;
}

void gui_surface_release()
{
    gui_surface.ready = 0;
    gui_surface.pixels.clear();
    gui_surface.pixels.shrink_to_fit();
}

bool gui_surface_present()
{
    if (!gui_surface.ready || !gui_surface.window)
        return false;
    // x_res and y_res must still be the values used at init: they are read again here, while the
    // buffer keeps its size.
    output_copy_rows(gui_surface.pixels.data(), x_res * 4, x_res, y_res);
    plat_surface s;
    if (!plat_window_surface(gui_surface.window, s))
        return true;
    // The window may differ in size from the buffer, so the copy covers the common rectangle.
    // s.pitch counts bytes while the buffer is indexed in pixels.
    int32_t rows = std::min(s.height, y_res), cols = std::min(s.width, x_res);
    for (int32_t y = 0; y < rows; y++)
        memcpy((uint8_t *)s.pixels + (int64_t)y * s.pitch, gui_surface.pixels.data() + (int64_t)y * x_res,
               (size_t)cols * 4);
    plat_window_update(gui_surface.window);
    gui_surface.full_present = 0;
    return true;
}

static plat_window *gui_window;

bool gui_window_open_windowed()
{
    if (!plat_video_init())
        return false;
    gui_window = plat_window_open(engine_caption, x_res, y_res);
    if (gui_window && gui_surface_init(gui_window))
        return true;
    // Serves both failures: a null window is skipped, an open one is closed.
    gui_window_close();
    return false;
}

void gui_window_close()
{
    gui_surface_release();
    if (gui_window) {
        plat_window_close(gui_window);
        gui_window = nullptr;
    }
}

void system_mouse_open()
{
    // Nothing switches the system mouse on, and there is no device behind
    // the switch on this platform: the pointer comes from window events.
    if (!system_mouse_enabled)
        mouse_state = {320, 240, 0, 0, 0, 0};
}

void system_mouse_close()
{
}
