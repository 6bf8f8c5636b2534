// The jscode source's two operator panels (identical, one per panel place
// of the registry row). Built only when asked (msg_build_panels); the items
// edit the default parameter block.
//
// Threads: the thread that owns the screen.
#pragma once

#include "gfxlib/gfx_picture.h"
#include "gui/gui_item.h"

#include <cstdint>

extern gui_panel jscode_panels[2];
// The 128 x 64 8-bit spectrum previews of channels 0..3, made once by the
// first build.
extern picture jscode_fft_preview[4];

void jscode_panel_make_previews();
// Fills panel 0 or 1 with its 26 items; a rebuild frees the last build's.
void jscode_build_panel(int32_t index);
// Draws channel k's smoothed spectrum and the fft range into its preview.
void jscode_fft_preview_paint(int32_t k);
// save (0), save all (1), load (2), MX (3).
void jscode_panel_button(int32_t index);
