// mk-3d's two panels: every item at its cell with its kind, label, range,
// help id and binding into the default block; the selectors' maxima; the
// three buttons.
#include "sources/generative/mk3d.h"

#include "core/source.h"
#include "gui/gui_button.h"
#include "gui/gui_choice.h"
#include "gui/gui_fader.h"
#include "gui/pages/tools.h"
#include "sources/picture/source_panel.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Checks the two panels that mk3d_handler builds against a list spelled out here, then calls three
// panel functions directly and looks at the parameters they change. A test sets the global model
// and texture counts first, because the build takes the selector ranges from them, and then
// build() sends the message that fills mk3d_panels. expected() lists the items with pointers into
// mk3d_defaults, and check_panel() walks a panel's linked items beside that list. The comparison
// goes by position, so the list has to keep the order in which the panel links its items.
constexpr int32_t kind_fader_switch = 39;

// One expected item: kind, cell, label (a toggle's word), range, the
// field it edits, and for bars their width and direction.
struct want {
    // For a selector or a toggle, field is the address the record must point to. It is an untyped
    // pointer because toggles edit uint8_t fields and the other items int32_t, so only addresses
    // are compared, never values. It stays null for the canvas and the buttons, which bind
    // nothing.
    int32_t kind, x, y;
    std::string label;
    int32_t lo, hi;
    const void *field;
    int32_t width;
    bool horizontal;
    const void *width_field = nullptr, *line_field = nullptr;   // a line switch's two bars
};

// The 27 transform bars of a model on row `y`.
void transform_rows(std::vector<want> &w, int32_t y, mk3d_transform &t, int32_t &alfa)
{
    // The field pointers lead into the transform passed in, so one table serves both models. alfa
    // comes as a separate reference because it is a member of mk3d_params and not of
    // mk3d_transform. The row order is the expected item order.
    const struct {
        int32_t x;
        const char *label;
        int32_t lo, hi;
        int32_t *field;
        int32_t width;
    } bars[] = {
        {1, "posx", -10000, 10000, &t.pos_x, 2},   {3, "", 1, 20000, &t.pos_xs, 1},     {4, "", 0, 500, &t.pos_xa, 1},
        {6, "posy", -10000, 10000, &t.pos_y, 2},   {8, "", 1, 20000, &t.pos_ys, 1},     {9, "", 0, 500, &t.pos_ya, 1},
        {11, "posz", -10000, 10000, &t.pos_z, 2},  {13, "", 1, 20000, &t.pos_zs, 1},    {14, "", 0, 500, &t.pos_za, 1},
        {16, "rotxa", 0, 1024, &t.rot_x, 2},       {18, "", 1, 20000, &t.rot_xs, 1},    {19, "", 0, 500, &t.rot_xa, 1},
        {20, "", -120000, 120000, &t.rot_xadd, 1}, {22, "rotya", 0, 1024, &t.rot_y, 2}, {24, "", 1, 20000, &t.rot_ys, 1},
        {25, "", 0, 500, &t.rot_ya, 1},            {26, "", -120000, 120000, &t.rot_yadd, 1},
        {28, "rotza", 0, 1024, &t.rot_z, 2},       {30, "", 1, 20000, &t.rot_zs, 1},    {31, "", 0, 500, &t.rot_za, 1},
        {32, "", -120000, 120000, &t.rot_zadd, 1}, {34, "hs", 0, 2000, &t.hor_s, 2},    {37, "he", 0, 2000, &t.hor_e, 2},
        {40, "sc", 1, 4096, &t.scale, 2},          {42, "t", 1, 20000, &t.scale_time, 1},
        {43, "a", 1, 4096, &t.scale_amp, 1},       {45, "a", 0, 255, &alfa, 1},
    };
    // The last value marks the bar as vertical, for which check_bar() expects a height of 8.
    for (const auto &b : bars)
        w.push_back({widget_fader, b.x, y, b.label, b.lo, b.hi, b.field, b.width, false});
}

