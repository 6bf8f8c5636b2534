// What the source panels ask of the operator pages: which side and slot the
// GUI shows, the colour the colour tool picked, the background pattern and
// the background every source panel stands on.
//
// Threads: the thread that owns the screen.
#pragma once

#include <array>
#include <cstdint>

struct gui_rec_canvas;

// The channel (0..3) whose source panel the GUI shows; a panel reading a
// per-channel buffer reads this channel's, and nothing outside 0..3.
extern int32_t gui_shown_channel;

// The panel side the GUI shows (0 or 1) and the slot each side shows (0..3
// the mixer channels, 4 the tool slot): gui_side_slot[gui_side] is the slot
// whose source panel is on screen. Readers check both indexes.
extern int32_t gui_side;
extern int32_t gui_side_slot[2];

// The GUI's 16 x 16 background pattern (32-bit, 0 transparent), tiled over
// previews that have nothing to show.
inline constexpr int32_t gui_pattern_side = 16;
extern const std::array<uint32_t, gui_pattern_side * gui_pattern_side> gui_background_pattern;

// The shared background of the source panels: the pixel paint and the cell
// paint of the canvas at cell (0, 0).
void source_panel_paint_background(int32_t x, int32_t y, gui_rec_canvas *record);
void source_panel_clear(int32_t column, int32_t row, gui_rec_canvas *record);
