// The boxed pages (runtime setup, structure, about, help) on the test
// screen in the main page's sub-panels: their layout lists, the reset
// buttons, the diagram, the read-outs, the help menu and text rewriting,
// and golden pictures of the four boxes for one engine state.
#include "gui/pages/gui_page_boxed.h"

#include "core/config.h"
#include "core/core_state.h"
#include "core/engine/engine_loop.h"
#include "core/engine/input.h"
#include "core/engine/source_registry.h"
#include "core/engine_clock.h"
#include "core/engine_settings.h"
#include "core/log.h"
#include "core/source.h"
#include "gui/gui_button.h"
#include "gui/gui_choice.h"
#include "gui/gui_number.h"
#include "gui/gui_textentry.h"
#include "gui/pages/gui_page_main.h"
#include "gui/pages/gui_pages.h"
#include "mixer/mixer.h"
#include "show/midi.h"
#include "support/page_screen.h"
#include "support/posteffect_sets_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

namespace {

// Does nothing with its context; the pages only need a registry row with a callable function and a
// name.
void quiet_source(uint8_t, source_ctx *) {}

// A source's number is its row here: channel 0 holds row 0, "noise", and channel 1 row 1,
// "plasma". The all-null row ends the list.
source_entry fake_rows[] = {
    {quiet_source, "noise", "noise", source_kind_source, 1, "", nullptr, nullptr, nullptr, 0},
    {quiet_source, "plasma", "plasma", source_kind_source, 1, "", nullptr, nullptr, nullptr, 0},
    {nullptr, nullptr, nullptr, 0, 0, nullptr, nullptr, nullptr, nullptr, 0},
};

// Offsets in cells of 8 pixels. The pages are 80 cells wide, so they cover columns 20 to 99 and
// stay clear of the main page, which starts at column 101.
constexpr int32_t main_x = 101, page_x = 20, page_y = 0;

// Puts the main page and the four boxed pages on one screen over a fixed engine state. SetUp swaps
// in the small registry and keeps the settings it overwrites; TearDown puts them back, since these
// are globals that outlive the fixture.
class boxed_pages : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The registry is a global pointer, so the old one is kept here and goes back in TearDown.
        saved_registry = source_registry;
        source_registry = fake_rows;
        gui_page_main_reset();
        gui_subpanel_open = 0;
        gui_page_column = 1;
        gui_edit_channel = 0;
        engine_time = 0;
        frame_rate = 25.0f;
        ASSERT_TRUE(screen.setup_ok);
        ASSERT_TRUE(screen.art_ok);
        // Runs before the panels are placed, so that the update closing SetUp already works on
        // this state. It also fills the kept_ fields that TearDown restores from.
        set_engine_state();
        screen.place(main, gui_page_main_layout, main_x, 0, 47, 5);
        // The four boxed pages share one rectangle, so a test has to open the one it wants, by its
        // icon or by key, before it clicks or reads there.
        screen.place(gui_states_panel, gui_page_setup_layout, page_x, page_y, 80, 60, false);
        screen.place(gui_sources_panel, gui_page_structure_layout, page_x, page_y, 80, 60, false);
        screen.place(gui_about_panel, gui_page_about_layout, page_x, page_y, 80, 60, false);
        screen.place(gui_extra_panel, gui_page_help_layout, page_x, page_y, 80, 60, false);
        page_screen::update();
    }
    void TearDown() override
    {
        x_res = kept_x_res;
        y_res = kept_y_res;
        engine_settings = kept_settings;
        mixer_reset();
        // The channels are emptied while the small registry is still in place; once the old one is
        // back, numbers 0 and 1 would mean other rows.
        for (int ch = 0; ch < 4; ch++)
            mixer_channels[ch].source = -1;
        source_registry = saved_registry;
        gui_page_main_reset();
        gui_subpanel_open = 0;
        gui_page_help_topic = 0;
    }
    // Two sources, set 1 with three stages on, the faders in cross,
    // lumakey and add.
    void set_engine_state()
    {
        kept_x_res = x_res;
        kept_y_res = y_res;
        // Copies the whole record before the first write below, so a setting added to this
        // function later is restored without further code.
        kept_settings = engine_settings;
        mixer_reset();
        engine_settings.fps_max = 60;
        engine_settings.fps_nolimit = 0;
        engine_settings.keyboard_release = 0;
        engine_settings.fps_video = 25;
        engine_settings.saveavi = 0;
        engine_settings.saveavi_split_seconds = 60;
        engine_settings.output_shift_x = engine_settings.output_shift_y = 0;
        engine_settings.output_scanline_start = 0;
        engine_settings.output_scanline_end = 0;
        engine_settings.output_shader_on = 0;
        engine_settings.master_with_fx = 1;
        engine_settings.master_last = 0;
        engine_settings.avi_dir = "avi\\";
        engine_settings.snap_dir = "snap\\";
        engine_settings.state_dir = "state.fenwater\\";
        gui_page_setup_auto_snap = 0;
        gui_page_setup_snap_period = 4;
        gui_page_setup_log = 0;
        // Restarts the average, so the read-out does not depend on turns counted by earlier tests.
        gui_page_about_fps_reset();
        for (int ch = 0; ch < 4; ch++)
            mixer_channels[ch].source = ch < 2 ? ch : -1;
        // Three stages on in the first set is what gives the diagram's "PFX 1 | 3"; switching on
        // another one here changes that label and the golden pictures.
        posteffect_set &s = sets.live[0];
        s.rotate_90 = 1;
        s.median = 1;
        s.raster = 1;
        const char *modes[3] = {"cross", "lumakey", "add"};
        for (int f = 0; f < 3; f++)
            snprintf(mixer_state.fader[f].mode_name, sizeof mixer_state.fader[f].mode_name, "%s", modes[f]);
        x_res = 640;
        y_res = 360;
        engine_settings.render_threads = 4;
    }
    // cx is a cell of the main page, dx and dy are pixels. The page starts at row 0, so dy needs
    // no offset: press(34, 5, 5) clicks at x = (101 + 34) * 8 + 5 = 1085, y = 5.
    static void press(int32_t cx, int32_t dx, int32_t dy) { page_screen::click((main_x + cx) * 8 + dx, dy); }
    // A click in the middle of cell (cx, cy) of the pages.
    static void click_cell(int32_t cx, int32_t cy) { page_screen::click((page_x + cx) * 8 + 4, (page_y + cy) * 8 + 3); }

    source_entry *saved_registry = nullptr;
    int32_t kept_x_res = 0, kept_y_res = 0;
    engine_settings_record kept_settings;
    posteffect_sets_fixture sets;
    gui_panel main{};
    page_screen screen;
};

