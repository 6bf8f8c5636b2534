// The combo page on the test screen: clicks routed through gui_route_mouse
// change the selected set and its combo record as the page's rules say,
// deleting leaves no control or fade pointing at a freed combo, a page
// outside 0..8 shows and frees nothing, and golden pictures of the grid.
#include "gui/pages/gui_page_combo.h"

#include "core/core_state.h"
#include "core/engine_settings.h"
#include "core/log.h"
#include "core/source.h"
#include "mixer/mixer.h"
#include "gui/gui_fader.h"
#include "gui/gui_small_font.h"
#include "gui/pages/gui_page_select.h"
#include "posteffects/posteffects.h"
#include "posteffects/posteffects_combos.h"
#include "support/frame_size.h"
#include "support/page_screen.h"
#include "support/posteffect_sets_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr int32_t panel_x = 10, panel_y = 10;     // cells

class combo_page : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved_visible = engine_settings.gui_visible;
        saved_work = posteffect_work_set;
        engine_settings.gui_visible = 1;
        sets.emplace();
        work = sets->live[0];
        posteffect_work_set = reinterpret_cast<uint8_t *>(&work);
        gui_edit_channel = 0;
        gui_page_combo_name[0] = 0;
        ASSERT_TRUE(screen.setup_ok);
        ASSERT_TRUE(screen.art_ok);
        screen.place(panel, gui_page_combo_layout, panel_x, panel_y, 47, 54);
        page_screen::update();
    }
    void TearDown() override
    {
        // The manual bar made its picture on create; the panel's release
        // frees the items alone.
        for (gui_item *item = panel.first; item; item = item->next)
            gui_item_dispatch(gui_msg_free, item);
        posteffect_work_set = saved_work;
        engine_settings.gui_visible = saved_visible;
        gui_edit_channel = 0;
    }

    // Row `row` in use: a copy of the clean set changed by `tweak`, a
    // plain-coloured icon and its name picture.
    static void put_combo(int32_t row, const char *name, uint32_t colour,
                          const std::function<void(posteffect_set &)> &tweak = {})
    {
        combo_slot &r = combo_slots[row];
        r.used = 1;
        snprintf(r.name, sizeof r.name, "%s", name);
        r.set = static_cast<posteffect_set *>(mem_alloc(sizeof(posteffect_set)));
        *r.set = posteffect_default_set;
        if (tweak)
            tweak(*r.set);
        gfx_picture_alloc32(&r.icon, combo_icon_width, combo_icon_height);
        auto *px = reinterpret_cast<uint32_t *>(r.icon.pixels);
        for (int32_t i = 0; i < combo_icon_width * combo_icon_height; i++)
            px[i] = colour ^ (uint32_t)((i % combo_icon_width) * 2);
        gui_combo_name_picture(&r.name_picture, r.name);
    }
    // GUI pixels of grid cell n's icon and name.
    static int32_t cell_x(int32_t n) { return (panel_x + 1) * 8 + 4 + n % 5 * 72; }
    static int32_t cell_y(int32_t n) { return (panel_y + 1) * 8 + n / 5 * 36; }
    static void icon_press(int32_t n, bool right = false)
    {
        page_screen::mouse(cell_x(n) + 10, cell_y(n) + 10, !right, right);
        page_screen::mouse(cell_x(n) + 10, cell_y(n) + 10);
    }
    static void name_press(int32_t n, bool right = false)
    {
        page_screen::mouse(cell_x(n) + 32, cell_y(n) + 28, !right, right);
        page_screen::mouse(cell_x(n) + 32, cell_y(n) + 28);
    }
    // A left click on the widget at the page's cell (column, row).
    static void press(int32_t column, int32_t row)
    {
        page_screen::update();
        page_screen::click((panel_x + column) * 8 + 2, (panel_y + row) * 8 + 3);
    }
    static void press_delete() { press(29, 47); }
    static void press_xfade() { press(1, 50); }
    static void press_manual() { press(28, 50); }
    static void press_autochange() { press(1, 51); }

    posteffect_set &set(int32_t k) { return sets->live[(size_t)k]; }
    combo_fade &control(int32_t k = 0) { return combo_fades[k]; }
    std::string golden(const char *name) const
    {
        return screen.golden("gui", name, panel_x * 8, panel_y * 8, 47 * 8, 54 * 8);
    }

    frame_size_guard size{640, 480};
    std::optional<posteffect_sets_fixture> sets;
    posteffect_set work{};
    gui_panel panel{};
    page_screen screen;

