// The posteffect stage panels and the pipeline page on the test screen:
// mouse and key records routed through gui_route_mouse land in the
// selected set only, the callbacks' edge cases, the pictures the panels
// draw themselves, the range fitting and the pipeline drags.
#include "gui/pages/gui_page_pfx.h"

#include "core/core_state.h"
#include "core/engine/source_registry.h"
#include "core/engine_clock.h"
#include "core/engine_settings.h"
#include "gui/gui_fader.h"
#include "gui/gui_number.h"
#include "gui/pages/gui_page_pfx_panels.h"
#include "gui/pages/gui_page_pfx_pipeline.h"
#include "gui/pages/gui_page_select.h"
#include "posteffects/posteffects.h"
#include "posteffects/posteffects_resources.h"
#include "support/page_screen.h"
#include "support/posteffect_sets_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

// Both are in cells of 8 pixels, so the panels' top left corner stands at pixel (80, 80). The
// click positions and the golden pictures' crop are worked out from this pair.
constexpr int32_t panel_x = 10, panel_y = 10;     // cells

// The pages edit through posteffect_work_set, which points at work here, while the four sets
// themselves are in sets->live. Tests that call a callback directly check work; tests that route
// mouse or key records check set(k). A test that changes a live set by hand copies it to work as
// well, so that the two agree before the next record.
class pfx_pages : public ::testing::Test {
protected:
    // The globals are saved before the first ASSERT, because googletest runs TearDown even after a
    // fatal failure here and would otherwise restore values that were never read.
    void SetUp() override
    {
        saved_visible = engine_settings.gui_visible;
        saved_x = x_res;
        saved_y = y_res;
        saved_block = posteffect_default_block;
        saved_size = posteffect_default_size;
        saved_work = posteffect_work_set;
        engine_settings.gui_visible = 1;
        x_res = 640;
        y_res = 480;
        sets.emplace();
        posteffect_default_block = &posteffect_default_set;
        posteffect_default_size = posteffect_set_size;
        work = sets->live[0];
        // The working set has to be in place before the pages are built: the ranges test finds the
        // panels' records by value pointers that lead into work.
        posteffect_work_set = reinterpret_cast<uint8_t *>(&work);
        gui_edit_channel = 0;
        gui_page_pfx_bar.selected = 0;
        gui_page_slots_link = 0;
        ASSERT_TRUE(screen.setup_ok);
        ASSERT_TRUE(gui_page_pfx_build());
        for (int32_t p = 0; p < 4; p++)
            screen.place(panels[(size_t)p], gui_page_pfx_layout(p), panel_x, panel_y, 47, 54, p == 0);
        screen.place(pipeline, gui_page_pipeline_layout, panel_x, panel_y, 47, 54, false);
        // The set pages' key row, which serves F5..F8 on every sub-page.
        screen.place(keys_panel, keys_layout, 0, 0, 1, 1);
        page_screen::update();
    }
    // posteffect_work_set points into this object, so it must be put back before the fixture is
    // destroyed. The edit channel and the bar's selection are not saved; they go back to 0, the
    // first set.
    void TearDown() override
    {
        gui_page_pfx_release();
        posteffect_work_set = saved_work;
        posteffect_default_block = saved_block;
        posteffect_default_size = saved_size;
        x_res = saved_x;
        y_res = saved_y;
        engine_settings.gui_visible = saved_visible;
        gui_edit_channel = 0;
        gui_page_pfx_bar.selected = 0;
    }
    // Shows panel p (0..3 the stage panels, 4 the pipeline page) alone.
    void show(int32_t p)
    {
        // The pipeline page is not in the panels array, hence the fifth index. The key row's panel
        // is left alone, so F5..F8 go on working whichever page is shown.
        for (int32_t i = 0; i < 5; i++)
            (i < 4 ? panels[(size_t)i] : pipeline).visible = 0;
        screen.clear();
        gui_panel_show(p < 4 ? &panels[(size_t)p] : &pipeline);
        page_screen::update();
    }
    // Turns a panel cell into a screen pixel, dx pixels into the cell: column 41 gives (10 + 41) *
    // 8 + 2 = 410. dx may go past 7 to reach further into a wide widget.
    static int32_t px(int32_t column, int32_t dx = 2) { return (panel_x + column) * 8 + dx; }
    static int32_t py(int32_t row, int32_t dy = 3) { return (panel_y + row) * 8 + dy; }
    static void click(int32_t column, int32_t row, int32_t dx = 2, int32_t dy = 3)
    {
        page_screen::click(px(column, dx), py(row, dy));
    }
    // Sends the wheel record with both buttons up. The sign of steps gives the direction, and a
    // record with 0 steps is sent as well.
    static void wheel(int32_t column, int32_t row, int32_t steps, int32_t dx = 2, int32_t dy = 3)
    {
        page_screen::mouse(px(column, dx), py(row, dy), false, false, steps);
    }
    posteffect_set &set(int32_t k) { return sets->live[(size_t)k]; }
    // The record of the first row of a kind in a panel's list whose
    // record's value points at `value`.
    template <class R> R *record_on(int32_t panel, int32_t kind, const void *value)
    {
        // The kind is compared before the cast because the record's type is known from its kind
        // alone; R must be the record type that belongs to the kind asked for. A list ends at kind
        // -1, and a search without a match gives null.
        for (const gui_layout_entry *e = gui_page_pfx_layout(panel); e->kind != -1; e++)
            if (e->kind == kind && static_cast<R *>(e->record)->value == value)
                return static_cast<R *>(e->record);
        return nullptr;
    }
    // The set's field at `field` of the working set, in set k.
    template <class T> T &in(int32_t k, T &field)
    {
        auto offset = reinterpret_cast<uint8_t *>(&field) - reinterpret_cast<uint8_t *>(&work);
        return *reinterpret_cast<T *>(reinterpret_cast<uint8_t *>(&set(k)) + offset);
    }

