/*
 * Drives panel items through the message dispatcher and checks the small helpers around them. An
 * item pairs a kind number with a record; the kind picks the row of the kind table that handles
 * the draw, update, mouse and hide messages. Panels are built from layout tables or item by item,
 * then shown or sent a message, and the result is read from the text screen and from the records.
 * The keyboard grab is global state shared by the items.
 */
#include "gui/gui_item.h"

#include "core/log.h"
#include "gui/gui_button.h"
#include "gui/gui_canvas.h"
#include "gui_fixture.h"
#include "support/frame_size.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(gui_item, the_kind_table_has_every_kind_and_ends_in_a_null_row)
{
    for (int k = 0; k < gui_kind_count; k++)
        EXPECT_NE(gui_kinds[k].name, nullptr) << k;
    EXPECT_EQ(gui_kinds[gui_kind_count].name, nullptr);
    // Kind numbers index the table directly, so a row added or lost in the middle would shift
    // these two names.
    EXPECT_STREQ(gui_kinds[19].name, "gui_kind_cycle");
    EXPECT_STREQ(gui_kinds[45].name, "gui_kind_fader_dynmax");
}

TEST(gui_item, items_are_appended_in_layout_order_and_counted)
{
    gui_fixture gui;
    gui_rec_callback rec{0xFF, nullptr};
    gui_rec_text text{"hi"};
    // The kind -1 ends the layout, so the text entry behind it must not become an item.
    const gui_layout_entry layout[] = {
        {5, 1, 2, 0, &text}, {12, 3, 4, 0, &rec}, {46, 0, 0, 0, nullptr}, {-1, 0, 0, 0, nullptr}, {5, 9, 9, 0, &text}};
    gui_panel *p = gui.panel(0, 0, 16, 8);
    int64_t before = alloc_mem_total;
    gui_panel_build(p, layout);
    // Building allocates the three items and nothing else; the records are not copied.
    EXPECT_EQ(alloc_mem_total - before, (int64_t)(3 * sizeof(gui_item)));
    std::vector<int32_t> kinds;
    for (gui_item *it = p->first; it; it = it->next) {
        kinds.push_back(it->kind);
        EXPECT_EQ(it->visible, 1);
    }
    EXPECT_EQ(kinds, (std::vector<int32_t>{5, 12, 46}));
    EXPECT_EQ(p->first->next->x, 3);
}

TEST(gui_item, text_items_print_on_draw_only_and_unknown_kinds_do_nothing)
{
    gui_fixture gui;
    gui_rec_text text{"#0a#ok"};
    gui_panel *p = gui.panel(2, 1, 10, 4);
    gui_panel_add_item(p, 1, 1, &text, 5);
    // These two items have no record, so the dispatcher must pass them over without reading one.
    gui_panel_add_item(p, 0, 0, nullptr, 46);
    gui_panel_add_item(p, 0, 0, nullptr, 32);
    gui_panel_dispatch(p, gui_msg_update);
    // The item's cell is the panel's (2, 1) plus (1, 1). It still holds 255, the blank glyph,
    // because an update does not print a text.
    EXPECT_EQ(gui.glyph_at(3, 2), 255);
    gui_panel_show(p);
    // The leading #0a# sets the colour and takes up no cell, so 'o' comes first.
    EXPECT_EQ(gui.glyph_at(3, 2), 'o');
    EXPECT_EQ(gui.colour_at(4, 2), 0x0A);
}

