// Aviplay's operator panels, one per GUI side: the channel preview, the
// clip's name and play time, the position bar with its start, end and play
// markers, the transport row, the scratch pad, the rate and cross-fade
// faders, loop and ping-pong, the bank selector and the 30-key grid of the
// bank's clips. The widgets edit the default block and the clip table.
//
// Threads: the builder and every callback run on the thread that owns the
// screen; aviplay_panel_sample runs on the channel's render thread and
// writes only that channel's preview and flag.
#pragma once

#include "gfxlib/gfx_picture.h"
#include "gui/gui_icons.h"
#include "gui/gui_item.h"
#include "sources/picture/source_panel.h"

#include <cstdint>

struct source_ctx;

extern gui_panel aviplay_panels[2];
extern source_panel_previews aviplay_previews;

// What one side of the panel keeps: the pictures of the pack, its time
// line and live thumbnail, the flash counters of transport icons 5, 6, 8
// and 9, the bank its grid shows, the grid's clip per key cell, the cell
// of the current clip and when it last changed.
inline constexpr int32_t aviplay_panel_cells = 30;
struct aviplay_panel_side {
    picture buttons, icons, banks, info, corrupt;
    picture time_line;          // 80 x 8, 8-bit
    picture live;               // 36 x 27, 32-bit
    int32_t flash[4];
    int32_t shown_bank;         // -1 none
    int32_t cells[aviplay_panel_cells];     // clip indexes, -1 empty
    int32_t current_cell;       // -1 none
    int32_t cell_time;
    gui_rowlist_entry transport[10], bank_digits[10];   // this side's icon states
};
extern aviplay_panel_side aviplay_panel_sides[2];

// msg_build_panels: the previews, both panels, corrupt thumbnails.
void aviplay_build_panels(source_ctx *ctx);
void aviplay_panel(int32_t index);
// The paint's share: the channel's frame into its preview and its flag,
// while the GUI is up and shows this channel.
void aviplay_panel_sample(int32_t slot, const uint32_t *frame);
// Releases the panels, their pictures and the previews (the source's end).
void aviplay_panel_free();
