// The capture panel (one, no instance copies): the live 80 x 60 preview of
// the channel the shown side holds. The capture render samples its frame
// into that channel's preview and sets its flag.
#include "sources/picture/rotozoom_typer_panels.h"

#include "core/core_state.h"
#include "gui/gui_canvas.h"

gui_panel capture_panels[1];
source_panel_previews capture_previews;

namespace {

gui_rec_callback preview_update = {2, capture_panel_preview};
gui_rec_picture preview = {&capture_previews.pic[0], "^HELP^", nullptr, nullptr, 0};

const gui_layout_entry layout[] = {
    {widget_canvas, 0, 0, 0, &source_panel_background},
    {widget_callback, 0, 0, 0, &preview_update},
    {widget_picture, 1, 0, 0, &preview},
    {widget_end, 0, 0, 0, nullptr},
};

}  // namespace

void capture_panel()
{
    source_panel_build(capture_panels[0], "CAPTURE", layout, false);
}

void capture_panel_sample(int32_t ch, const uint32_t *frame)
{
    if (x_res < 80 || y_res < 60)
        return;
    source_panel_sample(capture_previews, ch, frame);
}

void capture_panel_preview(uint8_t, gui_rec_callback *)
{
    source_panel_refresh(capture_previews, preview);
}