// Takes the highest allowed selector values, not the counts: three models and seven textures are
// passed as 2 and 6.
std::vector<want> expected(int32_t entries_max, int32_t textures_max)
{
    // A reference, not a copy: the addresses taken below must be those of the global block, since
    // the records are compared by pointer.
    mk3d_params &d = mk3d_defaults;
    std::vector<want> w = {{widget_canvas, 0, 0, "", 0, 0, nullptr, 0, false}};
    auto toggle = [&](int32_t x, int32_t y, const char *word, uint8_t &f) {
        w.push_back({widget_toggle, x, y, word, 0, 0, &f, 0, false});
    };
    auto hbar = [&](int32_t x, int32_t y, const char *label, int32_t width, int32_t hi, int32_t &f) {
        w.push_back({widget_fader, x, y, label, 0, hi, &f, width, true});
    };
    // One item that carries two bars: sel is bound to the switch itself, width to its "w" bar and
    // mode to its "l" bar. Both bars share the range 1 to 24 and the width 3.
    auto line = [&](int32_t x, int32_t y, int32_t &sel, int32_t &width, int32_t &mode) {
        w.push_back({kind_fader_switch, x, y, "w", 1, 24, &sel, 3, true, &width, &mode});
    };
    auto button = [&](int32_t x, int32_t y, const char *label) {
        w.push_back({widget_button, x, y, label, 0, 0, nullptr, 0, false});
    };
    // From here on, each call appends in panel order; moving one shifts every later comparison by
    // position.
    transform_rows(w, 0, d.t1, d.model_alfa);
    // A model's selectors, switches and bars under its transform bars.
    auto model = [&](int32_t y, int32_t flat_y, int32_t &entry, int32_t &txt, uint8_t &on, uint8_t &tmap,
                     uint8_t &flat, int32_t &flat_level, int32_t &sel, int32_t &width, int32_t &mode, uint8_t &dots,
                     int32_t &dots_alfa) {
        w.push_back({widget_number, 6, y, "", 0, entries_max, &entry, 0, false});
        toggle(1, y, "o", on);
        toggle(11, y, "t", tmap);
        w.push_back({widget_number, 16, y, "", -4, textures_max, &txt, 0, false});
        toggle(17, y + 1, "f", flat);
        hbar(22, flat_y, "l", 4, 255, flat_level);
        line(2, y + 1, sel, width, mode);
        toggle(6, y + 1, "*", dots);
        hbar(12, y + 1, "a", 4, 255, dots_alfa);
    };
    model(9, 10, d.model, d.model_txt, d.model_on, d.model_tmap, d.model_flat, d.model_flat_level, d.model_line_sel,
          d.model_line_width, d.model_line, d.model_dots, d.model_dots_alfa);
    toggle(21, 9, "m", d.merge_on);
    hbar(36, 9, "a", 4, 255, d.merge_alfa);
    hbar(42, 9, "s", 4, 96, d.merge_skip);
    toggle(26, 9, "d", d.merge_dir);
    toggle(30, 10, "*", d.merge_dots);
    hbar(36, 10, "a", 4, 255, d.merge_dots_alfa);
    line(42, 10, d.merge_line_sel, d.merge_line_width, d.merge_line);
    button(27, 10, "#09#~175~r~134~");
    transform_rows(w, 11, d.t2, d.model2_alfa);
    model(20, 22, d.model2, d.model2_txt, d.model2_on, d.model2_tmap, d.model2_flat, d.model2_flat_level,
          d.model2_line_sel, d.model2_line_width, d.model2_line, d.model2_dots, d.model2_dots_alfa);
    toggle(21, 21, "kb", d.keep_bg);
    toggle(27, 21, "cb", d.clear_bg);
    hbar(34, 21, "l", 8, 255, d.levels);
    button(43, 21, "col");
    button(27, 20, "#09#~175~r~134~");
    return w;
}

