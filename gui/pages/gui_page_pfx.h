// The posteffect stage panels A to D (sub-pages SET1..SET4 of the
// posteffect set pages): layout lists whose widgets point at the fields of
// the posteffect unit's working set, which gui_route_mouse exchanges with
// the selected set around every routed event, so every edit lands in the
// selected set only.
//
// The lists are built by gui_page_pfx_build once the posteffect unit has
// started (the working set exists); nothing places them on a screen.
//
// Threads: the engine thread, which builds, routes and updates the GUI.
#pragma once

#include "gui/gui_canvas.h"
#include "gui/gui_choice.h"
#include "gui/gui_item.h"
#include "gui/gui_pad.h"

#include <cstdint>

struct posteffect_set;

// Builds the four panels' lists (and the pipeline page's) over the
// working set; false when the unit has not started. A second call
// releases the lists first.
bool gui_page_pfx_build();
// Frees the lists with the pictures their widgets made; the working set
// they were built over must still be there (the widgets read it).
void gui_page_pfx_release();
// List 0..3 (panels A..D), null before the build.
const gui_layout_entry *gui_page_pfx_layout(int32_t panel);
// The rows of the panels' ranges that follow the frame size and the lists'
// counts, ended by a null range (empty before the build).
const gui_fit_row *gui_page_pfx_fit_rows();

// The working set the panels edit, null before the unit started.
posteffect_set *gui_page_pfx_work();

// Callbacks of the scheme (panel A and the shared rows).
void gui_page_pfx_reset();
int32_t gui_page_pfx_get_plusfx_pos();
void gui_page_pfx_set_plusfx_pos(int32_t state);
int32_t gui_page_pfx_get_strobo_xf();
void gui_page_pfx_set_strobo_xf(int32_t state);
int32_t gui_page_pfx_get_blur_size();
void gui_page_pfx_set_blur_size(int32_t option);
int32_t gui_page_pfx_get_zoom_on();
void gui_page_pfx_set_zoom_on(int32_t state);
void gui_page_pfx_zoom_click(gui_rec_picture *record);
void gui_page_pfx_zoom_update(gui_rec_picture *record);
int32_t gui_page_pfx_get_emboss_type();
void gui_page_pfx_set_emboss_type(int32_t option);
void gui_page_pfx_emboss_pad(gui_rec_xypad *record);
void gui_page_pfx_position_reset(int32_t button);
void gui_page_pfx_pad_centre(gui_rec_xypad *record);
int32_t gui_page_pfx_get_mosaic8();
void gui_page_pfx_set_mosaic8(int32_t option);
void gui_page_pfx_offset_click(gui_rec_picture *record);
void gui_page_pfx_offset_update(gui_rec_picture *record);
const char *gui_page_pfx_font_name(int32_t n);
int32_t gui_page_pfx_get_screenshot();
void gui_page_pfx_set_screenshot(int32_t state);
void gui_page_pfx_snap_fmap();
void gui_page_pfx_panel_a_paint(int32_t x, int32_t y, gui_rec_canvas *record);
void gui_page_pfx_clear_cells(int32_t column, int32_t row, gui_rec_canvas *record);
// The pattern frame of a 374 x 422 panel in the pattern of set `set`
// (0..3): bands along the top, bottom, left and right that leave the
// bottom right corner to the RST box.
void gui_page_pfx_pattern_frame(int32_t x, int32_t y, int32_t set);
// The black ground of a 374 x 422 panel with the selected set's pattern
// frame, and the RST corner box in the set colour.
void gui_page_pfx_ground(int32_t x, int32_t y);
void gui_page_pfx_rst_box(int32_t x, int32_t y);
// F5..F8 choose the set the pages edit (called by the set pages' keys).
void gui_page_pfx_keys();

// Callbacks of panels B, C and D.
int32_t gui_page_pfx_get_lens_twirl();
void gui_page_pfx_set_lens_twirl(int32_t selector);
int32_t gui_page_pfx_get_rotate();
void gui_page_pfx_set_rotate(int32_t angle);
void gui_page_pfx_small_pad(gui_rec_xypad *record);
const char *gui_page_pfx_gamma_text(void *user, uint8_t *force);
void gui_page_pfx_gamma_curve(gui_rec_picture *record);
int32_t gui_page_pfx_get_gapper();
void gui_page_pfx_set_gapper(int32_t state);
int32_t gui_page_pfx_get_sphere_type();
void gui_page_pfx_set_sphere_type(int32_t state);
void gui_page_pfx_panel_b_paint(int32_t x, int32_t y, gui_rec_canvas *record);
void gui_page_pfx_panel_c_paint(int32_t x, int32_t y, gui_rec_canvas *record);
void gui_page_pfx_panel_d_paint(int32_t x, int32_t y, gui_rec_canvas *record);
void gui_page_pfx_rgb_split_reset(int32_t button);
void gui_page_pfx_block_fit();
void gui_page_pfx_grad_map_click(gui_rec_picture *record);
void gui_page_pfx_grad_map_update(gui_rec_picture *record);
void gui_page_pfx_overlay_click(gui_rec_picture *record);
void gui_page_pfx_overlay_update(gui_rec_picture *record);
void gui_page_pfx_mask1_click(gui_rec_picture *record);
void gui_page_pfx_mask1_update(gui_rec_picture *record);
void gui_page_pfx_mask2_click(gui_rec_picture *record);
void gui_page_pfx_mask2_update(gui_rec_picture *record);
void gui_page_pfx_vgrad_swap();
int32_t gui_page_pfx_get_jscode();
void gui_page_pfx_set_jscode(int32_t state);
int32_t gui_page_pfx_get_jscode_slot();
void gui_page_pfx_set_jscode_slot(int32_t slot);

// The set colour of set 0..3 (red, green, blue, grey; black otherwise).
void gui_page_pfx_set_colour(int32_t set, uint8_t rgb[3]);
// The selected set (0..3), 0 when none is.
int32_t gui_page_pfx_selected();
