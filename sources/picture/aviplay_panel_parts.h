// What the two files of aviplay's panels share: the current side, the
// default block's clip and the key grid's records.
//
// Threads: the thread that owns the screen.
#pragma once

#include "sources/picture/aviplay.h"
#include "sources/picture/aviplay_panel.h"

struct gui_rec_callback;
struct gui_rec_canvas;
struct gui_rec_grid;

// The side the GUI shows now; null when gui_side is not 0 or 1.
aviplay_panel_side *aviplay_panel_side_now();
// The clip of the default block; null when its index is outside the table.
aviplay_clip *aviplay_panel_clip();

// The key grid: its update callback, the live cell's canvas and the grid.
extern gui_rec_callback aviplay_panel_grid_callback;
extern gui_rec_canvas aviplay_panel_live_canvas;
extern gui_rec_grid aviplay_panel_grid;
