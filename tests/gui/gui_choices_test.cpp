// The choice widgets driven through gui_route_mouse and character events:
// toggles, option lists and the text entry.
#include "gui/gui_choice.h"
#include "gui/gui_textentry.h"
#include "gui_fixture.h"
#include "posteffects/posteffects.h"
#include "show/midi.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Items sit at cell (4, 4) of a panel at the origin: pixel (32, 32).
constexpr int32_t item_px = 32;

// Takes pixels relative to the item's corner. The release matters as much as the press, since a
// widget may hold the capture until it comes.
void click(int32_t x, int32_t y)
{
    gui_fixture::mouse(item_px + x, item_px + y, true);
    gui_fixture::mouse(item_px + x, item_px + y, false);
}

// Puts a record on a shown panel as an item of the given kind. The fixture owns the panel, but the
// record belongs to the caller and must outlive the item's use.
gui_item *place(gui_fixture &gui, int32_t kind, void *record)
{
    gui_panel *p = gui.panel(0, 0, gui_width / 8, 8);
    gui_item *item = gui_panel_add_item(p, 4, 4, record, kind);
    gui_panel_create_items(p);
    gui_panel_show(p);
    return item;
}

// --- toggle ---------------------------------------------------------------

struct toggle_case {
    const char *name;
    uint8_t start;
    int32_t click_x;
    uint8_t want;
};

class gui_toggle_clicks : public testing::TestWithParam<toggle_case> {};

// The off label takes 3 cells, the on label 7: the click is tested on the
// current label's cells.
TEST_P(gui_toggle_clicks, flip_only_on_the_current_label)
{
    const toggle_case &c = GetParam();
    gui_fixture gui;
    uint8_t value = c.start;
    gui_rec_toggle r{&value, 0, "off", "TGOF", "#0a#engaged", "TGON"};
    gui_item *item = place(gui, 16, &r);
    // This is the width of "off", 3 cells of 8 pixels, also in the cases that start with the
    // 7-cell label. The hit width therefore does not follow the value, while the click test does.
    EXPECT_EQ(item->hit_width, 24);
    EXPECT_EQ(item->hit_height, 8);
    click(c.click_x, 3);
    EXPECT_EQ(value, c.want);
    // The help id goes with the value after the click, so a flip must change it too.
    EXPECT_EQ(item->help_id, gui_help_id(value ? "TGON" : "TGOF"));
}

// The pairs sit on both sides of each label's end: 3 cells end at pixel 23 and 7 cells at pixel
// 55. The colour code "#0a#" takes no cell.
const toggle_case toggle_cases[] = {
    {"off click on first cell", 0, 0, 1},
    {"off click on third cell", 0, 23, 1},
    {"off click past the off label", 0, 24, 0},
    {"on click on the seventh cell", 1, 55, 0},
    {"on click past the on label", 1, 56, 1},
};
INSTANTIATE_TEST_SUITE_P(cases, gui_toggle_clicks, testing::ValuesIn(toggle_cases), case_name<testing::TestParamInfo<toggle_case>>);

TEST(gui_toggle, update_prints_the_label_of_a_changed_value)
{
    gui_fixture gui;
    uint8_t value = 0;
    gui_rec_toggle r{&value, 0, "off", nullptr, "on!", nullptr};
    place(gui, 16, &r);
    EXPECT_EQ(gui.glyph_at(4, 4), 'o');
    EXPECT_EQ(gui.glyph_at(5, 4), 'f');
    // The value changes without a click, so only the comparison with last_shown can bring the new
    // label to the screen.
    value = 1;
    gui_update();
    EXPECT_EQ(r.last_shown, 1);
    EXPECT_EQ(gui.glyph_at(5, 4), 'n');
    EXPECT_EQ(gui.glyph_at(6, 4), '!');
}

// --- option list ----------------------------------------------------------

int32_t option_selected, option_sets;
int32_t get_option() { return option_selected; }
// Counting the calls tells a click on the entry already selected from a click that hit nothing, as
// both leave the selection alone.
void set_option(int32_t i)
{
    option_selected = i;
    option_sets++;
}

// In pixels, "one" covers 0 to 23 and "two" 40 to 63 of the first row, and "abc 10" covers 0 to 47
// of the second.
const gui_options_entry option_entries[] = {
    {0, 0, "one", "OPT1"}, {5, 0, "two", "OPT2"}, {0, 1, "abc 10", "OPT3"},
};

