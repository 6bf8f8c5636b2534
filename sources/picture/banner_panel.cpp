// The banner panels: the text of each layer, its place, typing time and
// cycle.
#include "sources/picture/banner.h"
#include "sources/picture/rotozoom_typer_panels.h"

// Builds the banner's two panels from one shared layout. The number and fader records point
// straight into banner_default_block, so both panels edit the same values, and banner_handler
// reaches them through banner_panels and banner_panel.
gui_panel banner_panels[2];

namespace {

banner_params &block = banner_default_block;

// -1 stands for no text. The maximum of 0 is only a start value, which banner_panel replaces.
gui_rec_number text_numbers[2] = {
    source_panel_number("-banner", -1, 0, &block.banner),
    source_panel_number("-banner2", -1, 0, &block.banner2),
};
// The position ranges include -1, which on an x bar means centred at the bottom. Preset lines
// accept wider ranges than these bars.
gui_rec_fader bars[8] = {
    source_panel_fader("x ", 2, 8, -100, 1920, &block.pos_x),
    source_panel_fader("y ", 2, 8, -100, 1080, &block.pos_y),
    source_panel_fader("x2", 2, 8, -100, 1920, &block.pos2_x),
    source_panel_fader("y2", 2, 8, -100, 1080, &block.pos2_y),
    source_panel_fader("t1", 2, 8, 0, 30000, &block.time_show),
    source_panel_fader("t2", 2, 8, 0, 30000, &block.time2_show),
    source_panel_fader("c1", 2, 8, 1000, 60000, &block.time_cycle),
    source_panel_fader("c2", 2, 8, 1000, 60000, &block.time2_cycle),
};

const gui_layout_entry layout[] = {
    {widget_canvas, 0, 0, 0, &source_panel_background},
    {widget_number, 1, 0, 0, &text_numbers[0]},
    {widget_number, 1, 1, 0, &text_numbers[1]},
    {widget_fader, 13, 0, 0, &bars[0]},
    {widget_fader, 16, 0, 0, &bars[1]},
    {widget_fader, 13, 11, 0, &bars[2]},
    {widget_fader, 16, 11, 0, &bars[3]},
    {widget_fader, 20, 0, 0, &bars[4]},
    {widget_fader, 20, 11, 0, &bars[5]},
    {widget_fader, 24, 0, 0, &bars[6]},
    {widget_fader, 24, 11, 0, &bars[7]},
    {widget_end, 0, 0, 0, nullptr},
};

}  // namespace

void banner_panel(int32_t index)
{
    // The maximum is set while a side is built; an empty table gives -1, leaving no text to
    // choose.
    source_panel_build_side(banner_panels, index, "BANNER", layout, [](int32_t) {
        // The text choices run up to the last loaded text.
        text_numbers[0].maximum = text_numbers[1].maximum = banner_text_count - 1;
    });
}