private:
    uint8_t saved_visible = 0;
    uint8_t *saved_work = nullptr;
};

// A first-button press on an icon: the combo's set, its fade or its
// target position, as the set's xfade switch says.
struct apply_case {
    const char *name;
    bool xfade;
    int32_t duration;
    int32_t pos_x, shift_x, shift_delay;
    // Expected afterwards.
    bool pending;
    int32_t to_pos_x;
};

const apply_case apply_cases[] = {
    {"at once", false, 5, 33, 0, 0, false, 0},
    {"through the fade, the target moved by its shift", true, 3, 10, 2, 0, true, 10 + 2 * 3 * 10},
    {"the shift delay slows the target's travel", true, 4, 10, 8, 192, true, 10 + 8 * 64 * 40 / 256},
    {"a negative shift wraps to the right edge", true, 1, 5, -1, 0, true, 640 - 5},
    {"a huge shift wraps without overflow", true, 255, 3, 1999999999, 0, true,
     (int32_t)((3 + (int64_t)1999999999 * 2550) % 640)},
    {"a huge negative shift wraps to the floor", true, 255, 3, -1999999999, 0, true,
     (int32_t)(640 - (int64_t)1999999999 * 2550 % 640 + 3)},
};

TEST_F(combo_page, a_press_on_an_icon_applies_the_combo_to_the_selected_set)
{
    for (const apply_case &c : apply_cases) {
        SCOPED_TRACE(c.name);
        sets.emplace();
        work = set(0);
        put_combo(2, "NEGA", 0x00A04020, [&](posteffect_set &s) {
            s.nega = 1;
            s.pos_x = c.pos_x;
            s.shift_x = c.shift_x;
            s.shift_delay = c.shift_delay;
        });
        control().xfade_on = c.xfade;
        control().duration = c.duration;
        control().position = 9;
        gui_page_combo_set_page(0);
        page_screen::update();
        icon_press(2);
        EXPECT_EQ(control().active, c.pending ? 1 : 0);
        if (c.pending) {
            // The set stays as it was until the tick moves the fade.
            EXPECT_EQ(set(0).nega, 0);
            EXPECT_EQ(control().combo, 2);
            EXPECT_EQ(control().elapsed, 0);
            EXPECT_EQ(control().position, 0);
            EXPECT_EQ(control().from.nega, 0);
            EXPECT_EQ(control().to_pos_x, c.to_pos_x);
        } else {
            EXPECT_EQ(set(0).nega, 1);
            EXPECT_EQ(set(0).pos_x, c.pos_x);
            EXPECT_EQ(set(0).zoom_cache, -1);
            EXPECT_EQ(set(0).emboss_cache_level, -1);
            EXPECT_EQ(set(0).offset_cache_map, -1);
        }
        // The working set came back from the set, so the routing's copy
        // back did not undo the apply.
        EXPECT_EQ(memcmp(&work, &set(0), sizeof work), 0);
        EXPECT_EQ(set(1).nega, 0);
    }
}

TEST_F(combo_page, second_button_presses_select_on_the_name_and_mark_on_the_icon)
{
    put_combo(7, "SEVEN", 0x00204080);
    gui_page_combo_set_page(0);
    page_screen::update();
    const posteffect_set before = set(0);
    name_press(7, true);
    EXPECT_EQ(control().selected[7], 1);
    EXPECT_EQ(control().marked[7], 0);
    icon_press(7, true);
    EXPECT_EQ(control().marked[7], 1);
    name_press(7, true);
    EXPECT_EQ(control().selected[7], 0);
    // A first-button press on the name applies nothing.
    name_press(7);
    EXPECT_EQ(control().active, 0);
    EXPECT_EQ(memcmp(&set(0), &before, sizeof before), 0);
    // Only the selected set's record changes.
    EXPECT_EQ(control(1).marked[7], 0);
}

TEST_F(combo_page, presses_on_empty_cells_and_missing_sets_do_nothing)
{
    put_combo(3, "GONE", 0x00808000, [](posteffect_set &s) { s.nega = 1; });
    mem_free(combo_slots[3].set, sizeof(posteffect_set));
    combo_slots[3].set = nullptr;
    page_screen::update();
    icon_press(3);
    icon_press(4);
    icon_press(4, true);
    EXPECT_EQ(set(0).nega, 0);
    EXPECT_EQ(control().marked[4], 0);
    EXPECT_EQ(control().active, 0);
}

