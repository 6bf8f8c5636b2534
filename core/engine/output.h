// Display outputs: up to two physical displays, each with a role (output,
// gui or none, from the engine settings). Every display is an SDL
// full-screen window whose surface is filled by the device's blit callback.
//
// Threads: engine thread only (the setup screen: main thread). Nothing here
// takes a lock.
#pragma once

#include "platform/plat_video.h"

#include <cstdint>

// Fills a surface of `width` x `height` pixels whose rows are `pitch` bytes
// apart. The surface's own size is used, never the size that was asked for.
typedef void (*output_blit_fn)(uint32_t *dest, int32_t pitch, int32_t width, int32_t height);

struct output_device {
    plat_window *sdl_window;    // null when closed
    int32_t width, height;      // size asked for; 640 x 480 when listed
    uint32_t bits_per_pixel;    // always 32
    output_blit_fn blit;        // null: the device is not in use
};

inline constexpr int output_device_max = 3;
struct output_device_list_record {
    output_device devices[output_device_max];   // 0 primary, 1 secondary
    int32_t count;
};
extern output_device_list_record output_device_list;

inline constexpr int32_t output_failed = (int32_t)0x80004005;

// What the outputs ask of the window system. The SDL backend is the default;
// tests install a fake.
struct output_backend {
    bool (*init)();
    int (*display_count)();
    bool (*display_bounds)(int index, plat_rect &bounds);
    plat_window *(*open)(const char *title, int32_t x, int32_t y, int32_t w, int32_t h);
    bool (*surface)(plat_window *window, plat_surface &surface);
    bool (*update)(plat_window *window);
    void (*close)(plat_window *window);
};
extern const output_backend output_sdl_backend;
// Null puts the SDL backend back.
void output_set_backend(const output_backend *backend);

extern uint8_t gui_display_released;    // the gui display is released after a deactivation
extern uint8_t displays_ready;          // output_init_displays has finished
extern int32_t output_recreate_stamp;   // engine time of the last re-creation, -1 none

void output_init_displays();
// Lists the displays again (at most three), releasing the devices in use.
void output_enum_devices();
// 0, or output_failed when no window could be opened.
int32_t output_open(output_device &device, bool primary);
// 0, or output_failed for a closed device, a missing surface or a failed
// update; the caller re-creates the output later.
int32_t output_present(output_device &device);
void output_recreate();
void output_release(output_device &device);
void output_release_all();
void output_release_list();
void output_toggle();

// The two blits: out_frame scaled to the surface, and out_frame copied
// row by row (clipped to the surface).
void output_blit(uint32_t *dest, int32_t pitch, int32_t width, int32_t height);
void output_copy_rows(uint32_t *dest, int32_t pitch, int32_t width, int32_t height);

// Presents every display by its role, secondary first; when one fails, the
// outputs are re-created, at most once every 250 ms of engine time `now`.
void output_present_displays(int32_t now);

void gui_display_release();
void gui_display_hide();
void gui_display_recreate();
void gui_display_resume();
