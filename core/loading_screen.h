// The loading screen's thread, as the engine thread's start-up drives it.
#pragma once

// Loads the splash pictures and starts the loader thread.
void loading_screen_start();
void loading_screen_redraw_background();
// Asks the loader thread to stop, waits for it and releases its objects.
void loading_screen_stop();
