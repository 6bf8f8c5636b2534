// The render source's panel: the shown channel's preview, where the
// output history is stored, and how far back the source shows.
//
// Threads: the thread that owns the screen.
#include "sources/picture/picture_panels.h"
#include "sources/picture/render.h"

#include "gui/gui_button.h"
#include "mixer/mixer.h"

gui_panel render_panels[2];
source_panel_previews render_previews;

namespace {

render_params &block = render_default_block;

gui_rec_callback preview_update = {2, render_panel_preview};
gui_rec_picture preview = {nullptr, "^HELP^", nullptr, nullptr, 0};
const gui_cycle_entry store_entries[] = {{"mixer2", ""}, {"output", ""}};
gui_rec_cycle store_cycle = {2, &render_history.store_point, -1, store_entries};
gui_rec_number len_number = source_panel_number("~169~~167~~167~~170~len", 0, 7, &block.render_pos);

const gui_layout_entry rows[] = {
    {widget_canvas, 0, 0, 0, &source_panel_background},
    {widget_callback, 0, 0, 0, &preview_update},
    {widget_picture, 1, 0, 0, &preview},
    {widget_cycle, 12, 1, 0, &store_cycle},
    {widget_number, 12, 2, 0, &len_number},
    {widget_end, 0, 0, 0, nullptr},
};

}  // namespace

void render_panel(int32_t index)
{
    source_panel_build_side(render_panels, index, "RENDER", rows);
}

void render_free_panels()
{
    source_panel_release_both(render_panels);
    source_panel_free_previews(render_previews);
}

void render_panel_preview(uint8_t, gui_rec_callback *)
{
    source_panel_refresh(render_previews, preview);
}
