// The combo page (sub-page COMB of the posteffect set pages): the stored
// combos as a grid of 64 x 24 icons with their names, nine pages of 50; a
// click applies a combo to the selected set at once or through the set
// cross-fade, a second-button press on the name selects it for the
// autochange and on the icon marks it. The autochange, the fade options,
// SAVE and del of the selected set's combo record are here too.
//
// Every getter and setter works on combo_fades[k] of the selected set k.
//
// Threads: the engine thread, which builds, routes and updates the GUI.
#pragma once

#include "gui/gui_canvas.h"
#include "gui/gui_icons.h"
#include "gui/gui_item.h"

#include <cstdint>

inline constexpr int32_t gui_page_combo_pages = 9;
inline constexpr int32_t gui_page_combo_cells = 50;

// The page's list (17 rows); the grid and the manual bar are its records.
extern const gui_layout_entry gui_page_combo_layout[];
extern gui_rec_grid gui_page_combo_grid;
// The name SAVE stores the set under (13 characters) and the description
// that goes with it (no widget on the page).
extern char gui_page_combo_name[14];
extern char gui_page_combo_description[71];

int32_t gui_page_combo_get_autochange();
void gui_page_combo_set_autochange(int32_t state);
int32_t gui_page_combo_get_autochange_time();
void gui_page_combo_set_autochange_time(int32_t time);
int32_t gui_page_combo_get_sort();
void gui_page_combo_set_sort(int32_t mode);
int32_t gui_page_combo_get_xfade();
void gui_page_combo_set_xfade(int32_t state);
int32_t gui_page_combo_get_xfade_time();
void gui_page_combo_set_xfade_time(int32_t time);
int32_t gui_page_combo_get_manual();
void gui_page_combo_set_manual(int32_t state);
int32_t gui_page_combo_get_delux();
void gui_page_combo_set_delux(int32_t state);
int32_t gui_page_combo_get_page();
void gui_page_combo_set_page(int32_t page);

void gui_page_combo_man_refresh(uint8_t bit, gui_rec_callback *record);
int32_t gui_page_combo_slot_used(int32_t n);
void gui_page_combo_paint_slot(int32_t n, int32_t used, int32_t x, int32_t y, int32_t hover);
void gui_page_combo_slot_click(int32_t n, int32_t region, int32_t event);
int32_t gui_page_combo_slot_hover(int32_t n, int32_t x, int32_t y);
void gui_page_combo_save();
void gui_page_combo_delete(int32_t button);
void gui_page_combo_paint_header(int32_t x, int32_t y, gui_rec_canvas *record);
void gui_page_combo_paint_clear(int32_t x, int32_t y, gui_rec_canvas *record);
void gui_page_combo_clear_cells(int32_t column, int32_t row, gui_rec_canvas *record);
