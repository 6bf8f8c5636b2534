// The slots page: per column a slot panel for each mixer channel 0..3 and
// one for the tool slot, where the operator picks a channel's source, reads
// its name, empties or resets it, sets its speed and direct output, asks
// for channel copies, swaps and rolls, and sees the source's own panel.
//
// Threads: the engine thread, which routes and updates the operator GUI and
// runs the frame tick that performs the channel requests.
#pragma once

#include "gui/gui_canvas.h"
#include "gui/gui_item.h"

#include <cstdint>

// The slot shown in each column (0..3 the source slots, 4 the tool slot of
// column 0, 5 that of column 1) and the column the callbacks act on: the
// source panels' own side and slot.
extern int32_t (&slots_shown)[2];
extern int32_t &slots_column;
extern int32_t slots_colour;            // 0xRRGGBB of the selected slot

// Per column.
extern uint8_t slots_copy_from[2], slots_copy_to[2];
extern uint8_t slots_with_fx[2], slots_roll_sm[2];

// The layout lists of a column's source slot panel and tool slot panel,
// and the panels built from them (four source slots and the tool slot);
// nothing in the program builds them.
extern const gui_layout_entry *const gui_page_slots_layout[2];
extern const gui_layout_entry *const gui_page_slots_tool_layout[2];
extern gui_panel gui_page_slot_panels[2][5];

// Fills the source and tool lists from the loaded registry rows, by short
// name; rows beyond the lists' room are left out with a log line.
void gui_page_slots_fill_lists();
// Number of entries in the source and tool lists.
int32_t gui_page_slots_source_count();
int32_t gui_page_slots_tool_count();

// Shows slot `slot` in column `column`; slots above 5 are not taken.
void gui_page_slots_show(int32_t column, int32_t slot);
void gui_page_slots_select_source(int32_t value);
void gui_setup_screen_keys();

int32_t gui_page_slots_get_source();
void gui_page_slots_set_source(int32_t row);
int32_t gui_page_slots_get_tool();
void gui_page_slots_set_tool(int32_t row);
void gui_page_slots_none_init(int32_t index);
int32_t gui_page_slots_get_speed();
void gui_page_slots_set_speed(int32_t value);
int32_t gui_page_slots_get_solo();
void gui_page_slots_set_solo(int32_t value);
void gui_page_slots_channel_op(int32_t index);
void gui_page_slots_channel_op2(int32_t index);
const char *gui_page_slots_title(void *column, uint8_t *force);
const char *gui_page_slots_source_line(void *column, uint8_t *force);

void gui_page_slots_paint_pattern(int32_t x, int32_t y, gui_rec_canvas *record);
void gui_page_slots_paint_params(int32_t x, int32_t y, gui_rec_canvas *record);
void gui_page_slots_clear_params(int32_t column, int32_t row, gui_rec_canvas *record);
