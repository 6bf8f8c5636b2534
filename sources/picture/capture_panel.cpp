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
    if (ch < 0 || ch > 3 || !frame || x_res < 80 || y_res < 60)
        return;
    picture &pic = capture_previews.pic[ch];
    if (!pic.pixels || pic.kind != gfx_kind_32bit || pic.width != 80 || pic.height != 60)
        return;
    auto *out = reinterpret_cast<uint32_t *>(pic.pixels);
    const size_t step_x = (size_t)(x_res / 80), step_y = (size_t)(y_res / 60);
    for (size_t y = 0; y < 60; y++)
        for (size_t x = 0; x < 80; x++)
            out[y * 80 + x] = frame[y * step_y * (size_t)x_res + x * step_x];
    source_panel_mark_rendered(capture_previews, ch);
}

void capture_panel_preview(uint8_t, gui_rec_callback *)
{
    source_panel_refresh(capture_previews, preview);
}
