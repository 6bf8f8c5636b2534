// The izocube source's two panels: count and size, the four size waves and
// two wobbles, the four colours and the drift pad.
//
// Threads: the thread that owns the screen.
#include "sources/generative/izocube.h"

#include "sources/picture/source_panel.h"

#include <array>

// Each control record is bound by address to a field of izocube_default_block, and one constexpr
// table gives every record its place. izocube_panel hands that table to the shared builder, so
// both panel indices use the same records and edit the same block.
gui_panel izocube_panels[2];

namespace {

izocube_params &block = izocube_default_block;

gui_rec_fader count_size[2] = {
    source_panel_fader("##", 1, 8, 1, izocube_num_max, &block.num),
    source_panel_fader("S", 1, 8, 16, 512, &block.size),
};

// These ranges equal the clamps in read_wave; change both together, or a loaded value can fall
// outside its fader.
#define WAVE_FADERS(w)                                                              \
    {source_panel_fader("Pr", 2, 4, 1, 40000, &block.w.period),                      \
     source_panel_fader("Ml", 2, 4, 0, 1000, &block.w.phase),                        \
     source_panel_fader("Of", 2, 4, 0, 512, &block.w.offset),                        \
     source_panel_fader("Am", 2, 4, 0, 1024, &block.w.amplitude)}
// The order must match wave_at, since the layout uses one index for both.
gui_rec_fader waves[6][4] = {WAVE_FADERS(size_a), WAVE_FADERS(size_x), WAVE_FADERS(size_y),
                             WAVE_FADERS(size_z), WAVE_FADERS(move_x), WAVE_FADERS(move_y)};
#undef WAVE_FADERS
// Each wave's first column and row.
constexpr int32_t wave_at[6][2] = {{5, 0}, {15, 0}, {24, 0}, {33, 0}, {15, 6}, {24, 6}};

// Colours are stored blue, green, red, so indices 2, 1, 0 pass red first.
#define COLOUR(c) source_panel_colour(&block.col[c][2], &block.col[c][1], &block.col[c][0], "^HELP^")
gui_rec_colour colours[4] = {COLOUR(0), COLOUR(1), COLOUR(2), COLOUR(3)};
#undef COLOUR
constexpr int32_t colour_columns[4] = {1, 7, 13, 20};

gui_rec_xypad drift = source_panel_pad(65, -izocube_mov_max, izocube_mov_max, -izocube_mov_max, izocube_mov_max,
                                       0, 0, &block.mov[0], &block.mov[1], source_panel_pad_cross);

// Only the records' addresses are stored, so the table can be constexpr though the records are
// not.
constexpr auto layout = [] {
    // The sum must cover every row below, end marker included: 33. One row too many fails to
    // compile.
    std::array<gui_layout_entry, 1 + 2 + 24 + 4 + 1 + 1> rows{};
    size_t n = 0;
    rows[n++] = {widget_canvas, 0, 0, 0, &source_panel_background};
    rows[n++] = {widget_fader, 1, 0, 0, &count_size[0]};
    rows[n++] = {widget_fader, 3, 0, 0, &count_size[1]};
    // Faders sit two columns apart: move_x (w = 4) starts at column 15, so its amplitude (k = 3)
    // lands at 21, row 6.
    for (int w = 0; w < 6; w++)
        for (int k = 0; k < 4; k++)
            rows[n++] = {widget_fader, wave_at[w][0] + 2 * k, wave_at[w][1], 0, &waves[w][k]};
    for (int c = 0; c < 4; c++)
        rows[n++] = {widget_colour, colour_columns[c], 12, 0, &colours[c]};
    rows[n++] = {widget_pad, 27, 12, 0, &drift};
    rows[n++] = {widget_end, 0, 0, 0, nullptr};
    return rows;
}();

}  // namespace

void izocube_panel(int32_t index)
{
    source_panel_build_side(izocube_panels, index, "IZOCUBE", layout);
}
