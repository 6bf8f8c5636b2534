// The copper source's panel: the bar bars across the top, the rectangle's
// place and waves, the three colour waves and the switches.
//
// Threads: the thread that owns the screen.
#include "sources/generative/copper.h"

#include "core/core_state.h"
#include "sources/picture/source_panel.h"

// Lays out the operator panel that edits the copper source's default block in place. Each fader
// and toggle record holds a pointer to one field of that block, and a table computed at compile
// time gives each record its place on the grid. copper_panel builds the panel from that table and
// then fits two fader limits to the frame.
gui_panel copper_panels[1];

namespace {

copper_params &block = copper_default_block;

// The periods stim, tpos and at start at 1, the lower limit the line loader also keeps for them.
// Other ranges are narrower than the loader's: size ends at 128 here, at 20000 there.
gui_rec_fader top[10] = {
    source_panel_fader("cnt", 4, 8, 1, 32, &block.bar_cnt),
    source_panel_fader("size", 4, 8, 1, 128, &block.bar_size),
    source_panel_fader("stim", 4, 8, 1, 20000, &block.time2),
    source_panel_fader("samp", 4, 8, 1, 64, &block.amp2),
    source_panel_fader("tpos", 4, 8, 1, 20000, &block.time1),
    source_panel_fader("tadd", 4, 8, 1, 2048, &block.mul1),
    source_panel_fader("alfa", 4, 8, 0, 128, &block.alfa),
    source_panel_fader("at", 2, 8, 1, 20000, &block.alfa_time),
    source_panel_fader("aa", 2, 8, 0, 128, &block.alfa_amp),
    source_panel_fader("lvl", 3, 8, 0, 255, &block.levels),
};

// The rectangle (x, y, w, h), its four waves (period, amplitude each), the
// three colours (base, period, amplitude, step each) and the shade size:
// one cell apart on row 10.
gui_rec_fader place[4] = {
    source_panel_fader("x", 1, 8, 0, 1280, &block.x),
    source_panel_fader("y", 1, 8, 0, 720, &block.y),
    source_panel_fader("w", 1, 8, 0, 1920, &block.w),
    source_panel_fader("h", 1, 8, 0, 1080, &block.h),
};
// Both faders of a pair carry the same letter; the left one is the period, the right one the
// amplitude.
gui_rec_fader waves[8] = {
    source_panel_fader("x", 1, 8, 1, 20000, &block.sx), source_panel_fader("x", 1, 8, 0, 640, &block.ax),
    source_panel_fader("y", 1, 8, 1, 20000, &block.sy), source_panel_fader("y", 1, 8, 0, 480, &block.ay),
    source_panel_fader("w", 1, 8, 1, 20000, &block.sw), source_panel_fader("w", 1, 8, 0, 640, &block.aw),
    source_panel_fader("h", 1, 8, 1, 20000, &block.sh), source_panel_fader("h", 1, 8, 0, 480, &block.ah),
};
// For r this pastes col_r, col_rs, col_ra and col_rm; the layout's index 4 * c + i relies on four
// faders per colour.
#define COLOUR_FADERS(c, label)                                                                       \
    source_panel_fader(label, 1, 8, 0, 255, &block.col_##c),                                          \
        source_panel_fader("t", 1, 8, 1, 20000, &block.col_##c##s),                                   \
        source_panel_fader("a", 1, 8, 0, 255, &block.col_##c##a),                                     \
        source_panel_fader("m", 1, 8, 0, 3000, &block.col_##c##m)
gui_rec_fader colours[12] = {COLOUR_FADERS(r, "R"), COLOUR_FADERS(g, "G"), COLOUR_FADERS(b, "B")};
#undef COLOUR_FADERS
// bar_line shades in steps of shade_size >> 5 pixels, so 32 is the smallest size that gives a step
// of 1; 256 gives 8.
gui_rec_fader shade_size = source_panel_fader("ss", 2, 8, 32, 256, &block.shade_size);

gui_rec_toggle toggles[7] = {
    SOURCE_PANEL_TOGGLE("keep bg", &block.keep_bg), SOURCE_PANEL_TOGGLE("clear bg", &block.clear_bg),
    SOURCE_PANEL_TOGGLE("erase", &block.erase),     SOURCE_PANEL_TOGGLE("time ds", &block.time_ds),
    SOURCE_PANEL_TOGGLE("hor", &block.dir_h),       SOURCE_PANEL_TOGGLE("ver", &block.dir_v),
    SOURCE_PANEL_TOGGLE("shade", &block.shade),
};

constexpr int32_t top_columns[10] = {1, 6, 11, 16, 21, 26, 31, 36, 39, 43};
// Indexed like toggles, so a new or moved toggle needs its row changed here too.
constexpr int32_t toggle_rows[7] = {10, 12, 14, 16, 18, 19, 21};

constexpr auto layout = [] {
    // The sum counts the rows written below, from the canvas to the end mark. One row too many
    // stops the compile, because the table is a constant expression.
    std::array<gui_layout_entry, 1 + 10 + 4 + 8 + 12 + 1 + 7 + 1> rows{};
    size_t n = 0;
    rows[n++] = {widget_canvas, 0, 0, 0, &source_panel_background};
    for (int i = 0; i < 10; i++)
        rows[n++] = {widget_fader, top_columns[i], 0, 0, &top[i]};
    for (int i = 0; i < 4; i++)
        rows[n++] = {widget_fader, 1 + i, 10, 0, &place[i]};
    for (int i = 0; i < 8; i++)
        rows[n++] = {widget_fader, 6 + i, 10, 0, &waves[i]};
    // Red takes columns 15 to 18, green 20 to 23 and blue 25 to 28, with one column free between
    // colours.
    for (int c = 0; c < 3; c++)
        for (int i = 0; i < 4; i++)
            rows[n++] = {widget_fader, 15 + 5 * c + i, 10, 0, &colours[4 * c + i]};
    rows[n++] = {widget_fader, 30, 10, 0, &shade_size};
    for (int i = 0; i < 7; i++)
        rows[n++] = {widget_toggle, 35, toggle_rows[i], 0, &toggles[i]};
    rows[n++] = {widget_end, 0, 0, 0, nullptr};
    return rows;
}();

}  // namespace

void copper_panel()
{
    source_panel_build(copper_panels[0], "KW-COPPER", layout, false);
    // Replaces the 1920 and 1080 given above with the frame size at build time, the same upper
    // limits copper_load_line puts on w and h.
    place[2].maximum = x_res;
    place[3].maximum = y_res;
}