    // Optional so that a test can throw the four sets away and build them afresh halfway through.
    std::optional<posteffect_sets_fixture> sets;
    posteffect_set work{};
    std::array<gui_panel, 4> panels{};
    gui_panel pipeline{};
    gui_rec_input keys_record = {gui_page_pfx_sub_keys, 0};
    // Kind -1 ends the list, the same end mark that the walks over the panels' lists stop at.
    gui_layout_entry keys_layout[2] = {{20, 0, 0, 0, &keys_record}, {-1, 0, 0, 0, nullptr}};
    gui_panel keys_panel{};
    page_screen screen;

private:
    uint8_t saved_visible = 0;
    int32_t saved_x = 0, saved_y = 0;
    void *saved_block = nullptr;
    int32_t saved_size = 0;
    uint8_t *saved_work = nullptr;
};

// What a routed record does to set 0, each from the default set.
struct routed_case {
    const char *name;
    // A plain function pointer, so the lambdas in the table cannot capture the fixture. That is
    // why they call page_screen directly and write out the pixel arithmetic that click() does for
    // the tests.
    void (*act)();
    size_t offset, size;
    int32_t expected;
};

// Reads one byte for a field of size 1 and four bytes for any other size, so a field named in the
// table has to be one or four bytes wide.
int32_t read_field(const posteffect_set &s, size_t offset, size_t size)
{
    const uint8_t *p = reinterpret_cast<const uint8_t *>(&s) + offset;
    if (size == 1)
        return *p;
    int32_t v;
    // Copied rather than read through an int32_t pointer, which would break the aliasing and
    // alignment rules for a byte address.
    memcpy(&v, p, 4);
    return v;
}

// Expands to two initialisers, the offset and then the size, and so fills two neighbouring members
// of routed_case in their declared order.
#define FIELD(name) offsetof(posteffect_set, name), sizeof(posteffect_set::name)

// Cells are those of panel A's table.
const routed_case panel_a_cases[] = {
    {"blur option 124 stores 6", [] { page_screen::click((panel_x + 41) * 8 + 2, (panel_y + 15) * 8 + 3); },
     FIELD(blur_size), 6},
    {"blur option 10 stores 2", [] { page_screen::click((panel_x + 41) * 8 + 2, (panel_y + 13) * 8 + 3); },
     FIELD(blur_size), 2},
    {"GRAY switches on", [] { page_screen::click((panel_x + 33) * 8 + 2, (panel_y + 1) * 8 + 3); }, FIELD(gray), 1},
    {"STROBO sets its companion", [] { page_screen::click((panel_x + 33) * 8 + 2, (panel_y + 5) * 8 + 3); },
     FIELD(strobo_dir), 1},
    {"ZOOM 2X sets its companion", [] { page_screen::click((panel_x + 1) * 8 + 2, (panel_y + 11) * 8 + 3); },
     FIELD(zoom2x_dir), 1},
    {"emboss srcshad", [] { page_screen::click((panel_x + 33) * 8 + 2, (panel_y + 21) * 8 + 3); },
     FIELD(emboss_type), 2},
    {"mosaic 8/16 option 16s", [] { page_screen::click((panel_x + 26) * 8 + 2, (panel_y + 37) * 8 + 3); },
     FIELD(mosaic816_type), 5},
    {"SNAP FMAP requests the snap", [] { page_screen::click((panel_x + 19) * 8 + 2, (panel_y + 43) * 8 + 3); },
     FIELD(fader_snap_take), 1},
    {"the strobo delay steps by the wheel",
     [] { page_screen::mouse((panel_x + 43) * 8 + 2, (panel_y + 5) * 8 + 3, false, false, 1); }, FIELD(strobo_delay),
     1},
    {"the set's on flag goes off", [] { page_screen::click((panel_x + 41) * 8 + 2, (panel_y + 50) * 8 + 3); },
     FIELD(allfx), 0},
    {"the chained set's position steps", [] { page_screen::click((panel_x + 41) * 8 + 2, (panel_y + 48) * 8 + 3); },
     FIELD(plusfx_pos), 1},
};

