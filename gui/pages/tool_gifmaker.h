// The gifmaker tool: the operator drags a capture rectangle over the output
// shown on the TOL page; frames of that rectangle are added on request or
// at a fixed rate into an animated GIF, written to the snapshot folder on
// request. The recording itself (model, quantiser, file) is the graphics
// library's (gfxlib/gfx_gif_write.h).
//
// The handler works on the static block below, which the panel edits too,
// so an edit reaches the running tool at once; the tool slot's own block
// is only the copy the engine makes on reset.
//
// Threads: the engine thread (the tool slot's messages) and the thread
// that owns the screen (the panel), the same thread on the full-screen
// road.
#pragma once

#include <cstdint>

struct gifmaker_params {
    uint8_t add_request;        // add one frame at the next render
    uint8_t save_request;       // write the file at the next render
    uint8_t clear_request;      // drop the animation at the next render
    int32_t frames;             // frames in the current animation
    int32_t sx, sy;             // the rectangle's start corner, frame pixels
    int32_t ex, ey;             // its end corner
    uint8_t dragging;
    uint8_t auto_snap;          // add frames at the snap rate
    int32_t snap_fps;           // 1..100
    int32_t frame_delay;        // hundredths of a second, 0..999
    uint8_t snap_delay;         // 1: the delay is 100 / snap fps
    uint8_t repeat;             // write a loop count
    int32_t repeat_count;       // 0..65,536
    uint8_t endless;            // loop count 65,535
    int32_t left, top, width, height;   // the capture box, fixed by the first frame
    int32_t last_snap;          // engine_run_time of the last frame added
    uint8_t fix_dim;            // keep the rectangle at the fixed size
    int32_t fix_width, fix_height;      // 1..frame size
};
static_assert(sizeof(gifmaker_params) == 80);

extern gifmaker_params gifmaker_param_block;

// msg_reset: the defaults, with "gifmaker_fixdim", "gifmaker_wid" and
// "gifmaker_hei" from the configuration.
void gifmaker_reset();
// The panel's buttons: 0 "create" and 3 "erase" start a new animation,
// 1 "add frame", 2 "save".
void gifmaker_panel_buttons(int32_t index);

// An animation stops growing at this many frames, or when its index bytes
// would pass what the engine's own GIF reader accepts of one file
// (gfx_gif_limits.model_pixels).
inline constexpr int32_t gifmaker_frame_cap = 999;
