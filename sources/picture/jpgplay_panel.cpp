// The jpgplay panels: the background alone (the sequences are chosen by
// keys and parameter lines).
#include "sources/picture/rotozoom_typer_panels.h"

gui_panel jpgplay_panels[2];

namespace {


const gui_layout_entry layout[] = {
    {widget_canvas, 0, 0, 0, &source_panel_background},
    {widget_end, 0, 0, 0, nullptr},
};

}  // namespace

void jpgplay_panel(int32_t index)
{
    source_panel_build_side(jpgplay_panels, index, "BLACK", layout);
}