TEST_F(pfx_pages, each_panel_has_the_rows_of_its_table)
{
    // Rows without the end mark. Adding or removing a row in a panel's table means changing its
    // count here.
    const int32_t expected[4] = {138, 145, 160, 74};
    for (int32_t p = 0; p < 4; p++) {
        int32_t n = 0;
        for (const gui_layout_entry *e = gui_page_pfx_layout(p); e->kind != -1; e++)
            n++;
        EXPECT_EQ(n, expected[p]) << "panel " << p;
        // The canvas first, the RST button last.
        EXPECT_EQ(gui_page_pfx_layout(p)[0].kind, 7);
        EXPECT_EQ(gui_page_pfx_layout(p)[n - 1].kind, 3);
    }
}

TEST_F(pfx_pages, panel_a_records_land_in_the_selected_set)
{
    for (const routed_case &c : panel_a_cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from new sets, so an edit left by one case can neither satisfy nor
        // spoil the next. work is copied again below because it may still hold the last case's
        // edit.
        sets.reset();
        sets.emplace();
        gui_edit_channel = 0;
        work = set(0);
        show(0);
        posteffect_set before = set(0);
        c.act();
        EXPECT_EQ(read_field(set(0), c.offset, c.size), c.expected);
        // Guards the table itself: a case whose expected value was already the default would pass
        // without the record doing anything.
        EXPECT_NE(read_field(before, c.offset, c.size), c.expected);
        // The other sets are compared with the earlier copy of set 0, which works because all four
        // start out byte for byte equal.
        for (int32_t k = 1; k < 4; k++)
            EXPECT_EQ(memcmp(&set(k), &before, sizeof before), 0) << "set " << k;
    }
}

TEST_F(pfx_pages, edits_between_set_changes_land_in_their_own_sets)
{
    std::array<posteffect_set, 4> before;
    for (int32_t k = 0; k < 4; k++)
        before[(size_t)k] = set(k);
    // The channel counts from 0, so the key for set 3 gives 2. The clicks that follow must go to
    // the set chosen by the key just before them.
    page_screen::key(0x41);     // F7: set 3
    EXPECT_EQ(gui_edit_channel, 2);
    EXPECT_EQ(gui_page_pfx_bar.selected, 2);
    click(33, 3);               // NEGA
    page_screen::key(0x40);     // F6: set 2
    click(33, 1);               // GRAY
    EXPECT_EQ(set(2).nega, 1);
    EXPECT_EQ(set(2).gray, 0);
    EXPECT_EQ(set(1).gray, 1);
    EXPECT_EQ(set(1).nega, 0);
    // The two expected edits are made in the copies too, so the comparison of whole sets fails on
    // any other byte that changed.
    before[2].nega = 1;
    before[1].gray = 1;
    for (int32_t k = 0; k < 4; k++)
        EXPECT_EQ(memcmp(&set(k), &before[(size_t)k], sizeof(posteffect_set)), 0) << "set " << k;
}

TEST_F(pfx_pages, a_set_key_for_the_set_shown_does_nothing)
{
    page_screen::key(0x40);
    ASSERT_EQ(gui_edit_channel, 1);
    // If the key handler compared with the channel, the second F6 would see 3, take it for a
    // change and set the channel back to 1.
    gui_edit_channel = 3;       // what the bar shows decides, not the channel
    page_screen::key(0x40);
    EXPECT_EQ(gui_edit_channel, 3);
    EXPECT_EQ(gui_page_pfx_bar.selected, 1);
}

