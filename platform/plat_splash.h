// A borderless window over black for the loading box, shown while the
// engine starts. There is no portable way to draw over the desktop, so the
// box gets a small window of its own.
//
// Threads: everything here runs on the loader thread, which owns the
// window for its whole life and calls plat_splash_thread_done last.
#pragma once

#include <cstdint>

struct plat_splash;

// Opens a borderless window of width x height at (x, y), or centred on the
// first display when x or y is negative, on video that plat_sdl_init
// started before this thread existed. The thread holds video until the
// close: meanwhile no other thread may call SDL video. Null when there is
// no video or no window.
plat_splash *plat_splash_open(int32_t x, int32_t y, int32_t width, int32_t height);
// Shows width x height pixels 0x00RRGGBB, rows top-down.
bool plat_splash_present(plat_splash *splash, const uint32_t *pixels, int32_t width, int32_t height);
void plat_splash_close(plat_splash *splash);
// Releases what SDL keeps for the calling thread (its error text), which
// would otherwise be lost when a thread that SDL did not create ends.
void plat_splash_thread_done();
