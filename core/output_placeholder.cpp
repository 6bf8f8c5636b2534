// Stands in for the display outputs until they are built: nothing opens and
// nothing is shown.
#include "core/output.h"

uint8_t gui_display_released;

void output_init_displays() {}
void output_present_displays(int32_t) {}
void output_release_all() {}
void gui_display_resume() {}
