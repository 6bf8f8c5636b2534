// The mixer page on the test screen: the container with the three fader
// pages and the master page, driven through gui_route_mouse; the mode
// table, the map thumbnails, the master page's options and painted bars,
// the focus strip; golden pictures of both layouts.
#include "gui/pages/gui_page_mixer.h"

#include "core/engine_clock.h"
#include "core/input_event.h"
#include "gfxlib/gfx_hue.h"
#include "gui/pages/gui_focus_strip.h"
#include "gui/pages/gui_page_master.h"
#include "mixer/fader_maps.h"
#include "mixer/mixer.h"
#include "show/midi.h"
#include "show/records.h"
#include "support/page_screen.h"

#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace {

// The mixer page at cell (0, 40), the focus strip across row 38: below
// the setup screen's panel, which the GUI's set-up shows down to row 36.
constexpr int32_t strip_row = 38;
constexpr int32_t page_row = 40;
// Cells are 8 pixels high, so the page begins at pixel row 320, and the strip above it covers rows
// 304 to 311.
constexpr int32_t page_y = page_row * 8;

// Owned copies of one recorded event's strings, which stay valid after the records lock is dropped
// or the list is freed.
struct event_seen {
    std::string command, argument;
};

// Most tests write the mixer state, call show, send mouse input at page cells, and then read the
// state, the recorded events or the pixels. Whatever the page must be built from, the layout flag
// included, has to be set before show. The mixer, the records and the map pictures are shared
// globals, so SetUp fills them and TearDown empties them again.
class mixer_page : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(screen.setup_ok);
        ASSERT_TRUE(screen.art_ok);
        mixer_reset();
        records_free_all();
        records_norecord = 0;
        engine_time = 1000;
        input_selection = 0;
        gui_trigger_mode = gui_input_block = 0;
        midi_touchpad = {};
        for (int32_t i = 0; i < 4; i++) {
            // Each map gets its own flat grey, 40, 100, 160 or 220, so a single pixel tells which
            // one is shown. A diagonal of 255 crosses it: x 31 falls on row 31 * 24 / 32 = 23, the
            // last one.
            gfx_picture_alloc8(&fader_maps[i].thumbnail, 32, 24);
            memset(fader_maps[i].thumbnail.pixels, 40 + 60 * i, 32 * 24);
            for (int32_t x = 0; x < 32; x++)
                fader_maps[i].thumbnail.pixels[x * 24 / 32 * 32 + x] = 255;
        }
        mixer_fader_map_count = 4;
        // No map has the number -1, so nothing cached from an earlier test can pass for a current
        // thumbnail.
        for (auto &cached : gui_fadermap_preview_index)
            cached = -1;
        gui_wide_layout = 0;
    }
    void TearDown() override
    {
        // The pictures go while the strip panel and the screen still exist, since TearDown runs
        // before the fixture's members are destroyed.
        gui_page_mixer_free_pictures(&strip);
        gui_page_mixer_release();
        for (int32_t i = 0; i < 4; i++)
            gfx_picture_release(&fader_maps[i].thumbnail);
        mixer_fader_map_count = 0;
        gui_wide_layout = 0;
        gui_page_mixer_third_mark = 0;
        // The pointer may still lead into a vector local to a test body, which is gone by now.
        gui_page_mixer_third_thumbnail = nullptr;
        records_free_all();
        mixer_reset();
    }
    // Builds and shows the page (and the strip) as the state stands.
    void show()
    {
        gui_page_mixer_build();
        screen.place(container, gui_page_mixer_layout, 0, page_row, 100, 33);
        screen.place(strip, gui_focus_strip_layout, 0, strip_row, page_screen::columns, 1);
        page_screen::update();
    }
    // A pixel of cell (cx, cy) of the page (cells from the page's corner).
    static int32_t px(int32_t cx) { return cx * 8 + 2; }
    // The offsets of 2 and 3 pixels land inside the cell and not on its edge, so a click cannot
    // slip to a neighbour.
    static int32_t py(int32_t cy) { return page_y + cy * 8 + 3; }
    // Neither button is down, so a change that follows comes from the wheel steps alone. Negative
    // steps turn it the other way.
    static void wheel(int32_t x, int32_t y, int32_t steps) { page_screen::mouse(x, y, false, false, steps); }

    static std::vector<event_seen> events()
    {
        std::vector<event_seen> out;
        // The lock is held for the whole walk, so the list cannot change under it. The head is
        // only an anchor, and the first event is the one after it. A missing string becomes an
        // empty one, because a std::string must not be built from a null pointer.
        std::lock_guard<std::mutex> hold(records_lock);
        for (const record_event *e = records_head.next; e; e = e->next)
            out.push_back({e->command ? e->command : "", e->argument ? e->argument : ""});
        return out;
    }
    // The characters of n cells of the text screen from (column, row).
    static std::string cells(int32_t column, int32_t row, int32_t n)
    {
        std::string s;
        // The glyphs lie row by row, so a cell's index is its row times the number of columns,
        // plus its column.
        for (int32_t i = 0; i < n; i++)
            s += (char)gui_text_screen.glyph[row * gui_text_screen.columns + column + i];
        return s;
    }

    // Both panels come before the screen so that they are destroyed after it, as the screen still
    // refers to them while it is torn down.
    gui_panel container{}, strip{};
    page_screen screen;
};

