// The lumatron panels: each layer's drift and luma key, the overlay and
// keep switches, both picture choices and the colour.
#include "sources/picture/lumatron.h"
#include "sources/picture/rotozoom_typer_panels.h"
#include "sources/picture/source_panel_steps.h"

#include "gui/gui_button.h"

// Ties on-screen controls directly to the fields of the source's default block through pointers
// held in static widget records. One table places those records, and the build function hands it
// to the shared panel builder for whichever panel index is asked for. Both panels therefore work
// on the same records and the same block.
gui_panel lumatron_panels[2];

namespace {

// A reset refills this block in place, so the field addresses taken below stay valid.
lumatron_params &block = lumatron_default_block;

// The key bounds are unsigned fields; the bars keep them in 0..255.
int32_t *key_field(uint32_t &v)
{
    // lumatron_layer keeps only the low byte of a bound, so 256 would act as 0.
    return reinterpret_cast<int32_t *>(&v);
}

// Pixels per tick step: a drift of 32 over 2 steps moves the layer 64 pixels.
gui_rec_number drift_numbers[4] = {
    source_panel_number("-x", -32, 32, &block.layer1_dx),
    source_panel_number("-y", -32, 32, &block.layer1_dy),
    source_panel_number("-x", -32, 32, &block.layer2_dx),
    source_panel_number("-y", -32, 32, &block.layer2_dy),
};
// Both ends are inclusive: 100 and 150 keep lumas 100..150, while a start above its end keeps no
// pixel.
gui_rec_fader key_bars[4] = {
    source_panel_fader("1s", 2, 4, 0, 255, key_field(block.key1_min)),
    source_panel_fader("1e", 2, 4, 0, 255, key_field(block.key1_max)),
    source_panel_fader("2s", 2, 4, 0, 255, key_field(block.key2_min)),
    source_panel_fader("2e", 2, 4, 0, 255, key_field(block.key2_max)),
};
gui_rec_toggle overlay_toggle = SOURCE_PANEL_TOGGLE("overlay", &block.overlay);
gui_rec_toggle keep_toggle = SOURCE_PANEL_TOGGLE("keep bg", &block.keep_bg);
gui_rec_buttonrow step_rows[2] = {{2, lumatron_panel_step_pic1, source_panel_prev_next},
                                  {2, lumatron_panel_step_pic2, source_panel_prev_next}};
gui_rec_number pic_numbers[2] = {
    source_panel_number("", -4, 0, &block.pic1, "^HELP^"),
    source_panel_number("", -4, 0, &block.pic2, "^HELP^"),
};
gui_rec_button colour_button = {"col", lumatron_panel_take_colour, ""};

// The last column holds pointers to different record types, so each row's widget kind must match
// its record.
const gui_layout_entry layout[] = {
    {widget_canvas, 0, 0, 0, &source_panel_background},
    {widget_number, 1, 2, 0, &drift_numbers[0]},
    {widget_number, 1, 3, 0, &drift_numbers[1]},
    {widget_fader, 1, 4, 0, &key_bars[0]},
    {widget_fader, 4, 4, 0, &key_bars[1]},
    {widget_number, 6, 2, 0, &drift_numbers[2]},
    {widget_number, 6, 3, 0, &drift_numbers[3]},
    {widget_fader, 6, 4, 0, &key_bars[2]},
    {widget_fader, 10, 4, 0, &key_bars[3]},
    {widget_toggle, 1, 11, 0, &overlay_toggle},
    {widget_toggle, 1, 10, 0, &keep_toggle},
    {widget_buttonrow, 20, 10, 0, &step_rows[0]},
    {widget_number, 30, 10, 0, &pic_numbers[0]},
    {widget_buttonrow, 20, 11, 0, &step_rows[1]},
    {widget_number, 30, 11, 0, &pic_numbers[1]},
    {widget_button, 43, 21, 0, &colour_button},
    {widget_end, 0, 0, 0, nullptr},
};

}  // namespace

void lumatron_panel(int32_t index)
{
    source_panel_build_side(lumatron_panels, index, "lumatron", layout, [](int32_t) {
        // The last valid index depends on the pictures collected at msg_loaded: 12 pictures give
        // 11, an empty table gives -1.
        pic_numbers[0].maximum = pic_numbers[1].maximum = lumatron_pictures.count() - 1;
    });
}