// One expected layout entry, flattened so that one table serves several record types. The kind
// decides which fields are compared: 16 is a toggle, 33 a number, 21 a text entry; for the others
// only kind and position count.
struct setup_row {
    int32_t kind, x, y;
    const char *label;          // the off label of a toggle, the format of a number
    const char *on_label;
    // The range of a number. For a text entry, low is the field width and high the maximum length,
    // such as 55 and 255.
    int32_t low, high;
    const char *help, *on_help;
};
// Compared with the layout by index, so the order must match the list exactly. The button row is
// last, at index 21, and the test below uses that number directly.
const setup_row setup_rows[] = {
    {7, 0, 0, nullptr, nullptr, 0, 0, nullptr, nullptr},
    {16, 30, 20, "#23#fps no limit~166~#15#~160~~161~", "#23#fps no limit~166~#11#~162~~163~", 0, 0, "R_Nl", "R_NL"},
    {33, 7, 20, "#20#%04d#22#~169~~170~fps max", nullptr, 1, 99, "R_FM", nullptr},
    {16, 67, 20, "#23#log~166~#15#~160~~161~", "#23#log~166~#11#~162~~163~", 0, 0, "R_Lg", "R_LG"},
    {16, 7, 23, "#23#auto snap~166~#15#~160~~161~", "#23#auto snap~166~#11#~162~~163~", 0, 0, "R_As", "R_AS"},
    {33, 30, 23, "#20#%03d#22#~169~~170~snap period", nullptr, 1, 999, "^HELP^", nullptr},
    {16, 54, 23, "#23#keyboard release~166~#15#~160~~161~", "#23#keyboard release~166~#11#~162~~163~", 0, 0,
     "R_Kl", "R_KL"},
    {33, 7, 28, "#20#%04d#22#~169~~170~video fps", nullptr, 1, 1000, "R_VF", nullptr},
    {16, 30, 28, "#23#video split~166~#15#~160~~161~", "#23#video split~166~#11#~162~~163~", 0, 0, "R_Vs", "R_VS"},
    {33, 54, 28, "#20#%03d#22#~169~~170~split time (s)", nullptr, 1, 999, "R_ST", nullptr},
    {16, 7, 36, "#23#stripes~166~#15#~160~~161~", "#20#stripes~166~#11#~162~~163~", 0, 0, "R_Sr", "R_SR"},
    {33, 30, 36, "#20#%04d#22#~169~~170~top height", nullptr, 0, 255, "R_St", nullptr},
    {33, 52, 36, "#20#%04d#22#~169~~170~bottom height", nullptr, 0, 255, "R_Sb", nullptr},
    {33, 7, 39, "#20#%04d#22#~169~~170~shift x", nullptr, 0, 255, "R_SX", nullptr},
    {33, 30, 39, "#20#%04d#22#~169~~170~shift y", nullptr, 0, 255, "R_SY", nullptr},
    {33, 7, 41, "#20#%04d#22#~169~~170~scanline start", nullptr, 0, 255, "R_Ss", nullptr},
    {33, 30, 41, "#20#%04d#22#~169~~170~scanline end", nullptr, 0, 255, "R_Se", nullptr},
    {21, 7, 30, "#2b#  avi dir", nullptr, 55, 255, "R_AD", nullptr},
    {21, 7, 25, "#2b# snap dir", nullptr, 55, 255, "R_SD", nullptr},
    {21, 7, 33, "#2b#state dir", nullptr, 55, 255, "R_TD", nullptr},
    {16, 52, 20, "#23#shader~166~#15#~160~~161~", "#20#shader~166~#11#~162~~163~", 0, 0, "^HELP^", "^HELP^"},
    {9, 7, 44, nullptr, nullptr, 0, 0, nullptr, nullptr},
};

