// The posteffect pipeline page (sub-page PIPE of the posteffect set
// pages): the stages of the selected set as a flow of labels, one per
// stage at its pipeline pair {a, key} (x and y in the 360 x 376 flow
// area), joined in run order; dragging a label moves the stage in the
// chain, whose order is ascending key.
//
// Threads: the engine thread, which builds, routes and updates the GUI.
#pragma once

#include "gfxlib/gfx_picture.h"
#include "gui/gui_canvas.h"
#include "gui/gui_item.h"

#include <cstdint>

// Set when the order of the working set changed outside the page (the
// posteffect lines, a combo): the page repaints its flow and clears it.
extern uint8_t gui_page_pipeline_order_changed;

// The page's list (the repaint callback, the frame, the flow, RST).
extern const gui_layout_entry gui_page_pipeline_layout[];
extern gui_rec_canvas gui_page_pipeline_flow;

// Makes the stage labels from the stage table's display names (plain and
// highlighted, 8-bit, 9 rows high).
void gui_page_pipeline_build();
// Stage id's label (null past the table) and its width.
const picture *gui_page_pipeline_label(int32_t id, bool highlighted);
int32_t gui_page_pipeline_label_width(int32_t id);

void gui_page_pipeline_repaint(uint8_t bit, gui_rec_callback *record);
void gui_page_pipeline_paint_frame(int32_t x, int32_t y, gui_rec_canvas *record);
void gui_page_pipeline_paint(int32_t x, int32_t y, gui_rec_canvas *record);
void gui_page_pipeline_mouse(int32_t x, int32_t y, gui_rec_canvas *record);
// -1, 0 or 1 as stage a's key is below, equal to or above stage b's in
// the working set.
int32_t gui_page_pipeline_order_cmp(int32_t a, int32_t b);
// Whether a drag is running (tests).
bool gui_page_pipeline_dragging();