TEST(gui_item, input_items_take_and_give_back_the_keyboard)
{
    gui_fixture gui;
    // Static, because the callbacks are plain function pointers and their lambdas cannot capture a
    // local. It is set to 0 separately so that a repeated run starts afresh.
    static int calls;
    calls = 0;
    gui_rec_input with_key{[] { calls++; }, 1}, without{[] { calls++; }, 0};
    gui_item a{}, b{};
    a.kind = b.kind = 20;
    a.record = &with_key;
    b.record = &without;
    // The item without the flag goes first, while the grab is still 0; after the other one it
    // would prove nothing.
    gui_item_dispatch(gui_msg_draw, &b);
    EXPECT_EQ(gui_keyboard_grab, 0);
    gui_item_dispatch(gui_msg_draw, &a);
    EXPECT_EQ(gui_keyboard_grab, 1);
    gui_item_dispatch(gui_msg_mouse, &a);
    gui_item_dispatch(gui_msg_mouse, &b);
    EXPECT_EQ(calls, 2);
    gui_item_dispatch(gui_msg_hide, &a);
    EXPECT_EQ(gui_keyboard_grab, 0);
}

TEST(gui_item, instance_copies_keep_each_panel_its_own_state)
{
    gui_fixture gui;
    static uint8_t value;
    static const gui_cycle_entry labels[] = {{"a", nullptr}, {"b", nullptr}, {"c", nullptr}};
    static gui_rec_cycle shared{3, &value, -1, labels};
    gui_panel *one = gui.panel(0, 0, 8, 1), *two = gui.panel(0, 1, 8, 1);
    gui_panel_add_item(one, 0, 0, &shared, 19);
    gui_panel_add_item(two, 0, 0, &shared, 19);
    // Both items point at one record. Without copies, the first panel's update would store
    // last_shown there, and the second would find its label already shown and print nothing.
    gui_panel_make_instance_copies(one);
    gui_panel_make_instance_copies(two);
    EXPECT_EQ(one->first->record_size, (int32_t)sizeof(gui_rec_cycle));
    gui_update();       // each prints its label (after the arrows) and keeps it in its own copy
    EXPECT_EQ(gui.glyph_at(2, 0), 'a');
    EXPECT_EQ(gui.glyph_at(2, 1), 'a');
    value = 2;
    // Only the first panel gets the message, so the second copy must keep 0 although the value is
    // now 2.
    gui_panel_dispatch(one, gui_msg_update);
    EXPECT_EQ(gui.glyph_at(2, 0), 'c');
    EXPECT_EQ(static_cast<gui_rec_cycle *>(one->first->instance_copy)->last_shown, 2);
    EXPECT_EQ(static_cast<gui_rec_cycle *>(two->first->instance_copy)->last_shown, 0);
}

TEST(gui_item, help_ids_pack_four_characters)
{
    EXPECT_EQ(gui_help_id("M_FP"), ('M' << 24) | ('_' << 16) | ('F' << 8) | 'P');
    // Characters after the fourth are ignored, while a text shorter than four gives 0, the same as
    // null.
    EXPECT_EQ(gui_help_id("SPNOX"), gui_help_id("SPNO"));
    EXPECT_EQ(gui_help_id("abc"), 0);
    EXPECT_EQ(gui_help_id(nullptr), 0);
}

struct field_case {
    const char *text;
    int32_t n;
    bool trim;
    const char *want;
};

TEST(gui_item, str_field_takes_fields_and_trims)
{
    // Fields count from 0, and one past the end is empty, just like the one between two commas.
    // Trimming also lowers the case but keeps inner spaces: "  Ab Q  " gives "ab q".
    const field_case cases[] = {
        {"x,y,,z", 0, false, "x"}, {"x,y,,z", 1, false, "y"}, {"x,y,,z", 2, false, ""},
        {"x,y,,z", 3, false, "z"}, {"x,y,,z", 4, false, ""},  {"  Ab Q  ,x", 0, true, "ab q"},
        {"a,  ", 1, true, ""},     {"a,  ", 1, false, "  "},  {"", 0, false, ""},
    };
    for (const field_case &c : cases) {
        char out[16];
        str_field(c.text, out, c.n, ',', c.trim);
        EXPECT_STREQ(out, c.want) << c.text << " field " << c.n;
    }
}

TEST(gui_item, str_field_never_writes_past_its_buffer)
{
    char out[6] = {'#', '#', '#', '#', '#', '#'};
    // The span covers 5 of the 6 bytes: four characters and the terminator fit, and the last '#'
    // shows a write beyond them.
    str_field("0123456789,x", std::span<char>(out, 5), 0, ',', false);
    EXPECT_STREQ(out, "0123");
    EXPECT_EQ(out[5], '#');
}

}  // namespace

