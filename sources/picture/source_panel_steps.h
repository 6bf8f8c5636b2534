// The small callbacks of the source panels: picture steppers, "col"
// buttons, resets and the type rows. Every one edits its source's default
// block (the block msg_reset refills and the panels show).
//
// Button rows hand the button's index: for the steppers 0 is "prev" (or
// "<<", "fx--") and 1 "next" (">>", "fx++"), except picmaze's type row,
// whose index 0 is "fx++". The rules are those of source_panel_step.
//
// Threads: the thread that owns the screen.
#pragma once

#include <cstdint>

struct gui_rec_callback;

void genetron_panel_step_pic1(int32_t index);
void genetron_panel_step_pic2(int32_t index);
void picwave_panel_step_pic1(int32_t index);
void picwave_panel_step_pic2(int32_t index);
void picwave_panel_take_colour();
void picmaze_panel_step_pic1(int32_t index);
void picmaze_panel_step_pic2(int32_t index);
void picmaze_panel_take_colour();
// Index 1 sets type (type + 1) mod 2, index 0 type - 1, or 1 below 0.
void picmaze_panel_type(int32_t index);
void picblock_panel_step_photo(int32_t index);
// The channel frames -4..-1 are part of this cycle.
void picplasma_panel_step_pic(int32_t index);
// Without a collected picture both buttons do nothing.
void picliner_panel_step_photo(int32_t index);
void picslicer_panel_step_photo(int32_t index);
void picslicer_panel_take_colour();
void mkschm_panel_step_scheme(int32_t index);
// Steps type over 0..6, wrapping (index 0 down, 1 up); type 6 also sets
// v1 256, v2 4 and v3 3. Then the scheme's window is measured again and
// its clock restarts.
void mkschm_panel_step_type(int32_t index);
void lumatron_panel_step_pic1(int32_t index);
void lumatron_panel_step_pic2(int32_t index);
void lumatron_panel_take_colour();
// Index 0 sets attr_addw to 0, index 1 attr_hadd.
void noise_panel_reset(int32_t index);
// Index 0 sets shift_x and shift_y to 0, index 1 shift_x, index 2 shift_y.
void shifter_panel_reset(int32_t index);
// Index 0 (2) puts layer 1's (2's) rest position and path offsets to 0, index 1
// (3) restarts layer 1's (2's) path at the engine clock.
void alfapic_panel_reset_time(int32_t index);
// The shifter panel's update callback: its side's preview repaints.
void shifter_panel_preview_tick(uint8_t bit, gui_rec_callback *record);
