// The menu driven through gui_route_mouse: opening, closing, dragging over
// sub-entries and cascades, in both layouts.
#include "gui/gui_menu.h"
#include "gui_fixture.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

std::vector<std::array<int32_t, 3>> calls;      // entry, sub, open entry's index or -1
gui_menu_entry *const *menu_entries;
void on_menu(gui_rec_menu *, int32_t entry, int32_t sub, gui_menu_entry *open)
{
    int32_t k = -1;
    for (int32_t i = 0; open && menu_entries[i]; i++)
        if (menu_entries[i] == open)
            k = i;
    calls.push_back({entry, sub, k});
}

const gui_menu_item mixer_items[] = {{"one", "ONE0"}, {"two", "CASC"}, {"-", nullptr}, {"three", nullptr}, {nullptr, nullptr}};
const gui_menu_item engine_items[] = {{"run", "RUN0"}, {nullptr, nullptr}};
const gui_menu_item deep_items[] = {{"deep", "DEEP"}, {"deeper", nullptr}, {nullptr, nullptr}};

struct menu_fixture {
    gui_fixture gui{256, 128};
    gui_menu_entry mixer{"mixer", "MIXR", nullptr, nullptr, -1, mixer_items};
    gui_menu_entry engine{"engine", "ENGN", nullptr, nullptr, -1, engine_items};
    gui_menu_entry cascade{"c", nullptr, "CASC", nullptr, -1, deep_items};
    gui_menu_entry *list[4] = {&mixer, &engine, &cascade, nullptr};
    gui_rec_menu rec{nullptr, nullptr, 0, 0, on_menu, list};
    explicit menu_fixture(uint8_t vertical)
    {
        rec.vertical = vertical;
        menu_entries = list;
        calls.clear();
        gui_panel *p = gui.panel(0, 0, 32, 16);
        gui_panel_add_item(p, 2, 2, &rec, 36);
        gui_panel_show(p);
        gui_update();
    }
    // Pointer at item pixel (x, y), the left button held; `press` when it
    // went down with this event.
    static void hold(int32_t x, int32_t y, bool press = false)
    {
        gui_event = {};
        gui_event.type = gui_event_mouse;
        gui_event.x = 16 + x;
        gui_event.y = 16 + y;
        gui_event.left_held = 1;
        gui_event.left_pressed = press;
        gui_route_mouse();
    }
};

using call_list = std::vector<std::array<int32_t, 3>>;

TEST(gui_menu, a_press_on_the_open_entry_closes_it)
{
    menu_fixture f(0);
    menu_fixture::hold(60, 3, true);    // "engine": columns 7..14 (8 x 7 + 16 wide)
    EXPECT_EQ(f.rec.open, &f.engine);
    menu_fixture::hold(60, 3);          // held on: stays open
    EXPECT_EQ(f.rec.open, &f.engine);
    menu_fixture::hold(60, 3, true);
    EXPECT_EQ(f.rec.open, nullptr);
    EXPECT_EQ(calls, (call_list{{1, -1, 1}, {1, -1, 1}, {-1, -1, -1}}));
}

TEST(gui_menu, drag_down_the_drop_down_skips_separators_and_shares_bottom_rows)
{
    menu_fixture f(0);
    menu_fixture::hold(3, 3, true);
    gui_update();
    // The drop-down sits at cell (0, 1): sub-entry j on row j + 2.
    EXPECT_EQ(f.gui.glyph_at(2 + 1, 2 + 2), 'o');
    EXPECT_EQ(f.gui.colour_at(2 + 1, 2 + 2), 0x10);
    calls.clear();
    menu_fixture::hold(5, 8 * 2 + 3);
    menu_fixture::hold(5, 8 * 3);       // the bottom row of "one" and the top of "two"
    menu_fixture::hold(5, 8 * 3 + 1);
    menu_fixture::hold(5, 8 * 4 + 3);   // the separator
    // Back to "one", whose help id opens no cascade over "three"'s row.
    menu_fixture::hold(5, 8 * 2 + 3);
    menu_fixture::hold(8 * 5 + 16, 8 * 5 + 3);  // "three" at its right edge (F = 5)
    menu_fixture::hold(8 * 5 + 17, 8 * 5 + 3);  // past it
    EXPECT_EQ(calls, (call_list{{0, 0, -1}, {0, 0, -1}, {0, 1, -1}, {0, 0, -1}, {0, 3, -1}}));
    EXPECT_EQ(f.mixer.selected, 3);
    gui_update();
    EXPECT_EQ(f.gui.colour_at(2 + 1, 2 + 5), 0xF7);
    EXPECT_EQ(f.gui.glyph_at(2 + 1, 2 + 5), 'T');     // capitals for the selected one
    EXPECT_EQ(f.gui.glyph_at(2 + 3, 2 + 4), 196);
}

TEST(gui_menu, a_cascade_opens_from_the_selected_sub_entry_and_is_erased_with_its_selection)
{
    menu_fixture f(0);
    menu_fixture::hold(3, 3, true);
    menu_fixture::hold(3, 8 * 3 + 3);   // "two" opens the cascade
    gui_update();
    // At (0 + 5 + 2, 1 + 1 + 1): its first sub-entry on the row below.
    EXPECT_EQ(f.gui.glyph_at(2 + 8, 2 + 4), 'd');
    menu_fixture::hold(8 * 7 + 3, 8 * 5 + 3);   // "deeper"
    EXPECT_EQ(f.cascade.selected, 1);
    EXPECT_EQ(calls.back(), (std::array<int32_t, 3>{2, 1, -1}));
    gui_update();
    EXPECT_EQ(f.gui.colour_at(2 + 8, 2 + 5), 0xF7);
    menu_fixture::hold(3, 8 * 2 + 3);   // "one": the cascade closes
    gui_update();
    EXPECT_EQ(f.cascade.selected, -1);
    EXPECT_EQ(f.gui.glyph_at(2 + 8, 2 + 4), gui_glyph_empty);
    // Another top entry resets every selection.
    menu_fixture::hold(3, 8 * 3 + 3);
    menu_fixture::hold(8 * 7 + 3, 8 * 5 + 3);
    menu_fixture::hold(60, 3, true);
    EXPECT_EQ(f.mixer.selected, -1);
    EXPECT_EQ(f.cascade.selected, -1);
}

