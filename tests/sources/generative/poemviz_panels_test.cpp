// poemviz's two "POEMVIZ" panels: every item's kind, cell, label and range
// as built, the text number's maximum at build time, and the buttons'
// resets, colours and layouts on the default block.
#include "sources/generative/poemviz.h"

#include "core/source.h"
#include "gui/gui_button.h"
#include "gui/gui_canvas.h"
#include "gui/gui_choice.h"
#include "gui/gui_fader.h"
#include "gui/gui_number.h"
#include "gui/pages/tools.h"
#include "sources/generative/generative_sources.h"
#include "sources/picture/source_panel.h"
#include "support/frame_size.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// One row of the table that a panel is compared with. The kind decides which fields are read: lo,
// hi, w and h count for faders (kind 0), lo and hi also for the number (kind 1), and they stay 0
// elsewhere.
struct expected_item {
    int32_t kind, x, y;
    const char *label;      // null: not checked
    int32_t lo, hi;         // faders and numbers
    int32_t w, h;           // faders (0: not checked)
};

// The rows stand in the order in which the panel links its items, so an item inserted or moved in
// the panel needs the same change here. The number's upper limit of 2 follows from the three texts
// set up by the fixture, numbered 0 to 2, with -1 for none. Toggle rows give only the bare label;
// the test appends the state markup.
const expected_item rows[] = {
    {7, 0, 0, nullptr, 0, 0, 0, 0},
    {0, 1, 0, "posx", -10000, 10000, 2, 8}, {0, 3, 0, "", 1, 20000, 1, 8}, {0, 4, 0, "", 0, 500, 1, 8},
    {0, 6, 0, "posy", -10000, 10000, 2, 8}, {0, 8, 0, "", 1, 20000, 1, 8}, {0, 9, 0, "", 0, 500, 1, 8},
    {0, 11, 0, "posz", -20000, 20000, 2, 8}, {0, 13, 0, "", 1, 20000, 1, 8}, {0, 14, 0, "", 0, 1000, 1, 8},
    {0, 16, 0, "rotxa", 0, 1024, 2, 8}, {0, 18, 0, "", 1, 20000, 1, 8}, {0, 19, 0, "", 0, 500, 1, 8},
    {0, 20, 0, "", -100000, 100000, 1, 8},
    {0, 22, 0, "rotya", 0, 1024, 2, 8}, {0, 24, 0, "", 1, 20000, 1, 8}, {0, 25, 0, "", 0, 500, 1, 8},
    {0, 26, 0, "", -100000, 100000, 1, 8},
    {0, 28, 0, "rotza", 0, 1024, 2, 8}, {0, 30, 0, "", 1, 20000, 1, 8}, {0, 31, 0, "", 0, 500, 1, 8},
    {0, 32, 0, "", -100000, 100000, 1, 8},
    {0, 34, 0, "hs", 0, 5000, 2, 8}, {0, 37, 0, "he", 0, 5000, 2, 8}, {0, 40, 0, "sc", 1, 4096, 2, 8},
    {0, 42, 0, "t", 1, 40000, 1, 8}, {0, 43, 0, "*", 0, 1000, 1, 8}, {0, 44, 0, "a", 1, 1024, 1, 8},
    {0, 1, 10, "fnt", 0, 511, 3, 8}, {0, 5, 10, "f", 0, 40000, 1, 8}, {0, 6, 10, "*", 1, 1000, 1, 8},
    {0, 7, 10, "a", 0, 256, 1, 8}, {0, 10, 10, "f", 0, 40000, 1, 8}, {0, 11, 10, "*", 1, 1000, 1, 8},
    {0, 12, 10, "a", 0, 512, 1, 8}, {0, 14, 10, "f", 0, 40000, 1, 8}, {0, 15, 10, "*", 1, 1000, 1, 8},
    {0, 16, 10, "a", 0, 512, 1, 8}, {0, 19, 10, "sx", -512, 512, 2, 8}, {0, 22, 10, "sy", -512, 512, 2, 8},
    {0, 25, 10, "sz", -512, 512, 2, 8}, {0, 36, 10, "alf", 0, 255, 3, 8}, {0, 40, 10, "f", 1, 20000, 1, 8},
    {0, 41, 10, "*", 1, 1000, 1, 8}, {0, 42, 10, "a", 0, 256, 1, 8}, {0, 44, 10, "c", 0, 255, 1, 8},
    {0, 45, 10, "l", 0, 255, 1, 8},
    {6, 1, 9, nullptr, 0, 0, 0, 0},
    {1, 22, 9, "~181~text", -1, 2, 0, 0},
    {3, 31, 9, "#09#~175~r~134~pos", 0, 0, 0, 0},
    {3, 39, 9, "#09#~175~r~134~rot", 0, 0, 0, 0},
    {3, 20, 19, "#09#~175~r~134~shf", 0, 0, 0, 0},
    {3, 14, 19, "#09#~175~r~134~", 0, 0, 0, 0},
    {16, 29, 11, "glz", 0, 0, 0, 0}, {16, 28, 13, "inva", 0, 0, 0, 0}, {16, 29, 14, "mid", 0, 0, 0, 0},
    {16, 28, 16, "grad", 0, 0, 0, 0}, {19, 28, 17, nullptr, 0, 0, 0, 0}, {16, 28, 18, "swap", 0, 0, 0, 0},
    {16, 1, 20, "circ", 0, 0, 0, 0}, {0, 11, 20, "sc", -256, 1024, 6, 1}, {16, 18, 20, "f", 0, 0, 0, 0},
    {16, 23, 20, "ga", 0, 0, 0, 0}, {16, 1, 21, "line", 0, 0, 0, 0}, {0, 11, 21, "sc", -256, 128, 6, 1},
    {0, 19, 21, "n", 0, 255, 3, 1}, {16, 23, 21, "ga", 0, 0, 0, 0},
    {0, 31, 20, "p1", 0, 255, 6, 1}, {0, 31, 21, "p2", 0, 255, 6, 1},
    {9, 38, 20, nullptr, 0, 0, 0, 0},
    {3, 43, 21, "col", 0, 0, 0, 0},
};

