// The loading screen: while the engine thread starts the engine, a thread
// of its own shows a 384 x 256 box in the middle of the screen: the splash
// picture over a darkened background, the newest log entries and a growing
// "L O A D I N G ... " text.
//
// Threads: start, redraw_background and stop are called by the engine
// thread (stop also by the emergency exit); the loader thread composes and
// presents the frames. The flags below are atomics written by one side and
// polled by the other.
#pragma once

#include "gfxlib/gfx_picture.h"

#include <atomic>
#include <cstdint>
#include <span>
#include <string>

inline constexpr int32_t loader_width = 384;
inline constexpr int32_t loader_height = 256;
inline constexpr int32_t loader_pixels = loader_width * loader_height;
inline constexpr int32_t loader_box_bytes = loader_pixels * 3;
inline constexpr const char *loader_splash_name = "morphotrack\\splash.tga";
inline constexpr const char *loader_mask_name = "morphotrack\\splash_mask.tga";

extern std::atomic<uint8_t> loader_running;     // the thread was started
extern std::atomic<uint8_t> loader_stop;        // asks the drawing loop to end
extern std::atomic<uint8_t> loader_stopped;     // the thread has left its loop
extern std::atomic<uint8_t> loader_clear_background;
extern std::atomic<uint32_t> loader_frame_count;   // frames shown since the start

// Loads the splash pictures, prepares the buffers and starts the loader
// thread. Pictures that are missing or not 384 x 256 (32-bit splash, 8-bit
// mask), or buffers that cannot be had, leave the box out with a log line;
// the engine carries on.
void loading_screen_start();
// The next frame clears the background to black.
void loading_screen_redraw_background();
// Asks the loop to end, waits for the thread (polling every 20 ms), joins
// it and releases everything. Does nothing when no thread runs; safe to
// call again.
void loading_screen_stop();

// The box as the last frame composed it: 256 rows of 384 blue, green, red
// pixels, row 0 the lowest line on screen.
std::span<const uint8_t> loader_box();
// Composes one frame from the given log entries (newest first) and the
// milliseconds since the thread started. For loader_draw_frame and tests;
// needs the buffers of loader_prepare.
void loader_compose(std::span<const std::string> log_lines, uint32_t elapsed_ms);
// Checks the pictures and allocates the buffers; the background is the
// black of a screen without a snapshot, darkened through the mask. False
// (with a log line) when the box cannot be shown.
bool loader_prepare(picture *splash, picture *mask);
// Releases the buffers and pictures of loader_prepare.
void loader_release();
// The pause between frames in ms: 25, or loader_priority (0..20) x 25.
int32_t loader_frame_delay();
