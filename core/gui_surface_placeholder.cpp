// Stands in for the windowed GUI and the system mouse until they are built:
// no window can be opened, and there is no system mouse.
#include "core/gui_surface.h"

bool gui_window_open_windowed()
{
    return false;
}

void system_mouse_open() {}
void system_mouse_close() {}