// Fixture that gives the source three texts and a reset block before each test, then frees the
// source and clears the texts, since both live in globals that the next test would otherwise
// inherit.
class poemviz_panels_test : public ::testing::Test {
protected:
    void SetUp() override
    {
        poemviz_clear_texts();
        // The count is set before any panel is built, because the text number takes its maximum
        // from it at build time.
        poemviz_text_count = 3;
        // At 28 characters the name is longer than the panel's text line can show, so the cut can
        // be tested.
        std::strcpy(poemviz_texts[1].name, "a rather long text name here");
        source_ctx reset;
        poemviz_handler(msg_reset, &reset);
    }
    void TearDown() override
    {
        source_ctx ctx;
        poemviz_handler(msg_free, &ctx);
        poemviz_clear_texts();
    }
    frame_size_guard size{64, 48};
};

TEST_F(poemviz_panels_test, both_panels_hold_every_item)
{
    source_ctx ctx;
    poemviz_handler(msg_build_panels, &ctx);
    // The handler returns the panels through the context. These are assertions that end the test,
    // as the loop below dereferences both pointers.
    ASSERT_NE(ctx.panel_a, nullptr);
    ASSERT_NE(ctx.panel_b, nullptr);
    EXPECT_EQ(ctx.default_size, 316);
    // Both sides are held to the same table, so they must be built alike.
    for (void *side : {ctx.panel_a, ctx.panel_b}) {
        const gui_panel &panel = *static_cast<gui_panel *>(side);
        EXPECT_EQ(panel.name, std::string("POEMVIZ"));
        const gui_item *item = panel.first;
        for (const expected_item &r : rows) {
            // The trace gives the row's index in the table, which tells apart the many faders that
            // share an empty label.
            SCOPED_TRACE(&r - rows);
            // A panel with too few items stops here instead of following a null pointer.
            ASSERT_NE(item, nullptr);
            EXPECT_EQ(item->kind, r.kind);
            EXPECT_EQ(item->x, r.x);
            EXPECT_EQ(item->y, r.y);
            ASSERT_NE(item->instance_copy, nullptr);
            const void *rec = item->instance_copy;
            // The kind selects the record type behind instance_copy. Kinds 6 and 7 have no branch,
            // so only their kind, cell and the presence of a record are checked.
            if (r.kind == 0) {
                auto *f = static_cast<const gui_rec_fader *>(rec);
                EXPECT_STREQ(f->label, r.label);
                EXPECT_STREQ(f->help, "");
                EXPECT_EQ(f->minimum, r.lo);
                EXPECT_EQ(f->maximum, r.hi);
                EXPECT_EQ(f->width, r.w);
                EXPECT_EQ(f->height, r.h);
                // The direction follows from the height: the faders one cell high, such as the one
                // at (11, 20), lie flat, and those eight cells high stand upright.
                EXPECT_EQ(f->mode, r.h == 1 ? gui_fader_horizontal : gui_fader_vertical);
            } else if (r.kind == 1) {
                auto *n = static_cast<const gui_rec_number *>(rec);
                EXPECT_STREQ(n->label, r.label);
                EXPECT_STREQ(n->help, "^HELP^");
                EXPECT_EQ(n->minimum, r.lo);
                EXPECT_EQ(n->maximum, r.hi);
            } else if (r.kind == 3) {
                auto *b = static_cast<const gui_rec_button *>(rec);
                EXPECT_STREQ(b->label, r.label);
                // The colour button is the one button in the table with an empty help text.
                EXPECT_STREQ(b->help, std::string(r.label) == "col" ? "" : "^HELP^");
            } else if (r.kind == 16) {
                auto *t = static_cast<const gui_rec_toggle *>(rec);
                // Both labels begin with the table's label and differ only in the markup after it:
                // glz becomes glz~166~#05#~160~~161~ when off and glz~166~#01#~162~~163~ when on.
                EXPECT_EQ(std::string(t->off_label), std::string(r.label) + "~166~#05#~160~~161~");
                EXPECT_EQ(std::string(t->on_label), std::string(r.label) + "~166~#01#~162~~163~");
                EXPECT_STREQ(t->off_help, "^HELP^");
            } else if (r.kind == 19) {
                auto *c = static_cast<const gui_rec_cycle *>(rec);
                // The count is asserted first because the entries are then read by index.
                ASSERT_EQ(c->count, 3);
                EXPECT_STREQ(c->entries[0].label, "#00#zet");
                EXPECT_STREQ(c->entries[1].label, "#00#hor");
                EXPECT_STREQ(c->entries[2].label, "#00#ver");
            } else if (r.kind == 9) {
                auto *b = static_cast<const gui_rec_buttonrow *>(rec);
                ASSERT_EQ(b->count, 4);
                for (int i = 0; i < 4; i++)
                    EXPECT_EQ(std::string(b->entries[i].label), "#09#" + std::to_string(i + 1));
            }
            item = item->next;
        }
        // After the last row the chain must have ended, so an extra item at the end fails too.
        EXPECT_EQ(item, nullptr) << "more items than the table";
    }
}

