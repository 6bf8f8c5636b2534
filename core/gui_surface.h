// The windowed GUI and the system mouse, as the engine thread starts and
// ends them.
#pragma once

// The windowed GUI's frame window and surface; false when any part fails.
bool gui_window_open_windowed();
// The system mouse (nothing switches it on).
void system_mouse_open();
void system_mouse_close();
