// The setup screen's page canvas paint: the clear request, the pattern
// bands and dividers of each page, the boxes with their titles, dashed
// outlines and separators, and everything cut to a GUI smaller than the
// canvas.
#include "core/engine/setup_screen.h"
#include "gui/gui.h"
#include "gui/gui_setup_screen.h"
#include "gui/gui_text.h"
#include "gui/pages/gui_pages.h"
#include "support/golden.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr uint32_t blank = 0x123456;

// A bitmap of w x h, a pattern sheet whose texels tell the pattern and the
// place apart, and a title picture; all put back afterwards.
class setup_frame : public ::testing::TestWithParam<int32_t> {
protected:
    void SetUp() override
    {
        kept_pattern = gui_pages_art.pattern;
        gui_pages_art.pattern = {};
        setup_page = 0;
        setup_frame_dirty = 0;
        use(960, 640);
    }
    void TearDown() override
    {
        gfx_picture_release(&gui_pages_art.pattern);
        gui_pages_art.pattern = kept_pattern;
        gfx_picture_release(&title);
        std::fill(std::begin(setup_box_counts), std::end(setup_box_counts), 0);
        setup_page = 0;
        setup_frame_dirty = 0;
        gui_bitmap = nullptr;
        gui_dirty_list.count = 0;
        gui_dirty_list.recording = 0;
    }
    void use(int32_t w, int32_t h)
    {
        gui_width = w;
        gui_height = h;
        bitmap.assign((size_t)w * (size_t)h, blank);
        gui_bitmap = bitmap.data();
        gui_dirty_list.count = 0;
        gui_dirty_list.recording = 1;
        gui_dirty_list.full_present = 0;
        if (!gui_pages_art.pattern.pixels) {
            gfx_picture_alloc32(&gui_pages_art.pattern, 512, 16);
            auto *px = reinterpret_cast<uint32_t *>(gui_pages_art.pattern.pixels);
            for (int32_t y = 0; y < 16; y++)
                for (int32_t x = 0; x < 512; x++)
                    px[y * 512 + x] = (x % 16 + y) % 3 == 0 ? 0u : 0x010000u * (uint32_t)(x / 16) + (uint32_t)(y * 16 + x % 16);
        }
        if (!title.pixels) {
            gfx_picture_alloc8(&title, 12, 6);
            for (int32_t i = 0; i < 72; i++)
                title.pixels[i] = (uint8_t)(i * 3);
        }
    }
    // Two boxes on every page: one with a title and two separators, one
    // without a title. Every edge and divider lies on a sample of the
    // golden pictures (every fourth pixel of every fourth row).
    void two_boxes()
    {
        for (int32_t p = 0; p < setup_page_count; p++) {
            setup_boxes[p][0] = {40, 40, 301, 201, &title, 2, {80, 152}};
            setup_boxes[p][1] = {400 + 40 * p, 260, 201, 121, nullptr, 1, {300}};
            setup_box_counts[p] = 2;
        }
    }
    uint32_t at(int32_t x, int32_t y) const { return bitmap[(size_t)y * (size_t)gui_width + (size_t)x] & 0xFFFFFF; }
    static uint32_t texel(int32_t pattern, int32_t x, int32_t y)
    {
        return (x % 16 + y % 16) % 3 == 0 ? blank : 0x010000u * (uint32_t)pattern + (uint32_t)(y % 16 * 16 + x % 16);
    }

    std::vector<uint32_t> bitmap;
    picture title{};
    picture kept_pattern{};
};

TEST_F(setup_frame, the_clear_request_wins_for_one_paint)
{
    two_boxes();
    setup_frame_dirty = 1;
    gui_setup_screen_paint(0, 0, nullptr);
    EXPECT_EQ(setup_frame_dirty, 0);
    EXPECT_EQ(at(4, 4), 0u);
    EXPECT_EQ(at(955, 571), 0u);
    EXPECT_EQ(at(3, 3), blank);         // the bands are not drawn
    EXPECT_EQ(at(956, 572), blank);
    gui_setup_screen_paint(0, 0, nullptr);
    EXPECT_EQ(at(1, 0), texel(11, 1, 0));
}