// ---- the fader pages ----

TEST_F(mixer_page, dragging_fader_1_sets_the_value_of_the_bar_formula_and_the_number_shows_it)
{
    show();
    // The bar is 40 x 64 pixels at page cell (1, 1): value 255 x (63 - y) / 63.
    const std::pair<int32_t, int32_t> cases[] = {{0, 255}, {63, 0}, {31, 129}, {10, 214}};
    // The division drops the fraction: y 31 gives 255 * 32 / 63 = 129.5, stored as 129, and y 10
    // gives 255 * 53 / 63 = 214.5, stored as 214. The second mouse call lets the button go, so
    // each case begins with a new press.
    for (const auto &[y, value] : cases) {
        page_screen::mouse(8 + 20, page_y + 8 + y, true);
        page_screen::mouse(8 + 20, page_y + 8 + y);
        EXPECT_EQ(mixer_state.cross_fade[0], value) << y;
        page_screen::update();
        // Three digits and the terminator just fit, as the values stay within 0 to 255.
        char digits[4];
        snprintf(digits, sizeof digits, "%03d", value);
        EXPECT_EQ(cells(2, page_row + 9, 3), digits) << y;
    }
}

TEST_F(mixer_page, the_mode_selector_selects_by_name_and_records_the_fader_event)
{
    show();
    // Each fader page is 20 cells wide, so the same option on fader 2 is found by adding 20 to the
    // column.
    page_screen::click(px(1 + 15), py(11));         // "lmc" on fader 1
    page_screen::click(px(20 + 1 + 0), py(11 + 1)); // "lum" on fader 2
    page_screen::click(px(20 + 1 + 0), py(11 + 0)); // "crs" on fader 2
    EXPECT_STREQ(mixer_state.fader[0].mode_name, "lumacut");
    EXPECT_STREQ(mixer_state.fader[1].mode_name, "cross");
    // One event per click, in click order. The two luma modes carry a second word in their
    // argument, while "cross" is recorded alone. Fader 1 writes "fader" without a number, and
    // fader 2 writes "fader2".
    const std::vector<event_seen> seen = events();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].command, "fader");
    EXPECT_EQ(seen[0].argument, "lumacut,luma");
    EXPECT_EQ(seen[1].command, "fader2");
    EXPECT_EQ(seen[1].argument, "lumakey,luma");
    EXPECT_EQ(seen[2].argument, "cross");
    EXPECT_EQ(gui_page_mixer_get_mode(0), 12);
}

