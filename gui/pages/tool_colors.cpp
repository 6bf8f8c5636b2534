// The colors tool: the five shared colour pickers whose colours the source
// panels' "col" buttons copy, the 3D model viewer's three dot styles and
// three line widths. Its work is its panel.
//
// State: panel_colours, the line widths and the panel records; the thread
// that owns the screen.
#include "gui/pages/tools.h"

#include "core/source.h"
#include "gui/pages/tool_panels.h"
#include "sources/generative/mk3d.h"
#include "sources/picture/source_panel.h"

#include <array>

// The first colour starts white: what a "col" button gives before the
// colours are edited.
int32_t panel_colours[5][3] = {{255, 255, 255}};
int32_t colors_line_width[3] = {1, 1, 1};

namespace {

// The tool has no parameters of its own; this one byte is the block that every message is answered
// with.
uint8_t colors_block[1];
gui_panel colors_panels[2];

// Each picker holds the addresses of one colour's three numbers, so it edits panel_colours in
// place and no copying back is needed.
std::array<gui_rec_colour, 5> pickers = [] {
    std::array<gui_rec_colour, 5> p{};
    for (size_t i = 0; i < p.size(); i++)
        p[i] = source_panel_colour(&panel_colours[i][0], &panel_colours[i][1], &panel_colours[i][2], "^HELP^");
    return p;
}();
gui_rec_number widths[3] = {
    source_panel_number("#02#~169~line1 wid", 1, 255, &colors_line_width[0], "^HELP^"),
    source_panel_number("#02#~169~line2 wid", 1, 255, &colors_line_width[1], "^HELP^"),
    source_panel_number("#02#~169~line3 wid", 1, 255, &colors_line_width[2], "^HELP^"),
};

// One dot style's rows.
struct dot_records {
    gui_rec_number col, size;
    gui_rec_fader sin, amp, mul;
    gui_rec_toggle wrap;
    gui_rec_fader size_sin, size_amp, size_mul, zsub;
};
// The style comes by reference because the records keep the addresses of its fields; a copy would
// be gone once this returns.
dot_records dot_style_records(mk3d_dot_style_record &s, const char *col_label, const char *size_label)
{
    // The values follow the member order of dot_records. Neighbours often share a type, so two
    // swapped lines would still build and tie a control to the wrong field.
    return {
        source_panel_number(col_label, 0, 31, &s.col, "^HELP^"),
        source_panel_number(size_label, 0, 39, &s.size, "^HELP^"),
        source_panel_hfader("sin", 8, 1, 20000, &s.sin),
        source_panel_hfader("amp", 8, 0, 39, &s.amp),
        source_panel_hfader("mul", 8, 1, 20000, &s.mul),
        SOURCE_PANEL_TOGGLE("size wrap", &s.size_wrap),
        source_panel_hfader("ssn", 8, 1, 20000, &s.size_sin),
        source_panel_hfader("sam", 8, 0, 39, &s.size_amp),
        source_panel_hfader("sml", 8, 1, 20000, &s.size_mul),
        source_panel_hfader("z--", 8, 1, 512, &s.zsub),
    };
}
dot_records dots[3] = {
    dot_style_records(mk3d_dot_style[0], "#02#~169~dot1 col", "#02#~169~dot1 size"),
    dot_style_records(mk3d_dot_style[1], "#02#~169~dot2 col", "#02#~169~dot2 size"),
    dot_style_records(mk3d_dot_style[2], "#02#~169~dot3 col", "#02#~169~dot3 size"),
};

// Background, five pickers, three widths, ten rows for each of three dot styles and the end row:
// 40 in all. It must grow with any row added below, or the filling runs past the array.
constexpr size_t colors_row_count = 1 + 5 + 3 + 3 * 10 + 1;
const std::array<gui_layout_entry, colors_row_count> colors_rows = [] {
    std::array<gui_layout_entry, colors_row_count> rows{};
    size_t k = 0;
    rows[k++] = {widget_canvas, 0, 0, 0, &source_panel_background};
    // Pickers stand 6 columns apart, at 1, 7, 13, 19 and 25, which leaves column 32 free for the
    // line widths.
    for (int32_t i = 0; i < 5; i++)
        rows[k++] = {widget_colour, 1 + 6 * i, 0, 0, &pickers[(size_t)i]};
    for (int32_t i = 0; i < 3; i++)
        rows[k++] = {widget_number, 32, 1 + i, 0, &widths[i]};
    for (int32_t n = 0; n < 3; n++) {
        // Each style takes four text rows and leaves one empty: the third has r = 10 and fills
        // rows 17 to 20.
        const int32_t r = 5 * n;
        dot_records &d = dots[n];
        rows[k++] = {widget_number, 1, r + 7, 0, &d.col};
        rows[k++] = {widget_number, 1, r + 9, 0, &d.size};
        rows[k++] = {widget_fader, 18, r + 7, 0, &d.sin};
        rows[k++] = {widget_fader, 18, r + 8, 0, &d.amp};
        rows[k++] = {widget_fader, 18, r + 9, 0, &d.mul};
        rows[k++] = {widget_toggle, 15, r + 10, 0, &d.wrap};
        // The right-hand faders drive the dot size, those at column 18 the colour number's own
        // sin, amp and mul.
        rows[k++] = {widget_fader, 33, r + 7, 0, &d.size_sin};
        rows[k++] = {widget_fader, 33, r + 8, 0, &d.size_amp};
        rows[k++] = {widget_fader, 33, r + 9, 0, &d.size_mul};
        rows[k++] = {widget_fader, 33, r + 10, 0, &d.zsub};
    }
    // The end row closes the list at index 39, the last place in the array.
    rows[k] = {widget_end, 0, 0, 0, nullptr};
    return rows;
}();

}  // namespace

// Building and freeing the panels are the only messages acted on. A load or reset is just
// answered, so the colours, line widths and dot styles keep their values through it.
void colors_handler(uint8_t code, source_ctx *ctx)
{
    if (code == msg_build_panels) {
        tool_panels_answer(ctx, colors_panels, "MK-COLORS", colors_rows);
    } else if (code == msg_free) {
        source_panel_release_both(colors_panels);
    }
    source_answer(ctx, colors_block, sizeof colors_block);
}
