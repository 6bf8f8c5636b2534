/*
 * Drives buttons, button rows and cycle widgets with clicks, wheel turns and hovering, and checks
 * what they call, change and draw. Each test fills a record, adds it to a panel with the number
 * that goes with its record type, shows the panel and then sends input. Showing comes first
 * because the hit zones and help ids are read after it. Callbacks are lambdas without captures, so
 * their results travel through static or namespace variables that a test resets before use. Cells
 * are 8 x 8 pixels, and mouse positions are in pixels.
 */
#include "gui/gui_button.h"

#include "gui_fixture.h"

#include <gtest/gtest.h>

namespace {

int presses;

TEST(gui_button, its_hit_zone_is_its_label_s_cells)
{
    gui_fixture gui;
    presses = 0;
    // "#0b#" sets the colour and takes no cell, while "~133~" is one glyph given by number. The
    // label is therefore 1 + 5 + 1 = 7 cells, or 56 pixels.
    gui_rec_button watch{"#0b#~133~WATCH~134~", [] { presses++; }, "SPWA"};
    gui_panel *p = gui.panel(2, 1, 12, 2);
    gui_item *item = gui_panel_add_item(p, 1, 0, &watch, 3);
    gui_panel_show(p);
    EXPECT_EQ(item->hit_width, 56);
    EXPECT_EQ(item->hit_height, 8);
    EXPECT_EQ(item->help_id, gui_help_id("SPWA"));
    EXPECT_EQ(gui.glyph_at(3, 1), 133);
    EXPECT_EQ(gui.colour_at(4, 1), 0x0B);
    // Panel and item positions add up in cells: column 2 + 1 = 3 gives 24, row 1 + 0 = 1 gives 8.
    const int x0 = 24, y0 = 8;      // the item's pixel position
    // This is the last pixel inside the zone, 55 across and 7 down; 56 or 8 is already outside.
    gui_fixture::mouse(x0 + 55, y0 + 7, true);
    gui_fixture::mouse(x0, y0, true);
    EXPECT_EQ(presses, 2);
    gui_fixture::mouse(x0 + 56, y0, true);      // one past the label
    gui_fixture::mouse(x0, y0 + 8, true);
    gui_fixture::mouse(x0 + 4, y0 + 4, false);  // no click
    EXPECT_EQ(presses, 2);
}

TEST(gui_button, a_row_calls_back_every_entry_under_the_pointer)
{
    gui_fixture gui;
    static std::vector<int32_t> pressed;
    pressed.clear();
    // Positions are cells relative to the item. "swap" at column 3 starts at pixel 24, inside the
    // six cells of "copy", and "x" in row 2 covers y 16 to 23.
    static const gui_buttonrow_entry entries[] = {
        {0, 0, "#09#~133~copy~134~", "SPCP"}, {3, 0, "swap", "SPSW"}, {0, 2, "x", "SPXX"}};
    gui_rec_buttonrow row{3, [](int32_t i) { pressed.push_back(i); }, entries};
    gui_panel *p = gui.panel(0, 0, 16, 4);
    gui_item *item = gui_panel_add_item(p, 0, 0, &row, 9);
    gui_panel_show(p);
    // The row has no single help text; it depends on the entry under the pointer.
    EXPECT_EQ(item->help_id, -1);
    gui_fixture::mouse(26, 3, true);        // "copy" (0..47) and "swap" (24..55) overlap
    gui_fixture::mouse(2, 17, true);
    // The first click reports entries 0 and 1 in table order, the second one entry 2.
    EXPECT_EQ(pressed, (std::vector<int32_t>{0, 1, 2}));
    // Pixel 50 is past the end of "copy" at 47, so only "swap" can answer.
    gui_fixture::mouse(50, 3);              // hovering asks the row for its help
    EXPECT_EQ(gui_hover_help, gui_help_id("SPSW"));
    gui_panel_dispatch(p, gui_msg_hide);
    EXPECT_EQ(gui.glyph_at(0, 2), 255);
}

uint8_t cycle_value;
const gui_cycle_entry cycle_labels[] = {{"#0a#~182~#00#primary display#0a#~182~", "SPDP"},
                                        {"secondary display", "SPDS"}};

// One input and the value it must leave. Each arrow is two cells wide but answers only on its
// first 14 pixels: on the left arrow, 13 still steps and 14 doesn't. The wheel works over the
// label, which starts at pixel 16. With two labels, a step up and a step down from 1 both end on
// 0.
struct cycle_case {
    const char *name;
    uint8_t start;
    int32_t x;      // pointer relative to the item
    bool click;
    int32_t wheel;
    uint8_t want;
};

// Label 0 takes 17 cells, label 1 17 as well: right arrow at 8 x 17 + 16.
const cycle_case cycle_cases[] = {
    {"right arrow steps up", 0, 152 + 2, true, 0, 1},
    {"right arrow wraps to the first", 1, 152 + 13, true, 0, 0},
    {"left arrow wraps to the last", 0, 5, true, 0, 1},
    {"left arrow steps down", 1, 13, true, 0, 0},
    {"end of the second arrow cell changes nothing", 1, 14, true, 0, 1},
    {"one further changes nothing", 1, 15, true, 0, 1},
    {"a click on the label changes nothing", 0, 40, true, 0, 0},
    {"wheel plus 3 over the label", 1, 40, false, 3, 0},
    {"wheel minus 3 over the label", 1, 40, false, -3, 0},
    {"wheel minus 1 from the first", 0, 20, false, -1, 1},
    {"wheel off the label", 0, 5, false, 1, 0},
};

// Each row of cycle_cases runs as a test of its own, with a fresh GUI and start value.
class cycle_steps : public testing::TestWithParam<cycle_case> {};

TEST_P(cycle_steps, step_the_value)
{
    gui_fixture gui(256, 16);
    const cycle_case &c = GetParam();
    cycle_value = c.start;
    gui_rec_cycle rec{2, &cycle_value, -1, cycle_labels};
    gui_panel *p = gui.panel(0, 0, 32, 2);
    gui_item *item = gui_panel_add_item(p, 0, 0, &rec, 19);
    gui_panel_show(p);
    gui_fixture::mouse(c.x, 3, c.click, c.wheel);
    EXPECT_EQ(cycle_value, c.want);
    // The help id follows the label now shown, so it is compared only where the value moved.
    if (c.want != c.start) {
        EXPECT_EQ(item->help_id, gui_help_id(cycle_labels[c.want].help));
    }
}

INSTANTIATE_TEST_SUITE_P(gui_button, cycle_steps, testing::ValuesIn(cycle_cases),
                         case_name<testing::TestParamInfo<cycle_case>>);

TEST(gui_button, a_cycle_shows_its_label_between_arrows_and_blanks_on_hide)
{
    gui_fixture gui(256, 16);
    cycle_value = 1;
    gui_rec_cycle rec{2, &cycle_value, -1, cycle_labels};
    gui_panel *p = gui.panel(0, 0, 32, 2);
    gui_item *item = gui_panel_add_item(p, 0, 0, &rec, 19);
    gui_panel_show(p);
    // 17 label cells plus two arrows of two cells each: 136 + 32 = 168.
    EXPECT_EQ(item->hit_width, 8 * 17 + 32);
    gui_update();
    // The left arrow takes cells 0 and 1 and the label starts at 2, so the right arrow begins at 2
    // + 17 = 19.
    const uint8_t want[] = {17, 181, 's', 'e'};
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(gui.glyph_at(i, 0), want[i]);
    EXPECT_EQ(gui.colour_at(0, 0), 0x0A);
    // This label sets no colour of its own, and the arrow's 0x0A must not run on into it.
    EXPECT_EQ(gui.colour_at(2, 0), 0x00);
    EXPECT_EQ(gui.glyph_at(19, 0), 181);
    EXPECT_EQ(gui.glyph_at(20, 0), 16);
    EXPECT_EQ(rec.last_shown, 1);
    // Hiding prints a space over cell 20, the last of the widget's 21, and leaves the cell beyond
    // it alone.
    gui_panel_dispatch(p, gui_msg_hide);
    EXPECT_EQ(gui.glyph_at(20, 0), ' ');
    EXPECT_EQ(gui.glyph_at(21, 0), 255);
}

int32_t fn_index, getter_calls, setter_calls;

TEST(gui_button, a_named_cycle_uses_its_variable_or_else_getter_and_setter)
{
    gui_fixture gui(256, 16);
    fn_index = 2;
    getter_calls = setter_calls = 0;
    auto name = [](int32_t i) -> const char * {
        static const char *names[] = {"zero", "one", "two"};
        return names[i];
    };
    // With a null variable the index is read through the getter and written through the setter.
    // The name callback doesn't check its index, so the widget must keep it within 0 to 2.
    gui_rec_cycle_named by_fn{3, nullptr, -1, name,
                              [] { getter_calls++; return fn_index; },
                              [](int32_t v) { setter_calls++; fn_index = v; }, "NAME"};
    gui_panel *p = gui.panel(0, 0, 32, 2);
    gui_item *item = gui_panel_add_item(p, 0, 0, &by_fn, 28);
    gui_panel_show(p);
    EXPECT_EQ(item->hit_width, 8 * 3 + 32);
    // The arrow starts after the left arrow's 16 pixels and three label cells, at 40. Stepping up
    // from 2 wraps to 0.
    gui_fixture::mouse(8 * 3 + 16, 2, true);    // right arrow of "two"
    EXPECT_EQ(fn_index, 0);
    EXPECT_GT(setter_calls, 0);
    EXPECT_EQ(item->help_id, gui_help_id("NAME"));

    uint8_t value = 1;
    getter_calls = setter_calls = 0;
    // Once a variable is set it takes precedence, and neither function may be called any more.
    by_fn.value = &value;
    gui_fixture::mouse(3, 2, true);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(getter_calls, 0);
    EXPECT_EQ(setter_calls, 0);
}

TEST(gui_button, a_cycle_through_getter_and_setter_wheels_over_label_zero)
{
    gui_fixture gui(256, 16);
    fn_index = 1;
    static const gui_cycle_entry labels[] = {{"ab", "HLP0"}, {"a much longer label", "HLP1"}};
    gui_rec_cycle_fn rec{2, [] { return fn_index; }, [](int32_t v) { fn_index = v; }, -1, labels};
    gui_panel *p = gui.panel(0, 0, 32, 2);
    gui_item *item = gui_panel_add_item(p, 0, 0, &rec, 24);
    gui_panel_show(p);
    // The wheel zone is measured by label 0 even while another label is shown: "ab" covers pixels
    // 16 to 31, so 40 is ignored and 20 counts.
    gui_fixture::mouse(40, 2, false, 1);    // over the long label but past label 0's zone
    EXPECT_EQ(fn_index, 1);
    gui_fixture::mouse(20, 2, false, 1);
    EXPECT_EQ(fn_index, 0);
    EXPECT_EQ(item->help_id, gui_help_id("HLP0"));
}

TEST(gui_button, a_long_cycle_reads_its_labels_through_pointers)
{
    gui_fixture gui(256, 16);
    static const char *first = "red", *second = "green";
    // The table holds the addresses of the string pointers, so pointing second at another text
    // changes the label without touching the table.
    static const char *const *entries[] = {&first, &second};
    uint8_t value = 0;
    gui_rec_cycle_long rec{2, &value, -1, entries};
    gui_panel *p = gui.panel(0, 0, 32, 2);
    gui_panel_add_item(p, 0, 0, &rec, 34);
    gui_panel_show(p);
    gui_update();
    EXPECT_EQ(gui.glyph_at(2, 0), 'r');
    second = "blue";
    value = 1;
    gui_update();
    EXPECT_EQ(gui.glyph_at(2, 0), 'b');
}

}  // namespace