namespace {

std::string cells(const gui_fixture &gui, int32_t column, int32_t row, int n)
{
    std::string s;
    for (int i = 0; i < n; i++)
        s += (char)gui.glyph_at(column + i, row);
    return s;
}

// The dispatcher updates numbers itself: a changed value is printed at the
// item and kept as shown; an unchanged one prints nothing.
TEST(gui_item, numbers_print_a_changed_value_on_update)
{
    gui_fixture gui;
    int32_t a = 7, b = 42;
    // The width follows the range's upper end: 999 has three digits, so 7 prints as 007.
    // last_shown starts at -1, which differs from the value and makes the first update print.
    gui_rec_number number{"X", 0, 999, &a, 0, nullptr, -1};
    gui_rec_number_fmt fmt{"%04d fps", 1, 99, 4, &b, 0, nullptr, -1};
    gui_panel *p = gui.panel(2, 1, 14, 4);
    gui_panel_add_item(p, 1, 1, &number, 1);
    gui_panel_add_item(p, 1, 2, &fmt, 33);
    gui_panel_dispatch(p, gui_msg_update);
    EXPECT_EQ(cells(gui, 3, 2, 3), "007");
    EXPECT_EQ(cells(gui, 3, 3, 8), "0042 fps");
    EXPECT_EQ(number.last_shown, 7);
    EXPECT_EQ(fmt.last_shown, 42);
    // Unchanged values are not printed again.
    gui_clear_cells(3, 2, 8, 2);
    gui_panel_dispatch(p, gui_msg_update);
    EXPECT_EQ(gui.glyph_at(3, 2), 255);
    EXPECT_EQ(gui.glyph_at(3, 3), 255);
    // The value is below the range's 0 but is printed as it stands. The sign takes one of the
    // three places, giving -05.
    a = -5;
    b = 3;
    gui_panel_dispatch(p, gui_msg_update);
    EXPECT_EQ(cells(gui, 3, 2, 3), "-05");
    EXPECT_EQ(cells(gui, 3, 3, 8), "0003 fps");
    // An instance copy holds the whole record.
    EXPECT_EQ(gui_kinds[1].copy_size(&number), sizeof(gui_rec_number));
    EXPECT_EQ(gui_kinds[33].copy_size(&fmt), sizeof(gui_rec_number_fmt));
}

TEST(gui_item, range_fitting_follows_the_frame_and_the_lists)
{
    frame_size_guard size{320, 200};
    // The list ranges start with values unlike the results, so a range left alone can be told from
    // a fitted one.
    int32_t x_max = 0, y_max = 0, width_max = 0, fonts_max = 5, masks_max = 9, cycle_count = 4;
    int32_t fonts = 3, masks = 0, names = 0;
    const gui_fit_row rows[] = {
        {&x_max, gui_fit_width_last, nullptr},   {&y_max, gui_fit_height_last, nullptr},
        {&width_max, gui_fit_width, nullptr},    {&fonts_max, gui_fit_list_last, &fonts},
        {&masks_max, gui_fit_list_last, &masks}, {&cycle_count, gui_fit_list_count, &names},
        {nullptr, gui_fit_width, nullptr},
    };
    gui_fit_ranges(rows);
    // The "last" rows give the highest index, one less than the size: 319 for 320 columns, and 2
    // for a list of 3.
    EXPECT_EQ(x_max, 319);
    EXPECT_EQ(y_max, 199);
    EXPECT_EQ(width_max, 320);
    EXPECT_EQ(fonts_max, 2);
    EXPECT_EQ(masks_max, 9);        // an empty list leaves the range alone
    EXPECT_EQ(cycle_count, 0);      // a cycle takes the count itself
    gui_fit_item_ranges();          // the pages' own rows
}

}  // namespace
