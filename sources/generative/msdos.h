// The ms-dos source's panels and the settings they bind. Threads: the
// panels are built and clicked on the thread that owns the screen; the
// reboot takes the machine's lock.
#pragma once

#include "gui/gui_item.h"

#include <cstdint>

extern int32_t msdos_default_budget;  // the parameter block: instructions a frame
extern gui_panel msdos_panels[2];
void msdos_panel(int32_t index);
// The panels' reset button: graphics off, the cursor home, then a boot.
void msdos_reboot();
