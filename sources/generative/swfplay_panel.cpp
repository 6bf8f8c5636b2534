// swfplay's "VFLASH" panel: the shown channel's preview, the zoom fader and
// the pan pad; and the preview callback that refreshes the preview.
//
// Threads: the engine thread, while no render worker runs (the GUI's
// update runs between turns); see swfplay.h.
#include "sources/generative/swfplay.h"

#include "core/source.h"
#include "gui/gui_canvas.h"
#include "gui/gui_item.h"

source_panel_previews swfplay_previews;

namespace {

gui_panel panel;
swfplay_params &block = swfplay_defaults;

gui_rec_callback preview_update = {2, source_panel_preview};
gui_rec_picture preview = {&swfplay_previews.pic[0], "^HELP^", nullptr, nullptr, 0};
gui_rec_text zoom_text = {"Z8M"};
gui_rec_fader zoom_fader = source_panel_fader("", 3, 4, 100, 400, &block.zoom);
gui_rec_xypad pan_pad = source_panel_pad(59, -256, 256, -256, 256, 0, 0, &block.pan_x, &block.pan_y,
                                         swfplay_pad_paint);

const gui_layout_entry rows[] = {
    {widget_callback, 0, 0, 0, &preview_update},
    {widget_canvas, 0, 0, 0, &source_panel_background},
    {widget_picture, 1, 0, 0, &preview},
    {widget_text, 33, 0, 0, &zoom_text},
    {widget_fader, 33, 1, 0, &zoom_fader},
    {widget_pad, 12, 0, 0, &pan_pad},
    {widget_end, 0, 0, 0, nullptr},
};

}  // namespace

void swfplay_build_panel(source_ctx *ctx)
{
    // The previews first: the panel's picture shows one of them.
    source_panel_make_previews(swfplay_previews);
    source_panel_build(panel, "VFLASH", rows, false);
    ctx->panel_a = &panel;
}

void swfplay_free_panel()
{
    source_panel_release(panel);
    source_panel_free_previews(swfplay_previews);
}

void source_panel_preview(uint8_t, gui_rec_callback *)
{
    // Channel r renders into its own scratch slot, never slot 0 (channel
    // 0's kept frame), and the changed flag is the atomic the renders set.
    source_panel_refresh(swfplay_previews, preview);
}

void swfplay_pad_paint(gui_rec_xypad *record)
{
    source_panel_pad_cross(record);
}
