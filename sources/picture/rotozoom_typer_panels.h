// The operator panels of rotozoom, alfapic, jpgplay, banner, picslicer,
// mk-schm, lumatron, painter, mapping, capture and typer. Nothing in the
// engine asks for them: each handler builds its panels when a
// msg_build_panels arrives. The items edit the source's static default
// block; panel 0 and panel 1 (the two GUI sides) share their records and
// keep their drawing state in instance copies.
//
// Threads: the thread that owns the screen (builders and callbacks).
#pragma once

#include "gui/gui_item.h"
#include "sources/picture/source_panel.h"

#include <cstdint>

struct gui_rec_picture;
struct gui_rec_callback;

// Layout rows of nine bars of 4 cells side by side from column 1 (every
// 5 cells), at row y: the numbered-value rows of picslicer and mk-schm.
#define PANEL_NINE_BARS(bars, y)                                                                              \
    {widget_fader, 1, y, 0, &(bars)[0]}, {widget_fader, 6, y, 0, &(bars)[1]},                               \
        {widget_fader, 11, y, 0, &(bars)[2]}, {widget_fader, 16, y, 0, &(bars)[3]},                         \
        {widget_fader, 21, y, 0, &(bars)[4]}, {widget_fader, 26, y, 0, &(bars)[5]},                         \
        {widget_fader, 31, y, 0, &(bars)[6]}, {widget_fader, 36, y, 0, &(bars)[7]},                         \
        {widget_fader, 41, y, 0, &(bars)[8]}

extern gui_panel rotozoom_panels[2], alfapic_panels[2], jpgplay_panels[2], banner_panels[2];
extern gui_panel picslicer_panels[2], mkschm_panels[2], lumatron_panels[2], painter_panels[2];
// The one-panel sources.
extern gui_panel mapping_panels[1], capture_panels[1], typer_panels[1];

// Panel `index` (0 or 1) of each two-sided source; other indexes build
// nothing.
void rotozoom_panel(int32_t index);
void alfapic_panel(int32_t index);
void jpgplay_panel(int32_t index);
void banner_panel(int32_t index);
void picslicer_panel(int32_t index);
void mkschm_panel(int32_t index);
void lumatron_panel(int32_t index);
void painter_panel(int32_t index);
// The one-panel builders.
void mapping_panel();
void capture_panel();
void typer_panel();

// Painter: ">clear<", the wheel over the map thumbnail, the thumbnail's
// update, the ">get<" ">put<" ">add<" ">save<" row.
void painter_panel_clear();
void painter_panel_pick_picture(gui_rec_picture *record);
void painter_panel_bind_picture(gui_rec_picture *record);
void painter_panel_mode(int32_t index);

// Mapping: the "active" number, the count text and the add/del/cpy row.
int32_t mapping_panel_get_active();
void mapping_panel_set_active(int32_t n);
const char *mapping_panel_count_text(void *user, uint8_t *force);
void mapping_panel_edit(int32_t index);

// Capture: the previews its render samples into, the sampling of channel
// ch's frame (every (x_res / 80)-th pixel of every (y_res / 60)-th row;
// nothing outside 0..3, without the preview or below 80 x 60) which marks
// the channel rendered, and the preview update.
extern source_panel_previews capture_previews;
void capture_panel_sample(int32_t ch, const uint32_t *frame);
void capture_panel_preview(uint8_t bit, gui_rec_callback *record);

// Typer: the text picture from the two lines, and the size number.
void typer_panel_render_text();
int32_t typer_panel_get_size();
void typer_panel_set_size(int32_t v);
