// The page selectors: the source slot bar (SRC1..SRC4, TOOL), the
// posteffect bar (PFX1..PFX4) and on each posteffect set page the sub-page
// bar (SET1..SET4, PIPE, COMB); and the page frame those pages share.
//
// Threads: the engine thread, which routes and updates the operator GUI.
#pragma once

#include "gui/gui_canvas.h"
#include "gui/gui_icons.h"
#include "gui/gui_item.h"

#include <cstdint>

extern gui_rec_picbuttons gui_page_slot_bar;    // column 0
extern gui_rec_picbuttons gui_page_slot_bar2;   // column 1
extern gui_rec_picbuttons gui_page_pfx_bar;
extern gui_rec_picbuttons gui_page_sub_bars[4];

// While set, choosing a channel also chooses its posteffect set and back.
extern uint8_t gui_page_slots_link;
// The second slot column; nothing switches it on.
extern uint8_t gui_page_second_column;

// Set page k: its panel, the sub-page it shows and its body slot; the six
// sub-page panels (stage panels A..D, pipeline, combo) they share.
extern gui_panel gui_page_set_pages[4];
extern int32_t gui_page_set_sub[4];
extern gui_rec_panelref gui_page_set_body[4];
extern gui_panel gui_page_sub_pages[6];

// Layout lists: the two bars (slot bar at (0, 0), posteffect bar at (0, 2))
// and the four set pages.
extern const gui_layout_entry gui_page_selectors_layout[];
extern const gui_layout_entry *const gui_page_set_layouts[4];

void gui_page_slots_select(int32_t value);
void gui_page_slots_select_pfx(int32_t value);
void gui_page_pfx_show_set();
// The sub-page bar callbacks of set pages 1..4.
void gui_page_pfx_select_sub1(int32_t sub);
void gui_page_pfx_select_sub2(int32_t sub);
void gui_page_pfx_select_sub3(int32_t sub);
void gui_page_pfx_select_sub4(int32_t sub);
void gui_page_pfx_sub_keys();
void gui_page_border_paint(int32_t x, int32_t y, gui_rec_canvas *record);
void gui_page_clear_body51(int32_t column, int32_t row, gui_rec_canvas *record);
