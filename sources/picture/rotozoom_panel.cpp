// The rotozoom panels: the swinging blend level, and per layer a pad for
// the place, the turn (period, direction, angle and its swing) and the zoom
// with its swing.
#include "sources/picture/rotozoom_typer_panels.h"
#include "sources/picture/source_panel_steps.h"
#include "sources/picture/rotozoom.h"

// Ties on-screen controls to the fields of the rotozoom default block. The fader, pad and toggle
// records hold pointers into that block, the layout table places those records on a grid, and the
// builder hands the table to the shared panel code. Both panel indexes use the same table, so
// either side edits the same values.
gui_panel rotozoom_panels[2];

namespace {

// The block has static storage, so the field addresses kept in the records below stay valid for
// the whole run.
rotozoom_params &block = rotozoom_default_block;

gui_rec_fader level_bars[3] = {
    source_panel_fader("al", 2, 8, 0, 255, &block.alfa),
    source_panel_fader("aT", 2, 8, 0, 50000, &block.alfa_t),
    source_panel_fader("aA", 2, 8, 0, 255, &block.alfa_a),
};

// One layer's row of the table: its pad, direction and seven bars.
struct layer_records {
    gui_rec_xypad pad;
    gui_rec_toggle dir;
    // LAYER_ROWS picks these by position, so reordering them moves the bars on screen.
    gui_rec_fader bars[7];
};
// i selects the element in the block's paired arrays; x and y come in separately because the block
// keeps the places as single fields, x1 to y2.
layer_records layer_of(int i, int32_t *x, int32_t *y, gui_rec_toggle dir)
{
    return {source_panel_pad(65, -1024, 1024, -1024, 1024, 0, 0, x, y, source_panel_pad_cross),
            dir,
            {source_panel_fader("anp", 3, 8, 0, 100000, &block.anp[i]), source_panel_fader("rot", 3, 8, 0, 256, &block.ans[i]),
             source_panel_fader("ant", 3, 8, 0, 50000, &block.ant[i]), source_panel_fader("ans", 3, 8, 0, 256, &block.ana[i]),
             source_panel_fader("zms", 3, 8, 1, 256, &block.zms[i]), source_panel_fader("zmt", 3, 8, 0, 50000, &block.zmt[i]),
             source_panel_fader("zms", 3, 8, 0, 256, &block.zma[i])}};
}
layer_records layers[2] = {
    layer_of(0, &block.x1, &block.y1, SOURCE_PANEL_TOGGLE("dir1", &block.adir[0])),
    layer_of(1, &block.x2, &block.y2, SOURCE_PANEL_TOGGLE("dir2", &block.adir[1])),
};

// Layer i's nine rows from grid row y: the toggle sits at y + 9, so layer 1 at 0 ends on row 9 and
// layer 2 starts at 10. The last row has no comma; the place of use adds it.
#define LAYER_ROWS(i, y)                                                                                    \
    {widget_pad, 1, y, 0, &layers[i].pad}, {widget_fader, 10, y, 0, &layers[i].bars[0]},                    \
        {widget_toggle, 10, y + 9, 0, &layers[i].dir}, {widget_fader, 14, y, 0, &layers[i].bars[1]},          \
        {widget_fader, 18, y, 0, &layers[i].bars[2]}, {widget_fader, 22, y, 0, &layers[i].bars[3]},           \
        {widget_fader, 26, y, 0, &layers[i].bars[4]}, {widget_fader, 30, y, 0, &layers[i].bars[5]},           \
        {widget_fader, 34, y, 0, &layers[i].bars[6]}

const gui_layout_entry layout[] = {
    {widget_canvas, 0, 0, 0, &source_panel_background},
    {widget_fader, 38, 0, 0, &level_bars[0]},
    {widget_fader, 41, 0, 0, &level_bars[1]},
    {widget_fader, 44, 0, 0, &level_bars[2]},
    LAYER_ROWS(0, 0),
    LAYER_ROWS(1, 10),
    {widget_end, 0, 0, 0, nullptr},
};

}  // namespace

void rotozoom_panel(int32_t index)
{
    source_panel_build_side(rotozoom_panels, index, "BLACK", layout);
}
