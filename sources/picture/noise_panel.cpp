// The noise source's panel: the scroll and drift bars (the scroll ranges
// follow the frame height), the blur bars, the switches, the picture
// choice and the two ">r<" resets.
//
// Threads: the thread that owns the screen.
#include "sources/picture/noise.h"
#include "sources/picture/picture_panels.h"
#include "sources/picture/source_panel_steps.h"

#include "core/core_state.h"
#include "gui/gui_button.h"

gui_panel noise_panels[2];

namespace {

noise_params &block = noise_default_block;

gui_rec_fader bars[10] = {
    source_panel_fader("add ", 4, 8, 1, 1, &block.attr_add),
    source_panel_fader("addw", 4, 8, 0, 0, &block.attr_addw),
    source_panel_fader("hadd", 4, 8, -1024, 1024, &block.attr_hadd),
    source_panel_fader("hfrq", 4, 8, 1, 10000, &block.attr_hadd_freq),
    source_panel_fader("hamp", 4, 8, 0, 1024, &block.attr_hadd_amp),
    source_panel_fader("hrnd", 4, 8, 0, 16384, &block.attr_hadd_rand),
    source_panel_fader("lrnd", 4, 8, 0, 16384, &block.attr_hadd_rand_line),
    source_panel_fader("ladd", 4, 8, 0, 255, &block.attr_hadd_line),
    source_panel_fader("blur", 4, 8, 0, 127, &block.attr_blur),
    source_panel_fader("brnd", 4, 8, 0, 127, &block.attr_blur_rand),
};
gui_rec_toggle static_toggle = SOURCE_PANEL_TOGGLE("static", &block.attr_static);
gui_rec_toggle solid_toggle = SOURCE_PANEL_TOGGLE("solid", &block.attr_solid);
gui_rec_toggle burn_toggle = SOURCE_PANEL_TOGGLE("burn", &block.attr_blur_type);
gui_rec_number pic_number = source_panel_number("-PIC", -4, 99, &block.pic, "^HELP^");
const gui_buttonrow_entry reset_entries[] = {
    {0, 0, ">r<", ""},
    {5, 0, ">r<", ""},
};
gui_rec_buttonrow reset_row = {2, noise_panel_reset, reset_entries};

const auto rows = source_panel_rows_across<8>(bars, {
    {widget_fader, 31, 10, 0, &bars[8]},
    {widget_fader, 36, 10, 0, &bars[9]},
    {widget_toggle, 1, 10, 0, &static_toggle},
    {widget_toggle, 2, 11, 0, &solid_toggle},
    {widget_toggle, 20, 17, 0, &burn_toggle},
    {widget_number, 20, 10, 0, &pic_number},
    {widget_buttonrow, 6, 9, 0, &reset_row},
    {widget_end, 0, 0, 0, nullptr},
});

}  // namespace

void noise_panel(int32_t index)
{
    source_panel_build_side(noise_panels, index, "NOISE", rows, [](int32_t) {
        // The scroll follows the frame height; the choice the pictures held.
        bars[0].maximum = 4 * y_res;
        bars[1].minimum = -4 * y_res;
        bars[1].maximum = 4 * y_res;
        pic_number.maximum = noise_pictures.count() - 1;
    });
}
