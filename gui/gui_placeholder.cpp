// Stands in for the text GUI until it is built: events go nowhere.
#include "gui/gui.h"

gui_event_record gui_event;
uint8_t gui_keyboard_grab;
uint8_t gui_hidden;
uint8_t gui_selector_shown;
uint8_t gui_subpanel_open;
uint8_t gui_help_overlay;
int32_t gui_snap_indicator;
int32_t gui_store_indicator;
int32_t gui_page_column;

void gui_route_mouse()
{
}
