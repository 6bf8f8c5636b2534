// The master page, the mixer page's fourth panel: contrast, brightness,
// colorize and its colour, master blur with its mode and sequence, time
// distortion, the mouse and global generators, the colour key, the
// generator level and the master level.
//
// Threads: the engine thread (GUI update and routing).
#pragma once

#include "gui/gui_fader.h"
#include "gui/gui_item.h"

#include <cstdint>

// 56 rows and the end row.
extern const gui_layout_entry *const gui_page_master_layout;

// The blur mode options: the row of the mixer's blur-mode table whose name
// the state holds (-1 none); selecting one names it, pushes it onto the
// eight-slot blur sequence and records a "blur" event.
int32_t gui_page_master_get_blur_mode();
void gui_page_master_set_blur_mode(int32_t option);
// Time distortion: types 1..3 as options 0..2 (-1 for off or another
// value); the on switch, which selects type 1 when it comes on.
int32_t gui_page_master_get_distort_type();
void gui_page_master_set_distort_type(int32_t option);
int32_t gui_page_master_get_distort_on();
void gui_page_master_set_distort_on(int32_t on);

// The painted faders: the colorize bar in the colorize colour faded to
// white by the level, and the two colour strips (dimmed, with the value's
// row bright).
void gui_page_master_colorize_paint(gui_rec_fader *record);
void gui_page_master_colour_paint(gui_rec_fader *record);
void gui_page_master_key_colour_paint(gui_rec_fader *record);

// The bar height in pixels of a painted fader: (v - min) x 8 x height
// cells / (max - min + extra), v held to the range; 0 for an empty range.
int32_t gui_page_master_bar_height(const gui_rec_fader *record, int32_t extra);
