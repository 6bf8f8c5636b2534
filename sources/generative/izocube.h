// The isometric cube field: a thousand boxes at fixed pseudo-random places
// that drift across the frame, wobble, and breathe in size on waves whose
// phase advances from box to box, each drawn as three flat faces with
// anti-aliased outlines over a flat background.
//
// Threads: msg_render runs on the channel's render thread and writes only
// its frame, its cubes painted a band of rows per thread of the row loops;
// the generator of the paint is a local one. Keys and
// controllers write the default block's levels on the engine thread.
#pragma once

#include <cstdint>

// A wave: period (ms), phase, time offset per box (ms), amplitude (pixels).
struct izocube_wave {
    int32_t period, phase, offset, amplitude;
};

struct izocube_params {
    int32_t num, size;
    int32_t level1, level2, level3;
    int32_t pointer_x, pointer_y;
    int32_t col[4][4];          // right, left, top faces, background: blue, green, red, 0
    izocube_wave size_a, size_x, size_y, size_z;
    int32_t reserved1[4];
    izocube_wave move_x, move_y;
    int32_t reserved2[4];
    int32_t mov[2];             // drift: horizontal, vertical, 1/64 pixel per ms
};
static_assert(sizeof(izocube_params) == 228);

extern izocube_params izocube_default_block;

// Upper bounds a line is held to (the panel's ranges): the boxes a frame
// draws and their sizes stay bounded whatever a preset says.
inline constexpr int32_t izocube_num_max = 1024;
inline constexpr int32_t izocube_mov_max = 64;

// The two operator panels "IZOCUBE" (the thread that owns the screen).
struct gui_panel;
extern gui_panel izocube_panels[2];
void izocube_panel(int32_t index);
