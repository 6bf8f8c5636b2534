// The mixer page's frame: black ground, pattern bands round the fader
// columns and the master area, white frames and the dashed lines that
// part the widget groups. Drawn by fader 1's canvas at the container's
// pixel origin, so every position below is relative to that origin.
#include "gui/pages/gui_page_mixer.h"

#include "gui/gui_draw.h"
#include "gui/pages/gui_generator_block.h"
#include "gui/pages/gui_pages.h"

namespace {

void white(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t step = 1)
{
    gui_line_dashed(x0, y0, x1, y1, step, 255, 255, 255);
}

void white_box(int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    white(x0, y0, x1, y0);
    white(x0, y1, x1, y1);
    white(x0, y0, x0, y1);
    white(x1, y0, x1, y1);
}

void fader_column_lines(int32_t k, int32_t y)
{
    for (int32_t d : {40, 80, 120})
        white(k + d, y + 83, k + d, y + 123, 4);
    white(k, y + 147, k + 112, y + 147, 2);
    white(k + 112, y + 147, k + 112, y + 211, 2);
    white(k + 112, y + 183, k + 159, y + 183, 2);
    white(k, y + 195, k + 112, y + 195, 2);
    white(k + 64, y + 195, k + 64, y + 211, 2);
}

void master_lines(int32_t m, int32_t y)
{
    white(m - 1, y, m - 1, y + 263);
    for (int32_t d : {51, 99, 147, 195})
        white(m - 1, y + d, m + 319, y + d, 2);
    white(m + 159, y, m + 159, y + 99, 4);
    white(m + 159, y + 99, m + 159, y + 211, 2);
    white(m + 159, y + 211, m + 159, y + 263);
    white(m - 1, y + 211, m + 319, y + 211);
    gui_line(m + 319, y + 212, m + 319, y + 263, 0, 0, 0);
    gui_line(m + 160, y + 263, m + 319, y + 263, 0, 0, 0);
}

}  // namespace

// The columns' frames are placed from the origin once, so the frame stays
// on its columns wherever the page lies.
void gui_page_mixer_paint(int32_t x, int32_t y, gui_rec_canvas *)
{
    const int32_t columns = gui_wide_layout ? 3 : 2;
    const int32_t m = x + 160 * columns;
    // The ground reaches the master area's right edge in both layouts.
    gui_fill_rect(x, y, m + 320 - x, 264, 0, 0, 0);
    gui_pages_rerender_cells(x, y, m + 320 - x, 264);
    gui_page_pattern_frame(x + 1, y + 1, 158, 262, 0);
    gui_page_pattern_frame(x + 160, y + 1, 159, 262, 1);
    if (gui_wide_layout)
        gui_page_pattern_frame(x + 320, y + 1, 159, 262, 2);
    gui_page_pattern_frame(m, y + 1, 319, 210, 2);

    white_box(x, y, x + 159, y + 263);
    for (int32_t c = 1; c < columns; c++)
        white_box(x + 160 * c - 1, y, x + 160 * c + 159, y + 263);
    white_box(m - 1, y, m + 319, y + 263);
    for (int32_t d : {83, 123, 211})
        white(x, y + d, m - 1, y + d, 2);
    for (int32_t c = 0; c < columns; c++)
        fader_column_lines(x + 160 * c, y);
    master_lines(m, y);
}
