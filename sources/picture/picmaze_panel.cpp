// The picmaze source's panel: the slide and line bars, the switches, the
// two picture choices with their steppers, the type row and "col".
//
// Threads: the thread that owns the screen.
#include "sources/picture/picmaze.h"
#include "sources/picture/picture_panels.h"
#include "sources/picture/source_panel_steps.h"

#include "gui/gui_button.h"

// Lays out one grid of widgets and ties them to fields of picmaze_default_block, so the bars,
// switches and number boxes work directly on that record. Each widget record holds the address of
// its field, and the rows table places the records on the panel. Both panel slots are built from
// the same rows and therefore edit the same values. Picture stepping, the type change and the
// colour go through callbacks instead.
gui_panel picmaze_panels[2];

namespace {

picmaze_params &block = picmaze_default_block;

// The rows table picks bars by index, so the order here fixes their place. Bars 1 to 6 edit v1 to
// v6, but bar 7 edits size_jitter, so from bar 8 to bar 17 the field number is one less than the
// index: bar 8 edits v7. The first bar stops at 255, below the 256 entries of the slide array.
gui_rec_fader bars[19] = {
    source_panel_fader("sl##", 3, 8, 1, 255, &block.slides),
    source_panel_fader("wid", 3, 8, 0, 256, &block.v1),
    source_panel_fader("hei", 3, 8, 0, 256, &block.v2),
    source_panel_fader("siz", 3, 8, 1, 128, &block.v3),
    source_panel_fader("rnd", 3, 8, 1, 256, &block.v4),
    source_panel_fader("spd", 3, 8, 1, 100, &block.v5),
    source_panel_fader("LIN", 3, 8, 1, 800, &block.v6),
    source_panel_fader("rnd", 3, 8, 0, 800, &block.size_jitter),
    source_panel_fader("frq", 3, 8, 1, 30000, &block.v7),
    source_panel_fader("fr*", 3, 8, 0, 1000, &block.v8),
    source_panel_fader("lw+", 3, 8, 1, 128, &block.v9),
    source_panel_fader("asin", 4, 8, 1, 10000, &block.v10),
    source_panel_fader("salf", 4, 8, 0, 256, &block.v11),
    source_panel_fader("alfa", 4, 8, 0, 255, &block.v12),
    source_panel_fader("odis", 4, 8, 1, 512, &block.v13),
    source_panel_fader("wtim", 4, 8, 1, 50000, &block.v14),
    source_panel_fader("htim", 4, 8, 1, 50000, &block.v15),
    source_panel_fader("oalf", 4, 8, 0, 255, &block.v16),
    source_panel_fader("lvl", 4, 8, 0, 255, &block.levels),
};
gui_rec_toggle keep_toggle = SOURCE_PANEL_TOGGLE("keep bg", &block.keep_bg);
gui_rec_toggle overlay_toggle = SOURCE_PANEL_TOGGLE("overlay", &block.overlay);
gui_rec_toggle mid_toggle = SOURCE_PANEL_TOGGLE("mid", &block.mid);
gui_rec_toggle skew_toggle = SOURCE_PANEL_TOGGLE("skew", &block.skew);
gui_rec_buttonrow step1_row = {2, picmaze_panel_step_pic1, source_panel_prev_next};
gui_rec_buttonrow step2_row = {2, picmaze_panel_step_pic2, source_panel_prev_next};
// The 99 is only a starting limit; picmaze_panel replaces it with the last picture index.
gui_rec_number pic1_number = source_panel_number("", -4, 99, &block.pic1, "^HELP^");
gui_rec_number pic2_number = source_panel_number("", -4, 99, &block.pic2, "^HELP^");
const gui_buttonrow_entry type_entries[] = {{0, 0, "fx++", ""}, {5, 0, "fx--", ""}};
gui_rec_buttonrow type_row = {2, picmaze_panel_type, type_entries};
// No widget is bound to col_r, col_g or col_b; the colour is left to this callback.
gui_rec_button colour_button = {"col", picmaze_panel_take_colour, ""};

// Each picture stepper shares a grid line with the number box of the same choice. The type row has
// no such box, so the panel does not show the type's value. New widgets go before the closing
// widget_end entry.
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
    {widget_fader, 41, 0, 0, &bars[10]},
    {widget_fader, 1, 13, 0, &bars[11]},
    {widget_fader, 6, 13, 0, &bars[12]},
    {widget_fader, 11, 13, 0, &bars[13]},
    {widget_fader, 16, 13, 0, &bars[14]},
    {widget_fader, 21, 13, 0, &bars[15]},
    {widget_fader, 26, 13, 0, &bars[16]},
    {widget_fader, 31, 13, 0, &bars[17]},
    {widget_fader, 36, 13, 0, &bars[18]},
    {widget_toggle, 1, 10, 0, &keep_toggle},
    {widget_toggle, 1, 11, 0, &overlay_toggle},
    {widget_toggle, 12, 10, 0, &mid_toggle},
    {widget_toggle, 12, 11, 0, &skew_toggle},
    {widget_buttonrow, 20, 10, 0, &step1_row},
    {widget_number, 30, 10, 0, &pic1_number},
    {widget_buttonrow, 20, 11, 0, &step2_row},
    {widget_number, 30, 11, 0, &pic2_number},
    {widget_buttonrow, 20, 12, 0, &type_row},
    {widget_button, 43, 21, 0, &colour_button},
    {widget_end, 0, 0, 0, nullptr},
};

}  // namespace

void picmaze_panel(int32_t index)
{
    source_panel_build_side(picmaze_panels, index, "PICMAZE", rows, [](int32_t) {
        // Twelve collected pictures give a limit of 11. An empty table gives -1, which leaves just
        // the negative choices from -4 to -1.
        pic1_number.maximum = pic2_number.maximum = picmaze_pictures.count() - 1;
    });
}
