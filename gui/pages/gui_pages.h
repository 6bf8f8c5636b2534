// What the toolkit and the engine core ask of the operator pages.
//
// Threads: the engine thread (key handling, frame tick, GUI routing).
#pragma once

#include <cstdint>

// Page state the operator's keys and the frame tick switch.
extern uint8_t gui_hidden;              // the operator hid the GUI
extern uint8_t gui_selector_shown;      // the full-screen selector is up
extern uint8_t gui_subpanel_open;
extern uint8_t gui_help_overlay;
extern int32_t gui_snap_indicator;
extern int32_t gui_store_indicator;
extern int32_t gui_page_column;

// The records of the pages' position and list-index items whose ranges
// follow the output frame size and the counts of the loaded lists; ends
// with a row whose range is null (gui_fit_item_ranges).
struct gui_fit_row;
extern const gui_fit_row gui_page_fit_rows[];
