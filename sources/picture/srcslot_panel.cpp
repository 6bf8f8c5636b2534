// The source source's panel: the shown channel's preview and the channel
// it shows, as a named cycle and as a number.
//
// Threads: the thread that owns the screen.
#include "sources/picture/picture_panels.h"
#include "sources/picture/srcslot.h"

#include "gui/gui_button.h"

#include <algorithm>

gui_panel srcslot_panels[2];
source_panel_previews srcslot_previews;

namespace {

srcslot_params &block = srcslot_default_block;

gui_rec_callback preview_update = {2, srcslot_panel_preview};
gui_rec_picture preview = {nullptr, "^HELP^", nullptr, nullptr, 0};
const gui_cycle_entry source_entries[] = {{"src1", ""}, {"src2", ""}, {"src3", ""}, {"src4", ""}};
gui_rec_cycle_fn source_cycle = {4, srcslot_panel_get_source, srcslot_panel_set_source, -1, source_entries};
gui_rec_number pos_number = source_panel_number("~169~~167~~167~~170~pos", 0, 3, &block.source);

const gui_layout_entry rows[] = {
    {widget_canvas, 0, 0, 0, &source_panel_background},
    {widget_callback, 0, 0, 0, &preview_update},
    {widget_picture, 1, 0, 0, &preview},
    {widget_cycle_fn, 12, 1, 0, &source_cycle},
    {widget_number, 12, 2, 0, &pos_number},
    {widget_end, 0, 0, 0, nullptr},
};

}  // namespace

void srcslot_panel(int32_t index)
{
    source_panel_build_side(srcslot_panels, index, "RENDER", rows);
}

void srcslot_free_panels()
{
    // Releases both sides' panels and then the previews, which the two sides share.
    source_panel_release_both(srcslot_panels);
    source_panel_free_previews(srcslot_previews);
}

void srcslot_panel_preview(uint8_t, gui_rec_callback *)
{
    source_panel_refresh(srcslot_previews, preview);
}

int32_t srcslot_panel_get_source()
{
    // The result picks one of the four source_entries, so a block holding 7 shows as src4 and one
    // holding -1 as src1. The block itself is not corrected by reading it.
    return std::clamp(block.source, 0, 3);
}

void srcslot_panel_set_source(int32_t index)
{
    // Stores only 0..3, whatever index comes in.
    block.source = std::clamp(index, 0, 3);
}