// Calls the callbacks directly, with no record routed and no screen update in between, so every
// result is read from work.
TEST_F(pfx_pages, callbacks_at_their_edges)
{
    // No option of the row stands for size 0, and -1 is the answer for a value without an option.
    // Emboss type 7 below is the same case.
    work.blur_size = 0;
    EXPECT_EQ(gui_page_pfx_get_blur_size(), -1);
    work.emboss_type = 7;
    EXPECT_EQ(gui_page_pfx_get_emboss_type(), -1);
    // SCREENSHOT: on keeps a set flag, off keeps a pending request.
    work.screenshot_hold = 1;
    gui_page_pfx_set_screenshot(1);
    EXPECT_EQ(work.screenshot_hold, 1);
    EXPECT_EQ(work.screenshot_take, 1);
    gui_page_pfx_set_screenshot(0);
    EXPECT_EQ(work.screenshot_hold, 0);
    EXPECT_EQ(work.screenshot_take, 1);
    // The same jscode slot again is no change.
    engine_time = 1234;
    work.jscode_slot = 4;
    work.jscode_reload = 0;
    gui_page_pfx_set_jscode_slot(4);
    EXPECT_EQ(work.jscode_reload, 0);
    // A different slot asks for a reload and stamps it with engine_time, which was set to 1234
    // above so that the copied time can be recognised.
    gui_page_pfx_set_jscode_slot(5);
    EXPECT_EQ(work.jscode_reload, 1);
    EXPECT_EQ(work.jscode_stamp, 1234);
    work.jscode_reload = 0;
    // Handing back the value already stored counts as no change either, so no reload is requested.
    gui_page_pfx_set_jscode(work.jscode);
    EXPECT_EQ(work.jscode_reload, 0);
    // Block fit on 640 x 480.
    work.block_swap_type = 0;
    // 80 is the largest size up to 100 that divides both sides of the frame: 640 / 80 = 8 and 480
    // / 80 = 6. The 16 tried next already divides both and stays.
    work.block_swap_size = 100;
    gui_page_pfx_block_fit();
    EXPECT_EQ(work.block_swap_size, 80);
    work.block_swap_size = 16;
    gui_page_pfx_block_fit();
    EXPECT_EQ(work.block_swap_size, 16);
    // With type 2 the size goes to 96, which divides the height (480 / 96 = 5) but not the width,
    // so this type is not held to both sides.
    work.block_swap_type = 2;
    work.block_swap_size = 100;
    gui_page_pfx_block_fit();
    EXPECT_EQ(work.block_swap_size, 96);
    // Gapper on restarts its run; 3D plane rotation by the chosen axis.
    work.gapper_count = work.gapper_started = 5;
    gui_page_pfx_set_gapper(1);
    EXPECT_EQ(work.gapper_count + work.gapper_started, 0);
    work.plane3d_angle_control = 1;
    gui_page_pfx_set_rotate(77);
    EXPECT_EQ(work.plane3d_angle_y, 77);
    // 9 names no axis: reading the rotation then gives 0, even straight after setting 5.
    work.plane3d_angle_control = 9;
    gui_page_pfx_set_rotate(5);
    EXPECT_EQ(gui_page_pfx_get_rotate(), 0);
    // The vector gradient's points swap.
    work.grad_vect_pos1_x = 1;
    work.grad_vect_pos2_y = 9;
    gui_page_pfx_vgrad_swap();
    EXPECT_EQ(work.grad_vect_pos2_x, 1);
    EXPECT_EQ(work.grad_vect_pos1_y, 9);
}

TEST_F(pfx_pages, reset_gives_the_selected_set_its_defaults)
{
    page_screen::key(0x40);
    click(33, 1);
    // Makes sure there is an edit to undo; without it the comparison with the defaults would prove
    // nothing.
    ASSERT_EQ(set(1).gray, 1);
    click(41, 52);
    EXPECT_EQ(set(1).gray, 0);
    EXPECT_EQ(memcmp(&set(1), &posteffect_default_set, sizeof(posteffect_set)), 0);
}

TEST_F(pfx_pages, twirl_takes_over_the_lens_widgets)
{
    show(1);
    const int32_t lens = set(0).lens_level;
    wheel(5, 22, 1, 18);        // the selector's label: twirl
    EXPECT_EQ(set(0).twirl_mode, 1);
    page_screen::update(1);
    // The same widget now edits another field: three steps move twirl_level and leave lens_level
    // alone. Expecting lens + 3 relies on both levels being equal in the default set.
    wheel(1, 25, 3);            // the LENS/TWRL number
    EXPECT_EQ(set(0).lens_level, lens);
    EXPECT_EQ(set(0).twirl_level, lens + 3);
}