TEST_F(boxed_pages, the_setup_list_holds_every_label_range_and_help_id)
{
    const gui_layout_entry *l = gui_page_setup_layout;
    for (size_t i = 0; i < std::size(setup_rows); i++) {
        const setup_row &r = setup_rows[i];
        // Adds the row index to failure messages, which would otherwise look alike for every row.
        SCOPED_TRACE(i);
        // Must stop the test on a mismatch: the kind picks the type the untyped record is cast to
        // below, and a wrong one would read the record as another struct.
        ASSERT_EQ(l[i].kind, r.kind);
        EXPECT_EQ(l[i].x, r.x);
        EXPECT_EQ(l[i].y, r.y);
        if (r.kind == 16) {
            auto *t = static_cast<gui_rec_toggle *>(l[i].record);
            EXPECT_STREQ(t->off_label, r.label);
            EXPECT_STREQ(t->on_label, r.on_label);
            EXPECT_STREQ(t->off_help, r.help);
            EXPECT_STREQ(t->on_help, r.on_help);
        } else if (r.kind == 33) {
            auto *n = static_cast<gui_rec_number_fmt *>(l[i].record);
            EXPECT_STREQ(n->format, r.label);
            EXPECT_EQ(n->minimum, r.low);
            EXPECT_EQ(n->maximum, r.high);
            EXPECT_STREQ(n->help, r.help);
        } else if (r.kind == 21) {
            auto *e = static_cast<gui_rec_textentry *>(l[i].record);
            EXPECT_STREQ(e->label, r.label);
            EXPECT_EQ(e->field_width, r.low);
            EXPECT_EQ(e->maximum_length, r.high);
            EXPECT_STREQ(e->help, r.help);
        }
    }
    // Index 21 is the table's last row, and the loop has already checked that its kind is 9.
    auto *buttons = static_cast<gui_rec_buttonrow *>(l[21].record);
    // Stops here on another count, so the loop below cannot read past the entries.
    ASSERT_EQ(buttons->count, 4);
    // Positions are relative to the row's own cell (7, 44). RESET ALL therefore starts at column 7
    // + 23 = 30, and OUTPUT TOGGLE at column 52, row 44 - 3 = 41, above MIDI INIT.
    const gui_buttonrow_entry expected[4] = {{0, 0, "#29#~175~MIXER RESET~134~", "R_MR"},
                                             {23, 0, "#29#~175~RESET ALL~134~", "R_RA"},
                                             {45, 0, "#29#~175~MIDI INIT~134~", "R_MD"},
                                             {45, -3, "#29#~175~OUTPUT TOGGLE~134~", "R_TO"}};
    for (int b = 0; b < 4; b++) {
        EXPECT_EQ(buttons->entries[b].x, expected[b].x);
        EXPECT_EQ(buttons->entries[b].y, expected[b].y);
        EXPECT_STREQ(buttons->entries[b].label, expected[b].label);
        EXPECT_STREQ(buttons->entries[b].help, expected[b].help);
    }
}

