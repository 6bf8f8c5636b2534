// The genetron source's panel: type and grid numbers, the speed, cross
// and rotation pads, the size and row bars, the switches, the two picture
// choices with their steppers and the colour.
//
// Threads: the thread that owns the screen.
#include "sources/picture/genetron.h"
#include "sources/picture/picture_panels.h"
#include "sources/picture/source_panel_steps.h"

#include "gui/gui_button.h"
#include "gui/gui_colour.h"

// Binds a set of widgets straight to the fields of the genetron source's default block, so the
// controls and the source share one copy of each value. The widget records hold a pointer, a range
// and a label, and one layout table places them for both sides. genetron_panel builds the side
// asked for and brings the picture limits up to date with the loaded table, which is filled long
// after these records are initialised.
gui_panel genetron_panels[2];

namespace {

// The records below keep addresses inside this block. genetron_defaults rewrites it in place, so
// they stay good after a reset; moving the block to other storage would break them.
genetron_params &block = genetron_default_block;

gui_rec_number type_number = source_panel_number("-type", 0, 2, &block.type);
// The largest grid, 64 by 32, has 2048 cells, exactly genetron_particles, so in type 2 each cell
// can have a particle of its own.
gui_rec_number len_x_number = source_panel_number("-len x", 1, 64, &block.len_x);
gui_rec_number len_y_number = source_panel_number("-len y", 1, 32, &block.len_y);
// Much narrower than the -512 to 512 a saved line may hold, for fine control: 32 is an eighth of a
// pixel per unit of byte value.
gui_rec_xypad speed_pad =
    source_panel_pad(33, -32, 32, -32, 32, 0, 0, &block.pos_xspeed, &block.pos_yspeed, nullptr);
gui_rec_fader bars[6] = {
    source_panel_fader("sx", 2, 8, 1, 512, &block.size_x),
    source_panel_fader("sy", 2, 8, 1, 512, &block.size_y),
    source_panel_fader("rl", 2, 8, 1, 256, &block.row_len),
    source_panel_fader("rw", 2, 8, 1, 64, &block.row_wid),
    source_panel_fader("al", 2, 8, 0, 255, &block.alfa),
    source_panel_fader("sc", 2, 8, 0, 1024, &block.scale),
};
gui_rec_xypad cross_pads[3] = {
    source_panel_pad(65, -512, 512, -512, 512, 0, 0, &block.cross_x, &block.cross_y, source_panel_pad_cross),
    source_panel_pad(65, -512, 512, -512, 512, 0, 0, &block.cross2_x, &block.cross2_y, source_panel_pad_cross),
    source_panel_pad(65, -512, 512, -512, 512, 512, 0, &block.cross3_x, &block.cross3_y, source_panel_pad_cross),
};
// rot_zrnd starts at 1 because the paint takes a remainder by it. At 1 that remainder is 0, so
// with rot_zpos 128 every tile gets the same depth, 129.
gui_rec_xypad rot_pads[4] = {
    source_panel_pad(33, -256, 256, -256, 256, 0, 0, &block.rot_ang1, &block.rot_ang2, nullptr),
    source_panel_pad(33, -256, 256, 1, 512, 0, 256, &block.rot_ang3, &block.rot_zrnd, nullptr),
    source_panel_pad(33, 250, 40000, 250, 40000, 10000, 10000, &block.rot_time1, &block.rot_time2, nullptr),
    source_panel_pad(33, 250, 40000, 0, 256, 10000, 128, &block.rot_time3, &block.rot_zpos, nullptr),
};
gui_rec_toggle clear_toggle = SOURCE_PANEL_TOGGLE("clear", &block.clear_bg);
gui_rec_toggle keep_toggle = SOURCE_PANEL_TOGGLE("keep bg", &block.keep_bg);
gui_rec_buttonrow step1_row = {2, genetron_panel_step_pic1, source_panel_prev_next};
gui_rec_buttonrow step2_row = {2, genetron_panel_step_pic2, source_panel_prev_next};
gui_rec_number pic1_number = source_panel_number("", -4, 99, &block.pic1, "^HELP^");
gui_rec_number pic2_number = source_panel_number("", -4, 99, &block.pic2, "^HELP^");
gui_rec_colour colour = source_panel_colour(&block.col_r, &block.col_g, &block.col_b, "");

const gui_layout_entry rows[] = {
    {widget_canvas, 0, 0, 0, &source_panel_background},
    {widget_number, 1, 0, 0, &type_number},
    {widget_number, 1, 2, 0, &len_x_number},
    {widget_number, 1, 3, 0, &len_y_number},
    {widget_pad, 1, 5, 0, &speed_pad},
    {widget_fader, 11, 1, 0, &bars[0]},
    {widget_fader, 14, 1, 0, &bars[1]},
    {widget_fader, 18, 1, 0, &bars[2]},
    {widget_fader, 21, 1, 0, &bars[3]},
    {widget_pad, 25, 1, 0, &cross_pads[0]},
    {widget_pad, 35, 1, 0, &cross_pads[1]},
    {widget_pad, 35, 10, 0, &cross_pads[2]},
    {widget_pad, 10, 12, 0, &rot_pads[0]},
    {widget_pad, 15, 12, 0, &rot_pads[1]},
    {widget_pad, 10, 17, 0, &rot_pads[2]},
    {widget_pad, 15, 17, 0, &rot_pads[3]},
    {widget_fader, 1, 13, 0, &bars[4]},
    {widget_fader, 4, 13, 0, &bars[5]},
    {widget_toggle, 1, 11, 0, &clear_toggle},
    {widget_toggle, 1, 10, 0, &keep_toggle},
    {widget_buttonrow, 20, 12, 0, &step1_row},
    {widget_number, 30, 12, 0, &pic1_number},
    {widget_buttonrow, 20, 13, 0, &step2_row},
    {widget_number, 30, 13, 0, &pic2_number},
    {widget_colour, 30, 15, 0, &colour},
    {widget_end, 0, 0, 0, nullptr},
};

}  // namespace

void genetron_panel(int32_t index)
{
    source_panel_build_side(genetron_panels, index, "genetron", rows, [](int32_t) {
        // Replaces the 99 the records start with: 12 pictures give a maximum of 11, and an empty
        // table gives -1, leaving only the negative choices.
        pic1_number.maximum = pic2_number.maximum = genetron_pictures.count() - 1;
    });
}
