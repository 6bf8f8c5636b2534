// The panels of copper, izocube, mtadist, curves and db19: titles, item
// kinds and cells, labels, ranges and the maxima set when they are built.
#include "generative_fixture.h"

#include "gui/gui_choice.h"
#include "gui/gui_colour.h"
#include "gui/gui_fader.h"
#include "gui/gui_pad.h"
#include "sources/generative/copper.h"
#include "sources/generative/curves.h"
#include "sources/generative/db19.h"
#include "sources/generative/generative_sources.h"
#include "sources/generative/izocube.h"
#include "sources/generative/mtadist.h"
#include "sources/picture/source_panel.h"

#include <string>

namespace {

// One item: kind, cell, and for faders and numbers the label and range.
struct item_row {
    int32_t kind, x, y;
    // Points at the record's own text, so nothing is copied; it stays null for items other than
    // faders, numbers and toggles.
    const char *label;
    // A fader's or number's minimum and maximum. For a pad they hold the x minimum and the y
    // maximum, and for the other kinds they stay 0.
    int32_t lo, hi;
};

// The items of a built panel, each read from its own copy of the record
// when the panel keeps copies.
std::vector<item_row> items_of(const gui_panel &panel)
{
    // The expectations in this loop run on each panel read, so a test that only counts items still
    // checks the help texts, the fader mode, the toggle labels and the pad width.
    std::vector<item_row> rows;
    for (const gui_item *item = panel.first; item; item = item->next) {
        const void *rec = item->instance_copy ? item->instance_copy : item->record;
        // Kinds without a branch below, such as the canvas, keep these defaults and still get a
        // row, so the row count equals the item count.
        item_row r = {item->kind, item->x, item->y, nullptr, 0, 0};
        if (item->kind == widget_fader) {
            auto *f = static_cast<const gui_rec_fader *>(rec);
            r.label = f->label, r.lo = f->minimum, r.hi = f->maximum;
            EXPECT_STREQ(f->help, "");
            EXPECT_EQ(f->mode, gui_fader_vertical);
        } else if (item->kind == widget_number) {
            auto *n = static_cast<const gui_rec_number *>(rec);
            r.label = n->label, r.lo = n->minimum, r.hi = n->maximum;
            EXPECT_STREQ(n->help, "^HELP^");
        } else if (item->kind == widget_toggle) {
            auto *t = static_cast<const gui_rec_toggle *>(rec);
            r.label = t->off_label;
            // The word is what stands before the first '~': "keep bg~166~#05#~160~~161~" gives
            // "keep bg". The on label must then be the same word with its own tail, so a toggle
            // whose two labels differ in wording fails here.
            const std::string off = t->off_label, on = t->on_label, word = off.substr(0, off.find('~'));
            EXPECT_EQ(off, word + "~166~#05#~160~~161~");
            EXPECT_EQ(on, word + "~166~#01#~162~~163~");
            EXPECT_STREQ(t->off_help, "^HELP^");
            EXPECT_STREQ(t->on_help, "^HELP^");
        } else if (item->kind == widget_pad) {
            auto *p = static_cast<const gui_rec_xypad *>(rec);
            // One bound from each axis: a pad checked for -64 and 64 has x_min -64 and y_max 64,
            // while x_max and y_min go unchecked.
            r.lo = p->x_min, r.hi = p->y_max;
            EXPECT_EQ(p->width, 65);
            EXPECT_STREQ(p->help, "^HELP^");
        } else if (item->kind == widget_colour) {
            EXPECT_STREQ(static_cast<const gui_rec_colour *>(rec)->help, "^HELP^");
        }
        rows.push_back(r);
    }
    return rows;
}

// Gives the first row with this kind and cell, or null. The result points into `rows`, so the
// vector must outlive it, and callers assert it is not null before reading it.
const item_row *find(const std::vector<item_row> &rows, int32_t kind, int32_t x, int32_t y)
{
    for (const item_row &r : rows)
        if (r.kind == kind && r.x == x && r.y == y)
            return &r;
    return nullptr;
}

class generative_panels : public generative_fixture {
public:
    void TearDown() override
    {
        // Each of the five handlers gets msg_free, whichever of them the test built.
        for (source_handler h : {copper_handler, izocube_handler, mtadist_handler, curves_handler, db19_handler}) {
            source_ctx ctx;
            h(msg_free, &ctx);
        }
        // The entries point at a picture local to the test body, which has ended by now, so they
        // must not stay for a later test.
        mtadist_pictures.pictures.clear();
        generative_fixture::TearDown();
    }
    // Resets the source, then builds its panels through a fresh context. The returned context
    // carries the panel_a and panel_b the handler set; the panels themselves are globals and stay
    // built until TearDown.
    source_ctx build(source_handler h)
    {
        source_ctx reset;
        h(msg_reset, &reset);
        source_ctx ctx;
        h(msg_build_panels, &ctx);
        return ctx;
    }
};

}  // namespace