// A digit becomes the glyph whose code is its value, except that 0 becomes glyph 10. So "10" turns
// into the codes 1 and 10, while the number between two tildes is left as it is.
TEST(gui_options, selected_form_turns_digits_outside_glyph_codes_into_glyphs)
{
    EXPECT_EQ(gui_options_selected_label("abc 10"), std::string("abc \x01\x0a"));
    EXPECT_EQ(gui_options_selected_label("~207~9"), std::string("~207~\x09"));
    // Colour codes are not spared, as the look of the selected form asks.
    EXPECT_EQ(gui_options_selected_label("#0a#x"), std::string("#\x0a" "a#x"));
    // A null label gives an empty string.
    EXPECT_EQ(gui_options_selected_label(nullptr), "");
}

TEST(gui_options, a_long_label_is_cut_to_135_characters)
{
    const std::string label(400, 'x');
    EXPECT_EQ(gui_options_selected_label(label.c_str()), std::string(135, 'x'));
}

TEST(gui_options, mode_0_check_glyph_moves_and_its_blank_erases_it)
{
    gui_fixture gui;
    option_selected = 2;
    // The fields checked below are mode 0, three entries, the selected colour 0x0B and the plain
    // colour 0x0A.
    gui_rec_options r{0, 3, -1, get_option, set_option, 0x0B, 0x0A, option_entries};
    gui_item *item = place(gui, 2, &r);
    EXPECT_EQ(item->help_id, -1);
    // Entry 2 at cell (4, 5): "abc " then glyphs 1 and 10, then glyph 251.
    EXPECT_EQ(gui.glyph_at(7, 5), ' ');
    EXPECT_EQ(gui.glyph_at(8, 5), 1);
    EXPECT_EQ(gui.glyph_at(9, 5), 10);
    // The check glyph takes the cell right after the label: column 4 plus 6 characters is 10.
    EXPECT_EQ(gui.glyph_at(10, 5), 251);
    EXPECT_EQ(gui.colour_at(8, 5), 0x0B);
    EXPECT_EQ(gui.glyph_at(4, 4), 'o');
    EXPECT_EQ(gui.colour_at(4, 4), 0x0A);
    // The click changes the selection at once, but the cells are printed again only by the update
    // that follows.
    click(0, 2);
    EXPECT_EQ(option_selected, 0);
    gui_update();
    // The entry is no longer selected, so its digits are plain characters again and a blank covers
    // the old check glyph.
    EXPECT_EQ(gui.glyph_at(8, 5), '1');
    EXPECT_EQ(gui.glyph_at(10, 5), ' ');
    EXPECT_EQ(gui.glyph_at(7, 4), 251);
    EXPECT_EQ(gui.colour_at(4, 4), 0x0B);
}

struct option_click {
    const char *name;
    int32_t x, y;
    int32_t want_selected, want_sets;
    int32_t want_help;
};
class gui_options_clicks : public testing::TestWithParam<option_click> {};

TEST_P(gui_options_clicks, hit_its_entry_rectangle)
{
    const option_click &c = GetParam();
    gui_fixture gui;
    option_selected = 1;
    option_sets = 0;
    // In mode 1 the cell after a label is not part of the entry, as the last case shows with a
    // click at pixel 48.
    gui_rec_options r{1, 3, -1, get_option, set_option, 0x0B, 0x0A, option_entries};
    place(gui, 2, &r);
    click(c.x, c.y);
    EXPECT_EQ(option_selected, c.want_selected);
    EXPECT_EQ(option_sets, c.want_sets);
    // A click that hits no entry leaves the hover help at 0.
    EXPECT_EQ(gui_hover_help, c.want_help);
}

// The second case selects the entry that is already selected and still expects one call of the
// setter. Pixel 30 lies in the gap from 24 to 39 between the first two entries.
const option_click option_clicks[] = {
    {"first entry", 3, 3, 0, 1, gui_help_id("OPT1")},
    {"second entry last pixel", 63, 7, 1, 1, gui_help_id("OPT2")},
    {"between entries", 30, 3, 1, 0, 0},
    {"third entry on its digits", 44, 12, 2, 1, gui_help_id("OPT3")},
    {"past the third entry", 48, 12, 1, 0, 0},
};
INSTANTIATE_TEST_SUITE_P(cases, gui_options_clicks, testing::ValuesIn(option_clicks), case_name<testing::TestParamInfo<option_click>>);

// --- text entry -------------------------------------------------------------

int32_t done_a, done_b;
void on_done_a() { done_a++; }
void on_done_b() { done_b++; }

