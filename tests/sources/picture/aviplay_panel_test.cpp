// Aviplay's panels: what msg_build_panels builds, the pictures with and
// without a clip, and mouse events on the built panels from both sides
// (transport, markers, bank selector, key grid) with the edge cases of a
// one-frame range, a slow clip, a deinterlaced clip and group play.
#include "aviplay_fixture.h"
#include "panel_fixture.h"

#include "core/core_state.h"
#include "core/log.h"
#include "gfxlib/gfx_tables.h"
#include "gui/gui_button.h"
#include "gui/gui_canvas.h"
#include "gui/gui_fader.h"
#include "gui/gui_icons.h"
#include "gui/gui_pad.h"
#include "gui/pages/source_panels.h"
#include "sources/picture/aviplay_panel.h"

#include <memory>

namespace {

class aviplay_panel_test : public aviplay_test {
protected:
    void SetUp() override
    {
        aviplay_test::SetUp();
        pack = std::make_unique<pack_fixture>(panel_pack_members({MORPHOTRACK_AVIPLAYGUI_DIR}));
        gfxlib_init(true);                  // with the preview grids
        engine_time = 0;
        make_clip("a.avi", 8, 4, 10);
        make_clip("b.avi", 8, 4, 12);
        // Two clips on key Q of bank 0: the later one holds the cell.
        write_list("0 q a.avi name=first\n"
                   "0 w a.avi name=member group=g\n"
                   "0 q b.avi name=later\n"
                   "0 a b.avi name=alone\n"
                   "159 z a.avi name=last_bank\n");
        engine_settings.gui_visible = 1;    // thumbnails for the grid
        load();
        engine_settings.gui_visible = 0;
        source_ctx ctx;
        aviplay_handler(msg_reset, &ctx);
        panel_sides_on_channels();
        screen = std::make_unique<panel_screen>();
    }
    void TearDown() override
    {
        aviplay_release(d());
        screen.reset();
        aviplay_panel_free();
        gfxlib_free();
        pack.reset();
        aviplay_test::TearDown();
    }
    static aviplay_params &d() { return aviplay_default_params(); }
    static source_ctx build() { return panel_build(aviplay_handler); }
    static std::vector<gui_item *> items(int panel) { return panel_items(aviplay_panels[panel]); }
    // Builds, then shows side `side`'s panel and updates it.
    void show(int side) { panel_show_side(*screen, aviplay_handler, aviplay_panels, side); }
    void select(const char *name)
    {
        aviplay_select_clip(d(), clip_named(name));
        ASSERT_EQ(d().clip, clip_named(name));
    }
    // A click on transport icon i, released.
    void transport(int i)
    {
        static const int xs[10] = {0, 14, 28, 39, 50, 64, 78, 92, 106, 117};
        screen->mouse(112 + xs[i] + 5, 30 + 5, true);
        screen->mouse(112 + xs[i] + 5, 30 + 5);
        screen->update(1);
    }
    void click(int x, int y) { panel_click(*screen, x, y); }
    // A drag from (x, y) by dx pixels.
    void drag(int x, int y, int dx)
    {
        screen->mouse(x, y, true);
        screen->mouse(x + dx, y, true);
        screen->mouse(x + dx, y);
        screen->update(1);
    }