TEST(gui_menu, sub_entries_without_a_help_id_open_no_cascade)
{
    menu_fixture f(0);
    gui_menu_entry orphan{"o", nullptr, "", nullptr, -1, deep_items};
    f.list[2] = &orphan;
    menu_fixture::hold(3, 3, true);
    menu_fixture::hold(3, 8 * 5 + 3);   // "three" has no help id
    EXPECT_EQ(f.mixer.selected, 3);
    gui_update();
    EXPECT_EQ(f.gui.glyph_at(2 + 8, 2 + 6), gui_glyph_empty);
}

TEST(gui_menu, vertical_layout_and_colours)
{
    menu_fixture f(1);
    // A box of (6 + 2) x (2 + 2) cells in colour 0x20.
    EXPECT_EQ(f.gui.colour_at(2, 2), 0x20);
    EXPECT_EQ(f.gui.glyph_at(2 + 1, 2 + 2), 'e');
    menu_fixture::hold(3, 8 + 3, true);
    EXPECT_EQ(f.rec.open, &f.mixer);
    gui_update();
    EXPECT_EQ(f.gui.glyph_at(2 + 1, 2 + 1), 'M');
    EXPECT_EQ(f.gui.colour_at(2 + 1, 2 + 1), 0x13);
    EXPECT_EQ(f.gui.colour_at(2 + 7, 2 + 1), 0x10);
    // The drop-down at (8, 0): sub-entry j on row j + 1.
    EXPECT_EQ(f.gui.glyph_at(2 + 9, 2 + 1), 'o');
    menu_fixture::hold(8 * 8 + 3, 8 * 2 + 3);   // "two"
    gui_update();
    // The cascade stays on the drop-down's rows: at (8 + 7, 0).
    EXPECT_EQ(f.gui.glyph_at(2 + 16, 2 + 1), 'd');
    // Hiding erases the drop-downs and the box.
    gui_origin = {2, 2};
    gui_menu(gui_msg_hide, &f.rec, nullptr);
    EXPECT_EQ(f.gui.glyph_at(2 + 1, 2 + 2), gui_glyph_empty);
    EXPECT_EQ(f.gui.glyph_at(2 + 9, 2 + 1), gui_glyph_empty);
    EXPECT_EQ(f.gui.glyph_at(2 + 16, 2 + 1), gui_glyph_empty);
}

}  // namespace

// Golden pictures of both layouts, drawn with the production's GUI font:
// closed, open, and with a selected sub-entry opening a cascade.
#include "support/golden.h"
#include "support/test_fixtures.h"

namespace {

struct menu_golden_state {
    const char *name;
    int32_t open;               // -1 closed
    int32_t sub;                // selected sub-entry of the open entry, -1 none
};
const menu_golden_state menu_golden_states[] = {{"closed", -1, -1}, {"open", 0, -1}, {"cascade", 0, 1}};

class gui_menu_golden : public testing::TestWithParam<menu_golden_state> {};

TEST_P(gui_menu_golden, both_layouts)
{
    const menu_golden_state &s = GetParam();
    const std::vector<uint8_t> font = gui_production_font();
    ASSERT_EQ(font.size(), 2048u);
    gui_fixture gui(336, 64, font);
    ASSERT_TRUE(gui.setup_ok);
    gui.bitmap.assign(gui.bitmap.size(), 0);
    gui_menu_entry bar_entries[3] = {{"mixer", "MIXR", nullptr, nullptr, -1, mixer_items},
                                     {"engine", "ENGN", nullptr, nullptr, -1, engine_items},
                                     {"c", nullptr, "CASC", nullptr, -1, deep_items}};
    gui_menu_entry list_entries[3] = {bar_entries[0], bar_entries[1], bar_entries[2]};
    gui_menu_entry *bar_list[4] = {&bar_entries[0], &bar_entries[1], &bar_entries[2], nullptr};
    gui_menu_entry *list_list[4] = {&list_entries[0], &list_entries[1], &list_entries[2], nullptr};
    gui_rec_menu bar{nullptr, nullptr, 0, 0, nullptr, bar_list};
    gui_rec_menu list{nullptr, nullptr, 0, 1, nullptr, list_list};
    if (s.open >= 0) {
        bar.open = bar_list[s.open];
        list.open = list_list[s.open];
        bar_entries[s.open].selected = s.sub;
        list_entries[s.open].selected = s.sub;
    }
    gui_panel *p = gui.panel(0, 0, 42, 8);
    gui_panel_add_item(p, 1, 1, &bar, 36);
    gui_panel_add_item(p, 18, 1, &list, 36);
    gui_panel_show(p);
    for (int i = 0; i < 3; i++)
        gui_update();
    EXPECT_EQ(golden_compare("gui", std::string("menu_") + s.name + ".ppm", gui.bitmap.data(), 336, 64), "");
}

INSTANTIATE_TEST_SUITE_P(states, gui_menu_golden, testing::ValuesIn(menu_golden_states),
                         [](const testing::TestParamInfo<menu_golden_state> &info) { return std::string(info.param.name); });

}  // namespace
