// The db19 source's two panels: three bars over the fill colour.
//
// Threads: the thread that owns the screen.
#include "sources/generative/db19.h"

#include "sources/picture/source_panel.h"

gui_panel db19_panels[2];

namespace {

db19_params &block = db19_default_block;

gui_rec_fader bars[3] = {
    source_panel_fader("  r", 5, 8, 0, 255, &block.red),
    source_panel_fader("  g", 5, 8, 0, 255, &block.green),
    source_panel_fader("  b", 5, 8, 0, 255, &block.blue),
};

const gui_layout_entry rows[] = {
    {widget_canvas, 0, 0, 0, &source_panel_background},
    {widget_fader, 1, 0, 0, &bars[0]},
    {widget_fader, 7, 0, 0, &bars[1]},
    {widget_fader, 13, 0, 0, &bars[2]},
    {widget_end, 0, 0, 0, nullptr},
};

}  // namespace

void db19_panel(int32_t index)
{
    source_panel_build_side(db19_panels, index, "BLACK", rows);
}
