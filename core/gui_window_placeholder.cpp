// Stands in for the window layer until the display outputs are built: there
// is no GUI window yet.
#include "core/gui_window.h"

void engine_create_gui_window()
{
}

void engine_close_windows()
{
}

bool engine_window_create()
{
    return true;
}

bool engine_window_is_foreground()
{
    return true;
}
