// The black source's panel: three bars over the fill colour.
//
// Threads: the thread that owns the screen.
#include "sources/picture/black.h"
#include "sources/picture/picture_panels.h"

gui_panel black_panels[2];

namespace {

black_params &block = black_default_block;

black_level_panel levels(&block.red_level, &block.green_level, &block.blue_level);

}  // namespace

void black_panel(int32_t index)
{
    source_panel_build_side(black_panels, index, "BLACK", levels.rows);
}

black_level_panel::black_level_panel(int32_t *red, int32_t *green, int32_t *blue)
    : bars{source_panel_fader("  r", 5, 8, 0, 255, red), source_panel_fader("  g", 5, 8, 0, 255, green),
           source_panel_fader("  b", 5, 8, 0, 255, blue)},
      rows{{widget_canvas, 0, 0, 0, &source_panel_background},
           {widget_fader, 1, 0, 0, &bars[0]},
           {widget_fader, 7, 0, 0, &bars[1]},
           {widget_fader, 13, 0, 0, &bars[2]},
           {widget_end, 0, 0, 0, nullptr}}
{
}
