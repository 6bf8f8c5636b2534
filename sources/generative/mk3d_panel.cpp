// mk-3d's two "BLACK" panels (one per GUI side, both alike): each model's
// 27 transform bars (rows 0 and 11), its entry and texture selectors, its
// switches, line and dot bars, the merge row, the background switches,
// the levels bar and the three buttons. Every record edits the default
// block, so a change reaches a channel when the channel is next reset.
//
// Threads: the thread that owns the screen; the handler builds on the
// engine thread, outside rendering.
#include "sources/generative/mk3d.h"

#include "gui/pages/tools.h"
#include "sources/picture/source_panel.h"

#include <algorithm>
#include <array>

gui_panel mk3d_panels[2];

namespace {

mk3d_params &block = mk3d_defaults;

constexpr int32_t widget_fader_switch = 39;

// The 27 bars of one model's transform and opacity, in adding order, with
// their columns.
constexpr int32_t bar_count = 27;
constexpr int32_t bar_columns[bar_count] = {1,  3,  4,  6,  8,  9,  11, 13, 14, 16, 18, 19, 20, 22,
                                            24, 25, 26, 28, 30, 31, 32, 34, 37, 40, 42, 43, 45};

std::array<gui_rec_fader, bar_count> transform_bars(mk3d_transform &t, int32_t &alfa)
{
    auto pos = [](const char *label, int32_t &v, int32_t &s, int32_t &a) {
        return std::array{source_panel_fader(label, 2, 8, -10000, 10000, &v),
                          source_panel_fader("", 1, 8, 1, 20000, &s), source_panel_fader("", 1, 8, 0, 500, &a)};
    };
    auto rot = [](const char *label, int32_t &v, int32_t &s, int32_t &a, int32_t &add) {
        return std::array{source_panel_fader(label, 2, 8, 0, 1024, &v), source_panel_fader("", 1, 8, 1, 20000, &s),
                          source_panel_fader("", 1, 8, 0, 500, &a),
                          source_panel_fader("", 1, 8, -120000, 120000, &add)};
    };
    std::array<gui_rec_fader, bar_count> out{};
    size_t n = 0;
    auto put = [&](const auto &group) {
        for (const gui_rec_fader &f : group)
            out[n++] = f;
    };
    put(pos("posx", t.pos_x, t.pos_xs, t.pos_xa));
    put(pos("posy", t.pos_y, t.pos_ys, t.pos_ya));
    put(pos("posz", t.pos_z, t.pos_zs, t.pos_za));
    put(rot("rotxa", t.rot_x, t.rot_xs, t.rot_xa, t.rot_xadd));
    put(rot("rotya", t.rot_y, t.rot_ys, t.rot_ya, t.rot_yadd));
    put(rot("rotza", t.rot_z, t.rot_zs, t.rot_za, t.rot_zadd));
    put(std::array{source_panel_fader("hs", 2, 8, 0, 2000, &t.hor_s), source_panel_fader("he", 2, 8, 0, 2000, &t.hor_e),
                   source_panel_fader("sc", 2, 8, 1, 4096, &t.scale),
                   source_panel_fader("t", 1, 8, 1, 20000, &t.scale_time),
                   source_panel_fader("a", 1, 8, 1, 4096, &t.scale_amp), source_panel_fader("a", 1, 8, 0, 255, &alfa)});
    return out;
}

std::array<gui_rec_fader, bar_count> bars1 = transform_bars(block.t1, block.model_alfa);
std::array<gui_rec_fader, bar_count> bars2 = transform_bars(block.t2, block.model2_alfa);

// A line bar that is the width bar while its selector is 0 and the line
// mode bar otherwise. The switch's two bars are not part of its instance
// copy, so each side has its own pair (their bar pictures are the side's);
// a build points the switch at the side's pair first.
struct line_switch {
    gui_rec_fader width[2], mode[2];
    gui_rec_switch sw;
};
line_switch line_bars(int32_t &width, int32_t &mode, int32_t &selector)
{
    const gui_rec_fader w = source_panel_hfader("w", 3, 1, 24, &width), m = source_panel_hfader("l", 3, 1, 24, &mode);
    return {{w, w}, {m, m}, {nullptr, nullptr, &selector, -1}};
}
void switch_side(line_switch &l, int32_t side)
{
    l.sw.a = &l.width[side], l.sw.b = &l.mode[side];
}

// The items each model has under its bars: its entry and texture
// selectors (their maxima are set when a panel is built; the entry
// selectors start at the count taken at program start, minus one), its
// switches, its flat and dot bars and its line bar.
struct model_items {
    gui_rec_number entry, texture;
    gui_rec_toggle on, tmap, flat, dots;
    gui_rec_fader flat_level, dots_alfa;
    line_switch line;
};
model_items items_of(int32_t &model, int32_t &txt, uint8_t &on, uint8_t &tmap, uint8_t &flat, uint8_t &dots,
                     int32_t &flat_level, int32_t &dots_alfa, int32_t &line_width, int32_t &line, int32_t &line_sel)
{
    return {source_panel_number("", 0, -1, &model, "^HELP^"),
            source_panel_number("", -4, 99, &txt, "^HELP^"),
            SOURCE_PANEL_TOGGLE("o", &on),
            SOURCE_PANEL_TOGGLE("t", &tmap),
            SOURCE_PANEL_TOGGLE("f", &flat),
            SOURCE_PANEL_TOGGLE("*", &dots),
            source_panel_hfader("l", 4, 0, 255, &flat_level),
            source_panel_hfader("a", 4, 0, 255, &dots_alfa),
            line_bars(line_width, line, line_sel)};
}
model_items model1 = items_of(block.model, block.model_txt, block.model_on, block.model_tmap, block.model_flat,
                              block.model_dots, block.model_flat_level, block.model_dots_alfa,
                              block.model_line_width, block.model_line, block.model_line_sel);
model_items model2 = items_of(block.model2, block.model2_txt, block.model2_on, block.model2_tmap, block.model2_flat,
                              block.model2_dots, block.model2_flat_level, block.model2_dots_alfa,
                              block.model2_line_width, block.model2_line, block.model2_line_sel);
line_switch merge_line = line_bars(block.merge_line_width, block.merge_line, block.merge_line_sel);

gui_rec_toggle merge_on = SOURCE_PANEL_TOGGLE("m", &block.merge_on);
gui_rec_toggle merge_dir = SOURCE_PANEL_TOGGLE("d", &block.merge_dir);
gui_rec_toggle merge_dots = SOURCE_PANEL_TOGGLE("*", &block.merge_dots);
gui_rec_toggle keep_bg = SOURCE_PANEL_TOGGLE("kb", &block.keep_bg);
gui_rec_toggle clear_bg = SOURCE_PANEL_TOGGLE("cb", &block.clear_bg);

gui_rec_fader merge_alfa = source_panel_hfader("a", 4, 0, 255, &block.merge_alfa);
gui_rec_fader merge_skip = source_panel_hfader("s", 4, 0, 96, &block.merge_skip);
gui_rec_fader merge_dots_alfa = source_panel_hfader("a", 4, 0, 255, &block.merge_dots_alfa);
gui_rec_fader levels = source_panel_hfader("l", 8, 0, 255, &block.levels);

gui_rec_button reset_rot1 = {"#09#~175~r~134~", mk3d_panel_reset_rot1, "^HELP^"};
gui_rec_button reset_rot2 = {"#09#~175~r~134~", mk3d_panel_reset_rot2, "^HELP^"};
gui_rec_button take_colours = {"col", mk3d_panel_take_colours, ""};

constexpr int32_t item_count = 1 + bar_count + 17 + bar_count + 14;

// A model's items at their cells: the first row y, the flat level bar on
// `flat_level_y` (one row lower for model 1, two for model 2).
template <size_t size>
void add_model_items(std::array<gui_layout_entry, size> &r, size_t &n, model_items &m, int32_t y,
                     int32_t flat_level_y)
{
    const gui_layout_entry items[] = {
        {widget_number, 6, y, 0, &m.entry},
        {widget_toggle, 1, y, 0, &m.on},
        {widget_toggle, 11, y, 0, &m.tmap},
        {widget_number, 16, y, 0, &m.texture},
        {widget_toggle, 17, y + 1, 0, &m.flat},
        {widget_fader, 22, flat_level_y, 0, &m.flat_level},
        {widget_fader_switch, 2, y + 1, 0, &m.line.sw},
        {widget_toggle, 6, y + 1, 0, &m.dots},
        {widget_fader, 12, y + 1, 0, &m.dots_alfa},
    };
    for (const gui_layout_entry &e : items)
        r[n++] = e;
}

const auto rows = [] {
    std::array<gui_layout_entry, item_count + 1> r{};
    size_t n = 0;
    r[n++] = {widget_canvas, 0, 0, 0, &source_panel_background};
    for (int32_t i = 0; i < bar_count; i++)
        r[n++] = {widget_fader, bar_columns[i], 0, 0, &bars1[(size_t)i]};
    add_model_items(r, n, model1, 9, 10);
    const gui_layout_entry merge[] = {
        {widget_toggle, 21, 9, 0, &merge_on},
        {widget_fader, 36, 9, 0, &merge_alfa},
        {widget_fader, 42, 9, 0, &merge_skip},
        {widget_toggle, 26, 9, 0, &merge_dir},
        {widget_toggle, 30, 10, 0, &merge_dots},
        {widget_fader, 36, 10, 0, &merge_dots_alfa},
        {widget_fader_switch, 42, 10, 0, &merge_line.sw},
        {widget_button, 27, 10, 0, &reset_rot1},
    };
    for (const gui_layout_entry &e : merge)
        r[n++] = e;
    for (int32_t i = 0; i < bar_count; i++)
        r[n++] = {widget_fader, bar_columns[i], 11, 0, &bars2[(size_t)i]};
    add_model_items(r, n, model2, 20, 22);
    const gui_layout_entry background[] = {
        {widget_toggle, 21, 21, 0, &keep_bg},
        {widget_toggle, 27, 21, 0, &clear_bg},
        {widget_fader, 34, 21, 0, &levels},
        {widget_button, 43, 21, 0, &take_colours},
        {widget_button, 27, 20, 0, &reset_rot2},
    };
    for (const gui_layout_entry &e : background)
        r[n++] = e;
    r[n++] = {widget_end, 0, 0, 0, nullptr};
    return r;
}();

// The side's line bars, and the selectors' maxima: with no entry (or no
// texture) the count minus one falls below the selector's minimum; the
// range then holds the minimum alone.
void prepare_side(int32_t side)
{
    for (line_switch *l : {&model1.line, &model2.line, &merge_line})
        switch_side(*l, side);
    for (model_items *m : {&model1, &model2}) {
        m->entry.maximum = std::max(m->entry.minimum, mk3d_model_count - 1);
        m->texture.maximum = std::max(m->texture.minimum, mk3d_texture_count - 1);
    }
}

}  // namespace

void mk3d_panel(int32_t index)
{
    source_panel_build_side(mk3d_panels, index, "BLACK", rows, prepare_side);
}

void mk3d_free_panels()
{
    source_panel_release_both(mk3d_panels);
}

void mk3d_panel_take_colours()
{
    for (int c = 0; c < 5; c++)
        for (int k = 0; k < 3; k++)
            block.col[3 * c + k] = (uint8_t)panel_colours[c][k];
}

void mk3d_panel_reset_rot1()
{
    block.t1.rot_xadd = block.t1.rot_yadd = block.t1.rot_zadd = 0;
}

void mk3d_panel_reset_rot2()
{
    block.t2.rot_xadd = block.t2.rot_yadd = block.t2.rot_zadd = 0;
}
