// Stands in for the setup screen's pages until they are built: the screen
// stays empty.
#include "gui/gui_setup_screen.h"

void gui_setup_screen_build() {}
