// The picplasma source's panel: the wave bars and the picture choice,
// whose stepper runs through the channel frames as well.
//
// Threads: the thread that owns the screen.
#include "sources/picture/picplasma.h"
#include "sources/picture/picture_panels.h"
#include "sources/picture/source_panel_steps.h"

#include "gui/gui_button.h"

gui_panel picplasma_panels[2];

namespace {

picplasma_params &block = picplasma_default_block;

gui_rec_fader bars[8] = {
    source_panel_fader("shtt", 4, 8, 1, 10000, &block.v1),
    source_panel_fader("shta", 4, 8, 1, 2048, &block.v2),
    source_panel_fader("add", 4, 8, 0, 64, &block.v3),
    source_panel_fader("sint", 4, 8, 1, 10000, &block.v4),
    source_panel_fader("snt2", 4, 8, 1, 10000, &block.v5),
    source_panel_fader("tmam", 4, 8, 0, 64, &block.v6),
    source_panel_fader("tam2", 4, 8, 0, 64, &block.v7),
    source_panel_fader("smul", 4, 8, 0, 1024, &block.v8),
};
gui_rec_buttonrow step_row = {2, picplasma_panel_step_pic, source_panel_prev_next};
gui_rec_number pic_number = source_panel_number("", -4, 99, &block.pic, "^HELP^");

const auto rows = source_panel_rows_across<8>(bars, {
    {widget_buttonrow, 20, 10, 0, &step_row},
    {widget_number, 20, 11, 0, &pic_number},
    {widget_end, 0, 0, 0, nullptr},
});

}  // namespace

void picplasma_panel(int32_t index)
{
    source_panel_build_side(picplasma_panels, index, "PICPLASMA", rows, [](int32_t) {
        pic_number.maximum = picplasma_pictures.count() - 1;
    });
}