TEST_F(generative_panels, copper_one_panel_with_the_frame_as_w_and_h_maxima)
{
    source_ctx ctx = build(copper_handler);
    ASSERT_EQ(ctx.panel_a, &copper_panels[0]);
    EXPECT_EQ(copper_panels[0].name, "KW-COPPER");
    const std::vector<item_row> rows = items_of(copper_panels[0]);
    ASSERT_EQ(rows.size(), 43u);
    EXPECT_EQ(rows[0].kind, widget_canvas);
    // The maxima of w and h, 64 and 48, are the fixture's frame size. Toggles are listed with 0, 0
    // because items_of reads no range for them.
    const struct {
        int32_t kind, x, y;
        const char *label;
        int32_t lo, hi;
    } checks[] = {
        {widget_fader, 1, 0, "cnt", 1, 32},       {widget_fader, 36, 0, "at", 1, 20000},
        {widget_fader, 43, 0, "lvl", 0, 255},     {widget_fader, 3, 10, "w", 0, 64},
        {widget_fader, 4, 10, "h", 0, 48},        {widget_fader, 7, 10, "x", 0, 640},
        {widget_fader, 23, 10, "m", 0, 3000},     {widget_fader, 25, 10, "B", 0, 255},
        {widget_fader, 30, 10, "ss", 32, 256},    {widget_toggle, 35, 10, "keep bg~166~#05#~160~~161~", 0, 0},
        {widget_toggle, 35, 19, "ver~166~#05#~160~~161~", 0, 0},
        {widget_toggle, 35, 21, "shade~166~#05#~160~~161~", 0, 0},
    };
    for (const auto &c : checks) {
        SCOPED_TRACE(c.label);
        const item_row *r = find(rows, c.kind, c.x, c.y);
        ASSERT_NE(r, nullptr);
        EXPECT_STREQ(r->label, c.label);
        EXPECT_EQ(r->lo, c.lo);
        EXPECT_EQ(r->hi, c.hi);
    }
}

TEST_F(generative_panels, izocube_mtadist_and_db19_build_both_sides)
{
    picture pic{};
    // Filled before mtadist is built: the number at cell 20, 10 is expected to end at 2, the last
    // index of three entries.
    mtadist_pictures.pictures.assign(3, &pic);
    const struct {
        source_handler handler;
        gui_panel *panels;
        const char *title;
        size_t items;
    } cases[] = {
        {izocube_handler, izocube_panels, "IZOCUBE", 32},
        {mtadist_handler, mtadist_panels, "BLACK", 14},
        {db19_handler, db19_panels, "BLACK", 4},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.title);
        source_ctx ctx = build(c.handler);
        EXPECT_EQ(ctx.panel_a, &c.panels[0]);
        EXPECT_EQ(ctx.panel_b, &c.panels[1]);
        for (int side = 0; side < 2; side++) {
            EXPECT_EQ(c.panels[side].name, c.title);
            EXPECT_EQ(c.panels[side].instance_copies, 1);
            EXPECT_EQ(items_of(c.panels[side]).size(), c.items);
        }
    }
    // The loop has since built other sources, but nothing is freed before TearDown, so these
    // panels can still be read.
    const std::vector<item_row> izo = items_of(izocube_panels[1]);
    ASSERT_NE(find(izo, widget_fader, 1, 0), nullptr);
    EXPECT_EQ(find(izo, widget_fader, 1, 0)->hi, 1024);
    ASSERT_NE(find(izo, widget_fader, 30, 6), nullptr);
    EXPECT_STREQ(find(izo, widget_fader, 30, 6)->label, "Am");
    ASSERT_NE(find(izo, widget_colour, 20, 12), nullptr);
    ASSERT_NE(find(izo, widget_pad, 27, 12), nullptr);
    EXPECT_EQ(find(izo, widget_pad, 27, 12)->lo, -64);
    EXPECT_EQ(find(izo, widget_pad, 27, 12)->hi, 64);
    const std::vector<item_row> mta = items_of(mtadist_panels[0]);
    ASSERT_NE(find(mta, widget_fader, 37, 0), nullptr);
    EXPECT_STREQ(find(mta, widget_fader, 37, 0)->label, "t2m");
    ASSERT_NE(find(mta, widget_number, 20, 10), nullptr);
    EXPECT_EQ(find(mta, widget_number, 20, 10)->lo, -4);
    EXPECT_EQ(find(mta, widget_number, 20, 10)->hi, 2);
    source_ctx ctx = build(curves_handler);
    EXPECT_EQ(ctx.panel_a, &curves_panels[0]);
    EXPECT_EQ(curves_panels[0].name, "BLACK");
    EXPECT_EQ(items_of(curves_panels[0]).size(), 1u);
}
