// Stands in for the operator pages until they are built: their state is
// kept for the keys that switch it, and they have no items whose ranges
// could be refitted.
#include "gui/pages/gui_pages.h"

#include "gui/gui_item.h"

uint8_t gui_hidden;
uint8_t gui_selector_shown;
uint8_t gui_subpanel_open;
uint8_t gui_help_overlay;
int32_t gui_snap_indicator;
int32_t gui_store_indicator;
int32_t gui_page_column;

const gui_fit_row gui_page_fit_rows[] = {
    {nullptr, gui_fit_width, nullptr},
};
