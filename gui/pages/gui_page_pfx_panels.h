// What the posteffect panels' files share among themselves: the panel
// builders, the range-fitting rows they collect, the pictures the panels
// own and the widgets that LENS/TWRL re-points.
//
// Threads: the engine thread.
#pragma once

#include "gfxlib/gfx_picture.h"
#include "gui/gui_fader.h"
#include "gui/gui_item.h"
#include "gui/pages/gui_page_pfx_rows.h"

#include <cstdint>

// The stage rows of each panel (the canvas, the generator blocks and the
// shared rows are added by the page builder).
void gui_pfx_panel_a(gui_pfx_rows &b);
void gui_pfx_panel_b(gui_pfx_rows &b);
void gui_pfx_panel_c(gui_pfx_rows &b);
void gui_pfx_panel_d(gui_pfx_rows &b);

// Adds a range that follows the frame size or a list's count.
void gui_pfx_fit(int32_t *range, gui_fit_rule rule, const int32_t *count = nullptr);

// The 32 x 24 8-bit pictures the panels draw themselves.
extern picture gui_pfx_zoom_picture;
extern picture gui_pfx_gamma_picture;

// LENS/TWRL: one fader, number and size number for whichever of the two
// the selector shows.
struct gui_pfx_lens_widgets {
    gui_rec_fader *fader;
    gui_rec_number *level;
    gui_rec_number_fmt *size;
};
extern gui_pfx_lens_widgets gui_pfx_lens;

// The caches of the pictures the update callbacks keep (-1: redraw).
struct gui_pfx_caches {
    int32_t zoom_x, zoom_y;
    int32_t gamma_level;
    int32_t offset, grad_map, overlay, mask1, mask2;
};
extern gui_pfx_caches gui_pfx_cache;
void gui_pfx_caches_clear();

// The working set, or a zeroed stand-in before the unit has started, so a
// callback never reads through a null pointer.
posteffect_set &gui_pfx_set();