TEST_F(boxed_pages, the_icons_and_alt_tab_open_the_pages_over_the_frame)
{
    // Heading cells are relative to the page. The setup heading at (5, 17) is read at column 20 +
    // 5 = 25, row 17 of the text screen, where 196 is the horizontal line of the DOS character
    // set.
    const struct {
        int32_t icon;           // main page cell, -1 Alt+Tab
        gui_panel *panel;
        int32_t heading_x, heading_y;
    } cases[] = {{34, &gui_states_panel, 5, 17},
                 {37, &gui_sources_panel, 5, 17},
                 {41, &gui_about_panel, 20, 16},
                 {-1, &gui_extra_panel, 5, 12}};
    for (const auto &c : cases) {
        if (c.icon >= 0)
            press(c.icon, 5, 5);
        else
            page_screen::key(0x0F, 9, false, true);
        EXPECT_EQ(c.panel->visible, 1);
        // The heading opens with its rule.
        EXPECT_EQ(gui_text_screen.glyph[(size_t)(page_y + c.heading_y) * (size_t)page_screen::columns + page_x +
                                        c.heading_x],
                  196);
    }
    // Escape, pressed once; afterwards none of the four may be visible, whichever was still open.
    page_screen::key(0x01, 27);
    for (const auto &c : cases)
        EXPECT_EQ(c.panel->visible, 0);
}

TEST_F(boxed_pages, fps_max_stays_within_1_to_99)
{
    press(34, 5, 5);
    // Starting on the bound itself makes a single step enough: without the limit, one wheel step
    // up would give 100, and the step down from 1 would give 0.
    engine_settings.fps_max = 99;
    // The last argument is the wheel step. The pointer has to lie on the number, which starts at
    // cell (7, 20) of the page, here at pixel (228, 163).
    page_screen::mouse((page_x + 7) * 8 + 12, (page_y + 20) * 8 + 3, false, false, 1);
    EXPECT_EQ(engine_settings.fps_max, 99);
    engine_settings.fps_max = 1;
    page_screen::mouse((page_x + 7) * 8 + 12, (page_y + 20) * 8 + 3, false, false, -1);
    EXPECT_EQ(engine_settings.fps_max, 1);
}

TEST_F(boxed_pages, reset_all_empties_the_four_channels_and_resets_the_mixer)
{
    // The unit's answer to its load, as the engine's start-up keeps it.
    void *const kept_block = posteffect_default_block;
    const int32_t kept_size = posteffect_default_size;
    // Gives the reset a clean set to work from; the checks that rotate_90 and median return to 0
    // rely on it.
    posteffect_default_block = &posteffect_default_set;
    posteffect_default_size = posteffect_set_size;
    press(34, 5, 5);
    // These four start away from their reset values, so that each check below can only pass if the
    // reset reached it.
    midi_monoscope = 1;
    input_browser_index = 3;
    input_entry.option = 1;
    mixer_state.gray = 1;
    // Column 7 of the row, plus 23 for the second button, plus 2 to land inside its label.
    click_cell(7 + 23 + 2, 44);
    for (int ch = 0; ch < 4; ch++)
        EXPECT_EQ(mixer_channels[ch].source, -1) << ch;
    EXPECT_EQ(sets.live[0].rotate_90, 0);
    EXPECT_EQ(sets.live[0].median, 0);
    EXPECT_EQ(mixer_state.gray, 0);
    EXPECT_EQ(midi_monoscope, 0);
    EXPECT_EQ(input_browser_index, -1);
    EXPECT_EQ(input_entry.option, 0);
    // A failed EXPECT does not leave the test, so these two lines still run and later tests get
    // the old block back.
    posteffect_default_block = kept_block;
    posteffect_default_size = kept_size;
}

TEST_F(boxed_pages, mixer_reset_keeps_the_channels)
{
    press(34, 5, 5);
    midi_monoscope = 1;
    click_cell(7 + 2, 44);
    EXPECT_EQ(mixer_channels[0].source, 0);
    EXPECT_EQ(mixer_channels[1].source, 1);
    // Shows that the click did land on the button; without it, the unchanged channels would prove
    // nothing.
    EXPECT_EQ(midi_monoscope, 0);
}