TEST_F(pfx_pages, gamma_at_128_reads_one_and_draws_the_diagonal)
{
    work.gamma_level = 128;
    EXPECT_STREQ(gui_page_pfx_gamma_text(nullptr, nullptr), "#02#~231~=#00#1.000");
    // Both figures fit 1 + (level - 128) / 64: level 128 gives 1.000, and 255 gives 1 + 127 / 64 =
    // 2.984.
    work.gamma_level = 255;
    EXPECT_STREQ(gui_page_pfx_gamma_text(nullptr, nullptr), "#02#~231~=#00#2.984");
    gui_rec_picture record{};
    for (int32_t level : {0, 1, 128, 255}) {
        work.gamma_level = level;
        gui_page_pfx_gamma_curve(&record);
        ASSERT_NE(record.pic, nullptr);
        EXPECT_EQ(record.repaint, gui_repaint_count);
        // Cleared so that the next level's call has to request the repaint itself and cannot pass
        // on the mark left by this one.
        record.repaint = 0;
    }
    // Level 0: every point on the bottom row but the last, which stands at
    // the top; the gap between them is filled.
    work.gamma_level = 0;
    gui_page_pfx_gamma_curve(&record);
    // The curve covers 24 x 24 pixels of a picture whose rows are 32 apart, so column 23 is the
    // curve's last. Rows 0 to 22 are the filled gap, with row 0 at the top.
    for (int32_t y = 0; y < 23; y++)
        EXPECT_EQ(record.pic->pixels[(size_t)y * 32 + 23], 255) << y;
    EXPECT_EQ(record.pic->pixels[23 * 32 + 22], 255);
    work.gamma_level = 128;
    gui_page_pfx_gamma_curve(&record);
    const picture &p = *record.pic;
    // Rows count downwards, so the diagonal climbs from (0, 23) at the bottom left to (23, 0) at
    // the top right.
    for (int32_t x = 0; x < 24; x++)
        EXPECT_GE(p.pixels[(size_t)(23 - x) * 32 + (size_t)x], 128) << x;
}

TEST_F(pfx_pages, zoom_point_marks_stay_in_the_picture)
{
    gui_rec_picture record{};
    const picture &p = gui_pfx_zoom_picture;
    auto at = [&](int32_t x, int32_t y) { return p.pixels[(size_t)y * 32 + (size_t)x]; };
    auto draw = [&](int32_t x, int32_t y) {
        work.zoom2x_pos_x = x;
        work.zoom2x_pos_y = y;
        gui_pfx_caches_clear();
        gui_page_pfx_zoom_update(&record);
    };
    // The frame's first and last pixels map to the picture's first and last: 240 * 23 / 479 is
    // 11.5, cut to row 11.
    draw(0, 240);               // the point at (0, 11)
    EXPECT_EQ(at(0, 11), 255);
    EXPECT_EQ(at(2, 11), 255);
    // Rows follow each other in memory, 32 pixels apart. A mark two to the left of (0, 11) would
    // be pixel 11 * 32 - 2 = 350, which is (30, 10); on the right, (33, 11) would come out as (1,
    // 12).
    EXPECT_NE(at(30, 10), 255); // a mark left of column 0 would land here
    draw(639, 240);             // the point at (31, 11)
    EXPECT_EQ(at(31, 11), 255);
    EXPECT_EQ(at(29, 11), 255);
    EXPECT_NE(at(1, 12), 255);  // a mark right of column 31 would land here
    draw(5000, -50);            // held to the frame
    EXPECT_EQ(at(31, 0), 255);
    EXPECT_EQ(at(31, 2), 255);
    // A frame under 2 pixels has no point: nothing drawn, still repainted.
    x_res = 1;
    draw(0, 0);
    EXPECT_EQ(record.repaint, gui_repaint_count);
    EXPECT_EQ(at(0, 0), 64);    // the picture of the last point drawn
    // The smallest frame that has a point: its last pixel, (1, 1), still maps to the picture's
    // last, (31, 23).
    x_res = y_res = 2;
    draw(1, 1);
    EXPECT_EQ(at(31, 23), 255);
    // The point follows a click while the mouse does not drive it.
    x_res = 640;
    y_res = 480;
    work.zoom2x_mouse = 0;
    set(0) = work;
    // Presses on the last pixel of the picture, (31, 23), which has to give the last pixel of the
    // frame and not one beyond it.
    page_screen::mouse(px(1, 31), py(13, 23), true);
    EXPECT_EQ(set(0).zoom2x_pos_x, 639);
    EXPECT_EQ(set(0).zoom2x_pos_y, 479);
}

TEST_F(pfx_pages, thumbnails_wrap_and_show_nothing_outside_their_list)
{
    const int32_t saved = posteffects_offset_count;
    // With three maps, one step back from 0 wraps to 2, and two steps on from there give 4, which
    // wraps to 1. A record with no steps leaves the choice alone.
    posteffects_offset_count = 3;
    wheel(5, 41, -1);           // the offset map thumbnail
    EXPECT_EQ(set(0).offset_map, 2);
    wheel(5, 41, 2);
    EXPECT_EQ(set(0).offset_map, 1);
    wheel(5, 41, 0);
    EXPECT_EQ(set(0).offset_map, 1);
    gui_rec_picture record{};
    // An index past the list must give a blank picture, not the thumbnail of some entry, so all 32
    // x 24 pixels are checked for 0.
    work.offset_map = 255;
    gui_page_pfx_offset_update(&record);
    ASSERT_NE(record.pic, nullptr);
    EXPECT_NE(record.pic, &posteffects_offsets[0].thumbnail);
    for (int32_t i = 0; i < 32 * 24; i++)
        ASSERT_EQ(record.pic->pixels[i], 0);
    // An empty list has nothing to wrap around; the wheel must leave the stored index as it is.
    posteffects_offset_count = 0;
    wheel(5, 41, 1);
    EXPECT_EQ(set(0).offset_map, 1);
    posteffects_offset_count = saved;
}