TEST_F(poemviz_panels_test, the_text_line_names_the_current_text)
{
    // The name is cut to 20 characters after the ~181~ mark, and a shorter one is padded with
    // spaces, so the line keeps its width. Choice 9 lies past the three texts and reads the same
    // as -1.
    poemviz_default_block.text = -1;
    EXPECT_STREQ(poemviz_panel_text(nullptr, nullptr), "~181~no text             ");
    poemviz_default_block.text = 1;
    EXPECT_STREQ(poemviz_panel_text(nullptr, nullptr), "~181~a rather long text n");
    poemviz_default_block.text = 9;
    EXPECT_STREQ(poemviz_panel_text(nullptr, nullptr), "~181~no text             ");
}

TEST_F(poemviz_panels_test, buttons_reset_take_colours_and_lay_out)
{
    // The button functions take no block, so their effect is looked for in the default one. Each
    // field is first set away from its reset value, otherwise a button that did nothing would
    // pass.
    poemviz_params &p = poemviz_default_block;
    p.hor_e = 3000;
    p.scale_time = 77;
    p.rot_xadd = 5;
    p.rot_zs = 9;
    poemviz_panel_reset_positions();
    EXPECT_EQ(p.hor_e, 512);
    EXPECT_EQ(p.scale_time, 0);
    EXPECT_EQ(p.rot_zs, 1);
    EXPECT_EQ(p.rot_xadd, 5);       // the continuous turns stay
    poemviz_panel_reset_rotations();
    EXPECT_EQ(p.rot_xadd, 0);
    p.shift_y = 4;
    poemviz_panel_reset_shifts();
    EXPECT_EQ(p.shift_y, 0);
    p.line_scale = p.circ_scale = 9;
    poemviz_panel_reset_motion();
    // The OR is 0 only if both scales are 0.
    EXPECT_EQ(p.line_scale | p.circ_scale, 0);
    // Each component gets a value that names its place, ten times the row plus the column. So 22
    // in col3[2] shows that col3 took row 2, and 31 in col4[1] that col4 took row 3.
    for (int n = 0; n < 5; n++)
        for (int c = 0; c < 3; c++)
            panel_colours[n][c] = 10 * n + c;
    poemviz_panel_take_colour();
    EXPECT_EQ(p.col1[0], 0);
    EXPECT_EQ(p.col3[2], 22);
    EXPECT_EQ(p.col4[1], 31);
    // The layout is changed with no text chosen, so the button must cope without one.
    p.text = -1;
    poemviz_panel_mode(2);
    EXPECT_EQ(p.layout, 2);
    // A layout number out of range is ignored and the previous layout stays.
    poemviz_panel_mode(9);
    EXPECT_EQ(p.layout, 2);
}

}  // namespace