TEST_F(combo_page, manual_off_cancels_a_pending_fade)
{
    put_combo(0, "ZERO", 0x00400040);
    control().xfade_on = 1;
    control().position_driven = 1;
    // The manual bar takes the pointer only while manual and a fade wait.
    const auto *bar = static_cast<const gui_rec_fader *>(gui_page_combo_layout[11].record);
    page_screen::update();
    EXPECT_TRUE(bar->mode & gui_fader_disabled);
    icon_press(0);
    ASSERT_EQ(control().active, 1);
    page_screen::update();
    EXPECT_FALSE(bar->mode & gui_fader_disabled);
    EXPECT_EQ(bar->value, &control().position);
    control().position = 77;
    press_manual();
    page_screen::update();
    EXPECT_TRUE(bar->mode & gui_fader_disabled);
    EXPECT_EQ(control().position_driven, 0);
    EXPECT_EQ(control().active, 0);
    EXPECT_EQ(control().position, 0);
}

TEST_F(combo_page, autochange_on_restarts_its_timer_and_index_each_time)
{
    control().autochange_clock = 500;
    control().autochange_index = 3;
    press_autochange();
    EXPECT_EQ(control().autochange, 1);
    EXPECT_EQ(control().autochange_clock, 0);
    EXPECT_EQ(control().autochange_index, -1);
    control().autochange_clock = 42;
    control().autochange_index = 2;
    press_autochange();
    EXPECT_EQ(control().autochange, 0);
    EXPECT_EQ(control().autochange_clock, 42);
    EXPECT_EQ(control().autochange_index, 2);
    press_autochange();
    EXPECT_EQ(control().autochange_clock, 0);
    EXPECT_EQ(control().autochange_index, -1);
    // The xfade switch beside it is the set's own.
    press_xfade();
    EXPECT_EQ(control().xfade_on, 1);
    EXPECT_EQ(control(2).xfade_on, 0);
}

TEST_F(combo_page, delete_removes_only_the_shown_pages_selected_combos)
{
    put_combo(1, "ONE", 0x00102030);
    put_combo(150, "HUNDRED50", 0x00302010);
    put_combo(151, "HUNDRED51", 0x00203010);
    control().selected[1] = 1;
    control().selected[150] = 1;
    gui_page_combo_set_page(3);
    page_screen::update();
    press_delete();
    EXPECT_EQ(combo_slots[150].used, 0);
    EXPECT_EQ(combo_slots[150].set, nullptr);
    EXPECT_EQ(control().selected[150], 0);
    EXPECT_EQ(combo_slots[151].used, 1);
    EXPECT_EQ(combo_slots[1].used, 1);
    EXPECT_EQ(control().selected[1], 1);
    // Nothing selected on the page: nothing changes.
    press_delete();
    EXPECT_EQ(combo_slots[151].used, 1);
    EXPECT_NE(combo_slots[151].set, nullptr);
}

// A page number from a command may lie anywhere: rows past 449 are
// neither read nor freed.
TEST_F(combo_page, a_page_outside_the_nine_shows_and_frees_nothing)
{
    put_combo(0, "ZERO", 0x00FFFFFF);
    put_combo(449, "LAST", 0x00FFFFFF);
    control().selected[449] = 1;
    control().page = 12;
    for (int32_t n = 0; n < gui_page_combo_cells; n++)
        EXPECT_EQ(gui_page_combo_slot_used(n), 0);
    gui_page_combo_set_page(200);
    page_screen::update(4);
    icon_press(0);
    press_delete();
    EXPECT_EQ(combo_slots[449].used, 1);
    EXPECT_EQ(set(0).nega, 0);
    for (int32_t y = cell_y(0); y < cell_y(0) + 36 * 10; y += 3)
        for (int32_t x = cell_x(0); x < cell_x(0) + 64; x += 3)
            ASSERT_EQ(screen.pixel(x, y), 0u) << x << "," << y;
}

