/*
 * Checks when the text, picture, canvas and callback widgets repaint and which callbacks they run.
 * Each test puts a record on a panel and shows it, then calls gui_update once per frame and looks
 * at the cells, the pixels or a list that the callbacks append to. Changes to a record or its data
 * made after showing take effect in a later update.
 */
#include "gui/gui_canvas.h"

#include "gui_fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string produced;
bool force_next;
int clicks;

// The pointer is good only until produced is assigned again. The force flag is set here but never
// cleared.
const char *produce(void *, uint8_t *force)
{
    if (force_next)
        *force = 1;
    return produced.c_str();
}

TEST(gui_canvas, a_dynamic_text_reprints_when_changed_or_forced)
{
    gui_fixture gui;
    produced = "#0a#long text";
    force_next = false;
    clicks = 0;
    gui_rec_dyntext rec{};
    rec.produce = produce;
    rec.click = [](void *, gui_rec_dyntext *, gui_item *) { clicks++; };
    rec.help = "DYNT";
    gui_panel *p = gui.panel(0, 0, 16, 2);
    gui_item *item = gui_panel_add_item(p, 0, 0, &rec, 6);
    gui_panel_show(p);
    // "#0a#" takes no cell, so "long text" counts 9 cells, or 72 pixels.
    EXPECT_EQ(rec.cells, 9);
    EXPECT_EQ(item->hit_width, 72);
    EXPECT_EQ(gui.colour_at(0, 0), 0x0A);

    produced = "ab";    // shorter: printed over the old text, the rest stays
    gui_update();
    EXPECT_EQ(gui.glyph_at(0, 0), 'a');
    // The third letter of "long" is still there, as a shorter text doesn't blank the cells behind
    // it.
    EXPECT_EQ(gui.glyph_at(2, 0), 'n');
    EXPECT_EQ(item->hit_width, 72);
    EXPECT_EQ(rec.cells, 2);

    gui_print_text(0, 0, "zz");     // scribble; the same text is not reprinted
    gui_update();
    EXPECT_EQ(gui.glyph_at(0, 0), 'z');
    force_next = true;              // unless the callback forces it
    gui_update();
    EXPECT_EQ(gui.glyph_at(0, 0), 'a');

    // The callback goes by the 2 cells now printed, not by hit_width, which is still 72.
    gui_fixture::mouse(16, 7);      // on the last pixel of the 2 cells (inclusive)
    gui_fixture::mouse(17, 7);
    EXPECT_EQ(clicks, 1);
}

TEST(gui_canvas, a_picture_widget_blits_on_repaint_only)
{
    gui_fixture gui;
    picture pic{};
    gfx_picture_alloc8(&pic, 4, 4);
    // 200 is 0xC8, which shows up as the grey 0xC8C8C8.
    pic.pixels[0] = 200;
    gui_rec_picture rec{&pic, "PICT", nullptr, nullptr, 0};
    gui_rec_picture empty{nullptr, nullptr, nullptr, nullptr, 0};
    gui_panel *p = gui.panel(1, 1, 8, 4);
    gui_item *item = gui_panel_add_item(p, 0, 0, &rec, 11);
    gui_item *none = gui_panel_add_item(p, 2, 0, &empty, 11);
    gui_panel_show(p);
    EXPECT_EQ(item->hit_width, 4);
    // Without a picture the zone is 32 x 24 pixels.
    EXPECT_EQ(none->hit_width, 32);
    EXPECT_EQ(none->hit_height, 24);
    for (int frame = 0; frame < 3; frame++) {
        // Wiping the bitmap first means that ink found afterwards comes from this very update. The
        // first two updates blit, the third doesn't.
        gui.bitmap.assign(gui.bitmap.size(), bitmap_blank);
        gui_update();
        EXPECT_EQ(gui.pixel(8, 8), frame < 2 ? 0xC8C8C8u : bitmap_blank) << frame;
    }
    gfx_picture_release(&pic);
}

TEST(gui_canvas, a_canvas_paints_at_absolute_positions)
{
    gui_fixture gui;
    static std::vector<std::string> paints;
    paints.clear();
    gui_rec_canvas rec{};
    rec.paint = [](int32_t x, int32_t y, gui_rec_canvas *) {
        paints.push_back("px " + std::to_string(x) + "," + std::to_string(y));
    };
    rec.cell_paint = [](int32_t c, int32_t r, gui_rec_canvas *) {
        paints.push_back("cell " + std::to_string(c) + "," + std::to_string(r));
    };
    gui_panel *p = gui.panel(2, 1, 8, 4);
    gui_panel_add_item(p, 1, 1, &rec, 7);
    gui_panel_show(p);
    // Set after showing, so it asks for one more cell paint during the updates.
    rec.cell_repaint = 1;
    gui_update();
    gui_update();
    gui_update();
    // Panel and item add up to cell 3,2, or pixel 24,16. Three updates bring just two rounds, each
    // with the cell callback ahead of the pixel one.
    EXPECT_EQ(paints, (std::vector<std::string>{"cell 3,2", "px 24,16", "cell 3,2", "px 24,16"}));
}

TEST(gui_canvas, a_callback_sees_only_the_actions_of_its_mask)
{
    gui_fixture gui;
    static std::vector<int> bits;
    bits.clear();
    gui_rec_callback rec{4, [](uint8_t bit, gui_rec_callback *) { bits.push_back(bit); }};
    gui_panel *p = gui.panel(0, 0, 8, 4);
    gui_panel_add_item(p, 0, 0, &rec, 12);
    gui_panel_show(p);
    gui_update();
    gui_fixture::mouse(1, 1);
    gui_panel_dispatch(p, gui_msg_hide);
    EXPECT_EQ(bits, (std::vector<int>{4}));
    // With all four low bits set, the other actions arrive as 1, 2 and 8. Bit 4 is absent because
    // this round sends no mouse input.
    rec.mask = 0x0F;
    gui_panel_show(p);
    gui_update();
    gui_panel_dispatch(p, gui_msg_hide);
    gui_panel_dispatch(p, gui_msg_create);
    EXPECT_EQ(bits, (std::vector<int>{4, 1, 2, 8}));
}

}  // namespace