    std::unique_ptr<pack_fixture> pack;
    std::unique_ptr<panel_screen> screen;
};

TEST_F(aviplay_panel_test, build_table_and_rebuild_keeps_the_memory_count)
{
    source_ctx ctx = build();
    EXPECT_EQ(ctx.panel_a, &aviplay_panels[0]);
    EXPECT_EQ(ctx.panel_b, &aviplay_panels[1]);
    EXPECT_EQ(ctx.default_block, &d());
    EXPECT_EQ(ctx.default_size, aviplay_block_size);
    static const panel_row want[] = {
        {0, 0, 12},  {0, 0, 7},  {1, 0, 11},  {11, 6, 6},  {33, 0, 5},  {33, 1, 0},  {14, 3, 25},
        {12, 0, 7},  {12, 0, 26}, {12, 0, 26}, {12, 0, 26}, {25, 8, 16}, {37, 0, 5},  {37, 1, 0},
        {32, 8, 16}, {39, 8, 16}, {39, 0, 5},  {39, 1, 27}, {1, 8, 11},  {12, 8, 4},  {21, 8, 4},
        {0, 0, 12},  {1, 12, 7}, {1, 12, 22}, {9, 10, 25}, {1, 10, 24}, {24, 10, 24},
    };
    expect_panel_table(aviplay_panels, "AVIPLAY", want);
    for (int p = 0; p < 2; p++) {
        SCOPED_TRACE(p);
        std::vector<gui_item *> list = items(p);
        ASSERT_EQ(list.size(), std::size(want));
        // Each side's copies draw from that side's pictures.
        auto *row = static_cast<gui_rec_rowlist *>(list[6]->instance_copy);
        EXPECT_EQ(row->pic, &aviplay_panel_sides[p].buttons);
        EXPECT_EQ(row->count, 10);
        EXPECT_EQ(row->row_step, 11);
        EXPECT_EQ(row->y_offset, 6);
        auto *marker = static_cast<gui_rec_marker *>(list[8]->instance_copy);
        EXPECT_EQ(marker->track_width, 160);
    }
    std::vector<gui_item *> list = items(0);
    auto *fps = static_cast<gui_rec_fader *>(list[5]->instance_copy);
    EXPECT_EQ(fps->minimum, -128);
    EXPECT_EQ(fps->maximum, 128);
    EXPECT_EQ(fps->value, &d().fps_scale);
    auto *xfd = static_cast<gui_rec_fader *>(list[13]->instance_copy);
    EXPECT_EQ(xfd->maximum, 5000);
    EXPECT_EQ(xfd->width, 1);
    auto *pad = static_cast<gui_rec_pad_fn *>(list[17]->instance_copy);
    EXPECT_EQ(pad->width, 53);
    EXPECT_EQ(pad->x_max, 127);
    EXPECT_EQ(pad->x_reset, 64);
    EXPECT_EQ(static_cast<gui_rec_cycle_fn *>(list[25]->instance_copy)->count, 16);
    EXPECT_EQ(static_cast<gui_rec_cycle_fn *>(list[26]->instance_copy)->count, 3);
    auto *grid = static_cast<gui_rec_grid *>(list[23]->instance_copy);
    EXPECT_EQ(grid->columns, 10);
    EXPECT_EQ(grid->rows, 3);
    for (picture &p : aviplay_previews.pic) {
        EXPECT_EQ(p.width, 80);
        EXPECT_EQ(p.height, 60);
    }
    EXPECT_EQ(aviplay_panel_sides[1].time_line.width, 80);
    EXPECT_EQ(aviplay_panel_sides[1].live.width, 36);
    EXPECT_NE(aviplay_panel_sides[1].buttons.pixels, nullptr);

    const int64_t before = alloc_mem_total;
    build();
    build();
    EXPECT_EQ(alloc_mem_total, before);
}

TEST_F(aviplay_panel_test, golden_pictures_without_and_with_a_clip)
{
    ASSERT_TRUE(screen->setup_ok);
    show(0);
    EXPECT_EQ(screen->golden("sources/picture", "aviplay_panel_no_clip.ppm"), "");
    // Channel 0 renders the clip while the GUI shows it: the refresh finds
    // its preview current.
    channel("alone");
    params().frame = 5;
    std::vector<uint32_t> out((size_t)x_res * y_res, 0);
    engine_settings.gui_visible = 1;
    render(out, 0);
    engine_settings.gui_visible = 0;
    select("alone");
    d().frame = 5;
    screen->update(1);
    EXPECT_EQ(screen->pixel(8, 0) & 0xFFFFFF, out[0] & 0xFFFFFF);
    screen->update(2);
    EXPECT_EQ(screen->golden("sources/picture", "aviplay_panel_clip.ppm"), "");
}

TEST_F(aviplay_panel_test, transport_from_both_sides)
{
    for (int side = 0; side < 2; side++) {
        SCOPED_TRACE(side);
        aviplay_release(d());
        source_ctx ctx;
        aviplay_handler(msg_reset, &ctx);
        show(side);
        // Without a clip: rewinds work, play, release and the range
        // buttons change nothing.
        transport(0);
        EXPECT_EQ(d().rewind_backward, 500);
        transport(1);
        EXPECT_EQ(d().rewind_forward, 250);
        EXPECT_EQ(d().rewind_backward, 0);
        transport(1);
        EXPECT_EQ(d().rewind_forward, 0);
        d().backward = 7;
        transport(2);
        transport(8);
        transport(7);
        EXPECT_EQ(d().backward, 7);
        EXPECT_EQ(d().frame_start, -1);

        select("alone");
        engine_time = 1234;
        d().frame = 6;
        transport(2);
        EXPECT_EQ(d().backward, 1);
        EXPECT_EQ(d().base_time, 1234);
        EXPECT_EQ(d().base_frame, 6);
        transport(3);
        EXPECT_EQ(d().backward, 0);
        transport(4);
        EXPECT_EQ(d().hold, 1);
        EXPECT_EQ(d().hold_frame, 6);
        transport(5);
        EXPECT_EQ(d().hold_step, -1);
        // Lit for a few updates, then dark again.
        EXPECT_GT(aviplay_panel_sides[side].flash[0], 0);
        screen->update(4);
        EXPECT_EQ(aviplay_panel_sides[side].flash[0], 0);
        transport(6);
        EXPECT_EQ(d().hold_step, 1);
        transport(4);
        EXPECT_EQ(d().hold, 0);
        transport(8);
        EXPECT_EQ(d().frame_start, 6);
        d().frame = 9;
        transport(9);                       // 9 - 6 > 1
        EXPECT_EQ(d().frame_end, 9);
        d().frame = 7;
        transport(9);                       // 7 - 6 is not above 1
        EXPECT_EQ(d().frame_end, 9);
        transport(7);
        EXPECT_EQ(d().clip, -1);
        EXPECT_EQ(d().hold, 0);
        engine_time = 0;
    }
}

TEST_F(aviplay_panel_test, release_with_group_play_picks_the_group_or_ends_it)
{
    show(0);
    select("alone");
    d().group_countdown = 5;
    d().group_interval = 777;
    std::snprintf(d().group_name, sizeof d().group_name, "g");
    transport(7);
    EXPECT_EQ(d().clip, clip_named("member"));
    EXPECT_EQ(d().group_countdown, 777);
    std::snprintf(d().group_name, sizeof d().group_name, "nobody");
    transport(7);
    EXPECT_EQ(d().clip, -1);
    EXPECT_EQ(d().group_countdown, 0);
}

TEST_F(aviplay_panel_test, markers_drag_start_end_and_play_position)
{
    for (int side = 0; side < 2; side++) {
        SCOPED_TRACE(side);
        show(side);
        select("later");                    // 12 frames: 159 / 11 pixels a frame
        d().frame = 6;
        screen->update(1);
        // End marker at pixel 159: dragged left by 30 pixels.
        drag(96 + 159 + 2, 21, -30);
        EXPECT_EQ(d().frame_end, 129 * 11 / 159);
        // Start marker at 0: dragged right by 100 pixels, at most the frame.
        drag(96 - 2, 21, 100);
        EXPECT_EQ(d().frame_start, 100 * 11 / 159);
        // The play position at 6 * 159 / 11 = 86: to pixel 72 (frame 4).
        d().frame_start = 0;
        screen->update(1);
        drag(96 + 86, 8, -14);
        EXPECT_EQ(d().frame, 72 * 11 / 159);
        EXPECT_EQ(d().base_frame, d().frame);
        // With hold on the drag asks for the step instead.
        d().hold = 1;
        d().frame = 6;
        screen->update(1);
        drag(96 + 86, 8, 29);               // pixel 115: frame 7
        EXPECT_EQ(d().frame, 6);
        EXPECT_EQ(d().hold_step, 1);
        d().hold = 0;
    }
}

TEST_F(aviplay_panel_test, one_frame_range_and_slow_clip_show_no_marker_and_time_0)
{
    show(0);
    select("later");
    auto *start = static_cast<gui_rec_marker *>(items(0)[8]->record);
    const gui_rec_marker &pos = *static_cast<gui_rec_marker *>(items(0)[10]->record);
    d().frame = 5;
    screen->update(1);
    EXPECT_EQ(pos.get(160), 5 * 159 / 11);
    d().range_length = 1;
    EXPECT_EQ(pos.get(160), -1);
    EXPECT_EQ(start->get(160), -1);
    start->set(50, 160);
    EXPECT_EQ(d().frame_start, 0);
    screen->update(2);                      // the bar draws without dividing

    // The time line: 5 frames at 25 per second, then a rate below one.
    auto *time = static_cast<gui_rec_picture *>(items(0)[18]->record);
    aviplay_clip &c = aviplay_clips[d().clip];
    c.fps = 0.5;
    time->update(time);
    const std::vector<uint8_t> zero(time->pic->pixels, time->pic->pixels + 80 * 8);
    c.fps = 25.0;
    d().frame = 0;
    time->update(time);
    EXPECT_EQ(std::vector<uint8_t>(time->pic->pixels, time->pic->pixels + 80 * 8), zero);
}

TEST_F(aviplay_panel_test, deinterlaced_clip_halves_and_doubles_the_frame)
{
    show(0);
    select("later");
    aviplay_clips[d().clip].deinterlace = 1;
    d().frame = 12;                          // field 12 is frame 6
    const gui_rec_marker &pos = *static_cast<gui_rec_marker *>(items(0)[10]->record);
    EXPECT_EQ(pos.get(160), 6 * 159 / 11);
    pos.set(4 * 159 / 11 + 1, 160);          // frame 4
    EXPECT_EQ(d().frame, 8);
    d().hold = 1;
    pos.set(7 * 159 / 11 + 1, 160);          // three frames on: six fields
    EXPECT_EQ(d().hold_step, 6);
    d().hold = 0;
    transport(8);
    EXPECT_EQ(d().frame_start, 4);
    aviplay_clips[d().clip].deinterlace = 0;
}

TEST_F(aviplay_panel_test, bank_selector_steps_and_wraps)
{
    for (int side = 0; side < 2; side++) {
        SCOPED_TRACE(side);
        show(side);
        d().bank = 0;
        click(194, 83);                      // "-" at bank 0
        EXPECT_EQ(d().bank, 159);
        click(237, 83);                      // "+" at bank 159
        EXPECT_EQ(d().bank, 0);
        click(237, 83);
        EXPECT_EQ(d().bank, 1);
        d().bank = 9;
        click(10, 83);                       // tens from 0 back to 15: "F0+" with unit 9
        EXPECT_EQ(d().bank, 159);
        click(50, 83);                       // tens 15 forward to 0
        EXPECT_EQ(d().bank, 9);
        click(50, 83);
        EXPECT_EQ(d().bank, 19);
        click(72 + 11 * 3 + 5, 83);          // unit digit 3
        EXPECT_EQ(d().bank, 13);
    }
}

TEST_F(aviplay_panel_test, key_grid_maps_keys_and_selects_by_click)
{
    for (int side = 0; side < 2; side++) {
        SCOPED_TRACE(side);
        aviplay_release(d());
        d().bank = 0;
        show(side);
        const aviplay_panel_side &s = aviplay_panel_sides[side];
        EXPECT_EQ(s.shown_bank, 0);
        EXPECT_EQ(s.cells[0], clip_named("later"));     // Q: the later clip wins
        EXPECT_EQ(s.cells[1], clip_named("member"));    // W
        EXPECT_EQ(s.cells[10], clip_named("alone"));    // A, row 1
        EXPECT_EQ(s.cells[2], -1);
        EXPECT_EQ(s.current_cell, -1);
        // A click on A (row 1 is indented by 7 pixels) selects its clip.
        click(8 + 7 + 10, 96 + 27 + 10);
        EXPECT_EQ(d().clip, clip_named("alone"));
        screen->update(1);
        EXPECT_EQ(s.current_cell, 10);
        // Bank 159's Z cell (row 2, indented by 28 pixels).
        d().bank = 159;
        screen->update(1);
        EXPECT_EQ(s.cells[20], clip_named("last_bank"));
        EXPECT_EQ(s.current_cell, -1);
        click(8 + 28 + 10, 96 + 54 + 10);
        EXPECT_EQ(d().clip, clip_named("last_bank"));
        // The indent's gap selects nothing.
        aviplay_release(d());
        click(8 + 3, 96 + 54 + 10);
        EXPECT_EQ(d().clip, -1);
    }
}

TEST_F(aviplay_panel_test, scratch_pad_maps_both_ways)
{
    show(0);
    auto *pad = static_cast<gui_rec_pad_fn *>(items(0)[17]->record);
    const struct {
        int32_t x, y, shift, forward, backward;
    } rows[] = {{64, 64, 0, 0, 0}, {10, 10, -38, 0, 100}, {120, 100, 40, 66, 0}, {50, 62, 0, 0, 0}, {81, 67, 1, 0, 0}};
    for (const auto &r : rows) {
        pad->x = r.x, pad->y = r.y;
        pad->write(pad);
        EXPECT_EQ(d().frame_shift, r.shift) << r.x;
        EXPECT_EQ(d().rewind_forward, r.forward) << r.y;
        EXPECT_EQ(d().rewind_backward, r.backward) << r.y;
        pad->read(pad);
        EXPECT_EQ(pad->x, r.shift == 0 ? 64 : r.x) << r.x;
    }
}

TEST_F(aviplay_panel_test, bad_indexes_draw_and_change_nothing)
{
    show(0);
    select("alone");
    screen->update();
    // A side slot outside 0..3: the panel's updates leave the bitmap.
    gui_side_slot[0] = 7;
    screen->update(3);
    const std::vector<uint32_t> before = screen->bitmap;
    screen->update(3);
    EXPECT_EQ(screen->bitmap, before);
    gui_side_slot[0] = 0;
    // A clip index past the table is no clip: no marker, nothing changes.
    aviplay_release(d());
    d().clip = aviplay_clip_count + 3;
    const gui_rec_marker &pos = *static_cast<gui_rec_marker *>(items(0)[10]->record);
    EXPECT_EQ(pos.get(160), -1);
    d().frame_start = 3;
    d().frame = 9;
    transport(8);
    EXPECT_EQ(d().frame_start, 3);
    screen->update(2);
    d().clip = -1;
    // A side outside 0..1: the grid keeps nothing.
    gui_side = 5;
    screen->update(2);
    gui_side = 0;
}

TEST_F(aviplay_panel_test, render_fills_the_shown_channels_preview)
{
    build();
    channel("alone");
    std::vector<uint32_t> out((size_t)x_res * y_res, 0);
    engine_settings.gui_visible = 1;
    gui_side = 0;
    gui_side_slot[0] = 1;                    // another channel is shown
    render(out, 0);
    EXPECT_EQ(aviplay_previews.rendered[0].load(), 0);
    gui_side_slot[0] = 0;
    render(out, 0);
    EXPECT_EQ(aviplay_previews.rendered[0].load(), 1);
    const auto *px = reinterpret_cast<const uint32_t *>(aviplay_previews.pic[0].pixels);
    EXPECT_EQ(px[0] & 0xFFFFFF, out[0] & 0xFFFFFF);
    engine_settings.gui_visible = 0;
}

}  // namespace
