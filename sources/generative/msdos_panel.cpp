// The ms-dos panels: reset, the instruction budget and the keyboard
// exclusive toggle, the same on both sides.
#include "sources/generative/msdos.h"

#include "sources/generative/generative_sources.h"
#include "sources/picture/source_panel.h"

gui_panel msdos_panels[2];

namespace {

gui_rec_button reset_button = {"reset", msdos_reboot, "^HELP^"};
gui_rec_fader budget_fader = source_panel_fader("spd", 3, 8, 0, 65536, &msdos_default_budget);
gui_rec_toggle exclusive_toggle = SOURCE_PANEL_TOGGLE("keyboard exclusive", &msdos_keyboard.capture);

const gui_layout_entry layout[] = {
    {widget_canvas, 0, 0, 0, &source_panel_background},
    {widget_button, 1, 1, 0, &reset_button},
    {widget_fader, 1, 10, 0, &budget_fader},
    {widget_toggle, 5, 3, 0, &exclusive_toggle},
    {widget_end, 0, 0, 0, nullptr},
};

}  // namespace

void msdos_panel(int32_t index)
{
    source_panel_build_side(msdos_panels, index, "MS-DOS", layout);
}
