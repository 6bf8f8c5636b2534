// The display outputs as the engine thread calls them.
#pragma once

#include <cstdint>

// Set while the GUI display is given up (focus lost).
extern uint8_t gui_display_released;

void output_init_displays();
// Presents out_frame on display 0 (primary) or 1 (secondary); non-zero is a
// failure. A missing display presents nothing and succeeds.
int output_present(int display);
// Re-creates the outputs after a failed present.
void output_recreate();
void output_release_all();
void gui_display_resume();
// The windowed GUI surface exists; present into it.
bool gui_surface_exists();
void gui_surface_present();