TEST_F(mixer_page, modes_outside_the_table_show_question_marks_and_change_nothing)
{
    // The text function takes the fader's index through an untyped pointer, so it needs a variable
    // whose address can be passed.
    const int32_t fader = 0;
    snprintf(mixer_state.fader[0].mode_name, sizeof mixer_state.fader[0].mode_name, "sparkle");
    EXPECT_STREQ(gui_page_mixer_mode_text((void *)&fader, nullptr), "~154~#01#???");
    EXPECT_EQ(gui_page_mixer_get_mode(0), -1);
    snprintf(mixer_state.fader[0].mode_name, sizeof mixer_state.fader[0].mode_name, "lumakey");
    EXPECT_STREQ(gui_page_mixer_mode_text((void *)&fader, nullptr), "~154~#01#LUMA KEY  ");
    // A mode name filling the whole field, without its end.
    memset(mixer_state.fader[0].mode_name, 'x', sizeof mixer_state.fader[0].mode_name);
    // With no terminator in the field, the lookup has to stop at the field's size and not read on
    // into the next member.
    EXPECT_EQ(gui_page_mixer_get_mode(0), -1);
    // Options below, just past and far past the table, then a fourth fader where only 0 to 2
    // exist. A refused call must not leave an event behind either.
    for (int32_t option : {16, -1, 1000})
        gui_page_mixer_set_mode(0, option);
    gui_page_mixer_set_mode(3, 0);
    EXPECT_TRUE(events().empty());
}

TEST_F(mixer_page, the_map_wheel_wraps_and_the_third_map_holds_fader_1_between_its_ends)
{
    show();
    // A point inside fader 1's thumbnail, which starts at cell (15, 19) and is 32 x 24 pixels.
    // Adding 160 pixels, or 20 cells, gives the same point on fader 2.
    const int32_t tx = px(15) + 10, ty = py(19) + 8;
    struct step {
        int32_t count, third, cross, map, wheel, expected;
    };
    // The first four steps wrap around the four maps: 0 - 1 gives 3, 255 + 1 = 256 gives 0, and 1
    // - 9 = -8 gives 0. With no maps the number stays as it is. With the third map on, the wheel
    // works only at the ends: cross fade 0 lets 1 become 2 and 255 lets it become 0, while 1, 128
    // and 254 hold it at 1.
    const step steps[] = {
        {4, 0, 0, 0, -1, 3},  {4, 0, 0, 3, 1, 0},    {4, 0, 0, 255, 1, 0},  {4, 0, 0, 1, -9, 0},
        {0, 0, 0, 2, 1, 2},   {4, 1, 0, 1, 1, 2},    {4, 1, 128, 1, 1, 1},  {4, 1, 1, 1, 1, 1},
        {4, 1, 254, 1, -1, 1}, {4, 1, 255, 1, -1, 0},
    };
    for (const step &s : steps) {
        mixer_fader_map_count = s.count;
        mixer_state.fader_map_3rd = s.third;
        mixer_state.cross_fade[0] = s.cross;
        mixer_state.fader[0].map = s.map;
        wheel(tx, ty, s.wheel);
        EXPECT_EQ(mixer_state.fader[0].map, s.expected) << s.count << " " << s.third << " " << s.cross << " " << s.map;
    }
    // Fader 2 has no third-map path.
    mixer_fader_map_count = 4;
    // The third map is still on from the last step, so this cross fade would hold fader 1. Fader 2
    // wraps from 0 to 3 all the same.
    mixer_state.cross_fade[0] = 128;
    mixer_state.fader[1].map = 0;
    wheel(tx + 160, ty, -1);
    EXPECT_EQ(mixer_state.fader[1].map, 3);
    // Nothing without the wheel, nothing outside the picture.
    wheel(tx + 160, ty, 0);
    // The thumbnail of fader 2 ends before pixel 312, and this point is at 314, just right of it.
    wheel(px(15) + 160 + 32, ty, 1);
    EXPECT_EQ(mixer_state.fader[1].map, 3);
}

