// The slider's panels: what msg_build_panels builds, the pictures with and
// without a bank, the times in units of 40, random and transition, and the
// key grid from both sides.
#include "panel_fixture.h"
#include "picture_source_fixture.h"

#include "core/engine_clock.h"
#include "core/engine_settings.h"
#include "core/log.h"
#include "gfxlib/gfx_tables.h"
#include "gui/gui_button.h"
#include "gui/gui_icons.h"
#include "gui/gui_knob.h"
#include "gui/gui_number.h"
#include "gui/pages/source_panels.h"
#include "sources/picture/slider.h"
#include "sources/picture/slider_panel.h"
#include "support/picture_fixture.h"

#include <memory>

namespace {

// Runs the slider's real handler on a small data directory with three banks and shows its panels
// on a test screen. The panels edit the default parameters, reached through d(), and the global
// slider_banks table.
class slider_panel_test : public picture_source_fixture {
protected:
    // The files must be written before msg_load, which reads them. The screen comes last, when the
    // library, the banks and the channel sides are ready.
    void SetUp() override
    {
        picture_source_fixture::SetUp();
        pack = std::make_unique<pack_fixture>(panel_pack_members());
        gfxlib_init(true);                  // with the preview grids
        engine_time = 0;
        slide("slider\\one\\a.tga", 200, 40, 40);
        slide("slider\\two\\b.tga", 40, 200, 40);
        run.write_data("slider\\one\\list.txt", bytes("a.tga\n"));
        run.write_data("slider\\two\\list.txt", bytes("b.tga\n"));
        // A line gives key, directory, show time and fade time. Keys 1, q and 0 fill banks 1, 26
        // and 0 of the table.
        run.write_data("slider\\list.txt", bytes("1 one 80 0\nq two 0 120\n0 one 40 40\n"));
        // The flag is raised just for the load, which makes the thumbnails, and put back so that
        // later steps run with the GUI hidden.
        const uint8_t gui = engine_settings.gui_visible;
        engine_settings.gui_visible = 1;    // bank thumbnails
        source_ctx ctx;
        slider_handler(msg_load, &ctx);
        engine_settings.gui_visible = gui;
        slider_handler(msg_reset, &ctx);
        panel_sides_on_channels();
        screen = std::make_unique<panel_screen>();
    }
    // Undoes SetUp from the inside out: the default block lets go of its bank, then the screen
    // goes, and the banks are freed before the graphics library and the pack.
    void TearDown() override
    {
        source_ctx ctx;
        slider_release_default();
        screen.reset();
        slider_handler(msg_free, &ctx);
        gfxlib_free();
        pack.reset();
        picture_source_fixture::TearDown();
    }
    // Bank -1 means no bank is selected.
    static void slider_release_default() { slider_set_bank(d(), -1); }
    static std::vector<uint8_t> bytes(const std::string &t) { return {t.begin(), t.end()}; }
    // Writes a slide of one colour in the frame's size. The bytes go in as blue, green, red, the
    // order of a 24-bit TGA.
    void slide(const std::string &name, uint8_t b, uint8_t g, uint8_t r)
    {
        std::vector<uint8_t> px;
        for (int i = 0; i < x_res * y_res; i++)
            px.insert(px.end(), {b, g, r});
        run.write_data(name, tga_file(2, 24, x_res, y_res, px));
    }
    static slider_params &d() { return slider_default_params(); }
    static source_ctx build() { return panel_build(slider_handler); }
    static std::vector<gui_item *> items(int panel) { return panel_items(slider_panels[panel]); }
    void show(int side) { panel_show_side(*screen, slider_handler, slider_panels, side); }
    void click(int x, int y) { panel_click(*screen, x, y); }
    // The event is queued at pixel x, y and takes effect in the update that follows.
    void wheel(int x, int y, int steps)
    {
        screen->mouse(x, y, false, false, steps);
        screen->update(1);
    }