// The scan code decides as well as the character: a digit with a keypad scan code is not typed.
void type(int32_t ch, int32_t scan)
{
    gui_event = {};
    gui_event.type = gui_event_char;
    gui_event.character = ch;
    gui_event.scan = scan;
    gui_route_mouse();
}
void type_text(const char *s)
{
    for (; *s; s++)
        type(*s, 20);
}

// An entry with a field of 8 cells, a maximum of 10 characters and a buffer of 11 bytes for the
// terminator. The GUI is declared first, so it is destroyed after the text and the record that its
// items point to.
struct entry_fixture {
    gui_fixture gui{256, 64};
    char text[11] = "hello";
    gui_rec_textentry rec{"name", text, 8, 10, 0, on_done_a, "TXEN", nullptr, 0, 0};
    gui_item *item = nullptr;
    entry_fixture()
    {
        // The counters are globals and would otherwise keep the calls of an earlier test.
        done_a = done_b = 0;
        item = place(gui, 21, &rec);
        gui_update();
    }
    ~entry_fixture()
    {
        // A test that stops at a failed ASSERT may leave an edit running, so the global input
        // state is reset here.
        gui_capture = 0;
        gui_keyboard_grab = 0;
        gui_text_entry_done = 0;
        // The item is freed while its record is still alive.
        gui_item_dispatch(gui_msg_free, item);
    }
};

TEST(gui_text_entry, field_shows_the_text_then_fill_or_its_end_scrolled)
{
    entry_fixture f;
    // The hit width counts the label and the field but not the two edge glyphs.
    EXPECT_EQ(f.item->hit_width, (4 + 8) * 8);
    // "name" at 4..7, the edge at 8, "hello" at 9..13, fill 14..16, 209 at 17.
    EXPECT_EQ(f.gui.glyph_at(8, 4), 208);
    EXPECT_EQ(f.gui.glyph_at(9, 4), 'h');
    EXPECT_EQ(f.gui.colour_at(9, 4), 0x00);
    EXPECT_EQ(f.gui.glyph_at(14, 4), 207);
    EXPECT_EQ(f.gui.glyph_at(16, 4), 207);
    EXPECT_EQ(f.gui.colour_at(16, 4), 0x0c);
    EXPECT_EQ(f.gui.glyph_at(17, 4), 209);
    strcpy(f.text, "0123456789");
    // The text was changed behind the entry's back, so the reprint has to be asked for.
    f.rec.redraw = 1;
    gui_update();
    // The left edge changes from glyph 208 to 203 once the start of the text is scrolled out. Ten
    // characters in 8 cells leave "2" as the first one shown.
    EXPECT_EQ(f.gui.glyph_at(8, 4), 203);
    EXPECT_EQ(f.gui.glyph_at(9, 4), '2');
    EXPECT_EQ(f.gui.glyph_at(16, 4), '9');
    EXPECT_EQ(f.gui.glyph_at(17, 4), 209);
}

TEST(gui_text_entry, typing_backspace_and_enter)
{
    entry_fixture f;
    click(40, 3);
    ASSERT_EQ(gui_capture, 1);
    EXPECT_EQ(gui_keyboard_grab, 1);
    EXPECT_EQ(gui_text_screen.cursor_on, 1);
    // The item's column 4, the 4 cells of the label, the left edge and 5 characters give 14, the
    // cell after "hello".
    EXPECT_EQ(gui_text_screen.cursor_column, 4 + 5 + 4 + 1);
    // The characters # % ^ and ~ are dropped, so only " wx" is added.
    type_text(" w#%^~x");
    type('7', 71);      // the keypad: not typed
    type(200, 20);      // outside 32..127
    EXPECT_STREQ(f.text, "hello wx");
    // The text has 8 characters here: y and z fill it up to 10 and q is refused.
    type_text("yzq");   // past the maximum length of 10
    EXPECT_STREQ(f.text, "hello wxyz");
    type(8, 14);
    EXPECT_STREQ(f.text, "hello wxy");
    gui_update();
    // The text now has 9 characters, but the cursor goes no further than the 8 cells of the field,
    // which puts it on the right edge at column 17.
    EXPECT_EQ(gui_text_screen.cursor_column, 4 + 8 + 4 + 1);
    // Enter gives up the capture and hides the cursor at once. The keyboard grab and the done call
    // wait for the next update, and a further update must not repeat the call.
    type(13, 28);
    EXPECT_EQ(gui_capture, 0);
    EXPECT_EQ(gui_text_screen.cursor_on, 0);
    EXPECT_EQ(gui_keyboard_grab, 1);
    EXPECT_EQ(done_a, 0);
    gui_update();
    EXPECT_EQ(gui_keyboard_grab, 0);
    EXPECT_EQ(done_a, 1);
    gui_update();
    EXPECT_EQ(done_a, 1);
    EXPECT_STREQ(f.text, "hello wxy");
}

