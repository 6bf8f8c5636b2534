// The picliner source's panel: the streak and opacity bars, the
// directions and the picture stepper.
//
// Threads: the thread that owns the screen.
#include "sources/picture/picliner.h"
#include "sources/picture/picture_panels.h"
#include "sources/picture/source_panel_steps.h"

#include "gui/gui_button.h"

// Lays out the controls that edit picliner_default_block in place. Each bar and toggle holds the
// address of one field, and a single table of rows places them all for either of the two panels.
// The source's handler passes picliner_panel on when panels are to be built, and releases both
// panels on msg_free.
gui_panel picliner_panels[2];

namespace {

// The block is a global that a reset refills in place, so the addresses taken below stay good.
picliner_params &block = picliner_default_block;

// The two numbers after each address-free label match the spacing in the rows: bars with a 3 stand
// four columns apart, those with a 2 three apart. The limits bind only the bars; loaded lines have
// their own.
gui_rec_fader bars[16] = {
    source_panel_fader("cnt", 3, 8, 1, 64, &block.v1),
    source_panel_fader("spd", 3, 8, 1, 10000, &block.v2),
    source_panel_fader("sin", 3, 8, 1, 20000, &block.v3),
    source_panel_fader("sam", 3, 8, 0, 640, &block.v4),
    source_panel_fader("sml", 3, 8, 0, 2000, &block.v5),
    source_panel_fader("x+", 3, 8, 1, 4000, &block.v6),
    source_panel_fader("x+*", 3, 8, 1, 20000, &block.v7),
    source_panel_fader("tps", 3, 8, 1, 20000, &block.v8),
    source_panel_fader("pos", 3, 8, 0, 512, &block.v9),
    source_panel_fader("m", 2, 8, 0, 2000, &block.v9_m),
    source_panel_fader("s", 2, 8, 1, 20000, &block.v9_s),
    source_panel_fader("a", 2, 8, 0, 2000, &block.v9_a),
    source_panel_fader("al", 2, 8, 0, 255, &block.v10),
    source_panel_fader("at", 2, 8, 1, 20000, &block.v11),
    source_panel_fader("aa", 2, 8, 0, 255, &block.v12),
    source_panel_fader("mm", 2, 8, 0, 10000, &block.v13),
};
gui_rec_toggle toggles[5] = {
    SOURCE_PANEL_TOGGLE("keep bg", &block.keep_bg), SOURCE_PANEL_TOGGLE("hor", &block.hor),
    SOURCE_PANEL_TOGGLE("ver", &block.ver),         SOURCE_PANEL_TOGGLE("dirH", &block.dirh),
    SOURCE_PANEL_TOGGLE("dirV", &block.dirv),
};
gui_rec_buttonrow step_row = {2, picliner_panel_step_photo, source_panel_prev_next};

// Entries name bars and toggles by index, so inserting one in either array shifts every later
// control unless these rows change with it. The widget_end entry closes the table.
const gui_layout_entry rows[] = {
    {widget_canvas, 0, 0, 0, &source_panel_background},
    {widget_fader, 1, 0, 0, &bars[0]},
    {widget_fader, 5, 0, 0, &bars[1]},
    {widget_fader, 9, 0, 0, &bars[2]},
    {widget_fader, 13, 0, 0, &bars[3]},
    {widget_fader, 17, 0, 0, &bars[4]},
    {widget_fader, 21, 0, 0, &bars[5]},
    {widget_fader, 25, 0, 0, &bars[6]},
    {widget_fader, 29, 0, 0, &bars[7]},
    {widget_fader, 33, 0, 0, &bars[8]},
    {widget_fader, 37, 0, 0, &bars[9]},
    {widget_fader, 40, 0, 0, &bars[10]},
    {widget_fader, 43, 0, 0, &bars[11]},
    {widget_fader, 21, 12, 0, &bars[12]},
    {widget_fader, 24, 12, 0, &bars[13]},
    {widget_fader, 27, 12, 0, &bars[14]},
    {widget_fader, 30, 12, 0, &bars[15]},
    {widget_toggle, 1, 10, 0, &toggles[0]},
    {widget_toggle, 1, 12, 0, &toggles[1]},
    {widget_toggle, 1, 14, 0, &toggles[2]},
    {widget_toggle, 1, 16, 0, &toggles[3]},
    {widget_toggle, 1, 18, 0, &toggles[4]},
    {widget_buttonrow, 20, 10, 0, &step_row},
    {widget_end, 0, 0, 0, nullptr},
};

}  // namespace

// Index picks one of the two panels, so it must be 0 or 1. Both sides use the same rows and
// therefore edit the same values.
void picliner_panel(int32_t index)
{
    source_panel_build_side(picliner_panels, index, "BLACK", rows);
}