    run_dir_fixture run;
    log_capture log;
    std::unique_ptr<pack_fixture> pack;
    std::unique_ptr<panel_screen> screen;
};

// Checks the built items, the limits of the time controls, the map from key cells to banks, and
// that building twice more leaves the allocation count as it was.
TEST_F(slider_panel_test, build_table_key_cells_and_rebuild_keeps_the_memory_count)
{
    source_ctx ctx = build();
    EXPECT_EQ(ctx.panel_a, &slider_panels[0]);
    EXPECT_EQ(ctx.panel_b, &slider_panels[1]);
    EXPECT_EQ(ctx.default_block, &d());
    // Cell x, cell y and kind in build order. Item indexes used below count from 0 in this list,
    // and the click positions in other tests are these cells times 8 pixels: cell 12, 6 is at 96,
    // 48.
    static const panel_row want[] = {
        {0, 0, 7},  {0, 0, 12},  {1, 0, 7},  {1, 0, 11},  {12, 0, 5},  {12, 1, 6},  {23, 3, 29}, {23, 6, 23},
        {12, 3, 29}, {12, 6, 23}, {39, 3, 4}, {39, 4, 24}, {37, 5, 16}, {38, 6, 16}, {1, 8, 7},  {1, 8, 22},
    };
    expect_panel_table(slider_panels, "SLIDER", want);
    for (int p = 0; p < 2; p++) {
        EXPECT_EQ(slider_panel_sides[p].current_cell, -1);
        EXPECT_EQ(slider_panel_sides[p].live.width, 36);
    }
    std::vector<gui_item *> list = items(0);
    const struct {
        size_t item;
        int32_t lo, hi;
    } knobs[] = {{6, 0, 500}, {8, 1, 500}};
    // Items 6 and 7 are CROSS, whose minimum is 0; items 8 and 9 are STILL, which starts at 1.
    for (const auto &k : knobs) {
        auto *r = static_cast<gui_rec_knob_fn *>(list[k.item]->instance_copy);
        EXPECT_EQ(r->minimum, k.lo) << k.item;
        EXPECT_EQ(r->maximum, k.hi) << k.item;
    }
    EXPECT_EQ(static_cast<gui_rec_number_fn *>(list[7]->instance_copy)->minimum, 0);
    EXPECT_EQ(static_cast<gui_rec_number_fn *>(list[9]->instance_copy)->minimum, 1);
    EXPECT_STREQ(static_cast<gui_rec_number_fn *>(list[9]->instance_copy)->label, "~169~~170~STILL");
    EXPECT_EQ(static_cast<gui_rec_cycle_fn *>(list[11]->instance_copy)->count, 3);
    // Ten columns make cell 10 the first of row 1, the Q key.
    auto *grid = static_cast<gui_rec_grid *>(list[15]->instance_copy);
    EXPECT_EQ(grid->columns, 10);
    EXPECT_EQ(grid->rows, 4);
    // Digit keys on row 0 ('0' last), letters from row 1.
    EXPECT_EQ(slider_panel_cell_bank[0], 1);
    EXPECT_EQ(slider_panel_cell_bank[9], 0);
    EXPECT_EQ(slider_panel_cell_bank[10], 26);
    // Key 2 has no bank, which the map marks with -1.
    EXPECT_EQ(slider_panel_cell_bank[1], -1);

    const int64_t before = alloc_mem_total;
    build();
    build();
    EXPECT_EQ(alloc_mem_total, before);
}

// When two banks share a key, the one later in the table takes the cell, so bank 30 replaces bank
// 1. A key such as '!' has no cell, and its bank appears nowhere in the map.
TEST_F(slider_panel_test, two_banks_on_one_key_and_a_key_without_a_cell)
{
    slider_banks[30].key = '1';         // later in the table than bank 1
    slider_banks[31].key = '!';
    // The cell map is filled during the build, so the changed keys show up only after it.
    build();
    EXPECT_EQ(slider_panel_cell_bank[0], 30);
    for (int32_t c = 0; c < slider_panel_cells; c++)
        EXPECT_NE(slider_panel_cell_bank[c], 31) << c;
    // The bank without a cell keeps the side's previous current cell.
    show(0);
    // Bank 26 moves the current cell to 10. Bank 31 has no cell and leaves it at 10, while -1, no
    // bank, clears it.
    d().bank = 26;
    screen->update(1);
    EXPECT_EQ(slider_panel_sides[0].current_cell, 10);
    d().bank = 31;
    screen->update(1);
    EXPECT_EQ(slider_panel_sides[0].current_cell, 10);
    d().bank = -1;
    screen->update(1);
    EXPECT_EQ(slider_panel_sides[0].current_cell, -1);
}

// golden returns an empty string when the picture matches, so its text is the failure message.
TEST_F(slider_panel_test, golden_pictures_without_and_with_a_bank)
{
    ASSERT_TRUE(screen->setup_ok);
    show(0);
    EXPECT_EQ(screen->golden("sources/picture", "slider_panel_no_bank.ppm"), "");
    // Channel 0 shows bank 1 while the GUI shows it: its render fills the
    // preview, which the refresh then finds current.
    reset(slider_handler);
    // The bank is set on the channel's own parameters, and the tick runs before the render that is
    // to fill the preview.
    line(slider_handler, "bank,1");
    send(slider_handler, msg_tick);
    engine_settings.gui_visible = 1;
    send(slider_handler, msg_render);
    engine_settings.gui_visible = 0;
    // Slot 0 records which bank its preview was rendered for.
    EXPECT_EQ(slider_previews.rendered[0].load(), 1);
    slider_set_bank(d(), 1);
    screen->update(3);
    EXPECT_EQ(screen->golden("sources/picture", "slider_panel_bank.ppm"), "");
    source_ctx ctx;
    ctx.params = block.data();
    slider_handler(msg_deactivate, &ctx);
}

// Wheel steps count in units of 40, while slider_banks holds the plain times. Both sides edit the
// same bank table, so the times are set afresh for each side.
TEST_F(slider_panel_test, times_in_units_of_40_from_both_sides)
{
    for (int side = 0; side < 2; side++) {
        SCOPED_TRACE(side);
        slider_banks[1].show_time = 80;
        slider_banks[1].fade_time = 0;
        slider_banks[26].show_time = 0;
        slider_banks[26].fade_time = 120;
        d().bank = -1;
        show(side);
        // Without a bank the wheel changes nothing.
        wheel(96 + 2, 48 + 3, 1);
        EXPECT_EQ(slider_banks[1].show_time, 80);
        d().bank = 1;
        screen->update(1);
        // STILL while the cross time is 0 stores 40, whatever is asked.
        wheel(96 + 2, 48 + 3, 3);
        // From 80 the wheel asks for 2 + 3 = 5 units, yet 40 is stored because the fade time is 0.
        EXPECT_EQ(slider_banks[1].show_time, 40);
        slider_banks[1].fade_time = 80;
        wheel(96 + 2, 48 + 3, 3);           // 1 + 3 = 4
        EXPECT_EQ(slider_banks[1].show_time, 160);
        wheel(184 + 2, 48 + 3, -1);         // CROSS 2 - 1 = 1
        EXPECT_EQ(slider_banks[1].fade_time, 40);
        // CROSS while the show time is 0 stores 40.
        d().bank = 26;
        screen->update(1);
        wheel(184 + 2, 48 + 3, 2);
        // From 120 it asks for 3 + 2 = 5 units, and the show time of 0 makes it 40.
        EXPECT_EQ(slider_banks[26].fade_time, 40);
    }
}

// Random and transition belong to the selected bank, scroll and pause to the default parameters.
// The transition cycles through three values in both directions, so one step left of 0 gives 2.
TEST_F(slider_panel_test, random_transition_scroll_and_pause)
{
    show(1);
    d().bank = 1;
    screen->update(1);
    EXPECT_EQ(slider_banks[1].random, 0);
    click(312 + 2, 24 + 3);
    EXPECT_EQ(slider_banks[1].random, 1);
    click(312 + 45, 32 + 3);                // the right arrow: crs to ads
    EXPECT_EQ(slider_banks[1].transition, 1);
    click(312 + 2, 32 + 3);                 // the left arrow: back to crs
    click(312 + 2, 32 + 3);                 // and round to lum
    EXPECT_EQ(slider_banks[1].transition, 2);
    click(296 + 2, 40 + 3);
    EXPECT_EQ(d().scroll, 1);
    click(304 + 2, 48 + 3);
    EXPECT_EQ(d().paused, 1);
    // Without a bank the getters answer 0 and the setters do nothing.
    d().bank = -1;
    click(312 + 2, 24 + 3);
    EXPECT_EQ(slider_banks[1].random, 1);
}

// Grid cells are 36 pixels wide and 27 high, starting at pixel 8, 64; the clicks land 10 pixels
// inside a cell.
TEST_F(slider_panel_test, grid_click_selects_and_restarts_a_bank)
{
    for (int side = 0; side < 2; side++) {
        SCOPED_TRACE(side);
        d().bank = -1;
        show(side);
        click(8 + 10, 64 + 10);              // key 1: bank 1
        EXPECT_EQ(d().bank, 1);
        screen->update(1);
        EXPECT_EQ(slider_panel_sides[side].current_cell, 0);
        // Again on the selected bank: the slides go and the clock restarts.
        gfx_picture_alloc32(&d().slide_a, 4, 4);
        d().slide_a_index = 0;
        d().time = 99;
        d().paused = 1;
        // Counted after the picture is allocated: 4 * 4 pixels of 4 bytes are the 64 bytes that
        // the restart must give back.
        const int64_t before = alloc_mem_total;
        click(8 + 10, 64 + 10);
        EXPECT_EQ(d().slide_a.pixels, nullptr);
        EXPECT_EQ(d().slide_a_index, -1);
        EXPECT_EQ(alloc_mem_total, before - 64);
        EXPECT_EQ(d().time, 0);
        EXPECT_EQ(d().paused, 0);
        click(8 + 10, 64 + 27 + 10);         // key Q: bank 26
        EXPECT_EQ(d().bank, 26);
        click(8 + 36 + 10, 64 + 10);         // key 2: no bank
        // A click on a key without a bank leaves the selection as it was.
        EXPECT_EQ(d().bank, 26);
    }
}

// Slot 9 does not exist. The first updates settle the picture, and after the copy is taken further
// updates must not change a pixel.
TEST_F(slider_panel_test, side_slot_out_of_range_draws_nothing_new)
{
    show(0);
    d().bank = 1;
    gui_side_slot[0] = 9;
    screen->update(3);
    const std::vector<uint32_t> before = screen->bitmap;
    screen->update(3);
    EXPECT_EQ(screen->bitmap, before);
    gui_side_slot[0] = 0;
    // No side at all; the updates just have to run. Both globals are then set back to 0 for the
    // tests that follow.
    gui_side = -1;
    screen->update(2);
    gui_side = 0;
}

}  // namespace
