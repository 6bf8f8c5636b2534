// poemviz's two "POEMVIZ" panels: the position, rotation, depth and scale
// bars along the top, the word, centre, shift and opacity waves below, the
// switches, the circle and line rows, the reset buttons, the layout row and
// "col". Both panels edit the default block.
//
// Threads: the thread that owns the screen.
#include "sources/generative/poemviz.h"

#include "gui/gui_button.h"
#include "gui/pages/tools.h"
#include "sources/picture/source_panel.h"

#include <array>
#include <cstdio>
#include <iterator>

namespace {

// Ties each panel widget to the parameters it edits: the static records below hold the address of
// a field of the default block, or a function that changes it. make_layout gathers those records
// into one table, which source_panel_build_side turns into either of the two panels. Both panels
// therefore share the same records and show the same values. The functions at the end serve as the
// buttons' actions and the text line's source, and work on the same block.
gui_panel poemviz_panels[2];

// A reference to a static object is bound before any run-time initialisation, so the addresses
// taken below are good whatever order the source files start in.
poemviz_params &block = poemviz_default_block;

gui_rec_dyntext text_line = {{0}, poemviz_panel_text, nullptr, nullptr, "", 21};
// The maximum of 0 only holds until poemviz_panel sets it from the table. At -1 no text is chosen,
// and poemviz_paint just clears the frame.
gui_rec_number text_number = source_panel_number("~181~text", -1, 0, &block.text, "^HELP^");

// Position bars count tenths, so 10000 moves the words by 1000 units. Rotation bars count 1024ths
// of a turn. The wave periods start at 1, where t mod 1 is 0 and the wave stands still. The last
// bar of each rotation group is the period of a steady turn: its sign gives the direction, a
// smaller size turns faster, and 0 stops it.
gui_rec_fader top[] = {
    source_panel_fader("posx", 2, 8, -10000, 10000, &block.pos_x),
    source_panel_fader("", 1, 8, 1, 20000, &block.pos_xs),
    source_panel_fader("", 1, 8, 0, 500, &block.pos_xa),
    source_panel_fader("posy", 2, 8, -10000, 10000, &block.pos_y),
    source_panel_fader("", 1, 8, 1, 20000, &block.pos_ys),
    source_panel_fader("", 1, 8, 0, 500, &block.pos_ya),
    source_panel_fader("posz", 2, 8, -20000, 20000, &block.pos_z),
    source_panel_fader("", 1, 8, 1, 20000, &block.pos_zs),
    source_panel_fader("", 1, 8, 0, 1000, &block.pos_za),
    source_panel_fader("rotxa", 2, 8, 0, 1024, &block.rot_x),
    source_panel_fader("", 1, 8, 1, 20000, &block.rot_xs),
    source_panel_fader("", 1, 8, 0, 500, &block.rot_xa),
    source_panel_fader("", 1, 8, -100000, 100000, &block.rot_xadd),
    source_panel_fader("rotya", 2, 8, 0, 1024, &block.rot_y),
    source_panel_fader("", 1, 8, 1, 20000, &block.rot_ys),
    source_panel_fader("", 1, 8, 0, 500, &block.rot_ya),
    source_panel_fader("", 1, 8, -100000, 100000, &block.rot_yadd),
    source_panel_fader("rotza", 2, 8, 0, 1024, &block.rot_z),
    source_panel_fader("", 1, 8, 1, 20000, &block.rot_zs),
    source_panel_fader("", 1, 8, 0, 500, &block.rot_za),
    source_panel_fader("", 1, 8, -100000, 100000, &block.rot_zadd),
    source_panel_fader("hs", 2, 8, 0, 5000, &block.hor_s),
    source_panel_fader("he", 2, 8, 0, 5000, &block.hor_e),
    source_panel_fader("sc", 2, 8, 1, 4096, &block.scale),
    source_panel_fader("t", 1, 8, 1, 40000, &block.scale_time),
    source_panel_fader("*", 1, 8, 0, 1000, &block.scale_fmul),
    source_panel_fader("a", 1, 8, 1, 1024, &block.scale_amp),
};
// Matched to the bars by position, so a bar inserted above needs its column at the same index
// here.
constexpr int32_t top_columns[] = {1, 3, 4, 6, 8, 9, 11, 13, 14, 16, 18, 19, 20, 22,
                                   24, 25, 26, 28, 30, 31, 32, 34, 37, 40, 42, 43, 44};

// A period of 0 switches the font and centre waves off. The opacity period starts at 1, which
// freezes its wave at half the amplitude unless "mid" is on: with amplitude 256, a nearest word of
// opacity 255 is drawn at 127.
gui_rec_fader lower[] = {
    source_panel_fader("fnt", 3, 8, 0, 511, &block.font_scale),
    source_panel_fader("f", 1, 8, 0, 40000, &block.font_scale_freq),
    source_panel_fader("*", 1, 8, 1, 1000, &block.font_scale_fmul),
    source_panel_fader("a", 1, 8, 0, 256, &block.font_scale_amp),
    source_panel_fader("f", 1, 8, 0, 40000, &block.mid_x_freq),
    source_panel_fader("*", 1, 8, 1, 1000, &block.mid_x_fmul),
    source_panel_fader("a", 1, 8, 0, 512, &block.mid_x_amp),
    source_panel_fader("f", 1, 8, 0, 40000, &block.mid_y_freq),
    source_panel_fader("*", 1, 8, 1, 1000, &block.mid_y_fmul),
    source_panel_fader("a", 1, 8, 0, 512, &block.mid_y_amp),
    source_panel_fader("sx", 2, 8, -512, 512, &block.shift_x),
    source_panel_fader("sy", 2, 8, -512, 512, &block.shift_y),
    source_panel_fader("sz", 2, 8, -512, 512, &block.shift_z),
    source_panel_fader("alf", 3, 8, 0, 255, &block.alfa_max),
    source_panel_fader("f", 1, 8, 1, 20000, &block.alfa_freq),
    source_panel_fader("*", 1, 8, 1, 1000, &block.alfa_fmul),
    source_panel_fader("a", 1, 8, 0, 256, &block.alfa_amp),
    source_panel_fader("c", 1, 8, 0, 255, &block.circ_alfa),
    source_panel_fader("l", 1, 8, 0, 255, &block.line_alfa),
};
// The jump from 25 to 36 leaves room for the switches that the fixed table puts at columns 28 and
// 29.
constexpr int32_t lower_columns[] = {1, 5, 6, 7, 10, 11, 12, 14, 15, 16, 19, 22, 25, 36, 40, 41, 42, 44, 45};

// Circle scale is added to 256: -256 gives radius 0, 0 gives half the word's drawn width, 1024
// five times that. A line scale of 128 pulls both ends to the middle, so a line from 0 to 100
// shrinks to 50. With "n" at 0 the line is drawn plain, without steps.
gui_rec_fader rows_bars[] = {
    source_panel_hfader("sc", 6, -256, 1024, &block.circ_scale),
    source_panel_hfader("sc", 6, -256, 128, &block.line_scale),
    source_panel_hfader("n", 3, 0, 255, &block.line_n),
    source_panel_hfader("p1", 6, 0, 255, &block.param1),
    source_panel_hfader("p2", 6, 0, 255, &block.param2),
};

gui_rec_button buttons[] = {
    {"#09#~175~r~134~pos", poemviz_panel_reset_positions, "^HELP^"},
    {"#09#~175~r~134~rot", poemviz_panel_reset_rotations, "^HELP^"},
    {"#09#~175~r~134~shf", poemviz_panel_reset_shifts, "^HELP^"},
    {"#09#~175~r~134~", poemviz_panel_reset_motion, "^HELP^"},
    {"col", poemviz_panel_take_colour, ""},
};

// The fixed table picks these by index, so a new switch belongs at the end. While "mid" is on
// "inva" has no effect, because the opacity code returns before reading it; "swap" matters only
// with "grad" on.
gui_rec_toggle switches[] = {
    SOURCE_PANEL_TOGGLE("glz", &block.global_z),
    SOURCE_PANEL_TOGGLE("inva", &block.alfa_inv),
    SOURCE_PANEL_TOGGLE("mid", &block.alfa_mid),
    SOURCE_PANEL_TOGGLE("grad", &block.col_grad),
    SOURCE_PANEL_TOGGLE("swap", &block.grad_swap),
    SOURCE_PANEL_TOGGLE("circ", &block.circ),
    SOURCE_PANEL_TOGGLE("f", &block.circ_full),
    SOURCE_PANEL_TOGGLE("ga", &block.circ_alfa_glob),
    SOURCE_PANEL_TOGGLE("line", &block.line),
    SOURCE_PANEL_TOGGLE("ga", &block.line_alfa_glob),
};

// The order follows grad_type as word_colour reads it: 0 by opacity, 1 by camera x, 2 by camera y.
const gui_cycle_entry grad_entries[] = {{"#00#zet", "^HELP^"}, {"#00#hor", "^HELP^"}, {"#00#ver", "^HELP^"}};
gui_rec_cycle grad_cycle = {3, &block.grad_type, -1, grad_entries};

const gui_buttonrow_entry mode_entries[] = {
    {0, 0, "#09#1", "^HELP^"}, {2, 0, "#09#2", "^HELP^"}, {4, 0, "#09#3", "^HELP^"}, {6, 0, "#09#4", "^HELP^"}};
gui_rec_buttonrow mode_row = {4, poemviz_panel_mode, mode_entries};

constexpr gui_layout_entry fixed[] = {
    {widget_dyntext, 1, 9, 0, &text_line},
    {widget_number, 22, 9, 0, &text_number},
    {widget_button, 31, 9, 0, &buttons[0]},
    {widget_button, 39, 9, 0, &buttons[1]},
    {widget_button, 20, 19, 0, &buttons[2]},
    {widget_button, 14, 19, 0, &buttons[3]},
    {widget_toggle, 29, 11, 0, &switches[0]},
    {widget_toggle, 28, 13, 0, &switches[1]},
    {widget_toggle, 29, 14, 0, &switches[2]},
    {widget_toggle, 28, 16, 0, &switches[3]},
    {widget_cycle, 28, 17, 0, &grad_cycle},
    {widget_toggle, 28, 18, 0, &switches[4]},
    {widget_toggle, 1, 20, 0, &switches[5]},
    {widget_fader, 11, 20, 0, &rows_bars[0]},
    {widget_toggle, 18, 20, 0, &switches[6]},
    {widget_toggle, 23, 20, 0, &switches[7]},
    {widget_toggle, 1, 21, 0, &switches[8]},
    {widget_fader, 11, 21, 0, &rows_bars[1]},
    {widget_fader, 19, 21, 0, &rows_bars[2]},
    {widget_toggle, 23, 21, 0, &switches[9]},
    {widget_fader, 31, 20, 0, &rows_bars[3]},
    {widget_fader, 31, 21, 0, &rows_bars[4]},
    {widget_buttonrow, 38, 20, 0, &mode_row},
    {widget_button, 43, 21, 0, &buttons[4]},
};

constexpr size_t top_count = std::size(top), lower_count = std::size(lower), fixed_count = std::size(fixed);
// Catches a missing column, which make_layout would read past the end, but not two columns in the
// wrong order.
static_assert(std::size(top_columns) == top_count && std::size(lower_columns) == lower_count);

// The background first, the bars of both fader rows, the rest, the end row.
std::array<gui_layout_entry, 1 + top_count + lower_count + fixed_count + 1> make_layout()
{
    std::array<gui_layout_entry, 1 + top_count + lower_count + fixed_count + 1> rows{};
    size_t at = 0;
    rows[at++] = {widget_canvas, 0, 0, 0, &source_panel_background};
    for (size_t i = 0; i < top_count; i++)
        rows[at++] = {widget_fader, top_columns[i], 0, 0, &top[i]};
    for (size_t i = 0; i < lower_count; i++)
        rows[at++] = {widget_fader, lower_columns[i], 10, 0, &lower[i]};
    for (const gui_layout_entry &e : fixed)
        rows[at++] = e;
    // Lands on the last row: 1 + 27 + 19 + 24 rows come before it, so it is index 71 of 72.
    rows[at] = {widget_end, 0, 0, 0, nullptr};
    return rows;
}

const auto layout = make_layout();

}  // namespace