TEST_F(pfx_pages, ranges_follow_the_frame_and_the_lists)
{
    const int32_t saved_offsets = posteffects_offset_count, saved_fonts = posteffects_font_count;
    posteffects_offset_count = 5;
    posteffects_font_count = 3;
    x_res = 320;
    y_res = 200;
    // Positions and indices count from 0, so their maximum is one less than the size: 319 for 320
    // pixels, 4 for five maps. The font row holds a count instead, and takes the 3 unchanged.
    gui_fit_item_ranges();
    EXPECT_EQ(record_on<gui_rec_number>(0, 1, &work.offset_map)->maximum, 4);
    EXPECT_EQ(record_on<gui_rec_number_fmt>(0, 33, &work.zoom2x_pos_x)->maximum, 319);
    EXPECT_EQ(record_on<gui_rec_number_fmt>(0, 33, &work.pos_y)->maximum, 199);
    EXPECT_EQ(record_on<gui_rec_number_fmt>(3, 33, &work.jscode_mouse_x)->maximum, 319);
    EXPECT_EQ(record_on<gui_rec_cycle_named>(0, 28, &work.font_face)->count, 3);
    posteffects_offset_count = saved_offsets;
    posteffects_font_count = saved_fonts;
}

TEST_F(pfx_pages, font_names_are_centred_between_fill_glyphs_and_cut_to_fit)
{
    const int32_t saved = posteffects_font_count;
    const std::string saved0 = posteffects_fonts[0].name, saved1 = posteffects_fonts[1].name;
    posteffects_font_count = 2;
    posteffects_fonts[0].name = "abc";
    posteffects_fonts[1].name = std::string(300, 'x');
    // The name field is 8 characters wide. "abc" leaves 5 to fill, 2 on the left and 3 on the
    // right, and the two glyphs alternate by position across the whole field. The 300-letter name
    // is cut to 8 and gets no fill.
    EXPECT_STREQ(gui_page_pfx_font_name(0), "#0a#~183~~182~#00#abc#0a#~182~~183~~182~");
    EXPECT_STREQ(gui_page_pfx_font_name(1), "#0a##00#xxxxxxxx#0a#");
    posteffects_fonts[0].name = saved0;
    posteffects_fonts[1].name = saved1;
    posteffects_font_count = saved;
}

TEST_F(pfx_pages, pads_draw_their_guides)
{
    gui_rec_xypad pad{};
    gfx_picture_alloc8(&pad.pad, 25, 25);
    // A known background, so that the 128 of the guides can be told from pixels that were never
    // touched.
    memset(pad.pad.pixels, 64, 25 * 25);
    gui_page_pfx_emboss_pad(&pad);
    auto at = [&](int32_t x, int32_t y) { return pad.pad.pixels[(size_t)y * 25 + (size_t)x]; };
    // The centre of a 25 x 25 pad is (12, 12). The points checked are the centre, two pixels from
    // it each way, and the far end of each guide; (11, 11) and the corner lie off the guides.
    for (auto [x, y] : {std::pair{12, 12}, {10, 12}, {14, 12}, {12, 10}, {12, 14}, {0, 12}, {24, 12}, {12, 0}, {12, 24}})
        EXPECT_EQ(at(x, y), 128) << x << "," << y;
    EXPECT_EQ(at(11, 11), 64);
    EXPECT_EQ(at(0, 0), 64);
    gfx_picture_release(&pad.pad);
}

// The pipeline page: a label's box on the page from its pair.
struct label_box {
    int32_t x, y, w;
};

