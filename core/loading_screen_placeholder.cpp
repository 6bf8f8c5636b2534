// Stands in for the loading screen until it is built: no splash, no thread.
#include "core/loading_screen.h"

void loading_screen_start() {}
void loading_screen_redraw_background() {}
void loading_screen_stop() {}