const char *poemviz_panel_text(void *, uint8_t *)
{
    // One buffer serves both panels, so the returned text lasts only until the next call.
    static char text[64];
    const int32_t t = block.text;
    // Both ends are tested because the number may be -1 and the table may have been emptied since
    // the text was chosen.
    if (t < 0 || t >= poemviz_text_count)
        std::snprintf(text, sizeof text, "~181~%-20s", "no text");
    else
        std::snprintf(text, sizeof text, "~181~%.20s", poemviz_texts[t].name);
    return text;
}

void poemviz_panel(int32_t index)
{
    source_panel_build_side(poemviz_panels, index, "POEMVIZ", layout, [](int32_t) {
        // Taken at build time because the count changes with each load: 128 texts give 127, and an
        // empty table gives -1, leaving only "no text".
        text_number.maximum = poemviz_text_count - 1;
    });
}

void poemviz_panel_answer(source_ctx *ctx)
{
    source_panel_answer(ctx, poemviz_panels, poemviz_panel);
}

void poemviz_panel_release()
{
    source_panel_release_both(poemviz_panels);
}

// Reaches beyond the positions: opacity, depth range, scale and the rotation angles with their
// waves are reset too. The steady turns stay, as they belong to the rotation button.
void poemviz_panel_reset_positions()
{
    poemviz_params &p = block;
    p.x = p.y = -1;
    p.alfa_max = 255;
    p.hor_s = 0;
    p.hor_e = 512;
    p.pos_x = p.pos_y = p.pos_z = 0;
    p.pos_xs = p.pos_ys = p.pos_zs = 1;
    p.pos_xa = p.pos_ya = p.pos_za = 0;
    // With the scale wave off the focal length is 512, so a word 100 units right at depth 256
    // lands 200 pixels from the centre.
    p.scale = 512;
    p.scale_time = p.scale_amp = 0;
    p.rot_x = p.rot_y = p.rot_z = 0;
    p.rot_xs = p.rot_ys = p.rot_zs = 1;
    p.rot_xa = p.rot_ya = p.rot_za = 0;
}

