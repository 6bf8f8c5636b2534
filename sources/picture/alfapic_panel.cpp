// The alfapic panels: per layer a pad for the scroll, its opacity, the
// timed path (rest, start, times, end), the swing, the turn, and the
// shared clear, smoothing, blend and level.
#include "sources/picture/alfapic_paint.h"
#include "sources/picture/rotozoom_typer_panels.h"
#include "sources/picture/source_panel_steps.h"

#include "gui/gui_button.h"

// Builds the two control panels with which an operator edits the alfapic parameter block. Each
// widget record holds a pointer to one field of alfapic_default_block, layer_of makes the records
// of one layer, and the layout table places them on a grid. alfapic_panel hands that table to the
// shared builder. Records and table are static, so the pointers between them stay valid for the
// program's life.
gui_panel alfapic_panels[2];

namespace {

alfapic_params &block = alfapic_default_block;

gui_rec_toggle clear_toggle = SOURCE_PANEL_TOGGLE("cb", &block.clear_bg);
gui_rec_toggle smooth_toggle = SOURCE_PANEL_TOGGLE("sm", &block.smooth);
gui_rec_toggle blend_toggle = SOURCE_PANEL_TOGGLE("blend", &block.blend_mode);
// The paint mixes the layers only for levels 1 to 254, so the two ends of this fader bypass the
// blend.
gui_rec_fader level_bar = source_panel_hfader("xf", 8, 0, 255, &block.level);

const gui_buttonrow_entry reset_entries[] = {
    {0, 0, "#09#>r<", ""}, {5, 0, "#09#>t<", ""}, {0, 11, "#09#>r<", ""}, {5, 11, "#09#>t<", ""}};
gui_rec_buttonrow reset_row = {4, alfapic_panel_reset_time, reset_entries};

// One layer's records; layer 2's y range of the path is half layer 1's.
struct layer_records {
    // The pad's middle, 512, is the neutral rotation centre in the paint.
    gui_rec_xypad pad;
    gui_rec_fader alfa;
    gui_rec_fader path[9];      // x y X Y I S E X Y
    gui_rec_toggle lin, on, roto;
    // The labelled faders are periods and the unlabelled ones the reach in pixels; a period of 0
    // stops that swing.
    gui_rec_fader swing[4];     // x+ . y+ .
    // ra and an count 1024 to a full turn, a+ and rt are periods with 0 for off, and sc shows the
    // natural size near 102.
    gui_rec_fader turn[5];      // ra a+ rt an sc
};
// Returns the records by value, which is sound because they point into the block and not at each
// other. The initialisers follow the field order of layer_records, and the path, swing and turn
// entries also follow the indexes used by the row macros, so a reordering has to be made in both
// places.
layer_records layer_of(int i, int32_t y_span, int32_t fade_max, gui_rec_toggle lin, gui_rec_toggle on,
                       gui_rec_toggle roto)
{
    alfapic_path &p = block.path[i];
    return {source_panel_pad(65, 0, 1024, 0, 1024, 512, 512, &block.x[i], &block.y[i], source_panel_pad_cross),
            source_panel_fader("a", 1, 8, 0, 255, &block.alfa[i]),
            {source_panel_fader("x", 1, 8, -4096, 4096, &p.xx), source_panel_fader("y", 1, 8, -y_span, y_span, &p.yy),
             source_panel_fader("X", 1, 8, -4096, 4096, &p.xxs), source_panel_fader("Y", 1, 8, -y_span, y_span, &p.yys),
             source_panel_fader("I", 1, 8, 0, 120000, &block.time_dur[i]),
             source_panel_fader("S", 1, 8, 0, 20000, &block.time_still[i]),
             source_panel_fader("E", 1, 8, 0, fade_max, &block.time_fade[i]),
             source_panel_fader("X", 1, 8, -4096, 4096, &p.xxe), source_panel_fader("Y", 1, 8, -y_span, y_span, &p.yye)},
            lin,
            on,
            roto,
            {source_panel_fader("x+", 1, 8, 0, 50000, &block.x_addt[i]), source_panel_fader("", 1, 8, 0, 512, &block.x_add[i]),
             source_panel_fader("y+", 1, 8, 0, 50000, &block.y_addt[i]), source_panel_fader("", 1, 8, 0, 512, &block.y_add[i])},
            {source_panel_fader("ra", 2, 8, 0, 1024, &block.roto_angle[i]),
             source_panel_fader("a+", 2, 8, 0, 50000, &block.roto_angle_add[i]),
             source_panel_fader("rt", 2, 8, 0, 50000, &block.roto_time[i]),
             source_panel_fader("an", 2, 8, 0, 1024, &block.roto_time_angle[i]),
             source_panel_fader("sc", 2, 8, 0, 1024, &block.roto_scale[i])}};
}
// The layout points at these elements, so this array has to be the one place where the records
// live.
layer_records layers[2] = {
    layer_of(0, 8192, 80000, SOURCE_PANEL_TOGGLE("lin", &block.int_lin[0]), SOURCE_PANEL_TOGGLE("on1", &block.on[0]),
             SOURCE_PANEL_TOGGLE("rot", &block.roto[0])),
    layer_of(1, 4096, 20000, SOURCE_PANEL_TOGGLE("lin", &block.int_lin[1]), SOURCE_PANEL_TOGGLE("on2", &block.on[1]),
             SOURCE_PANEL_TOGGLE("rot", &block.roto[1])),
};

// Places the nine path faders of layer i on row y at fixed columns. It has no trailing comma; the
// table adds it.
#define PATH_ROWS(i, y)                                                                                     \
    {widget_fader, 27, y, 0, &layers[i].path[0]}, {widget_fader, 28, y, 0, &layers[i].path[1]},               \
        {widget_fader, 30, y, 0, &layers[i].path[2]}, {widget_fader, 31, y, 0, &layers[i].path[3]},           \
        {widget_fader, 33, y, 0, &layers[i].path[4]}, {widget_fader, 35, y, 0, &layers[i].path[5]},           \
        {widget_fader, 37, y, 0, &layers[i].path[6]}, {widget_fader, 38, y, 0, &layers[i].path[7]},           \
        {widget_fader, 39, y, 0, &layers[i].path[8]}
#define SWING_ROWS(i, y)                                                                                    \
    {widget_fader, 41, y, 0, &layers[i].swing[0]}, {widget_fader, 42, y, 0, &layers[i].swing[1]},             \
        {widget_fader, 44, y, 0, &layers[i].swing[2]}, {widget_fader, 45, y, 0, &layers[i].swing[3]}
// The faders stand on row y and the two toggles on ty, ten rows further down in both uses.
#define TURN_ROWS(i, y, ty)                                                                                 \
    {widget_toggle, 1, ty, 0, &layers[i].on}, {widget_toggle, 8, ty, 0, &layers[i].roto},                     \
        {widget_fader, 12, y, 0, &layers[i].turn[0]}, {widget_fader, 15, y, 0, &layers[i].turn[1]},           \
        {widget_fader, 18, y, 0, &layers[i].turn[2]}, {widget_fader, 21, y, 0, &layers[i].turn[3]},           \
        {widget_fader, 24, y, 0, &layers[i].turn[4]}

// Layer 2 repeats the arrangement of layer 1 eleven rows lower. The widget_end entry closes the
// table and has to stay last.
const gui_layout_entry layout[] = {
    {widget_canvas, 0, 0, 0, &source_panel_background},
    {widget_toggle, 35, 21, 0, &clear_toggle},
    {widget_toggle, 41, 21, 0, &smooth_toggle},
    {widget_pad, 1, 0, 0, &layers[0].pad},
    {widget_fader, 10, 0, 0, &layers[0].alfa},
    {widget_pad, 1, 11, 0, &layers[1].pad},
    {widget_fader, 10, 11, 0, &layers[1].alfa},
    PATH_ROWS(0, 0),
    {widget_buttonrow, 27, 9, 0, &reset_row},
    {widget_toggle, 37, 9, 0, &layers[0].lin},
    {widget_toggle, 37, 20, 0, &layers[1].lin},
    SWING_ROWS(0, 0),
    PATH_ROWS(1, 11),
    SWING_ROWS(1, 11),
    TURN_ROWS(0, 0, 10),
    TURN_ROWS(1, 11, 21),
    {widget_toggle, 15, 21, 0, &blend_toggle},
    {widget_fader, 26, 21, 0, &level_bar},
    {widget_end, 0, 0, 0, nullptr},
};

}  // namespace

// Both panels come from the same table and records, so they show and change the same values.
void alfapic_panel(int32_t index)
{
    source_panel_build_side(alfapic_panels, index, "BLACK", layout);
}
