// The picslicer panels: the slice sizes and their sines, the picture
// stepper, direction and skip, the offsets and levels of both drifts, and
// the overlay.
#include "sources/picture/picslicer.h"
#include "sources/picture/rotozoom_typer_panels.h"
#include "sources/picture/source_panel_steps.h"

#include "gui/gui_button.h"

// Builds the picslicer panel from widget records that point into picslicer_default_block. The
// upper bars and the controls beneath them shape the slices; the lower bars move and push the two
// grids of the overlay mesh. Both panel slots share one layout and so edit the same values. The
// picture step and the colour are handled by callbacks.
gui_panel picslicer_panels[2];

namespace {

picslicer_params &block = picslicer_default_block;

// PANEL_NINE_BARS places the bars from this array, so its length and order belong to the layout.
gui_rec_fader top_bars[9] = {
    source_panel_fader("size", 4, 8, 1, 320, &block.v1),   source_panel_fader("sizs", 4, 8, 1, 10000, &block.v2),
    source_panel_fader("siza", 4, 8, 1, 320, &block.v3),   source_panel_fader("sizm", 4, 8, 0, 4000, &block.v4),
    source_panel_fader("sin1", 4, 8, 1, 20000, &block.v5), source_panel_fader("mul1", 4, 8, 1, 4000, &block.v6),
    source_panel_fader("sin2", 4, 8, 1, 20000, &block.v7), source_panel_fader("mul2", 4, 8, 1, 4000, &block.v8),
    source_panel_fader("shds", 4, 8, 1, 128, &block.v9),
};
const gui_buttonrow_entry step_entries[] = {{0, 0, "<<", ""}, {2, 0, ">>", ""}};
gui_rec_buttonrow step_row = {2, picslicer_panel_step_photo, step_entries};
gui_rec_toggle shade_toggle = SOURCE_PANEL_TOGGLE("sh", &block.shade);
gui_rec_toggle h_toggle = SOURCE_PANEL_TOGGLE("H", &block.dir_h);
gui_rec_toggle v_toggle = SOURCE_PANEL_TOGGLE("V", &block.dir_v);
// 0 and 1 both draw each slice. An offset of skip or more repeats the pattern: with skip 4, an
// offset of 5 acts like 1.
gui_rec_fader skip_bar = source_panel_hfader("sk", 4, 0, 8, &block.skip);
gui_rec_fader skip_add_bar = source_panel_hfader("sa", 4, 0, 8, &block.skip_add);
gui_rec_fader photo_alfa_bar = source_panel_hfader("pal", 8, 0, 255, &block.photo_alfa);
// The first four bars serve grid a, the next four grid b. A level of 1024 moves a point under
// white by 1024 * 19 / 256 = 76 pixels; a negative level pushes it the other way.
gui_rec_fader drift_bars[9] = {
    source_panel_fader("p x", 4, 8, -128, 128, &block.pos_x),      source_panel_fader("p y", 4, 8, -128, 128, &block.pos_y),
    source_panel_fader("l x", 4, 8, -1024, 1024, &block.level_x),  source_panel_fader("l y", 4, 8, -1024, 1024, &block.level_y),
    source_panel_fader("p2x", 4, 8, -128, 128, &block.pos2_x),     source_panel_fader("p2y", 4, 8, -128, 128, &block.pos2_y),
    source_panel_fader("l2x", 4, 8, -1024, 1024, &block.level2_x), source_panel_fader("l2y", 4, 8, -1024, 1024, &block.level2_y),
    source_panel_fader("alfa", 4, 8, 0, 255, &block.overlay_alfa),
};
gui_rec_toggle keep_toggle = SOURCE_PANEL_TOGGLE("kb", &block.keep_bg);
gui_rec_toggle plane_toggle = SOURCE_PANEL_TOGGLE("3dplane", &block.overlay);
// The top value, 255, turns the darkening pass off altogether.
gui_rec_fader levels_bar = source_panel_hfader("lvl", 8, 0, 255, &block.levels);
gui_rec_button colour_button = {"col", picslicer_panel_take_colour, ""};

const gui_layout_entry layout[] = {
    {widget_canvas, 0, 0, 0, &source_panel_background},
    PANEL_NINE_BARS(top_bars, 0),
    {widget_buttonrow, 1, 10, 0, &step_row},
    {widget_toggle, 6, 10, 0, &shade_toggle},
    {widget_toggle, 12, 10, 0, &h_toggle},
    {widget_toggle, 16, 10, 0, &v_toggle},
    {widget_fader, 34, 10, 0, &skip_bar},
    {widget_fader, 41, 10, 0, &skip_add_bar},
    {widget_fader, 23, 10, 0, &photo_alfa_bar},
    PANEL_NINE_BARS(drift_bars, 12),
    {widget_toggle, 1, 21, 0, &keep_toggle},
    {widget_toggle, 7, 21, 0, &plane_toggle},
    {widget_fader, 23, 21, 0, &levels_bar},
    {widget_button, 43, 21, 0, &colour_button},
    {widget_end, 0, 0, 0, nullptr},
};

}  // namespace

void picslicer_panel(int32_t index)
{
    // There is no picture number box here, so no limit needs refreshing; the paint step clamps the
    // index itself.
    source_panel_build_side(picslicer_panels, index, "BLACK", layout);
}
