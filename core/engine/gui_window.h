// The GUI window of the full-screen road.
#pragma once

void engine_create_gui_window();
// Hides and destroys the GUI window and releases the windowed GUI surface.
void engine_close_windows();

// The engine's own window "[ 000 PALLUX 000 ]"; false when it cannot be made.
bool engine_window_create();
// The engine's (or the windowed GUI's) window has the focus.
bool engine_window_is_foreground();
