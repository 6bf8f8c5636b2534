// The GUI window of the full-screen road.
#pragma once

void engine_create_gui_window();
// Hides and destroys the GUI window and releases the windowed GUI surface.
void engine_close_windows();
