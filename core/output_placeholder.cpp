// Stands in for the display outputs until they are built: nothing opens and
// every present succeeds with nothing to show.
#include "core/output.h"

uint8_t gui_display_released;

void output_init_displays() {}
int output_present(int)
{
    return 0;
}
void output_recreate() {}
void output_release_all() {}
void gui_display_resume() {}
bool gui_surface_exists()
{
    return false;
}
void gui_surface_present() {}
