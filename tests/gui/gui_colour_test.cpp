// The hue wheel and the colour picker driven through gui_route_mouse.
#include "core/frame_pool.h"
#include "gfxlib/gfx_hue.h"
#include "gui/gui_colour.h"
#include "gui_fixture.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(hue_palette, meets_the_rows_both_users_rely_on)
{
    struct row {
        int index;
        uint8_t r, g, b;
    };
    // The rows include the turning points of the wheel, and some miss the pure colour by one:
    // entry 85 is (0, 255, 1) and entry 171 is (0, 1, 255).
    const row rows[] = {
        {0, 255, 0, 0},     {16, 255, 93, 0},   {32, 255, 211, 0},  {41, 255, 255, 0},  {48, 226, 255, 0},
        {64, 118, 255, 0},  {80, 17, 255, 0},   {85, 0, 255, 1},    {96, 0, 255, 52},   {112, 0, 255, 158},
        {128, 0, 255, 247}, {130, 0, 255, 254}, {144, 0, 181, 255}, {160, 0, 60, 255},  {171, 0, 1, 255},
        {176, 16, 0, 255},  {192, 110, 0, 255}, {208, 215, 0, 255}, {218, 255, 0, 254}, {224, 255, 0, 224},
        {240, 255, 0, 101}, {255, 255, 0, 4},
    };
    for (const row &w : rows) {
        const gfx_rgb c = hue_palette[(size_t)w.index];
        EXPECT_EQ(c.r, w.r) << w.index;
        EXPECT_EQ(c.g, w.g) << w.index;
        EXPECT_EQ(c.b, w.b) << w.index;
    }
    // Saturated throughout: one channel at 255, one at or next to 0.
    for (const gfx_rgb &c : hue_palette) {
        EXPECT_EQ(std::max({c.r, c.g, c.b}), 255);
        EXPECT_LE(std::min({c.r, c.g, c.b}), 4);
    }
}

TEST(gui_colour, nearest_hue_and_wheel_rule)
{
    EXPECT_EQ(gui_colour_nearest_hue(255, 0, 0), 0);
    // Pure blue is not in the palette, so the search must settle for the closest entry.
    EXPECT_EQ(gui_colour_nearest_hue(0, 0, 255), 171);
    struct step {
        int32_t hue, steps;
        bool ctrl, alt;
        int32_t want;
    };
    // A step turns the hue by 4, with ctrl by 16 and with alt by 1. The wheel wraps by 255, not
    // 256: 253 + 4 = 257 gives 2, and one step back from 0 gives 254.
    const step steps[] = {
        {255, 1, false, true, 1}, {0, -1, false, true, 254}, {253, 1, false, false, 2},
        {10, 1, true, false, 26}, {10, -1, false, false, 6}, {100, 2, false, true, 102},
    };
    for (const step &s : steps)
        EXPECT_EQ(gui_colour_wheel(s.hue, s.steps, s.ctrl, s.alt), s.want) << s.hue << " " << s.steps;
}

// The picker sits at cell (1, 1), which is pixel (8, 8). It starts from pure red, whose hue is 0.
struct picker_fixture {
    gui_fixture gui{128, 64};
    int32_t red = 255, green = 0, blue = 0;
    gui_rec_colour rec{&red, &green, &blue, 0, "COLR", 0, {}, 0, 0};
    gui_panel *panel = nullptr;
    picker_fixture()
    {
        panel = gui.panel(0, 0, 16, 8);
        gui_panel_add_item(panel, 1, 1, &rec, 13);
        gui_panel_create_items(panel);
        gui_panel_show(panel);
        gui_update();
        gui_update();
    }
    // The items are freed while the record and its three channels still exist.
    ~picker_fixture() { gui_panel_dispatch(panel, gui_msg_free); }
    // Takes pixels relative to the picker. A held button is also sent as pressed, so each step of
    // a drag looks like a fresh press, and only the capture can keep the other zone out.
    static void at(int32_t x, int32_t y, bool held, int32_t wheel = 0)
    {
        gui_event = {};
        gui_event.type = gui_event_mouse;
        gui_event.x = 8 + x;
        gui_event.y = 8 + y;
        gui_event.left_held = held;
        gui_event.left_pressed = held;
        gui_event.wheel = wheel;
        gui_route_mouse();
    }
};