TEST_F(mixer_page, thumbnails_follow_the_map_and_a_map_past_the_list_shows_blank)
{
    mixer_state.fader[0].map = 2;
    mixer_state.fader[1].map = 255;     // a line may set it with four maps
    show();
    // In the thumbnail this is x 5, y 10, while the diagonal passes x 5 at row 3. The pixel
    // therefore shows the flat grey of map 2: 40 + 60 * 2 = 160, or 0xA0. Fader 2 asks for map 255
    // of four and gets black.
    const int32_t tx = 15 * 8 + 5, ty = page_y + 19 * 8 + 10;   // off the thumbnails' diagonal
    EXPECT_EQ(screen.pixel(tx, ty), 0xA0A0A0u);
    EXPECT_EQ(gui_fadermap_preview_index[0].load(), 2);
    EXPECT_EQ(screen.pixel(tx + 160, ty), 0u);
    // The third map's thumbnail once its mark is set, then the map again.
    std::vector<uint8_t> third(32 * 24, 7);
    // Only the pointer is handed over, so the vector has to live until the page has drawn from it.
    gui_page_mixer_third_thumbnail = third.data();
    gui_page_mixer_third_mark = 1;
    mixer_state.fader_map_3rd = 1;
    page_screen::update(1);
    EXPECT_EQ(screen.pixel(tx, ty), 0x070707u);
    // The update uses up the mark, so the picture is taken once. The cached index of -1 matches no
    // map, which makes the next update draw the fader's own map again.
    EXPECT_EQ(gui_page_mixer_third_mark, 0);
    EXPECT_EQ(gui_fadermap_preview_index[0].load(), -1);
    // Invert: the flag for the mixer, every cached thumbnail invalid.
    page_screen::update();
    page_screen::click(px(18 + 20), py(18));
    EXPECT_EQ(mixer_state.fader[1].invert, 1);
    EXPECT_EQ(mixer_state.fader[0].invert, 0);
    // The inverted fader is the second one, yet the cached index is dropped for all of them.
    for (auto &cached : gui_fadermap_preview_index)
        EXPECT_EQ(cached.load(), -1);
}

TEST_F(mixer_page, two_state_rows_keep_their_conventions)
{
    show();
    // One click on a row: the cell, the field it changes, the value before and the value expected
    // after. The pointer leads straight into the mixer state.
    struct row {
        int32_t cx, cy;
        int32_t *value;
        int32_t before, after;
    };
    mixer_fader_state &f1 = mixer_state.fader[0];
    // The direction fields swap between 1 and -1 but read 0 differently: for rotate_dir it counts
    // as the state before 1, so a click gives 1, and for outline_fade_dir it counts as forward, so
    // a click gives -1. A value such as -5 is taken by its sign and becomes 1. For the on and off
    // fields anything but 0 is on, so 7 becomes 0.
    const row rows[] = {
        {13, 17, &f1.rotate_dir, 0, 1},           // 0 shows state 1; a click goes forward
        {13, 17, &f1.rotate_dir, 1, -1},
        {7, 22, &f1.outline_fade_dir, 0, -1},     // 0 is forward here
        {7, 22, &f1.outline_fade_dir, -5, 1},
        {7, 19, &f1.outline, 7, 0},
        {7, 4, &mixer_state.fader_gen[0].on, 0, 1},
        {1, 25, &f1.mix, 0, 1},
        {13 + 4, 16, &mixer_state.fader_map_3rd, 0, 1},  // the lamp, not the word
    };
    for (const row &r : rows) {
        *r.value = r.before;
        // The field was written past the page, so an update runs before the click to let the page
        // take up the new value.
        page_screen::update(1);
        page_screen::click(px(r.cx), py(r.cy));
        EXPECT_EQ(*r.value, r.after) << r.cx << "," << r.cy << " from " << r.before;
    }
}

// ---- the generator block on the pages ----

TEST_F(mixer_page, the_generator_s_fader_stops_at_amp)
{
    // Set before the drag, because amp is the ceiling: a press at the very top asks for the bar's
    // highest value and must end at 40.
    mixer_state.fader_gen[0].amp = 40;
    show();
    page_screen::mouse(px(1 + 2), page_y + 27 * 8, true);     // top of "s"
    page_screen::mouse(px(1 + 2), page_y + 27 * 8);
    EXPECT_EQ(mixer_state.fader_gen[0].sin, 40);
}

// ---- the master page ----

