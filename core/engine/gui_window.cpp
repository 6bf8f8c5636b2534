// The engine's windows on SDL. The engine thread owns SDL video, so every
// window is made and closed there; the main thread of the full-screen road
// makes none.
#include "core/engine/gui_window.h"

#include "core/engine/gui_surface.h"
#include "platform/plat_video.h"

// The full-screen GUI is a display output (see output.h), opened with the
// others; there is no separate GUI window to make.
void engine_create_gui_window()
{
}

void engine_close_windows()
{
    gui_window_close();
}

// The displays cooperate with no engine window here: it stands for SDL
// video itself, started on the engine thread.
bool engine_window_create()
{
    return plat_video_init();
}

// Keys only ever come from our own windows, so nothing needs holding back
// while another application has the focus.
bool engine_window_is_foreground()
{
    return true;
}
