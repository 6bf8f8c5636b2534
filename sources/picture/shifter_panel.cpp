// The shifter source's panel: the shift pad with its resets, the fade and
// smoothing bars, the numbers and switches, and the side's preview.
//
// Threads: the thread that owns the screen.
#include "sources/picture/picture_panels.h"
#include "sources/picture/shifter.h"
#include "sources/picture/source_panel_steps.h"

#include "gui/gui.h"
#include "gui/gui_button.h"

// Describes the shifter's panel as tables of widget records and builds one such panel per side.
// The pad, bars, numbers and switches hold pointers into the one shared default block, so both
// sides edit the same values. shifter_panel hands the table to source_panel_build_side together
// with a step that prepares that side's preview picture. The preview tick stamps the preview
// record with the current repaint count, and shifter_free_panels gives back the panels and then
// the pictures.
gui_panel shifter_panels[2];
picture shifter_preview[2];

namespace {

shifter_params &block = shifter_default_block;

gui_rec_callback preview_tick = {2, shifter_panel_preview_tick};
gui_rec_xypad shift_pad = source_panel_pad(65, -64, 64, -64, 64, 0, 0, &block.shift_x, &block.shift_y,
                                           source_panel_pad_cross);
const gui_buttonrow_entry reset_entries[] = {
    {0, 0, "~165~~135~rst~134~", ""},
    {0, 1, "~165~~135~r~134~", ""},
    {0, 2, "~165~~135~r~134~", ""},
};
gui_rec_buttonrow reset_row = {3, shifter_panel_reset, reset_entries};
// With the block's (64 - value) / 64 scale, 0 keeps the full extra shift, 48 leaves a quarter of
// it and 64 removes it.
gui_rec_fader damping_bar = source_panel_fader("", 3, 4, 0, 64, &block.shift_damping);
gui_rec_fader fade_bar = source_panel_fader("", 3, 4, 0, 127, &block.fade_speed);
// Each panel's copy points at its own side's preview (set at build).
gui_rec_picture preview = {nullptr, "^HELP^", nullptr, nullptr, 0};
gui_rec_number numbers[6] = {
    source_panel_number("~169~~167~~167~~170~shift x", -64, 64, &block.shift_x),
    source_panel_number("~169~~167~~167~~170~shift y", -64, 64, &block.shift_y),
    source_panel_number("~169~~167~~167~~170~fade", 0, 238, &block.fade_speed),
    source_panel_number("~169~~167~~167~~170~smooth", 0, 64, &block.shift_damping),
    source_panel_number("~169~~167~~167~~170~clear", 0, 32, &block.clear_count),
    source_panel_number("~169~~167~~167~~170~satur", 0, 32, &block.fade_satur),
};
gui_rec_toggle fire_toggle = SOURCE_PANEL_TOGGLE("fire", &block.fire);
gui_rec_toggle twirl_toggle = SOURCE_PANEL_TOGGLE("twirl", &block.twirl);
gui_rec_toggle shift_toggle = SOURCE_PANEL_TOGGLE("shift", &block.shift);

// The widget_end entry closes the table and has to stay last.
const gui_layout_entry rows[] = {
    {widget_canvas, 0, 0, 0, &source_panel_background},
    {widget_callback, 0, 0, 0, &preview_tick},
    {widget_pad, 5, 0, 0, &shift_pad},
    {widget_buttonrow, 13, 5, 0, &reset_row},
    {widget_fader, 14, 0, 0, &damping_bar},
    {widget_fader, 1, 0, 0, &fade_bar},
    {widget_picture, 1, 9, 0, &preview},
    {widget_number, 20, 0, 0, &numbers[0]},
    {widget_number, 20, 1, 0, &numbers[1]},
    {widget_number, 20, 3, 0, &numbers[2]},
    {widget_number, 20, 4, 0, &numbers[3]},
    {widget_number, 20, 6, 0, &numbers[4]},
    {widget_number, 20, 7, 0, &numbers[5]},
    {widget_toggle, 21, 9, 0, &fire_toggle},
    {widget_toggle, 20, 10, 0, &twirl_toggle},
    {widget_toggle, 20, 11, 0, &shift_toggle},
    {widget_end, 0, 0, 0, nullptr},
};

}  // namespace

void shifter_panel(int32_t index)
{
    source_panel_build_side(shifter_panels, index, "SHIFTER", rows, [](int32_t index) {
        source_panel_side_picture(shifter_preview[index], source_panel_preview_width, source_panel_preview_height,
                                  true);
        // One record serves both sides, so it is pointed at this side's picture during the build;
        // otherwise it would still hold null or the other side's picture.
        preview.pic = &shifter_preview[index];
    });
}

void shifter_free_panels()
{
    // The panels go first because their preview records point at the pictures released below.
    source_panel_release_both(shifter_panels);
    for (picture &p : shifter_preview)
        gfx_picture_release(&p);
}

void shifter_panel_preview_tick(uint8_t, gui_rec_callback *)
{
    preview.repaint = gui_repaint_count;
}