TEST_F(boxed_pages, output_toggle_without_usesdl_or_a_window_does_nothing)
{
    // A precondition: with this key in the configuration, the button would not be in the case
    // tested here.
    ASSERT_FALSE(config_has("usesdl"));
    engine_settings.gui_windowed = 0;
    // The two displays differ, so an exchange of the two would show up in the checks.
    engine_settings.display_primary = display_output;
    engine_settings.display_secondary = display_none;
    press(34, 5, 5);
    click_cell(7 + 45 + 2, 44 - 3);
    EXPECT_EQ(engine_settings.display_primary, display_output);
    EXPECT_EQ(engine_settings.display_secondary, display_none);
}

TEST_F(boxed_pages, the_diagram_places_its_nodes_and_labels_them)
{
    std::string first, second;
    // Source names come out in capitals, from the rows of the small registry; the mixes show the
    // fader modes given in set_engine_state.
    const struct {
        int32_t kind;
        const char *first, *second;
    } labels[] = {
        {0, "Source 1", "NOISE"},
        {1, "Source 2", "PLASMA"},
        {3, "Source 4", "<none>"},
        {8, "Mix 1", "cross"},
        {9, "Mix 2", "lumakey"},
        {10, "Mix 3", "add"},
        {11, "Final Color", "Correction\n+ Blur\n+Time Dst"},
        {12, "Output", ""},
    };
    for (const auto &l : labels) {
        // Built by hand, so the labels are checked without laying out the diagram first.
        gui_structure_node node{l.kind, 0, 0, 0, 0, -2, -2, 0, 0};
        gui_page_structure_label(node, first, second);
        EXPECT_EQ(first, l.first) << l.kind;
        EXPECT_EQ(second, l.second) << l.kind;
    }
    gui_structure_node pfx{4, 1, 255, 0, 0, 0, -2, 0, 0};
    gui_page_structure_label(pfx, first, second);
    EXPECT_EQ(first, "PFX 1 | 3");
    // Looks for each stage name anywhere in the text, so neither their order nor the separators
    // are fixed here.
    EXPECT_NE(second.find("ROTATE 90"), std::string::npos);
    EXPECT_NE(second.find("MEDIAN"), std::string::npos);
    EXPECT_NE(second.find("RASTER"), std::string::npos);

    // Draws with its corner at (100, 200) and fills in the node positions. Columns lie 68 pixels
    // apart: 100, 168, 236 and so on to 508. Source 4 is at the top, and source 1 is 144 pixels
    // lower, at 344.
    gui_page_structure_diagram(100, 200, gui_structure_nodes);
    const struct {
        int32_t kind, x, y;
    } places[] = {{3, 100, 200}, {0, 100, 344}, {4, 168, 344}, {8, 236, 320}, {9, 304, 284},
                  {10, 372, 242}, {11, 440, 242}, {12, 508, 242}};
    for (const auto &p : places)
        for (const gui_structure_node *n = gui_structure_nodes; n->kind != -1; n++)
            if (n->kind == p.kind) {
                EXPECT_EQ(n->x, p.x) << p.kind;
                EXPECT_EQ(n->y, p.y) << p.kind;
            }
    // Source 1's box in red, its line into its posteffect in red.
    EXPECT_EQ(screen.pixel(100, 344), 0xFF0000u);
    // Lies in the gap before the posteffect's box at x = 168, 16 pixels below the top of source
    // 1's box, so only the connecting line can colour it.
    EXPECT_EQ(screen.pixel(160, 360), 0xFF0000u);
}

