// Windows and their pixel surfaces on SDL2 video. Every call runs on the one
// thread that owns SDL video (the engine thread on the full-screen road,
// the main thread in the setup screen); the loading box's thread has it
// only while its window lives (plat_splash.h). plat_video_thread.h checks.
#pragma once

#include <cstdint>

struct plat_window;   // an SDL window, opaque outside platform/

struct plat_rect {
    int32_t x, y, w, h;
};

// The window's surface as SDL gives it: its own size and pitch, which need
// not be what was asked for (the dummy driver always hands out 1024x768).
struct plat_surface {
    uint32_t *pixels;
    int32_t width;
    int32_t height;
    int32_t pitch;      // bytes per row
};

// Starts SDL once, with the hints of video set first: frames are drawn on
// the processor, so the framebuffer stays unaccelerated; SIGINT and SIGTERM
// are left to the engine; a full-screen output keeps its place when the
// focus goes elsewhere. With `with_audio` the audio subsystem starts too
// (a machine without sound is not an error), so that no other thread
// starts a subsystem later. Call it before any other thread touches SDL.
// False when there is no video.
bool plat_sdl_init(bool with_audio);
// Video alone, as above; later calls only report whether it is up.
bool plat_video_init();
// Stops what plat_sdl_init started; the calling thread lets go of video.
void plat_video_quit();
// True once the display server went away under an open window; the quit
// flag of plat_system.h was raised at that moment.
bool plat_display_lost();
int plat_display_count();
bool plat_display_bounds(int index, plat_rect &bounds);

// Full-screen borderless, always on top, at `x`, `y`.
plat_window *plat_window_open_fullscreen(const char *title, int32_t x, int32_t y, int32_t w, int32_t h);
// A plain window of the given client size (the windowed GUI, the setup screen).
plat_window *plat_window_open(const char *title, int32_t w, int32_t h);
void plat_window_close(plat_window *window);
// Takes the window off the desktop without closing it.
void plat_window_hide(plat_window *window);
// False when the window is null or SDL has no surface for it.
bool plat_window_surface(plat_window *window, plat_surface &surface);
bool plat_window_update(plat_window *window);
void plat_window_set_title(plat_window *window, const char *title);
uint32_t plat_window_id(plat_window *window);
void plat_cursor_show(bool on);
