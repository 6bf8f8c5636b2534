// Stands in for the source-slot page until it is built: it shows channel 0
// and paints no background, so a built panel draws its items on whatever
// the screen holds.
#include "gui/pages/source_panels.h"

int32_t gui_shown_channel;

void source_panel_paint_background(int32_t, int32_t, gui_rec_canvas *) {}

void source_panel_clear(int32_t, int32_t, gui_rec_canvas *) {}
