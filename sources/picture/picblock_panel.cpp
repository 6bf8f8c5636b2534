// The picblock source's panel: the block and opacity bars, the switches
// and the picture choice with its stepper.
//
// Threads: the thread that owns the screen.
#include "sources/picture/picblock.h"
#include "sources/picture/picture_panels.h"
#include "sources/picture/source_panel_steps.h"

#include "gui/gui_button.h"

// Each widget here holds a pointer straight into picblock_default_block, so moving a bar or a
// switch changes that block with no apply step between. The widget records and the row table are
// built once at start-up, and picblock_panel lays them out for the side it is given. Both sides
// share the same records, so they show the same values.
gui_panel picblock_panels[2];

namespace {

picblock_params &block = picblock_default_block;

// Entry i edits v[i], the order the row table relies on: the first nine go in as a group, and bars
// 9 to 11 are placed by rows of their own.
gui_rec_fader bars[12] = {
    source_panel_fader("wid", 4, 8, 1, 512, &block.v[0]),
    source_panel_fader("hei", 4, 8, 1, 512, &block.v[1]),
    source_panel_fader("rndw", 4, 8, 1, 512, &block.v[2]),
    source_panel_fader("rndh", 4, 8, 1, 512, &block.v[3]),
    source_panel_fader("w+", 4, 8, 1, 512, &block.v[4]),
    source_panel_fader("h+", 4, 8, 1, 512, &block.v[5]),
    source_panel_fader("w+sn", 4, 8, 0, 1000, &block.v[6]),
    source_panel_fader("h+sn", 4, 8, 0, 1000, &block.v[7]),
    source_panel_fader("spd", 4, 8, 1, 1000, &block.v[8]),
    source_panel_fader("alfa", 4, 8, 0, 255, &block.v[9]),
    source_panel_fader("atim", 4, 8, 1, 2000, &block.v[10]),
    source_panel_fader("aamp", 4, 8, 0, 255, &block.v[11]),
};
gui_rec_toggle toggles[6] = {
    SOURCE_PANEL_TOGGLE("keep bg", &block.keep_bg), SOURCE_PANEL_TOGGLE("fade pic", &block.fade_pic),
    SOURCE_PANEL_TOGGLE("shad", &block.shad),       SOURCE_PANEL_TOGGLE("shadir", &block.shad_dir),
    SOURCE_PANEL_TOGGLE("clear bg", &block.clear_bg), SOURCE_PANEL_TOGGLE("round", &block.round),
};
gui_rec_buttonrow step_row = {2, picblock_panel_step_photo, source_panel_prev_next};
gui_rec_number photo_number = source_panel_number("", -4, 99, &block.photo, "^HELP^");

const auto rows = source_panel_rows_across<9>(bars, {
    {widget_fader, 41, 10, 0, &bars[9]},
    {widget_fader, 36, 10, 0, &bars[10]},
    {widget_fader, 31, 10, 0, &bars[11]},
    {widget_toggle, 1, 10, 0, &toggles[0]},
    {widget_toggle, 1, 12, 0, &toggles[1]},
    {widget_toggle, 1, 14, 0, &toggles[2]},
    {widget_toggle, 1, 16, 0, &toggles[3]},
    {widget_toggle, 1, 18, 0, &toggles[4]},
    {widget_toggle, 1, 20, 0, &toggles[5]},
    {widget_buttonrow, 20, 10, 0, &step_row},
    {widget_number, 20, 11, 0, &photo_number},
    {widget_end, 0, 0, 0, nullptr},
});

}  // namespace

void picblock_panel(int32_t index)
{
    // The highest photo is set again at each build, because the list can grow after start-up.
    // Twelve pictures give 11; an empty list gives -1, leaving just the negative choices.
    source_panel_build_side(picblock_panels, index, "PICBLOCK", rows, [](int32_t) {
        photo_number.maximum = picblock_pictures.count() - 1;
    });
}