// A fade pending on set 0 and set 1's autochange both point at a combo
// that set 0's page deletes; the ticks afterwards run clean under ASan
// and a combo saved later into that row is nobody's choice.
TEST_F(combo_page, deleting_a_combo_leaves_no_fade_or_autochange_pointing_at_it)
{
    put_combo(0, "ZERO", 0x00102030, [](posteffect_set &s) { s.nega = 1; });
    put_combo(7, "SEVEN", 0x00302010, [](posteffect_set &s) { s.gray = 1; });
    control().xfade_on = 1;
    control().duration = 200;
    icon_press(7);
    ASSERT_EQ(control().active, 1);
    control(1).autochange = 1;
    control(1).autochange_time = 1;
    control(1).selected[0] = control(1).selected[7] = 1;
    control(1).marked[7] = 1;
    control(1).xfade_on = 1;
    name_press(7, true);
    press_delete();
    ASSERT_EQ(combo_slots[7].used, 0);
    EXPECT_EQ(control().active, 0);
    EXPECT_EQ(control(1).selected[7], 0);
    EXPECT_EQ(control(1).marked[7], 0);
    EXPECT_EQ(control(1).selected[0], 1);
    for (int i = 0; i < 200; i++)
        for (int32_t slot = 0; slot < 2; slot++) {
            source_ctx ctx;
            ctx.slot = (uint8_t)slot;
            ctx.step = 3;
            ctx.params = &set(slot);
            posteffects_tick(&ctx);
        }
    EXPECT_NE(control(1).combo, 7);
    put_combo(7, "NEW", 0x00FFFF00);
    EXPECT_EQ(control(1).selected[7], 0);
}

// SAVE stores the selected set under the typed name in the first free
// row and shows that row's page.
TEST_F(combo_page, save_stores_the_set_and_shows_its_page)
{
    run_dir_fixture run;
    std::vector<uint32_t> frame((size_t)640 * 480, 0x00336699u);
    void *saved_mix = mix_frame;
    mix_frame = frame.data();
    for (int32_t row = 0; row < gui_page_combo_cells; row++)
        put_combo(row, "FULL", 0x00101010);
    gui_edit_channel = 2;
    set(2).gray = 1;
    snprintf(gui_page_combo_name, sizeof gui_page_combo_name, "%s", "tide");
    // The name field's pointer slack reaches over SAVE's first cell.
    press(23, 47);
    mix_frame = saved_mix;
    ASSERT_EQ(combo_slots[50].used, 1);
    EXPECT_STREQ(combo_slots[50].name, "TIDE");
    ASSERT_NE(combo_slots[50].set, nullptr);
    EXPECT_EQ(combo_slots[50].set->gray, 1);
    EXPECT_EQ(control(2).page, 1);
    EXPECT_EQ(control(0).page, 0);
    EXPECT_EQ(gui_page_combo_grid.repaint, gui_repaint_count);
    ASSERT_EQ(combo_slots[50].icon.width, combo_icon_width);
    EXPECT_EQ(reinterpret_cast<const uint32_t *>(combo_slots[50].icon.pixels)[0] & 0xFFFFFF, 0x336699u);
}

TEST_F(combo_page, golden_empty_page)
{
    page_screen::update(4);
    EXPECT_EQ(golden("combo_empty.ppm"), "");
}

TEST_F(combo_page, golden_three_combos_selected_marked_and_hovered)
{
    put_combo(0, "SUNSET", 0x00C06020);
    put_combo(1, "DEEP BLUE", 0x002040C0);
    put_combo(6, "GREENHOUSE", 0x0030A040);
    gui_page_combo_set_page(0);
    page_screen::update(4);
    name_press(0, true);
    page_screen::update(4);
    icon_press(1, true);
    page_screen::update(4);
    page_screen::mouse(cell_x(6) + 20, cell_y(6) + 12);
    page_screen::update(4);
    EXPECT_EQ(golden("combo_three.ppm"), "");
}

TEST_F(combo_page, golden_page_three)
{
    put_combo(0, "PAGEONE", 0x00C06020);
    put_combo(152, "THIRD", 0x00A0A0A0);
    put_combo(199, "LASTONE", 0x00602080);
    page_screen::update(4);
    // The left arrow steps back from the first page to the last; the
    // wheel steps on.
    press(36, 47);
    ASSERT_EQ(control().page, 8);
    for (int i = 0; i < 4; i++) {
        page_screen::update();
        page_screen::mouse((panel_x + 40) * 8 + 2, (panel_y + 47) * 8 + 3, false, false, 1);
    }
    ASSERT_EQ(control().page, 3);
    page_screen::update(4);
    EXPECT_EQ(golden("combo_page3.ppm"), "");
}

}  // namespace