TEST(gui_text_entry, escape_restores_and_still_calls_done)
{
    entry_fixture f;
    // A press on the label starts the edit just as one in the field does.
    click(0, 0);
    ASSERT_EQ(gui_capture, 1);
    // Clicks elsewhere go to the entry while it edits and are ignored.
    gui_fixture::mouse(2, 2, true);
    EXPECT_EQ(gui_capture, 1);
    // Seven backspaces meet five characters, so the last two find the text already empty.
    for (int i = 0; i < 7; i++)
        type(8, 14);
    EXPECT_STREQ(f.text, "");
    type(8, 14);        // nothing to remove; the edit goes on
    EXPECT_EQ(gui_capture, 1);
    type_text("ab");
    // Escape brings back the text as it was when the edit began.
    type(27, 1);
    EXPECT_STREQ(f.text, "hello");
    EXPECT_EQ(gui_capture, 0);
    gui_update();
    EXPECT_EQ(done_a, 1);
    EXPECT_EQ(f.gui.glyph_at(9, 4), 'h');
}

TEST(gui_text_entry, press_outside_the_label_and_field_starts_nothing)
{
    entry_fixture f;
    // Each click breaks one limit only: x = 128 is too far right on a good row, and y = 8 is one
    // pixel too low at x = 127.
    click(8 * 12 + 32, 3);
    EXPECT_EQ(gui_capture, 0);
    click(8 * 12 + 31, 8);
    EXPECT_EQ(gui_capture, 0);
}

TEST(gui_text_entry, a_page_text_longer_than_the_maximum_is_saved_cut)
{
    entry_fixture f;
    char longer[32] = "abcdefghijklmnopqrstuvwxyz";
    // The saved copy holds at most 10 characters, so escape writes back a shortened text over the
    // 26 letters.
    f.rec.text = longer;
    click(40, 3);
    ASSERT_EQ(gui_capture, 1);
    type(27, 1);
    EXPECT_STREQ(longer, "abcdefghij");
}

TEST(gui_text_entry, without_its_saved_copy_no_edit_starts)
{
    entry_fixture f;
    char *saved = f.rec.saved;
    f.rec.saved = nullptr;
    click(40, 3);
    EXPECT_EQ(gui_capture, 0);
    EXPECT_EQ(gui_keyboard_grab, 0);
    // The record gets its pointer back before the fixture's destructor sends the free message.
    f.rec.saved = saved;
}

TEST(gui_text_entry, of_two_entries_the_first_to_update_calls_its_done_once)
{
    entry_fixture f;
    char other[11] = "x";
    // The second entry has its own done function, so the counters show which of the two was
    // called.
    gui_rec_textentry second{"b", other, 4, 10, 1, on_done_b, nullptr, nullptr, 0, 0};
    gui_panel *p = f.gui.panel(0, 6, 16, 2);
    gui_item *item = gui_panel_add_item(p, 0, 0, &second, 21);
    gui_panel_show(p);
    // The second entry (in the later panel) edits; the first updates first.
    gui_fixture::mouse(2, 6 * 8 + 2, true);
    ASSERT_EQ(gui_capture, 1);
    type(13, 28);
    // The end of an edit is noted in one place for all entries. The first entry to update takes
    // it, so on_done_a runs although the other entry was edited.
    gui_update();
    EXPECT_EQ(done_a, 1);
    EXPECT_EQ(done_b, 0);
    gui_update();
    EXPECT_EQ(done_a, 1);
    EXPECT_EQ(done_b, 0);
    // The record is local and goes away before the fixture, so its item is freed here.
    gui_item_dispatch(gui_msg_free, item);
}

}  // namespace

// --- modulation source selectors ------------------------------------------