TEST(boxed_readouts, the_fps_text_keeps_five_characters)
{
    // Zeros in the first colour pad the number to five characters: 59.94 prints as 59.9 with one
    // zero, 5.0 takes two, 120.0 none. Values are held within 0 and 999, and a NaN reads as 0.0.
    const struct {
        double average;
        const char *text;
    } cases[] = {
        {59.94, "#20#0#2d#59.9#20#~169~~170~#22#AVR. FPS"},
        {120.0, "#20##2d#120.0#20#~169~~170~#22#AVR. FPS"},
        {5.0, "#20#00#2d#5.0#20#~169~~170~#22#AVR. FPS"},
        {-3.0, "#20#00#2d#0.0#20#~169~~170~#22#AVR. FPS"},
        {1e30, "#20##2d#999.0#20#~169~~170~#22#AVR. FPS"},
        {std::nan(""), "#20#00#2d#0.0#20#~169~~170~#22#AVR. FPS"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(gui_page_about_fps_text(c.average), c.text) << c.average;
}

TEST(boxed_readouts, the_run_time_reads_hours_minutes_seconds)
{
    // 3723456 ms is 3723 whole seconds, or 1 h 2 min 3 s; the rest is dropped. Negative times read
    // as zero and long ones stop at 99:59:59. 999 hours in milliseconds exceeds 32 bits, hence the
    // LL.
    const struct {
        int64_t ms;
        const char *time;
    } cases[] = {{3723456, "01:02:03"}, {0, "00:00:00"}, {-5000, "00:00:00"}, {999LL * 3600000, "99:59:59"}};
    for (const auto &c : cases)
        EXPECT_EQ(gui_page_about_runtime_text(c.ms), std::string("#20#") + c.time + "~169~~170~#22#RUNTIME")
            << c.ms;
}

TEST(boxed_readouts, the_average_restarts_from_the_reset)
{
    // Turns from before the reset, which must not count. If they did, the average below would be
    // 1119.88 / 12, about 93.3, instead of 119.88 / 2 = 59.94.
    fps_sum = 1000.0f;
    turn_count = 10;
    gui_page_about_fps_reset();
    // No turn has passed since the reset, so there is nothing to divide by and the text is empty.
    EXPECT_STREQ(gui_page_about_fps(nullptr, nullptr), "");
    fps_sum += 2 * 59.94f;
    turn_count += 2;
    EXPECT_STREQ(gui_page_about_fps(nullptr, nullptr), "#20#0#2d#59.9#20#~169~~170~#22#AVR. FPS");
    // This test has no fixture to clean up after it, so it clears the running totals itself.
    fps_sum = 0.0f;
    turn_count = 0;
}

TEST(boxed_help, lines_are_rewritten_with_key_glyphs_and_connectors)
{
    // The pieces around a connector: c2 opens it, tail closes it and returns to the text colour.
    // Between them stands one \xA7 for each space before the dash, so "F10  - x" gets two.
    const std::string c2 = "#2C#\xA9", tail = "\xAA#20#";
    // Digits after the F turn into glyphs 1 to 10, with 0 as \x0A. "on" and "of" become the pairs
    // 162, 163 and 160, 161, the same ones the setup page's toggle labels use.
    const struct {
        const char *line;
        std::string printed;
    } cases[] = {
        {"F1 - help", "#20#F\x01" + c2 + "\xA7" + tail + "help"},
        {" - x", "#20#" + c2 + "\xA7" + tail + "x"},
        {"F10  - x", "#20#F\x01\x0A" + c2 + "\xA7\xA7" + tail + "x"},
        {"a - b - c", "#20#a" + c2 + "\xA7" + tail + "b" + c2 + "\xA7" + tail + "c"},
        {"fx on/of", "#20#fx \xA2\xA3/\xA0\xA1"},
        {"no key here", "#20#no key here"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(gui_page_help_rewrite(c.line), c.printed) << c.line;
}

TEST_F(boxed_pages, the_menu_entry_sources_shows_topic_8)
{
    page_screen::key(0x0F, 9, false, true);
    // Starts from another topic, so the 8 can only come from the click.
    gui_page_help_topic = 0;
    // "sources" is the fifth entry: columns 28.. of the bar at (38, 8).
    page_screen::mouse((page_x + 38 + 28) * 8 + 4, (page_y + 8) * 8 + 3, true);
    // The same place with the button up, which ends the press.
    page_screen::mouse((page_x + 38 + 28) * 8 + 4, (page_y + 8) * 8 + 3);
    EXPECT_EQ(gui_page_help_topic, 8);
    // Entries and their sub-entries are numbered in one run from 1, each entry directly before its
    // own subs: entry 3 is 5, its subs 6 and 7, entry 4 is 8, its subs 9 to 12. An entry outside
    // the menu gives 0.
    const struct {
        int32_t entry, sub, topic;
    } topics[] = {{0, -1, 1}, {0, 0, 2}, {1, -1, 3}, {2, -1, 4}, {3, -1, 5}, {3, 0, 6},
                  {3, 1, 7},  {4, -1, 8}, {4, 0, 9}, {4, 3, 12}, {9, -1, 0}};
    for (const auto &t : topics)
        EXPECT_EQ(gui_page_help_topic_of(t.entry, t.sub), t.topic) << t.entry << "," << t.sub;
}

TEST_F(boxed_pages, our_thirteen_help_texts_are_in_the_pack)
{
    pack_fixture help(members_of_dir(std::string(MORPHOTRACK_SOURCE_DIR) + "/data/pack"));
    EXPECT_EQ(gui_page_help_load_texts(), gui_help_topic_count);
    // Taken by reference, so that clear empties the global texts and later tests do not find them
    // loaded.
    for (std::string &t : gui_help_topic_texts) {
        EXPECT_FALSE(t.empty());
        t.clear();
    }
}

// A long text: only the lines inside the box are printed, however many.
TEST_F(boxed_pages, a_ten_thousand_line_help_text_prints_what_the_box_holds)
{
    std::string text;
    for (int i = 0; i < 10000; i++)
        text += (i % 3 ? "F" + std::to_string(i) + " - key " : std::string(200, '-') + " - ") + "\r\n";
    gui_help_topic_texts[5] = text;
    gui_page_help_topic = 5;
    page_screen::key(0x0F, 9, false, true);
    page_screen::update();
    // Reads one cell of the text screen, which is stored row by row.
    const auto glyph = [](int32_t c, int32_t r) {
        return gui_text_screen.glyph[(size_t)r * (size_t)page_screen::columns + (size_t)c];
    };
    EXPECT_EQ(glyph(page_x + 7, page_y + 15), (uint8_t)'-');
    EXPECT_EQ(glyph(page_x + 7, page_y + 16), (uint8_t)'F');
    // Row 51 lies below the box.
    EXPECT_EQ(glyph(page_x + 7, page_y + 51), gui_glyph_empty);
    gui_help_topic_texts[5].clear();
}

TEST_F(boxed_pages, golden_pictures_of_the_four_boxes)
{
    {
        // The pack is needed only while loading; the texts stay in gui_help_topic_texts after the
        // block ends, until the last loop clears them.
        pack_fixture help(members_of_dir(std::string(MORPHOTRACK_SOURCE_DIR) + "/data/pack"));
        ASSERT_EQ(gui_page_help_load_texts(), gui_help_topic_count);
    }
    const struct {
        int32_t icon;
        gui_panel *panel;
        const char *name;
        int32_t x, y, w, h;     // cells of the box
    } boxes[] = {{34, &gui_states_panel, "boxed_setup.ppm", 5, 15, 70, 32},
                 {37, &gui_sources_panel, "boxed_structure.ppm", 5, 15, 70, 30},
                 {41, &gui_about_panel, "boxed_about.ppm", 20, 13, 40, 34}};
    // The memory read-out shows a fixed count while the pictures are taken.
    const int64_t fixed = 3 << 20, before = alloc_mem_total.load();
    // 3 << 20 is 3 MiB. Without a fixed count the picture would change with whatever earlier tests
    // had allocated.
    alloc_mem_total = fixed;
    for (const auto &b : boxes) {
        // Wipes what the previous box left, since the boxes differ in size and overlap.
        screen.clear();
        press(b.icon, 5, 5);
        page_screen::update();
        EXPECT_EQ(screen.golden("gui", b.name, (page_x + b.x) * 8, (page_y + b.y) * 8, b.w * 8, b.h * 8), "")
            << b.name;
        // The same icon again, so that the next box does not start with this page still open in
        // the shared rectangle.
        press(b.icon, 5, 5);
    }
    // Adds the difference instead of storing the old count, so allocations and frees made during
    // the loop stay counted. With 10 MiB before and 100 bytes more since, it gives 10 MiB + 100.
    alloc_mem_total += before - fixed;
    page_screen::key(0x0F, 9, false, true);
    for (int32_t topic : {0, 4, 9}) {
        screen.clear();
        gui_page_help_topic = topic;
        // The topic is written directly, not chosen in the menu, and the screen was just cleared,
        // so the canvas has to be told to repaint.
        gui_page_help_canvas.cell_repaint = gui_repaint_count;
        page_screen::update();
        const std::string name = "boxed_help_" + std::to_string(topic) + ".ppm";
        // The box's top, with the heading and the texts' first lines.
        EXPECT_EQ(screen.golden("gui", name, (page_x + 5) * 8, (page_y + 9) * 8, 70 * 8, 20 * 8), "") << name;
    }
    for (std::string &t : gui_help_topic_texts)
        t.clear();
}

}  // namespace