TEST_F(setup_frame, a_page_without_boxes_shows_only_its_bands)
{
    const struct {
        int32_t page, pattern;
        bool columns;
    } pages[] = {{0, 11, false}, {1, 12, false}, {2, 13, true}, {3, 14, true}, {4, 15, false}};
    for (const auto &p : pages) {
        std::fill(bitmap.begin(), bitmap.end(), blank);
        setup_page = (uint8_t)p.page;
        gui_setup_screen_paint(0, 0, nullptr);
        EXPECT_EQ(at(1, 0), texel(p.pattern, 1, 0)) << p.page;
        EXPECT_EQ(at(500, 628), texel(p.pattern, 500, 628)) << p.page;
        EXPECT_EQ(at(956, 301), texel(p.pattern, 956, 301)) << p.page;
        EXPECT_EQ(at(360, 301), p.columns ? texel(p.pattern, 360, 301) : blank) << p.page;
        EXPECT_EQ(at(720, 100), p.columns ? texel(p.pattern, 720, 100) : blank) << p.page;
        EXPECT_EQ(at(500, 300), blank) << p.page;
    }
}

TEST_F(setup_frame, boxes_get_titles_dashed_outlines_and_separators)
{
    two_boxes();
    setup_page = 1;
    gui_setup_screen_paint(0, 0, nullptr);
    const uint32_t colour = 0xFFCE8F;
    EXPECT_EQ(at(40 + 2, 40 - 6 + 1), (uint32_t)(14 * 3) * 0x010101u);     // title pixel (2, 1)
    EXPECT_EQ(at(40 + 20, 40), colour);                                    // the outline, even steps
    EXPECT_EQ(at(40 + 21, 40), blank);
    EXPECT_EQ(at(340, 100), colour);
    EXPECT_EQ(at(40 + 10, 80), colour);                                    // separators
    EXPECT_EQ(at(40 + 10, 152), colour);
    EXPECT_EQ(at(440, 300), colour);                                       // the box without a title
    EXPECT_EQ(at(440, 380), colour);
}

TEST_F(setup_frame, counts_beyond_the_table_are_cut)
{
    two_boxes();
    setup_box_counts[0] = 1000;
    setup_boxes[0][0].line_count = 1000;
    gui_setup_screen_paint(0, 0, nullptr);
    setup_box_counts[0] = -3;
    gui_setup_screen_paint(0, 0, nullptr);
    EXPECT_EQ(at(40, 40), 0xFFF153u);
}

// The 958 x 630 canvas on the 960 x 304 setup window: nothing is drawn
// or recorded outside it.
TEST_F(setup_frame, a_small_gui_gets_what_fits)
{
    two_boxes();
    setup_page = 2;
    use(960, 304);
    setup_boxes[2][1].y = 280;          // a box crossing the bottom edge
    setup_boxes[2][0].x = -100;         // and one the left edge cuts
    setup_frame_dirty = 1;
    gui_setup_screen_paint(0, 0, nullptr);
    gui_setup_screen_paint(0, 0, nullptr);
    EXPECT_EQ(at(1, 0), texel(13, 1, 0));
    EXPECT_EQ(at(956, 303), texel(13, 956, 303));
    EXPECT_EQ(at(480, 280), 0xBEEBFFu);
    for (int32_t i = 0; i < gui_dirty_list.count; i++) {
        const gui_dirty_rect &r = gui_dirty_list.rects[(size_t)i];
        EXPECT_GE(r.x, 0);
        EXPECT_GE(r.y, 0);
        EXPECT_LE(r.x + r.width, 960);
        EXPECT_LE(r.y + r.height, 304);
    }
    // A canvas placed far off the bitmap draws nothing and stops.
    std::fill(bitmap.begin(), bitmap.end(), blank);
    gui_setup_screen_paint(2000000000, -2000000000, nullptr);
    EXPECT_EQ(std::count(bitmap.begin(), bitmap.end(), blank), (long)bitmap.size());
}

TEST_P(setup_frame, golden_pictures_of_each_page_with_two_boxes)
{
    two_boxes();
    setup_page = (uint8_t)GetParam();
    gui_setup_screen_paint(0, 0, nullptr);
    std::vector<uint32_t> small(240 * 160);
    for (int32_t y = 0; y < 160; y++)
        for (int32_t x = 0; x < 240; x++)
            small[(size_t)(y * 240 + x)] = at(4 * x, 4 * y);
    EXPECT_EQ(golden_compare("gui", "setup_frame_" + std::to_string(GetParam()) + ".ppm", small.data(), 240, 160),
              "");
    // The setup window's 960 x 304: the same picture, cut.
    const std::vector<uint32_t> large = bitmap;
    use(960, 304);
    gui_setup_screen_paint(0, 0, nullptr);
    EXPECT_TRUE(std::equal(bitmap.begin(), bitmap.end(), large.begin()));
}

INSTANTIATE_TEST_SUITE_P(pages, setup_frame, ::testing::Values(0, 1, 2, 3, 4));

}  // namespace
