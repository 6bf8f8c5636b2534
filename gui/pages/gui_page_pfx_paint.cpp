// The pixel paints of the posteffect panels: the black ground, the pattern
// frame of the selected set, the dashed separators between the stage
// groups in the set colour and the RST corner box.
//
// Threads: the engine thread.
#include "gui/gui.h"
#include "gui/gui_draw.h"
#include "gui/gui_text.h"
#include "gui/pages/gui_generator_block.h"
#include "gui/pages/gui_page_pfx.h"
#include "gui/pages/gui_pages.h"

#include <algorithm>

namespace {

// A 4-pixel band is the pattern box of its own size: its four edges
// fall on the band itself.
void band(int32_t x, int32_t y, int32_t w, int32_t h, int32_t tile)
{
    gui_page_pattern_frame(x, y, w, h, tile);
}

struct colour {
    uint8_t r, g, b;
};

colour set_colour()
{
    uint8_t c[3];
    gui_page_pfx_set_colour(gui_page_pfx_selected(), c);
    return {c[0], c[1], c[2]};
}

void dash(int32_t x0, int32_t y0, int32_t x1, int32_t y1, colour c, int32_t step = 2)
{
    gui_line_dashed(x0, y0, x1, y1, step, c.r, c.g, c.b);
}

// Dashed separators at cell rows (pixel y + 3 + 8 r) from x0 to x1.
void rows_across(int32_t x0, int32_t x1, int32_t y, std::initializer_list<int32_t> rows, colour c)
{
    for (int32_t r : rows)
        dash(x0, y + 3 + 8 * r, x1, y + 3 + 8 * r, c);
}

// What every panel paint starts with; the set colour it draws in.
colour ground(int32_t x, int32_t y)
{
    gui_page_pfx_ground(x, y);
    return set_colour();
}

}  // namespace

void gui_page_pfx_ground(int32_t x, int32_t y)
{
    gui_fill_rect(x + 1, y + 1, 374, 422, 0, 0, 0);
    gui_pages_rerender_cells(x + 1, y + 1, 374, 422);
    gui_page_pfx_pattern_frame(x + 1, y + 1, gui_page_pfx_selected());
}

void gui_page_pfx_rst_box(int32_t x, int32_t y)
{
    const colour c = set_colour();
    gui_line(x + 320, y + 411, x + 375, y + 411, c.r, c.g, c.b);
    gui_line(x + 320, y + 411, x + 320, y + 423, c.r, c.g, c.b);
    gui_line(x + 320, y + 423, x + 375, y + 423, 0, 0, 0);
    gui_line(x + 375, y + 411, x + 375, y + 423, 0, 0, 0);
}

void gui_page_pfx_pattern_frame(int32_t x, int32_t y, int32_t set)
{
    static constexpr int32_t patterns[4] = {3, 4, 5, 9};
    const int32_t tile = set >= 0 && set <= 3 ? patterns[set] : 0;
    band(x, y, 374, 4, tile);
    band(x, y + 418, 319, 4, tile);
    band(x, y, 4, 422, tile);
    band(x + 370, y, 4, 410, tile);
}

void gui_page_pfx_clear_cells(int32_t column, int32_t row, gui_rec_canvas *)
{
    gui_clear_cells(column + 1, row + 1, 45, 52);
}

void gui_page_pfx_panel_a_paint(int32_t x, int32_t y, gui_rec_canvas *)
{
    const colour c = ground(x, y);
    rows_across(x, x + 375, y, {6, 10, 16, 28, 38, 46}, c);
    rows_across(x, x + 127, y, {23, 33}, c);
    rows_across(x + 128, x + 255, y, {33, 42}, c);
    rows_across(x + 256, x + 375, y, {32, 34}, c);
    dash(x + 256, y + 19, x + 323, y + 19, c);
    dash(x + 256, y + 35, x + 323, y + 35, c);
    dash(x + 322, y + 1, x + 322, y + 35, c);
    dash(x + 128, y + 51, x + 128, y + 371, c);
    dash(x + 256, y + 1, x + 256, y + 371, c);
    dash(x + 160, y + 371, x + 160, y + 424, c);
    dash(x + 320, y + 371, x + 320, y + 419, c);
    dash(x + 320, y + 395, x + 375, y + 395, c);
    gui_page_pfx_rst_box(x, y);
}

void gui_page_pfx_panel_b_paint(int32_t x, int32_t y, gui_rec_canvas *)
{
    const colour c = ground(x, y);
    rows_across(x, x + 255, y, {5, 10, 15, 20, 26, 31, 36, 41}, c);
    rows_across(x + 256, x + 375, y, {8, 10, 14, 22, 35}, c);
    dash(x + 128, y + 1, x + 128, y + 371, c);
    dash(x + 256, y + 1, x + 256, y + 371, c);
    gui_page_pfx_rst_box(x, y);
}

void gui_page_pfx_panel_c_paint(int32_t x, int32_t y, gui_rec_canvas *)
{
    const colour c = ground(x, y);
    rows_across(x, x + 375, y, {46}, c);
    rows_across(x, x + 127, y, {5, 9, 11, 31}, c);
    rows_across(x + 128, x + 255, y, {12, 26, 32}, c);
    rows_across(x + 256, x + 375, y, {17, 20, 26, 33}, c);
    dash(x + 128, y + 1, x + 128, y + 371, c);
    // The vector gradient's numbers and selectors and the gradient shade's
    // colours reach over the right divider: it steps past them finely.
    dash(x + 256, y + 1, x + 256, y + 139, c);
    dash(x + 256, y + 139, x + 256, y + 163, c, 4);
    dash(x + 256, y + 163, x + 256, y + 211, c);
    dash(x + 256, y + 211, x + 256, y + 259, c, 4);
    dash(x + 256, y + 259, x + 256, y + 371, c);
    // Short dividers: under the vector gradient's selectors and between the
    // gradient shade's two colours.
    dash(x + 304, y + 3 + 8 * 20, x + 375, y + 3 + 8 * 20, c, 4);
    dash(x + 316, y + 3 + 8 * 26, x + 316, y + 3 + 8 * 33, c, 4);
    gui_page_pfx_rst_box(x, y);
}

void gui_page_pfx_panel_d_paint(int32_t x, int32_t y, gui_rec_canvas *)
{
    const colour c = ground(x, y);
    rows_across(x, x + 375, y, {46}, c);
    rows_across(x, x + 127, y, {30}, c);
    dash(x + 128, y + 1, x + 128, y + 371, c);
    dash(x + 256, y + 1, x + 256, y + 371, c);
    gui_page_pfx_rst_box(x, y);
}
