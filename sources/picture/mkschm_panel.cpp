// The mk-schm panels: the nine numbers of the render types, the scheme
// picture and the type stepper.
#include "sources/picture/mkschm.h"
#include "sources/picture/rotozoom_typer_panels.h"
#include "sources/picture/source_panel_steps.h"

#include "gui/gui_button.h"

// Binds the controls straight to the fields of mkschm_default_block, so an edit lands there and
// not in a copy. The layout table places the records, and mkschm_panel builds the panel that index
// selects from it.
gui_panel mkschm_panels[2];

namespace {

mkschm_params &block = mkschm_default_block;

// The labels do not fit every type: types 3 to 5 feed divs and amp1 to their sines, and type 6
// takes divs and subs as columns and rows.
gui_rec_fader bars[9] = {
    source_panel_fader("spd", 4, 8, 1, 512, &block.v1),    source_panel_fader("divs", 4, 8, 1, 4096, &block.v2),
    source_panel_fader("subs", 4, 8, 0, 128, &block.v3),   source_panel_fader("amp1", 4, 8, 1, 1024, &block.v4),
    source_panel_fader("amp2", 4, 8, 1, 1024, &block.v5),  source_panel_fader("tim1", 4, 8, 1, 10000, &block.v6),
    source_panel_fader("tim2", 4, 8, 1, 10000, &block.v7), source_panel_fader("tim3", 4, 8, 1, 10000, &block.v8),
    source_panel_fader("tim4", 4, 8, 1, 10000, &block.v9),
};
gui_rec_toggle keep_toggle = SOURCE_PANEL_TOGGLE("keep bg", &block.keep_bg);
gui_rec_buttonrow scheme_row = {2, mkschm_panel_step_scheme, source_panel_prev_next};
gui_rec_number scheme_number = source_panel_number("", -4, 0, &block.scheme, "^HELP^");
const gui_buttonrow_entry type_entries[] = {{0, 0, "fx--", ""}, {5, 0, "fx++", ""}};
gui_rec_buttonrow type_row = {2, mkschm_panel_step_type, type_entries};

const gui_layout_entry layout[] = {
    {widget_canvas, 0, 0, 0, &source_panel_background},
    PANEL_NINE_BARS(bars, 0),
    {widget_toggle, 1, 10, 0, &keep_toggle},
    {widget_buttonrow, 20, 10, 0, &scheme_row},
    {widget_number, 30, 10, 0, &scheme_number},
    {widget_buttonrow, 20, 12, 0, &type_row},
    {widget_end, 0, 0, 0, nullptr},
};

}  // namespace

void mkschm_panel(int32_t index)
{
    source_panel_build_side(mkschm_panels, index, "BLACK", layout, [](int32_t) {
        // Set here because the list is filled only at msg_loaded, after this record is made. An
        // empty list gives -1, which leaves just the negative choices.
        scheme_number.maximum = mkschm_pictures.count() - 1;
    });
}
