// The alfapic panels: per layer a pad for the scroll, its opacity, the
// timed path (rest, start, times, end), the swing, the turn, and the
// shared clear, smoothing, blend and level.
#include "sources/picture/alfapic_paint.h"
#include "sources/picture/picture_panel_records.h"
#include "sources/picture/rotozoom_typer_panels.h"
#include "sources/picture/source_panel_steps.h"

gui_panel alfapic_panels[2];

namespace {

alfapic_params &block = alfapic_default_block;

gui_rec_toggle clear_toggle = PANEL_TOGGLE("cb", block.clear_bg);
gui_rec_toggle smooth_toggle = PANEL_TOGGLE("sm", block.smooth);
gui_rec_toggle blend_toggle = PANEL_TOGGLE("blend", block.blend_mode);
gui_rec_fader level_bar = panel_hfader("xf", 8, 0, 255, &block.level);

const gui_buttonrow_entry reset_entries[] = {
    {0, 0, "#09#>r<", ""}, {5, 0, "#09#>t<", ""}, {0, 11, "#09#>r<", ""}, {5, 11, "#09#>t<", ""}};
gui_rec_buttonrow reset_row = {4, alfapic_panel_reset_time, reset_entries};

// One layer's records; layer 2's y range of the path is half layer 1's.
struct layer_records {
    gui_rec_xypad pad;
    gui_rec_fader alfa;
    gui_rec_fader path[9];      // x y X Y I S E X Y
    gui_rec_toggle lin, on, roto;
    gui_rec_fader swing[4];     // x+ . y+ .
    gui_rec_fader turn[5];      // ra a+ rt an sc
};
layer_records layer_of(int i, int32_t y_span, int32_t fade_max, gui_rec_toggle lin, gui_rec_toggle on,
                       gui_rec_toggle roto)
{
    alfapic_path &p = block.path[i];
    return {panel_pad(65, 0, 1024, 512, &block.x[i], &block.y[i], source_panel_pad_cross),
            panel_vfader("a", 1, 8, 0, 255, &block.alfa[i]),
            {panel_vfader("x", 1, 8, -4096, 4096, &p.xx), panel_vfader("y", 1, 8, -y_span, y_span, &p.yy),
             panel_vfader("X", 1, 8, -4096, 4096, &p.xxs), panel_vfader("Y", 1, 8, -y_span, y_span, &p.yys),
             panel_vfader("I", 1, 8, 0, 120000, &block.time_dur[i]),
             panel_vfader("S", 1, 8, 0, 20000, &block.time_still[i]),
             panel_vfader("E", 1, 8, 0, fade_max, &block.time_fade[i]),
             panel_vfader("X", 1, 8, -4096, 4096, &p.xxe), panel_vfader("Y", 1, 8, -y_span, y_span, &p.yye)},
            lin,
            on,
            roto,
            {panel_vfader("x+", 1, 8, 0, 50000, &block.x_addt[i]), panel_vfader("", 1, 8, 0, 512, &block.x_add[i]),
             panel_vfader("y+", 1, 8, 0, 50000, &block.y_addt[i]), panel_vfader("", 1, 8, 0, 512, &block.y_add[i])},
            {panel_vfader("ra", 2, 8, 0, 1024, &block.roto_angle[i]),
             panel_vfader("a+", 2, 8, 0, 50000, &block.roto_angle_add[i]),
             panel_vfader("rt", 2, 8, 0, 50000, &block.roto_time[i]),
             panel_vfader("an", 2, 8, 0, 1024, &block.roto_time_angle[i]),
             panel_vfader("sc", 2, 8, 0, 1024, &block.roto_scale[i])}};
}
layer_records layers[2] = {
    layer_of(0, 8192, 80000, PANEL_TOGGLE("lin", block.int_lin[0]), PANEL_TOGGLE("on1", block.on[0]),
             PANEL_TOGGLE("rot", block.roto[0])),
    layer_of(1, 4096, 20000, PANEL_TOGGLE("lin", block.int_lin[1]), PANEL_TOGGLE("on2", block.on[1]),
             PANEL_TOGGLE("rot", block.roto[1])),
};

#define PATH_ROWS(i, y)                                                                                     \
    {panel_fader, 27, y, 0, &layers[i].path[0]}, {panel_fader, 28, y, 0, &layers[i].path[1]},               \
        {panel_fader, 30, y, 0, &layers[i].path[2]}, {panel_fader, 31, y, 0, &layers[i].path[3]},           \
        {panel_fader, 33, y, 0, &layers[i].path[4]}, {panel_fader, 35, y, 0, &layers[i].path[5]},           \
        {panel_fader, 37, y, 0, &layers[i].path[6]}, {panel_fader, 38, y, 0, &layers[i].path[7]},           \
        {panel_fader, 39, y, 0, &layers[i].path[8]}
#define SWING_ROWS(i, y)                                                                                    \
    {panel_fader, 41, y, 0, &layers[i].swing[0]}, {panel_fader, 42, y, 0, &layers[i].swing[1]},             \
        {panel_fader, 44, y, 0, &layers[i].swing[2]}, {panel_fader, 45, y, 0, &layers[i].swing[3]}
#define TURN_ROWS(i, y, ty)                                                                                 \
    {panel_toggle, 1, ty, 0, &layers[i].on}, {panel_toggle, 8, ty, 0, &layers[i].roto},                     \
        {panel_fader, 12, y, 0, &layers[i].turn[0]}, {panel_fader, 15, y, 0, &layers[i].turn[1]},           \
        {panel_fader, 18, y, 0, &layers[i].turn[2]}, {panel_fader, 21, y, 0, &layers[i].turn[3]},           \
        {panel_fader, 24, y, 0, &layers[i].turn[4]}

const gui_layout_entry layout[] = {
    {panel_canvas, 0, 0, 0, &source_panel_background},
    {panel_toggle, 35, 21, 0, &clear_toggle},
    {panel_toggle, 41, 21, 0, &smooth_toggle},
    {panel_xypad, 1, 0, 0, &layers[0].pad},
    {panel_fader, 10, 0, 0, &layers[0].alfa},
    {panel_xypad, 1, 11, 0, &layers[1].pad},
    {panel_fader, 10, 11, 0, &layers[1].alfa},
    PATH_ROWS(0, 0),
    {panel_buttonrow, 27, 9, 0, &reset_row},
    {panel_toggle, 37, 9, 0, &layers[0].lin},
    {panel_toggle, 37, 20, 0, &layers[1].lin},
    SWING_ROWS(0, 0),
    PATH_ROWS(1, 11),
    SWING_ROWS(1, 11),
    TURN_ROWS(0, 0, 10),
    TURN_ROWS(1, 11, 21),
    {panel_toggle, 15, 21, 0, &blend_toggle},
    {panel_fader, 26, 21, 0, &level_bar},
    {panel_end, 0, 0, 0, nullptr},
};

}  // namespace

void alfapic_panel(int32_t index)
{
    if (index >= 0 && index <= 1)
        source_panel_build(alfapic_panels[index], "BLACK", layout, true);
}