TEST(gui_colour, set_up_makes_the_template_and_the_picker_shows_it)
{
    picker_fixture f;
    ASSERT_NE(frame_pool[pool_colour_picker], nullptr);
    EXPECT_EQ(f.rec.hue, 0);
    // Top left is white, top right the pure hue, the bottom row dark.
    EXPECT_EQ(f.gui.pixel(8, 8) & 0xFFFFFF, 0xFFFFFFu);
    // The square scales the hue by 255 / 256, so a full channel comes out as 254, which is 0xFE.
    // The swatch below shows the channels unscaled.
    EXPECT_EQ(f.gui.pixel(8 + 31, 8) & 0xFFFFFF, 0xFE0000u);
    EXPECT_EQ(f.gui.pixel(8 + 16, 8 + 31) & 0xFFFFFF, 0u);
    EXPECT_EQ(f.gui.pixel(8 + 35, 8 + 10) & 0xFFFFFF, 0xFF0000u);  // the swatch
}

TEST(gui_colour, strip_picks_hue_and_square_picks_all_three_channels)
{
    picker_fixture f;
    // The strip runs from x = 0 for hue 0 to x = 39 for hue 255.
    picker_fixture::at(39, 35, true);
    EXPECT_EQ(f.rec.hue, 255);
    EXPECT_EQ(gui_capture, 1);
    // While the strip drag runs the square ignores the pointer.
    picker_fixture::at(5, 5, true);
    EXPECT_EQ(f.red, 255);
    picker_fixture::at(0, 35, true);
    EXPECT_EQ(f.rec.hue, 0);
    // Only the release ends the strip's drag, and the square can take the pointer again.
    picker_fixture::at(0, 35, false);
    EXPECT_EQ(gui_capture, 0);
    // The hue has just gone back to 0, so the square must be drawn again before its pixel is read.
    gui_update();
    const uint32_t under = f.gui.pixel(8 + 31, 8 + 15) & 0xFFFFFF;
    picker_fixture::at(31, 15, true);
    // The pick has to give exactly the colour seen under the pointer, with the same rounding as
    // the drawn square.
    EXPECT_EQ((uint32_t)(f.red << 16 | f.green << 8 | f.blue), under);
    // While the pick runs the strip ignores the pointer.
    picker_fixture::at(20, 35, true);
    EXPECT_EQ(f.rec.hue, 0);
    picker_fixture::at(20, 35, false);
    gui_update();
    EXPECT_EQ(f.gui.pixel(8 + 35, 8 + 10) & 0xFFFFFF, under);
}

TEST(gui_colour, wheel_over_the_square_turns_the_hue_and_leaves_the_channels)
{
    picker_fixture f;
    picker_fixture::at(10, 10, false, 1);
    // One wheel step without modifiers adds 4 to the hue.
    EXPECT_EQ(f.rec.hue, 4);
    EXPECT_EQ(f.red, 255);
    EXPECT_EQ(f.green, 0);
    gui_update();
    const gfx_rgb c = hue_palette[4];
    // The new hue shows in the top right corner of the square after an update, although the
    // channels have not moved.
    EXPECT_EQ(f.gui.pixel(8 + 31, 8) >> 8 & 0xFF, (uint32_t)(c.g * 255 / 256));
    picker_fixture::at(35, 10, false, 1);   // the swatch: nothing
    EXPECT_EQ(f.rec.hue, 4);
}

TEST(gui_colour, without_a_template_draws_nothing)
{
    picker_fixture f;
    frame_pool_drop(&frame_pool[pool_colour_picker]);
    // The picker was already drawn by the fixture, so the bitmap is blanked to make any new
    // drawing visible.
    f.gui.bitmap.assign(f.gui.bitmap.size(), bitmap_blank);
    gui_panel_show(f.panel);
    gui_update();
    EXPECT_EQ(f.gui.pixel(8, 8), bitmap_blank);
    // The template is shared through the frame pool, so it is made again for whatever runs next.
    gui_colour_template_make();
}

}  // namespace
