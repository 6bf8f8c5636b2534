// The generator block on the test screen: the sine bar and number held to
// amp, the switches shared by bar and number, the wave name and its step;
// and the pattern-band box at any origin and over short sheets.
#include "gui/pages/gui_generator_block.h"

#include "gfxlib/gfx_picture.h"
#include "gui/pages/gui_page_mixer.h"
#include "gui/pages/gui_page_mixer_kinds.h"
#include "mixer/lfo_gen.h"
#include "support/page_screen.h"

#include <gtest/gtest.h>

#include <array>
#include <utility>

namespace {

// The block at cell (10, 10) of its panel at the screen's origin.
constexpr int32_t bx = 10, by = 10;
constexpr int32_t cell = 8;

class generator_block : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(screen.setup_ok);
        lfo_gen_reset(&gen);
        gui_generator_block_bind(&block, &gen, "#04#TEST~241~");
        gui_generator_block_layout(&block, bx, by, rows.data());
        rows[gui_generator_block_rows] = {page_kind_end, 0, 0, 0, nullptr};
        screen.place(panel, rows.data(), 0, 0, 40, 20);
        page_screen::update();
    }
    void TearDown() override { gui_page_mixer_free_pictures(&panel); }
    // A press and release at the pixel of cell (cx, cy) plus (dx, dy).
    static void press(int32_t cx, int32_t cy, int32_t dx, int32_t dy, int32_t wheel = 0)
    {
        page_screen::mouse(cx * cell + dx, cy * cell + dy, wheel == 0, false, wheel);
        page_screen::mouse(cx * cell + dx, cy * cell + dy);
    }

    lfo_gen gen{};
    gui_generator_block block{};
    std::array<gui_layout_entry, gui_generator_block_rows + 1> rows{};
    gui_panel panel{};
    page_screen screen;
};

TEST_F(generator_block, the_sine_bar_and_number_never_pass_amp)
{
    gen.amp = 40;
    press(bx + 2, by, 3, 0);        // the top row of the "s" bar
    EXPECT_EQ(gen.sin, 40);
    gen.sin = 38;
    press(bx + 8, by + 2, 4, 3, 5); // wheel up over the number
    EXPECT_EQ(gen.sin, 40);
    gen.amp = 127;
    press(bx + 2, by, 3, 0);
    EXPECT_EQ(gen.sin, 127);
}

TEST_F(generator_block, a_number_label_flips_its_switch_and_the_bar_follows)
{
    gen.rand = 5;
    gen.len = 100;
    press(bx + 8 + 4, by + 1, 3, 3);    // "rnd" after the three digits
    EXPECT_EQ(block.switch_a, 1);
    press(bx, by, 3, 4 * cell - 1);     // the bottom row of the switched bar
    EXPECT_EQ(gen.len, 0);
    EXPECT_EQ(gen.rand, 5);
    press(bx + 8 + 4, by + 3, 3, 3);    // "frq"
    EXPECT_EQ(block.switch_b, 1);
    press(bx + 4, by, 3, 0);
    EXPECT_EQ(gen.off, 127);
    EXPECT_EQ(gen.freq, 8);
}

TEST_F(generator_block, the_wave_name_follows_the_wave_and_a_click_steps_it)
{
    const std::pair<int32_t, const char *> cases[] = {
        {0, "#02#sin"}, {1, "#02#saw"}, {2, "#02#sqr"}, {3, "#02#trg"}, {9, "#02#trg"}, {-2, "#02#sin"}};
    for (const auto &[wave, text] : cases) {
        gen.wave = wave;
        EXPECT_STREQ(gui_generator_wave_text(&gen, nullptr), text) << wave;
    }
    const std::pair<int32_t, int32_t> steps[] = {{0, 1}, {3, 0}, {-2, 3}, {-1, 0}, {9, 2}};
    for (const auto &[from, to] : steps) {
        gen.wave = from;
        press(bx + 12, by + 2, 2, 3);
        EXPECT_EQ(gen.wave, to) << from;
    }
}

class pattern_frame : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(screen.setup_ok);
        saved = gui_pages_art.pattern;
        gui_pages_art.pattern = {};
    }
    void TearDown() override
    {
        gfx_picture_release(&gui_pages_art.pattern);
        gui_pages_art.pattern = saved;
    }
    // A sheet of the given width whose texel (x, y) is 0x10000 + 256 x + y.
    static void sheet(int32_t width)
    {
        gfx_picture_alloc32(&gui_pages_art.pattern, width, 16);
        auto *px = reinterpret_cast<uint32_t *>(gui_pages_art.pattern.pixels);
        for (int32_t y = 0; y < 16; y++)
            for (int32_t x = 0; x < width; x++)
                px[y * width + x] = 0x10000u + 256u * (uint32_t)x + (uint32_t)y;
    }
    uint32_t at(int32_t x, int32_t y) const { return screen.pixel(x, y); }

    picture saved{};
    page_screen screen;
};

TEST_F(pattern_frame, bands_take_the_texel_of_the_bitmap_grid_at_any_origin)
{
    sheet(512);
    gui_page_pattern_frame(37, 21, 50, 30, 2);
    auto texel = [](int32_t x, int32_t y) { return 0x10000u + 256u * (uint32_t)(32 + x % 16) + (uint32_t)(y % 16); };
    EXPECT_EQ(at(37, 21), texel(37, 21));
    EXPECT_EQ(at(86, 50), texel(86, 50));       // the bottom right corner
    EXPECT_EQ(at(60, 24), texel(60, 24));       // top band, last row
    EXPECT_EQ(at(60, 25), 0u);                  // inside the box
    EXPECT_EQ(at(40, 35), texel(40, 35));       // left band
    EXPECT_EQ(at(41, 35), 0u);
    EXPECT_EQ(at(83, 35), texel(83, 35));       // right band
    EXPECT_EQ(at(36, 21), 0u);
    EXPECT_EQ(at(87, 50), 0u);
}

TEST_F(pattern_frame, nothing_is_taken_from_outside_the_sheet)
{
    sheet(40);                                  // pattern 2 holds columns 32..39 only
    gui_page_pattern_frame(0, 0, 64, 8, 2);
    for (int32_t x = 0; x < 64; x++)
        EXPECT_EQ(at(x, 0) != 0, x % 16 < 8) << x;
    gui_page_pattern_frame(0, 100, 64, 8, 3);   // wholly outside
    gui_page_pattern_frame(0, 200, 64, 8, -1);
    for (int32_t x = 0; x < 64; x++) {
        EXPECT_EQ(at(x, 100), 0u);
        EXPECT_EQ(at(x, 200), 0u);
    }
    gfx_picture_release(&gui_pages_art.pattern);
    gui_page_pattern_frame(0, 300, 64, 8, 0);   // no sheet at all
    EXPECT_EQ(at(0, 300), 0u);
}

TEST_F(pattern_frame, a_box_over_the_bitmap_edge_is_clipped)
{
    sheet(512);
    gui_page_pattern_frame(-10, page_screen::height - 3, page_screen::width + 20, 40, 0);
    EXPECT_NE(at(0, page_screen::height - 1), 0u);
    EXPECT_NE(at(page_screen::width - 1, page_screen::height - 1), 0u);
}

}  // namespace
