// What the source panels ask of the operator pages: which channel the
// source-slot page shows and the background every source panel stands on.
//
// Threads: the thread that owns the screen.
#pragma once

#include <cstdint>

struct gui_rec_canvas;

// The channel (0..3) whose source panel the GUI shows; a panel reading a
// per-channel buffer reads this channel's, and nothing outside 0..3.
extern int32_t gui_shown_channel;

// The shared background of the source panels: the pixel paint and the cell
// paint of the canvas at cell (0, 0).
void source_panel_paint_background(int32_t x, int32_t y, gui_rec_canvas *record);
void source_panel_clear(int32_t column, int32_t row, gui_rec_canvas *record);
