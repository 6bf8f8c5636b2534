/*
 * Draws pictures, lines and rectangles on a 64 by 32 bitmap and checks both the pixels and the
 * list of dirty rectangles. The fixture fills the bitmap with a marker value and empties the list,
 * so whatever differs afterwards comes from the call under test. Tests that draw more than once
 * reset the bitmap, the list or both in between. Pictures take their place from the global clip
 * and origin, while lines and rectangles get pixel coordinates as arguments.
 */
#include "gui/gui_draw.h"

#include "gui_fixture.h"

#include <gtest/gtest.h>

namespace {

// Compares whole 32-bit values, so the top byte must match too.
int count_pixels(const gui_fixture &gui, uint32_t value)
{
    int n = 0;
    for (uint32_t p : gui.bitmap)
        n += p == value;
    return n;
}

TEST(gui_draw, a_picture_half_outside_the_clip_is_cut_and_recorded_cut)
{
    gui_fixture gui(64, 32);
    picture p{};
    gfx_picture_alloc8(&p, 16, 16);
    for (int i = 0; i < 256; i++)
        p.pixels[i] = 128;
    // The clip's right and bottom limits are inclusive, and the origin counts in cells of 8
    // pixels.
    gui_clip = {0, 0, 39, 31};
    gui_origin = {3, 2};        // pixels (24, 16) .. (39, 31)
    gui_blit_picture(&p);
    EXPECT_EQ(gui.pixel(24, 16), 0x808080u);
    EXPECT_EQ(gui.pixel(39, 31), 0x808080u);
    gui_origin = {4, 3};        // (32, 24): half outside to the right and below
    gui_dirty_list.count = 0;
    gui.bitmap.assign(gui.bitmap.size(), bitmap_blank);
    gui_blit_picture(&p);
    // Columns 32 to 39 and rows 24 to 31 are left, 8 by 8 pixels.
    EXPECT_EQ(count_pixels(gui, 0x808080u), 8 * 8);
    ASSERT_EQ(gui_dirty_list.count, 1);
    const gui_dirty_rect &r = gui_dirty_list.rects[0];
    EXPECT_EQ((std::vector<int32_t>{r.x, r.y, r.width, r.height}), (std::vector<int32_t>{32, 24, 8, 8}));
    // The picture would start at x = 40, one pixel past the clip, so not even an empty rectangle
    // may be recorded.
    gui_origin = {5, 0};        // wholly right of the clip
    gui_dirty_list.count = 0;
    gui_blit_picture(&p);
    EXPECT_EQ(gui_dirty_list.count, 0);
    gfx_picture_release(&p);
}

TEST(gui_draw, a_32_bit_picture_is_copied_as_it_is)
{
    gui_fixture gui(64, 32);
    picture p{};
    gfx_picture_alloc32(&p, 2, 1);
    uint32_t px[2] = {0x11223344, 0xAABBCCDD};
    memcpy(p.pixels, px, sizeof px);
    gui_origin = {1, 1};
    gui_blit_picture(&p);
    // The top byte arrives unchanged as well.
    EXPECT_EQ(gui.pixel(8, 8), 0x11223344u);
    EXPECT_EQ(gui.pixel(9, 8), 0xAABBCCDDu);
    gfx_picture_release(&p);
}

TEST(gui_draw, lines_solid_and_dotted)
{
    gui_fixture gui(64, 32);
    gui_line(2, 3, 12, 3, 1, 2, 3);
    // Both end points are drawn: 2 to 12 makes 11 pixels.
    EXPECT_EQ(count_pixels(gui, 0x010203u), 11);
    gui.bitmap.assign(gui.bitmap.size(), bitmap_blank);
    gui_line_dashed(2, 3, 12, 3, 2, 1, 2, 3);
    // Every second pixel is set: 2, 4, 6, 8, 10 and 12.
    EXPECT_EQ(count_pixels(gui, 0x010203u), 6);
    EXPECT_EQ(gui.pixel(12, 3), 0x010203u);
    gui.bitmap.assign(gui.bitmap.size(), bitmap_blank);
    gui_line(10, 10, 0, 0, 9, 9, 9);      // a diagonal, end points swapped
    EXPECT_EQ(count_pixels(gui, 0x090909u), 11);
    EXPECT_EQ(gui.pixel(5, 5), 0x090909u);
}

TEST(gui_draw, lines_leaving_the_bitmap_are_cut_to_it)
{
    gui_fixture gui(64, 32);
    gui_line(-50, 5, 200, 5, 255, 0, 0);
    EXPECT_EQ(count_pixels(gui, 0xFF0000u), 64);
    ASSERT_EQ(gui_dirty_list.count, 1);
    // The recorded rectangle is cut like the line itself, to 64 of its 251 pixels.
    EXPECT_EQ(gui_dirty_list.rects[0].x, 0);
    EXPECT_EQ(gui_dirty_list.rects[0].width, 64);
    gui_line(-10, -10, -1, -50, 0, 255, 0);     // wholly outside
    EXPECT_EQ(count_pixels(gui, 0x00FF00u), 0);
    EXPECT_EQ(gui_dirty_list.count, 1);
}

TEST(gui_draw, fill_rect_up_to_the_edge_and_no_further)
{
    gui_fixture gui(64, 32);
    // 60 + 4 and 30 + 2 end exactly at the bitmap's edges, which is still allowed.
    gui_fill_rect(60, 30, 4, 2, 0, 0, 255);
    EXPECT_EQ(count_pixels(gui, 0x0000FFu), 8);
    // 61 + 4 is one pixel too wide. Unlike a line, such a rectangle is dropped as a whole and
    // records nothing.
    gui_fill_rect(61, 0, 4, 2, 0, 255, 0);
    gui_fill_rect(-1, 0, 4, 2, 0, 255, 0);
    EXPECT_EQ(count_pixels(gui, 0x00FF00u), 0);
    EXPECT_EQ(gui_dirty_list.count, 1);
}

}  // namespace