// A bar's record against its row: range, binding, size, direction and
// the bars' empty help id.
void check_bar(const gui_rec_fader &f, const want &e, const char *label, const void *field)
{
    // Label and field come as arguments rather than from the row, because a line switch checks two
    // bars against one row and each has its own label and binding.
    EXPECT_STREQ(f.label, label);
    EXPECT_EQ(f.minimum, e.lo);
    EXPECT_EQ(f.maximum, e.hi);
    EXPECT_EQ(f.value, field);
    EXPECT_EQ(f.width, e.width);
    EXPECT_EQ(f.height, e.horizontal ? 1 : 8);
    EXPECT_EQ(f.mode, e.horizontal ? gui_fader_horizontal : gui_fader_vertical);
    EXPECT_STREQ(f.help, "");
}

void check_panel(const gui_panel &panel, const std::vector<want> &w)
{
    EXPECT_EQ(panel.name, "BLACK");
    EXPECT_EQ(panel.instance_copies, 1);
    size_t i = 0;
    for (const gui_item *item = panel.first; item; item = item->next, i++) {
        // Stops before w[i] would read past the list when the panel has extra items. It leaves
        // only this function, so a caller's loop still goes on to the other panel.
        ASSERT_LT(i, w.size());
        const want &e = w[i];
        SCOPED_TRACE("item " + std::to_string(i) + " at " + std::to_string(e.x) + "," + std::to_string(e.y));
        EXPECT_EQ(item->kind, e.kind);
        EXPECT_EQ(item->x, e.x);
        EXPECT_EQ(item->y, e.y);
        // An item that has its own copy is judged by that copy, otherwise by the shared record.
        const void *rec = item->instance_copy ? item->instance_copy : item->record;
        switch (e.kind) {
        case widget_fader: check_bar(*static_cast<const gui_rec_fader *>(rec), e, e.label.c_str(), e.field); break;
        case kind_fader_switch: {
            auto *s = static_cast<const gui_rec_switch *>(rec);
            EXPECT_EQ(s->switch_value, e.field);
            check_bar(*static_cast<const gui_rec_fader *>(s->a), e, "w", e.width_field);
            check_bar(*static_cast<const gui_rec_fader *>(s->b), e, "l", e.line_field);
            break;
        }
        case widget_number: {
            auto *n = static_cast<const gui_rec_number *>(rec);
            EXPECT_EQ(n->minimum, e.lo);
            EXPECT_EQ(n->maximum, e.hi);
            EXPECT_EQ(n->value, e.field);
            EXPECT_STREQ(n->help, "^HELP^");
            break;
        }
        case widget_toggle: {
            auto *t = static_cast<const gui_rec_toggle *>(rec);
            EXPECT_EQ(t->value, e.field);
            // The row holds only the word; the two states add different fixed endings to it, so
            // "kb" has to begin both labels.
            EXPECT_EQ(std::string(t->off_label), e.label + "~166~#05#~160~~161~");
            EXPECT_EQ(std::string(t->on_label), e.label + "~166~#01#~162~~163~");
            EXPECT_STREQ(t->off_help, "^HELP^");
            EXPECT_STREQ(t->on_help, "^HELP^");
            break;
        }
        case widget_button: {
            auto *b = static_cast<const gui_rec_button *>(rec);
            EXPECT_EQ(b->label, e.label);
            // Of the three buttons in the list's label set, "col" is the one expected to have an
            // empty help id.
            EXPECT_STREQ(b->help, e.label == "col" ? "" : "^HELP^");
            break;
        }
        // The canvas ends up here: only its kind and cell are compared.
        default: break;
        }
    }
    // Catches a panel that ends early, which the check inside the loop cannot see.
    EXPECT_EQ(i, w.size());
}

