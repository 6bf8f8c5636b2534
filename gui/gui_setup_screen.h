// The setup screen's pages, as the GUI's set-up builds them.
#pragma once

// Builds the setup screen's panel and links it into the screen list.
void gui_setup_screen_build();