namespace {

// A start of 0 means the selector is switched off; the name clicks then step the shown name only.
struct modsrc_case {
    const char *name;
    int32_t a, b;
    bool touchpad, all;
    uint8_t start;
    std::vector<const char *> want;     // the names shown after each name click
};
class gui_modsrc_steps : public testing::TestWithParam<modsrc_case> {};

TEST_P(gui_modsrc_steps, name_clicks_step_through_the_admissible_sources)
{
    const modsrc_case &c = GetParam();
    gui_fixture gui(256, 64);
    // Both globals widen the set of admissible sources, so they are set before the item exists and
    // put back to 0 at the end.
    midi_touchpad_active = c.touchpad;
    posteffects_gens_all = c.all;
    uint8_t value = c.start;
    gui_rec_modsrc r{c.a, c.b, &value, "MODS", 0, 0, 0, 0};
    gui_item *item = place(gui, 30, &r);
    EXPECT_EQ(item->hit_width, 48);
    for (const char *want : c.want) {
        click(5, 3);
        EXPECT_STREQ(gui_modsrc_table[r.shown].name, want);
        // Switched on, the value follows the shown source's code; switched off, it stays 0
        // whatever name is shown.
        EXPECT_EQ(value, c.start ? gui_modsrc_table[r.shown].code : 0);
    }
    midi_touchpad_active = 0;
    posteffects_gens_all = 0;
}

// Each list runs past the last admissible source to show that stepping wraps: with 3 and 5 the
// names go gn5, gn3, gn5.
const modsrc_case modsrc_cases[] = {
    {"a3 b5 steps gn3 gn5", 3, 5, false, false, 0, {"gn5", "gn3", "gn5"}},
    {"all generators step gn1 to gn8", 3, 5, false, true, 3, {"gn4", "gn5", "gn6", "gn7", "gn8", "gn1", "gn2", "gn3"}},
    {"all generators and touch pad add its axes", 8, 0, true, true, 8, {"tpx", "tpy", "gn1"}},
    {"a12 steps the pairs", 12, 0, false, false, 12, {"g34", "g56", "g12"}},
    {"a12 with the touch pad adds txy", 12, 0, true, false, 12, {"g34", "g56", "txy", "g12"}},
    {"nothing admissible keeps the source", 0, 0, false, false, 0, {"gn1", "gn1"}},
};
INSTANTIATE_TEST_SUITE_P(cases, gui_modsrc_steps, testing::ValuesIn(modsrc_cases), case_name<testing::TestParamInfo<modsrc_case>>);

TEST(gui_modsrc, switching_off_writes_0_and_on_again_the_shown_source)
{
    gui_fixture gui(256, 64);
    uint8_t value = 4;
    gui_rec_modsrc r{4, 0, &value, nullptr, 0, 0, 0, 0};
    place(gui, 30, &r);
    gui_update();
    EXPECT_EQ(gui.glyph_at(4, 4), 'g');
    EXPECT_EQ(gui.glyph_at(6, 4), '4');
    EXPECT_EQ(gui.glyph_at(7, 4), 166);
    EXPECT_EQ(gui.glyph_at(8, 4), 162);
    EXPECT_EQ(gui.colour_at(8, 4), 0x01);
    // The name covers pixels 0 to 23, the gap 24 to 31 and the switch 32 to 47, so this is the
    // second pixel of the switch.
    click(8 * 4 + 1, 3);
    EXPECT_EQ(value, 0);
    gui_update();
    EXPECT_EQ(gui.glyph_at(8, 4), 160);
    EXPECT_EQ(gui.colour_at(9, 4), 0x05);
    click(8 * 3 + 7, 3);    // the gap glyph between the zones
    EXPECT_EQ(value, 0);
    // The last pixel of the switch turns it on again. The value 4 comes from the source still
    // shown, since the stored value was 0.
    click(8 * 6 - 1, 3);
    EXPECT_EQ(value, 4);
}

TEST(gui_padaxis, names_step_over_the_axes_only_with_the_touch_pad)
{
    gui_fixture gui(256, 64);
    uint8_t value = 9;
    gui_rec_padaxis r{"#03#ab", "#03#long", 9, 33, &value, nullptr, 0, 0, 0, 0};
    place(gui, 18, &r);
    EXPECT_EQ(r.on, 1);
    // Without the touch pad there are just two choices, so the value goes from 9 to 33 and back.
    click(1, 1);
    EXPECT_EQ(value, 33);
    click(1, 1);
    EXPECT_EQ(value, 9);
    midi_touchpad_active = 1;
    click(1, 1);
    // With the touch pad active the two axes follow the record's own names, and two steps from
    // index 0 reach index 2.
    click(1, 1);
    EXPECT_EQ(value, 76);
    EXPECT_EQ(r.index, 2);
    // "#03#tpx" has the two cells of name 0: its switch zone is at 24..39.
    click(25, 1);
    EXPECT_EQ(value, 0);
    // The name still steps while the switch is off, but nothing is written to the value.
    click(1, 1);
    EXPECT_EQ(r.index, 3);
    EXPECT_EQ(value, 0);
    midi_touchpad_active = 0;
    // Losing the touch pad does not move the index: the axis name stays on the screen.
    gui_update();
    EXPECT_EQ(gui.glyph_at(4, 4), 't');
}

}  // namespace