TEST_F(mixer_page, blur_gs_eight_times_fills_the_sequence_and_wraps_the_index)
{
    show();
    // Starting in the middle shows the wrap: eight clicks from 3 reach 11, which is 3 again in a
    // sequence of eight. Every slot is written on the way.
    mixer_state.blur_seq_index = 3;
    for (int32_t i = 0; i < 8; i++)
        page_screen::click(px(40 + 7 + 8), py(13 + 1));
    EXPECT_STREQ(mixer_state.blur_mode_name, "gausian");
    for (const auto &slot : mixer_state.blur_seq)
        EXPECT_STREQ(slot, "gausian");
    EXPECT_EQ(mixer_state.blur_seq_index, 3);
    const std::vector<event_seen> seen = events();
    ASSERT_EQ(seen.size(), 8u);
    EXPECT_EQ(seen[7].command, "blur");
    EXPECT_EQ(seen[7].argument, "gausian");
    // The current mode is looked up by its stored name, so the spelling must match the table
    // exactly. A name it lacks gives -1 and not some default option.
    EXPECT_EQ(gui_page_master_get_blur_mode(), 5);
    snprintf(mixer_state.blur_mode_name, sizeof mixer_state.blur_mode_name, "smear");
    EXPECT_EQ(gui_page_master_get_blur_mode(), -1);
}

TEST_F(mixer_page, time_distortion_options_and_switch)
{
    show();
    // Type 0 means off and has no option. The types 1 to 3 map to options 0 to 2, so switching on
    // gives type 1 and option 0, and "fm" gives type 3. Types outside that range, such as 4 and
    // -1, give -1 like the off state.
    EXPECT_EQ(gui_page_master_get_distort_type(), -1);
    page_screen::click(px(40 + 27), py(15));        // the on switch
    EXPECT_EQ(mixer_state.time_distort_type, 1);
    EXPECT_EQ(gui_page_master_get_distort_type(), 0);
    page_screen::update(1);
    page_screen::click(px(40 + 27 + 8), py(13));    // "fm"
    EXPECT_EQ(mixer_state.time_distort_type, 3);
    for (int32_t t : {0, 4, -1}) {
        mixer_state.time_distort_type = t;
        EXPECT_EQ(gui_page_master_get_distort_type(), -1) << t;
    }
}

TEST_F(mixer_page, painted_bars_hold_their_values_to_the_range)
{
    show();
    gui_rec_fader r{};
    r.width = 5;
    r.height = 4;
    r.maximum = 127;
    int32_t v = 0;
    r.value = &v;
    // Four cells make a bar of 32 pixels: 64 * 32 / 127 = 16.1 gives 16 rows. 500 is held to the
    // full 32 and -40 to none.
    const std::pair<int32_t, int32_t> cases[] = {{0, 0}, {127, 32}, {64, 16}, {500, 32}, {-40, 0}};
    for (const auto &[value, height] : cases) {
        v = value;
        EXPECT_EQ(gui_page_master_bar_height(&r, 0), height) << value;
    }
    v = 255;
    r.maximum = 255;
    // With 1 as the second argument the full bar ends one row short, at 31.
    EXPECT_EQ(gui_page_master_bar_height(&r, 1), 31);
    // A maximum of 0 cannot be divided by, so the height has to come out as 0 before the division.
    r.maximum = 0;
    EXPECT_EQ(gui_page_master_bar_height(&r, 1), 0);

    // The colorize bar: white at level 0 whatever the colour, the table's
    // colour at 127; a colour index outside the table is held to it.
    gui_rec_fader bar{};
    bar.mode = gui_fader_painted;
    bar.width = 5;
    bar.height = 4;
    bar.maximum = 127;
    bar.value = &mixer_state.colorize;
    gfx_picture_alloc32(&bar.bar, 40, 32);
    // The picture is 40 pixels wide and 32 high, 5 x 4 cells. These read the first pixel of row 31
    // and of row 0, without the top byte. As the bar grows from the bottom, the two tell a filled
    // bar from an empty one.
    auto bottom = [&] { return reinterpret_cast<uint32_t *>(bar.bar.pixels)[40 * 31] & 0xFFFFFF; };
    auto top = [&] { return reinterpret_cast<uint32_t *>(bar.bar.pixels)[0] & 0xFFFFFF; };
    mixer_state.colorize = 0;
    mixer_state.colorize_color = 40;
    gui_page_master_colorize_paint(&bar);
    EXPECT_EQ(top(), 0x303030u);
    EXPECT_EQ(bottom(), 0x303030u);            // no rows at the minimum
    mixer_state.colorize = 127;
    // Far past the table, so the colour has to come from its last entry, 255. The case after it
    // goes below 0 and must use entry 0.
    mixer_state.colorize_color = 9999;
    gui_page_master_colorize_paint(&bar);
    const gfx_rgb &c = hue_palette[255];
    EXPECT_EQ(bottom(), (uint32_t)c.r << 16 | (uint32_t)c.g << 8 | c.b);
    mixer_state.colorize = 127;
    mixer_state.colorize_color = -5;
    gui_page_master_colorize_paint(&bar);
    EXPECT_EQ(bottom(), (uint32_t)hue_palette[0].r << 16 | (uint32_t)hue_palette[0].g << 8 | hue_palette[0].b);
    gfx_picture_release(&bar.bar);
}