class mk3d_panel_test : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The counts are globals that the tests overwrite, so they are kept before anything else
        // runs.
        saved_models = mk3d_model_count, saved_textures = mk3d_texture_count;
        source_ctx reset;
        mk3d_handler(msg_reset, &reset);
    }
    void TearDown() override
    {
        source_ctx ctx;
        mk3d_handler(msg_free, &ctx);
        // Put back after the free message, so the saved values are what the next test finds.
        mk3d_model_count = saved_models, mk3d_texture_count = saved_textures;
    }
    source_ctx build()
    {
        source_ctx ctx;
        mk3d_handler(msg_build_panels, &ctx);
        return ctx;
    }
    int32_t saved_models = 0, saved_textures = 0;
};

}  // namespace

TEST_F(mk3d_panel_test, both_panels_hold_every_item_bound_to_the_defaults)
{
    mk3d_model_count = 3, mk3d_texture_count = 7;
    const source_ctx ctx = build();
    EXPECT_EQ(ctx.panel_a, &mk3d_panels[0]);
    EXPECT_EQ(ctx.panel_b, &mk3d_panels[1]);
    EXPECT_EQ(ctx.default_block, &mk3d_defaults);
    const std::vector<want> w = expected(2, 6);
    // One canvas, 27 bars and 9 items for each model, 8 items between the models and 5 at the end:
    // 1 + 2 * 36 + 8 + 5 = 86. This guards the list itself before a panel is held against it.
    ASSERT_EQ(w.size(), 86u);
    for (int side = 0; side < 2; side++) {
        SCOPED_TRACE(side);
        check_panel(mk3d_panels[side], w);
    }
}

// With no entry and no texture the selectors' ranges hold their minimum
// alone; a later build follows the counts again.
TEST_F(mk3d_panel_test, selector_maxima_never_fall_below_the_minimum)
{
    // The entry maximum is held at 0 instead of falling to -1, while the texture maximum does go
    // to -1, still above its minimum of -4.
    mk3d_model_count = 0, mk3d_texture_count = 0;
    build();
    check_panel(mk3d_panels[0], expected(0, -1));
    // A second build in the same test shows that the maxima are worked out anew: 12 and 40 give 11
    // and 39.
    mk3d_model_count = 12, mk3d_texture_count = 40;
    build();
    check_panel(mk3d_panels[1], expected(11, 39));
}

TEST_F(mk3d_panel_test, buttons)
{
    // panel_colours is shared, so its five colours of three components are saved here and copied
    // back once the result has been compared.
    int32_t saved[5][3];
    std::memcpy(saved, panel_colours, sizeof saved);
    for (int c = 0; c < 5; c++)
        for (int k = 0; k < 3; k++)
            panel_colours[c][k] = 10 * c + k + 1;
    mk3d_panel_take_colours();
    // Each component got a different value, so a swapped colour or component shows: index 11 is
    // colour 3, component 2, and must hold 10 * 3 + 2 + 1 = 33.
    for (int i = 0; i < 15; i++)
        EXPECT_EQ(mk3d_defaults.col[i], 10 * (i / 3) + i % 3 + 1) << i;
    std::memcpy(panel_colours, saved, sizeof saved);

    mk3d_defaults.t1 = {}, mk3d_defaults.t2 = {};
    for (mk3d_transform *t : {&mk3d_defaults.t1, &mk3d_defaults.t2})
        t->rot_xadd = t->rot_yadd = t->rot_zadd = t->rot_x = 7;
    // The or of the three fields is 0 only if each of them is 0. rot_x and the second model's
    // rot_zadd must keep their 7, which shows that the call clears the added rotation of the first
    // model alone.
    mk3d_panel_reset_rot1();
    EXPECT_EQ(mk3d_defaults.t1.rot_xadd | mk3d_defaults.t1.rot_yadd | mk3d_defaults.t1.rot_zadd, 0);
    EXPECT_EQ(mk3d_defaults.t1.rot_x, 7);
    EXPECT_EQ(mk3d_defaults.t2.rot_zadd, 7);
    mk3d_panel_reset_rot2();
    EXPECT_EQ(mk3d_defaults.t2.rot_xadd | mk3d_defaults.t2.rot_yadd | mk3d_defaults.t2.rot_zadd, 0);
}