void poemviz_panel_reset_rotations()
{
    // A turn of 0 adds nothing to the angle, so the view jumps back to its base angle and wave
    // instead of stopping where it was.
    block.rot_xadd = block.rot_yadd = block.rot_zadd = 0;
}

void poemviz_panel_reset_shifts()
{
    block.shift_x = block.shift_y = block.shift_z = 0;
}

void poemviz_panel_reset_motion()
{
    // Zero is the neutral size for both: lines run from word to word, and a circle's radius is
    // half the word's drawn width.
    block.line_scale = block.circ_scale = 0;
}

void poemviz_panel_take_colour()
{
    // Panel colours 0 to 3 become the two gradient ends, the line colour and the circle colour.
    // They are copied, so a later palette change needs another press.
    uint8_t *colours[4] = {block.col1, block.col2, block.col3, block.col4};
    for (int n = 0; n < 4; n++)
        for (int c = 0; c < 3; c++)
            colours[n][c] = (uint8_t)panel_colours[n][c];
}

void poemviz_panel_mode(int32_t index)
{
    if (index < 0 || index > 3)
        return;
    // The parameter bars are read at the moment of the press. With no text chosen the index is -1,
    // which moves no words, yet the layout number is still stored.
    poemviz_layout(index, block.text, block.param1, block.param2);
    block.layout = index;
}