// ---- the focus strip ----

TEST_F(mixer_page, key_focus_clicks_step_the_cycle)
{
    show();
    const int32_t kx = 144 * 8 + 4, ky = strip_row * 8 + 3;
    struct step {
        int32_t from, wheel, to;
    };
    // A wheel of 0 stands for a click. Clicks take focus 2 to 7 and 7 back to 0, but leave 3 and 4
    // where they are. A wheel step down takes 5 to 8 and a step up takes 8 back to 5. Larger
    // counts, such as -11 from 0, must still land on a focus of the cycle.
    const step steps[] = {{2, 0, 7}, {7, 0, 0}, {3, 0, 3}, {4, 0, 4}, {5, -1, 8}, {8, 1, 5}, {0, -11, 5}, {8, 3, 7}};
    for (const step &s : steps) {
        input_selection = s.from;
        // The button is down only for the click cases, and the next call releases it, so every
        // case starts with the button up.
        page_screen::mouse(kx, ky, s.wheel == 0, false, s.wheel);
        page_screen::mouse(kx, ky);
        EXPECT_EQ(input_selection, s.to) << s.from << " wheel " << s.wheel;
    }
    // In trigger mode the same click leaves the focus at 5, and the text shows the mode in place
    // of the focus.
    gui_trigger_mode = 1;
    input_selection = 5;
    page_screen::click(kx, ky);
    EXPECT_EQ(input_selection, 5);
    EXPECT_STREQ(gui_page_focus_key_text(nullptr, nullptr), "#C4#TRIG");
}

TEST_F(mixer_page, focus_texts)
{
    const std::pair<int32_t, const char *> keys[] = {{0, "#80#src1"}, {3, "#F7#mstr"}, {4, "#80#s1#90#s2"},
                                                     {8, "#17#tool"}, {9, "none"},     {-1, "none"}};
    for (const auto &[focus, text] : keys) {
        input_selection = focus;
        EXPECT_STREQ(gui_page_focus_key_text(nullptr, nullptr), text);
    }
    // The focus is still -1 from the loop, so this also shows that the input block goes before the
    // "none" text.
    gui_input_block = 1;
    EXPECT_STREQ(gui_page_focus_key_text(nullptr, nullptr), "#B7#IGUI");
    // The touchpad is off at this point, which gives an empty text whatever its mode and slot
    // hold.
    EXPECT_STREQ(gui_page_focus_pad_text(nullptr, nullptr), "");
    midi_touchpad.on = 1;
    struct pad {
        uint8_t target;
        int32_t slot;
        const char *text;
    };
    // The texts are compared character by character, so the blanks and the spelling count. Mode 12
    // comes with slot -1, and mode 14 has no text of its own and gives "undefed".
    const pad pads[] = {{1, 0, "#10#mx1#00#-#20#mx2"}, {8, 0, "#87#row#00    "}, {12, -1, "#A0#src3#01#pfx"},
                        {13, 2, "#F7#mst#00# #F7#src"}, {14, 0, "undefed"}};
    for (const pad &p : pads) {
        midi_touchpad.mode = p.target;
        midi_touchpad.slot = p.slot;
        EXPECT_STREQ(gui_page_focus_pad_text(nullptr, nullptr), p.text);
    }
}

