// The slider's operator panels, one per GUI side: the channel preview, the
// selected bank's name, its show and cross-fade times, random and
// transition, the scroll and pause switches, and a grid of 40 key cells,
// laid out like the digit and letter rows of a keyboard, that shows every
// bank's thumbnail and selects a bank by click. The widgets edit the
// default block and the bank table.
//
// Threads: the builder and the callbacks run on the thread that owns the
// screen; slider_panel_sample runs on the channel's render thread and
// writes only that channel's preview and flag.
#pragma once

#include "gfxlib/gfx_picture.h"
#include "gui/gui_item.h"
#include "sources/picture/source_panel.h"

#include <cstdint>

struct source_ctx;

inline constexpr int32_t slider_panel_cells = 40;

extern gui_panel slider_panels[2];
extern source_panel_previews slider_previews;
// The bank of each key cell (-1 none), made by msg_build_panels.
extern int32_t slider_panel_cell_bank[slider_panel_cells];

struct slider_panel_side {
    int32_t current_cell;       // -1 none
    int32_t cell_time;          // engine clock when it last changed
    picture live;               // 36 x 27, 32-bit
};
extern slider_panel_side slider_panel_sides[2];

// msg_build_panels: the previews, the key-cell map, both panels.
void slider_build_panels(source_ctx *ctx);
void slider_panel(int32_t index);
// The render's share: the frame into the channel's preview and its flag,
// while the GUI is up and shows this channel.
void slider_panel_sample(int32_t slot, const uint32_t *frame);
// Releases the panels, their pictures and the previews (the source's end).
void slider_panel_free();