class pfx_pipeline : public pfx_pages {
protected:
    // A pair is in pixels: a runs to the right and key downwards, from a flow area that starts 8
    // pixels right of and 31 below the page's corner. The pair (0, 0) therefore stands at screen
    // pixel (88, 111).
    label_box box(int32_t id)
    {
        const auto &p = set(0).pipeline[id];
        return {px(0, 8 + p.a), py(0, 31 + p.key), gui_page_pipeline_label_width(id)};
    }
    // Drags stage id's label by (dx, dy) pixels, grabbed at its left end.
    void drag(int32_t id, int32_t dx, int32_t dy)
    {
        // The box is read once, before the press, because the drag changes the pair it comes from.
        // Press, move and release share the same grab offset, so the label is asked to move by
        // exactly (dx, dy).
        label_box b = box(id);
        page_screen::mouse(b.x + 1, b.y + 4, true);
        page_screen::mouse(b.x + 1 + dx, b.y + 4 + dy, true);
        page_screen::mouse(b.x + 1 + dx, b.y + 4 + dy);
    }
    void SetUp() override
    {
        pfx_pages::SetUp();
        show(4);
    }
};

TEST_F(pfx_pipeline, a_label_dropped_on_another_stays_where_it_was)
{
    const auto before = set(0).pipeline[3];
    const auto other = set(0).pipeline[4];
    // The difference between the two pairs puts the label exactly on top of stage 4's.
    drag(3, other.a - before.a, other.key - before.key);
    EXPECT_EQ(set(0).pipeline[3].a, before.a);
    EXPECT_EQ(set(0).pipeline[3].key, before.key);
    EXPECT_FALSE(gui_page_pipeline_dragging());
}

TEST_F(pfx_pipeline, a_label_never_takes_another_labels_row)
{
    const auto before = set(0).pipeline[10];
    // Stage 12 lies two columns away: its row but far from its label.
    const auto other = set(0).pipeline[12];
    const int32_t w = gui_page_pipeline_label_width(10);
    // Picks the side of the 360 pixel wide area away from stage 12's label, 360 - w being the
    // furthest right a label can start. The labels then do not overlap, and the shared row is what
    // refuses the drop.
    const int32_t far_a = other.a > 180 ? 0 : 360 - w;
    drag(10, far_a - before.a, other.key - before.key);
    EXPECT_EQ(set(0).pipeline[10].key, before.key);
    EXPECT_EQ(set(0).pipeline[10].a, before.a);
}

TEST_F(pfx_pipeline, above_all_others_a_stage_runs_first_even_when_off)
{
    const int32_t id = 40;
    ASSERT_FALSE(posteffect_stages[id].enabled(&set(0)));
    // Key 0 holds stage 0; the row above it does not exist, so the first
    // free row above stage 1's is taken: move next to the top, left side.
    set(0).pipeline[0].key = 20;
    set(0).pipeline[1].key = 30;
    work = set(0);
    // The order lists the stages by ascending key, and the keys of stages 0 and 1 were just
    // changed by hand, so it is sorted again before the drag.
    std::stable_sort(std::begin(set(0).order), std::end(set(0).order),
                     [&](int32_t a, int32_t b) { return set(0).pipeline[a].key < set(0).pipeline[b].key; });
    const auto before = set(0).pipeline[id];
    // Moving by the negated pair aims at (0, 0), the top left of the area, whatever the stage's
    // place was.
    drag(id, -before.a, -before.key);
    EXPECT_EQ(set(0).pipeline[id].key, 0);
    EXPECT_EQ(set(0).order[0], id);
    for (int32_t i = 1; i < posteffect_stage_count; i++)
        EXPECT_LE(set(0).pipeline[set(0).order[i - 1]].key, set(0).pipeline[set(0).order[i]].key);
}

TEST_F(pfx_pipeline, a_click_outside_the_flow_starts_nothing)
{
    // This is pixel (84, 90), left of and above the flow area's corner at (88, 111).
    page_screen::mouse(px(0, 4), py(0, 10), true);
    EXPECT_FALSE(gui_page_pipeline_dragging());
    page_screen::mouse(px(0, 4), py(0, 10));
    const label_box b = box(5);
    page_screen::mouse(b.x + 1, b.y + 4, true);
    EXPECT_TRUE(gui_page_pipeline_dragging());
    page_screen::mouse(b.x + 1, b.y + 4);
    EXPECT_FALSE(gui_page_pipeline_dragging());
}

TEST_F(pfx_pipeline, pairs_far_outside_the_area_are_held_to_it)
{
    set(0).pipeline[7] = {1000, -50};
    work = set(0);
    // The pair was written straight into the set, so the repaint that draws the label at its held
    // place is requested by hand.
    gui_page_pipeline_flow.pixel_repaint = gui_repaint_count;
    page_screen::update();
    // Grabbed where it is drawn: at the right end of the top row.
    const int32_t w = gui_page_pipeline_label_width(7);
    page_screen::mouse(px(0, 8 + 360 - w + 1), py(0, 31 + 4), true);
    EXPECT_TRUE(gui_page_pipeline_dragging());
    page_screen::mouse(px(0, 8 + 360 - w + 1), py(0, 31 + 4));
    // The press and release do not move the mouse, yet the set now holds the pair as drawn: 1000
    // became 360 - w and -50 became 0.
    EXPECT_EQ(set(0).pipeline[7].a, 360 - w);
    EXPECT_EQ(set(0).pipeline[7].key, 0);
}

