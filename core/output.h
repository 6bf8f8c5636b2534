// The display outputs as the engine thread calls them.
#pragma once

#include <cstdint>

// Set while the GUI display is given up (focus lost).
extern uint8_t gui_display_released;

void output_init_displays();
// Presents out_frame on the secondary, then the primary display by their
// roles; a display that fails is re-created at most every 250 ms of `now`.
void output_present_displays(int32_t now);
void output_release_all();
void gui_display_resume();
