// vecwrl's panel "BLACK": the view and wobble faders, the tilt and depth
// used while no camera path is followed, the background and path toggles,
// the outline's opacity and fade, and the position and colour buttons.
//
// Threads: the thread that owns the screen (builds and callbacks); the
// handler builds on the engine thread, outside rendering.
#include "sources/generative/vecwrl.h"

#include "core/log.h"
#include "gui/pages/tools.h"
#include "sources/picture/source_panel.h"

#include <algorithm>

namespace {

gui_panel vecwrl_panels[2];

vecwrl_params &block = vecwrl_default_block;

gui_rec_fader faders[] = {
    source_panel_fader("stln", 4, 8, 0, 720, &block.v1),
    source_panel_fader("stla", 4, 8, 1, 360, &block.v2),
    source_panel_fader("zoom", 4, 8, 1, 1024, &block.v3),
    source_panel_fader("sln", 4, 8, 1, 20000, &block.v4),
    source_panel_fader("sam", 4, 8, 1, 90, &block.v5),
    source_panel_fader("slo", 4, 8, 1, 20000, &block.v6),
    source_panel_fader("sam", 4, 8, 1, 90, &block.v7),
    source_panel_fader("szm", 4, 8, 1, 20000, &block.v8),
    source_panel_fader("sam", 4, 8, 1, 90, &block.v9),
    source_panel_fader("zed", 4, 8, 0, 640, &block.depth),
    source_panel_fader("r-y", 4, 8, -512, 512, &block.tilt_x),
    source_panel_fader("r-x", 4, 8, -512, 512, &block.tilt_y),
};
gui_rec_fader bars[] = {
    source_panel_hfader("alfa", 8, 0, 255, &block.alfa),
    source_panel_hfader(" lvl", 8, 0, 255, &block.levels),
};
gui_rec_toggle keep_bg = SOURCE_PANEL_TOGGLE("keep bg", &block.keep_bg);
gui_rec_toggle int_on = SOURCE_PANEL_TOGGLE("int on", &block.int_on);
gui_rec_button save_pos = {"save pos", vecwrl_panel_save_pos, ""};
gui_rec_button load_pos = {"load pos", vecwrl_panel_load_pos, ""};
gui_rec_button take_colour = {"col", vecwrl_panel_take_colour, ""};

const gui_layout_entry rows[] = {
    {widget_canvas, 0, 0, 0, &source_panel_background},
    {widget_fader, 1, 0, 0, &faders[0]},
    {widget_fader, 6, 0, 0, &faders[1]},
    {widget_fader, 11, 0, 0, &faders[2]},
    {widget_fader, 16, 0, 0, &faders[3]},
    {widget_fader, 21, 0, 0, &faders[4]},
    {widget_fader, 26, 0, 0, &faders[5]},
    {widget_fader, 31, 0, 0, &faders[6]},
    {widget_fader, 36, 0, 0, &faders[7]},
    {widget_fader, 41, 0, 0, &faders[8]},
    {widget_fader, 31, 10, 0, &faders[9]},
    {widget_fader, 36, 10, 0, &faders[10]},
    {widget_fader, 41, 10, 0, &faders[11]},
    {widget_toggle, 1, 10, 0, &keep_bg},
    {widget_toggle, 1, 16, 0, &int_on},
    {widget_fader, 6, 12, 0, &bars[0]},
    {widget_fader, 6, 14, 0, &bars[1]},
    {widget_button, 1, 20, 0, &save_pos},
    {widget_button, 10, 20, 0, &load_pos},
    {widget_button, 43, 21, 0, &take_colour},
    {widget_end, 0, 0, 0, nullptr},
};

void vecwrl_panel(int32_t index)
{
    source_panel_build_side(vecwrl_panels, index, "BLACK", rows);
}

}  // namespace

void vecwrl_panel_answer(source_ctx *ctx)
{
    source_panel_answer(ctx, vecwrl_panels, vecwrl_panel);
}

void vecwrl_panel_release()
{
    source_panel_release_both(vecwrl_panels);
}

// The six fields of an int.txt keyframe after its duration, to be copied
// from the log into the file.
void vecwrl_panel_save_pos()
{
    const vecwrl_params &p = vecwrl_default_block;
    engine_log("%d,%d,%d,%d,%d,%d", (int)p.v1, (int)p.v2, (int)p.v3, (int)p.tilt_x, (int)p.tilt_y, (int)p.depth);
}

void vecwrl_panel_load_pos()
{
    vecwrl_load_int();
}

void vecwrl_panel_take_colour()
{
    vecwrl_params &p = vecwrl_default_block;
    p.col_r = (uint8_t)panel_colours[0][0];
    p.col_g = (uint8_t)panel_colours[0][1];
    p.col_b = (uint8_t)panel_colours[0][2];
}
