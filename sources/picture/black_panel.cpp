// The black source's panel: three bars over the fill colour.
//
// Threads: the thread that owns the screen.
#include "sources/picture/black.h"
#include "sources/picture/picture_panels.h"

gui_panel black_panels[2];

namespace {

black_params &block = black_default_block;

gui_rec_fader bars[3] = {
    source_panel_fader("  r", 5, 8, 0, 255, &block.red_level),
    source_panel_fader("  g", 5, 8, 0, 255, &block.green_level),
    source_panel_fader("  b", 5, 8, 0, 255, &block.blue_level),
};

const gui_layout_entry rows[] = {
    {widget_canvas, 0, 0, 0, &source_panel_background},
    {widget_fader, 1, 0, 0, &bars[0]},
    {widget_fader, 7, 0, 0, &bars[1]},
    {widget_fader, 13, 0, 0, &bars[2]},
    {widget_end, 0, 0, 0, nullptr},
};

}  // namespace

void black_panel(int32_t index)
{
    source_panel_build_side(black_panels, index, "BLACK", rows);
}
