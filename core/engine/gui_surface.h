// The windowed GUI surface (the GUI in a window of its own) and the system
// mouse.
//
// Threads: the thread that owns SDL video (engine thread, or the main
// thread in the setup screen).
#pragma once

#include "platform/plat_video.h"

#include <cstdint>
#include <vector>

struct gui_surface_record {
    uint8_t ready;              // set up and usable
    uint8_t full_present;       // the owner presents the whole surface next
    plat_window *window;        // the window it is shown in
    std::vector<uint32_t> pixels;   // x_res x y_res, top row first, pitch x_res x 4
};
extern gui_surface_record gui_surface;

// The pixel buffer of x_res x y_res for `window`, cleared to black; sets
// gui_width and gui_height. False when there is no window.
bool gui_surface_init(plat_window *window);
void gui_surface_release();
// The GUI rows into the surface, then the surface into its window; false
// when there is no windowed surface.
bool gui_surface_present();

// The windowed GUI's own window with its surface; false (and no window)
// when either fails.
bool gui_window_open_windowed();
// Releases the surface and closes that window.
void gui_window_close();

// The DirectInput-style system mouse: its switch is never set, so opening
// it only puts the pointer in the middle of the 640 x 480 layout.
extern uint8_t system_mouse_enabled;
extern int32_t system_mouse_ready;
void system_mouse_open();
void system_mouse_close();
