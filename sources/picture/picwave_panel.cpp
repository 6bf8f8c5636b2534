// The picwave source's panel: the wave bars, the switches, the two picture
// choices with their steppers and "col".
//
// Threads: the thread that owns the screen.
#include "sources/picture/picture_panels.h"
#include "sources/picture/picwave.h"
#include "sources/picture/source_panel_steps.h"

#include "gui/gui_button.h"

gui_panel picwave_panels[2];

namespace {

// The widgets below hold the addresses of this block's fields, so the panel edits the defaults and
// not a channel's block; a reset rewrites the fields in place and the addresses stay good.
picwave_params &block = picwave_default_block;

// Order counts: the layout places bars[0] to bars[8] as a group and names bars[9] to bars[13] by
// index, so a bar inserted early shifts the rest. Some ranges are narrower than the parameter
// lines': v5 starts at 64 here, while a line takes 0 to 100000.
gui_rec_fader bars[14] = {
    source_panel_fader(" v1", 4, 8, 1, 5000, &block.v1),
    source_panel_fader(" v2", 4, 8, 1, 50, &block.v2),
    source_panel_fader(" v3", 4, 8, 0, 255, &block.v3),
    source_panel_fader(" v4", 4, 8, 1, 20000, &block.v4),
    source_panel_fader(" v5", 4, 8, 64, 2048, &block.v5),
    source_panel_fader(" v6", 4, 8, 1, 20000, &block.v6),
    source_panel_fader(" v7", 4, 8, 1, 20000, &block.v7),
    source_panel_fader(" v8", 4, 8, 1, 20000, &block.v8),
    source_panel_fader(" v9", 4, 8, 0, 400, &block.v9),
    source_panel_fader("cros", 4, 8, 0, 255, &block.level_base),
    source_panel_fader("shft", 4, 8, -2000, 2000, &block.v10),
    source_panel_fader("hop", 4, 8, 0, 64, &block.v11),
    source_panel_fader("alfa", 4, 8, 0, 255, &block.v12),
    source_panel_fader("xmul", 4, 8, 0, 255, &block.v13),
};
gui_rec_toggle overlay_toggle = SOURCE_PANEL_TOGGLE("overlay", &block.overlay);
gui_rec_toggle keep_toggle = SOURCE_PANEL_TOGGLE("keep bg", &block.keep_bg);
gui_rec_buttonrow step1_row = {2, picwave_panel_step_pic1, source_panel_prev_next};
gui_rec_buttonrow step2_row = {2, picwave_panel_step_pic2, source_panel_prev_next};
// The 99 holds only until picwave_panel sets the real upper bound; -4 admits the four channel
// frames.
gui_rec_number pic1_number = source_panel_number("", -4, 99, &block.pic1, "^HELP^");
gui_rec_number pic2_number = source_panel_number("", -4, 99, &block.pic2, "^HELP^");
gui_rec_button colour_button = {"col", picwave_panel_take_colour, ""};

const auto rows = source_panel_rows_across<9>(bars, {
    {widget_fader, 6, 12, 0, &bars[9]},
    {widget_fader, 26, 12, 0, &bars[10]},
    {widget_fader, 31, 12, 0, &bars[11]},
    {widget_fader, 36, 12, 0, &bars[12]},
    {widget_fader, 41, 12, 0, &bars[13]},
    {widget_toggle, 1, 11, 0, &overlay_toggle},
    {widget_toggle, 1, 10, 0, &keep_toggle},
    {widget_buttonrow, 20, 10, 0, &step1_row},
    {widget_number, 30, 10, 0, &pic1_number},
    {widget_buttonrow, 20, 11, 0, &step2_row},
    {widget_number, 30, 11, 0, &pic2_number},
    {widget_button, 43, 21, 0, &colour_button},
    {widget_end, 0, 0, 0, nullptr},
});

}  // namespace

void picwave_panel(int32_t index)
{
    // Both numbers take their upper bound from the table's size at this point: ten pictures allow
    // -4 to 9, an empty table -4 to -1, which leaves only the channel frames.
    source_panel_build_side(picwave_panels, index, "PICWAVE", rows, [](int32_t) {
        pic1_number.maximum = pic2_number.maximum = picwave_pictures.count() - 1;
    });
}