TEST_F(pfx_pipeline, the_order_change_flag_repaints_once)
{
    // Starts from 0 so that any positive value afterwards shows that the flag caused a repaint
    // request. The flag must also be cleared, or each later update would see it again.
    gui_page_pipeline_flow.pixel_repaint = 0;
    gui_page_pipeline_order_changed = 1;
    page_screen::update(1);
    EXPECT_EQ(gui_page_pipeline_order_changed, 0);
    EXPECT_GT(gui_page_pipeline_flow.pixel_repaint, 0);
}

// Golden pictures at the GUI's 8 x 8 cells: the panel and the cell row
// under it.
std::string panel_picture(const page_screen &screen, const std::string &name)
{
    // 376 x 432 pixels are the 47 x 54 cells given to the panels when they are placed. The callers
    // expect an empty string back.
    return screen.golden("gui", name, panel_x * 8, panel_y * 8, 376, 432);
}

// A set with many stages on, generators chosen and types away from the
// defaults.
void busy(posteffect_set &s)
{
    s.gray = s.nega = s.blur = s.emboss = s.feedback = s.offset = s.font = s.raster = 1;
    // Where the panel offers options, the value is the stored one and not the label: 6 is the blur
    // option marked 124, and emboss type 2 is the one marked srcshad.
    s.blur_size = 6;
    s.emboss_type = 2;
    s.dither = 1;
    s.dither_type = 3;
    s.mosaic_type = 2;
    s.red_level_gen = 1;
    s.zoom_size_gen = 2;
    s.feedback_fader = 11;
    s.raster_type = 7;
    s.hue = 1;
    s.hue_level_gen = 3;
    s.lens_twirl = 1;
    // Turns the shared lens widgets to their twirl side, so the busy picture covers the state that
    // the default one does not show.
    s.twirl_mode = 1;
    s.copper_type = 6;
    s.merge = 1;
    s.gamma = 1;
    s.gamma_level = 200;
    s.plane3d_angle_control = 2;
    s.kaleido = 1;
    s.rgb_split = 1;
    s.rgb_split_rx = 40;
    s.noise = 1;
    s.noise_level_gen = 2;
    s.grad_vect = 1;
    s.grad_vect_type = 5;
    s.overlay = 1;
    s.pop_r = 1;
    s.pop_r_type = 13;
    s.block_swap = 1;
    s.gpf_on = 1;
    s.gpf_shader = 4;
    s.jscode = 1;
    s.mask = 1;
    s.mask_intensity_gen = 8;
    s.gen[0].sin = 40;
    s.gen[2].freq = 12;
}

TEST_F(pfx_pages, golden_panels_for_the_default_and_a_busy_set)
{
    // The default pictures have to come first, because busy() changes set 0 for the rest of the
    // test.
    for (bool full : {false, true}) {
        if (full) {
            busy(set(0));
            work = set(0);
            gui_pfx_caches_clear();
        }
        for (int32_t p = 0; p < 4; p++) {
            show(p);
            // The cast makes a letter of the sum, which is an int: panel 2 of the busy pass is
            // named pfx_c_busy.ppm.
            std::string name = std::string("pfx_") + (char)('a' + p) + (full ? "_busy" : "_default") + ".ppm";
            EXPECT_EQ(panel_picture(screen, name), "");
        }
    }
}

TEST_F(pfx_pages, golden_frames_in_each_set_colour)
{
    // Starts at the second set, since the default pass of the test above already draws this panel
    // for the first. File names count from 1, so k = 1 gives pfx_d_set2.ppm.
    for (int32_t k = 1; k < 4; k++) {
        gui_edit_channel = k;
        work = set(k);
        show(3);
        EXPECT_EQ(panel_picture(screen, "pfx_d_set" + std::to_string(k + 1) + ".ppm"), "");
    }
}

TEST_F(pfx_pipeline, golden_flow_before_and_after_two_drags)
{
    EXPECT_EQ(panel_picture(screen, "pfx_pipe_default.ppm"), "");
    set(0).gray = set(0).blur = 1;
    work = set(0);
    // Aims stage 40 at the left edge, two pixels below the top row, whatever its default place;
    // the next drag is relative, 120 pixels right and 3 down.
    drag(40, -set(0).pipeline[40].a, 2 - set(0).pipeline[40].key);
    drag(20, 120, 3);
    show(4);
    EXPECT_EQ(panel_picture(screen, "pfx_pipe_moved.ppm"), "");
}

}  // namespace
