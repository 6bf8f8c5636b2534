// The mtadist source's two panels: the spectrum and wave settings as bars
// and the picture choice, whose top is the last collected picture.
//
// Threads: the thread that owns the screen.
#include "sources/generative/mtadist.h"

#include "sources/picture/source_panel.h"

#include <array>

// Builds both side panels from one shared set of controls that point straight into the default
// parameter block, so the two sides edit the same values. The layout table is a compile-time
// constant, and only the upper limit of the picture number is worked out when a side is built.
gui_panel mtadist_panels[2];

namespace {

mtadist_params &block = mtadist_default_block;

gui_rec_fader bars[12] = {
    source_panel_fader("d1a", 3, 8, 0, 64, &block.div1_add),
    source_panel_fader("d1m", 3, 8, 0, 4096, &block.div1_mul),
    source_panel_fader("d2a", 3, 8, 0, 64, &block.div2_add),
    source_panel_fader("d2m", 3, 8, 0, 4096, &block.div2_mul),
    source_panel_fader("t_1", 3, 8, 1, 60000, &block.time1),
    source_panel_fader("t1m", 3, 8, 0, 64, &block.time1_mul),
    source_panel_fader("t1a", 3, 8, 0, 2048, &block.time1_amp),
    source_panel_fader("t_2", 3, 8, 1, 60000, &block.time2),
    source_panel_fader("t2a", 3, 8, 0, 2048, &block.time2_amp),
    source_panel_fader("t2m", 3, 8, 1, 30000, &block.time2_fft_mul),
    source_panel_fader("h_s", 3, 8, 1, 128, &block.hor_shift_speed),
    source_panel_fader("hfm", 3, 8, 0, 60000, &block.hor_fft_mul),
};
gui_rec_number pic_number = source_panel_number("", -4, 0, &block.pic, "^HELP^");

// The first ten bars stand four units apart, at 1, 5 and so on to 37, and the last two start the
// second line. The array size counts every entry including the end marker, so a new control needs
// both changed.
constexpr auto layout = [] {
    std::array<gui_layout_entry, 1 + 12 + 1 + 1> rows{};
    rows[0] = {widget_canvas, 0, 0, 0, &source_panel_background};
    for (int i = 0; i < 10; i++)
        rows[1 + i] = {widget_fader, 1 + 4 * i, 0, 0, &bars[i]};
    rows[11] = {widget_fader, 1, 10, 0, &bars[10]};
    rows[12] = {widget_fader, 5, 10, 0, &bars[11]};
    rows[13] = {widget_number, 20, 10, 0, &pic_number};
    rows[14] = {widget_end, 0, 0, 0, nullptr};
    return rows;
}();

}  // namespace

void mtadist_panel(int32_t index)
{
    // An empty collection gives a maximum of -1, which leaves only the choices -4 to -1.
    source_panel_build_side(mtadist_panels, index, "BLACK", layout,
                            [](int32_t) { pic_number.maximum = mtadist_pictures.count() - 1; });
}
