// A borderless window over black for the loading box, shown while the
// engine starts. There is no portable way to draw over the desktop, so the
// box gets a small window of its own.
//
// Threads: plat_splash_video_acquire/release run on the thread that starts
// and stops the loading screen; open, present and close run on the loader
// thread, which owns the window for its whole life.
#pragma once

#include <cstdint>

struct plat_splash;

// Brings up the video subsystem for the loading screen; false when there
// is no video at all.
bool plat_splash_video_acquire();
void plat_splash_video_release();

// A borderless window of width x height at (x, y), or centred on the first
// display when x or y is negative. Null when it cannot be made.
plat_splash *plat_splash_open(int32_t x, int32_t y, int32_t width, int32_t height);
// Shows width x height pixels 0x00RRGGBB, rows top-down.
bool plat_splash_present(plat_splash *splash, const uint32_t *pixels, int32_t width, int32_t height);
void plat_splash_close(plat_splash *splash);
