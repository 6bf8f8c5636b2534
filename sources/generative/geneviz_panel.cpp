// Geneviz's two panels (one per GUI side, both alike): three bars over the
// background colour of the default block.
//
// Threads: the thread that owns the screen; the handler builds on the
// engine thread, outside rendering.
#include "sources/generative/geneviz.h"

#include "sources/picture/source_panel.h"

gui_panel geneviz_panels[2];

namespace {

geneviz_block &block = geneviz_default_block;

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

void geneviz_panel(int32_t index)
{
    source_panel_build_side(geneviz_panels, index, "BLACK", rows);
}

void geneviz_free_panels()
{
    source_panel_release_both(geneviz_panels);
}