TEST_F(mixer_page, the_help_line_follows_the_pointer_and_keeps_unknown_ids)
{
    // The same id stands here twice on purpose: the first entry must win. The third text is longer
    // than the line.
    gui_help_texts = {{gui_help_id("M1XF"), "fader 1: position"}, {gui_help_id("M1XF"), "second"},
                      {gui_help_id("LONG"), std::string(200, 'x')}};
    auto line = [] { return std::string(gui_page_focus_help_text(nullptr, nullptr)); };
    gui_hover_help = 0;
    EXPECT_EQ(line(), std::string(96, ' '));
    gui_hover_help = gui_help_id("M1XF");
    // The line is always 96 characters, so the 17 of this text are filled up with blanks, which
    // also wipe a longer text shown before.
    EXPECT_EQ(line(), "fader 1: position" + std::string(96 - 17, ' '));
    gui_hover_help = gui_help_id("NONE");
    // An id without a text keeps the last line, unlike id 0, which blanks it.
    EXPECT_EQ(line(), "fader 1: position" + std::string(96 - 17, ' '));
    gui_hover_help = gui_help_id("LONG");
    EXPECT_EQ(line(), std::string(96, 'x'));
    // Drops the texts set here, so that later tests, the golden strip among them, do not depend on
    // them.
    gui_focus_help_clear();
}

// ---- golden pictures ----

// Faders at 0, 128 and 255; cross, lumakey and a mode the table lacks;
// map 2 of 4; the five generators with each wave; colorize 0, time
// distortion off.
void golden_state()
{
    mixer_state.cross_fade[0] = 0;
    mixer_state.cross_fade[1] = 128;
    mixer_state.cross_fade[2] = 255;
    snprintf(mixer_state.fader[1].mode_name, sizeof mixer_state.fader[1].mode_name, "lumakey");
    snprintf(mixer_state.fader[2].mode_name, sizeof mixer_state.fader[2].mode_name, "sparkle");
    for (mixer_fader_state &f : mixer_state.fader)
        f.map = 2;
    // The pointers let one loop fill the three fader generators and the two others. Each gets its
    // own wave, with sin running from 0 to 80 and out_x from 0 to 40, so two swapped generators
    // would show in the picture.
    lfo_gen *gens[5] = {&mixer_state.fader_gen[0], &mixer_state.fader_gen[1], &mixer_state.fader_gen[2],
                        &mixer_state.mouse_gen, &mixer_state.gen};
    for (int32_t i = 0; i < 5; i++) {
        gens[i]->wave = i;
        gens[i]->sin = 20 * i;
        gens[i]->out_x = 10 * i;
    }
    mixer_state.colorize = 0;
    mixer_state.colorize_color = 100;
    mixer_state.time_distort_type = 0;
    input_selection = 5;
}

TEST_F(mixer_page, golden_narrow)
{
    // Has to come before show, because the page is built from the state as it stands.
    golden_state();
    show();
    page_screen::update();
    // 640 x 264 pixels are 80 x 33 cells: the full height of the container, but only 80 of its 100
    // columns.
    EXPECT_EQ(screen.golden("gui", "mixer_page_narrow.ppm", 0, page_y, 640, 264), "");
    EXPECT_EQ(screen.golden("gui", "focus_strip.ppm", 0, strip_row * 8, page_screen::width, 8), "");
}

TEST_F(mixer_page, golden_wide)
{
    golden_state();
    // These two replace values that golden_state has just set to 0, so they must follow it. The
    // wide picture thus covers a full colorize bar and an active time distortion, which the narrow
    // one lacks.
    mixer_state.colorize = 127;
    mixer_state.time_distort_type = 2;
    // The flag is read when the page is built, so it goes before show. The picture then takes in
    // all 100 columns, 800 pixels.
    gui_wide_layout = 1;
    show();
    page_screen::update();
    EXPECT_EQ(screen.golden("gui", "mixer_page_wide.ppm", 0, page_y, 800, 264), "");
}

}  // namespace
