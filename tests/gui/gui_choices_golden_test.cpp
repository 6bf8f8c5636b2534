// Golden pictures of the choice and picture widgets: a test-only layout on
// one panel, drawn with the production's GUI font, in three states.
#include "core/engine_clock.h"
#include "gui/gui_choice.h"
#include "gui/gui_colour.h"
#include "gui/gui_icons.h"
#include "gui/gui_textentry.h"
#include "gui_fixture.h"
#include "support/golden.h"
#include "support/test_fixtures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// The bitmap is 32 by 16 cells of 8 pixels, and the one panel below covers all of it.
constexpr int32_t screen_w = 256, screen_h = 128;

// The lists, markers and source selectors read these values through the records built in the test.
// The two flags add pointer and keyboard events on top of them.
struct golden_state {
    const char *name;
    uint8_t toggle_a, toggle_b;
    int32_t option;             // the selected entry of both lists
    uint8_t modsrc, padaxis;
    int32_t picbutton, icon;    // selected picture button and icon
    int32_t marker;
    bool hover;                 // the pointer rests on the selected icon, then on grid cell 2
    bool edit;                  // the third entry is editing
};

// No state sets both flags: the first stays at rest, the second takes the pointer path and the
// third the editing path.
const golden_state golden_states[] = {
    {"first", 0, 1, 0, 0, 0, 0, 0, 0, false, false},
    {"second", 1, 0, 1, 5, 76, 1, 2, 79, true, false},
    {"third", 1, 1, 2, 12, 0, 2, 1, 0, false, true},
};

int32_t option_value, marker_value;
int32_t get_option() { return option_value; }
void set_option(int32_t v) { option_value = v; }

// Each entry begins with its column and row in cells, counted from the list's own corner. The
// labels bring in digits and colour codes, which the selected form prints differently.
const gui_options_entry option_entries[] = {
    {0, 0, "none", nullptr}, {5, 0, "mix 10", nullptr}, {0, 1, "#0e#glow#00# 2", nullptr}};

// The grid's cells: 12 x 12 squares, lighter when highlighted.
int32_t grid_used(int32_t i) { return i != 4; }
// Painting 11 of the 12 pixels leaves a one-pixel gap between neighbouring cells.
void grid_paint(int32_t, int32_t in_use, int32_t x, int32_t y, int32_t highlighted)
{
    // An unused cell stays dark even when highlighted, because use is tested first.
    const uint32_t px = !in_use ? 0x202020u : highlighted ? 0xE0C040u : 0x406080u;
    for (int32_t r = 0; r < 11; r++)
        for (int32_t c = 0; c < 11; c++)
            gui_bitmap[(size_t)(y + r) * (size_t)gui_width + (size_t)(x + c)] = px;
    // The pixels are written straight into the bitmap, so the changed rectangle has to be recorded
    // by hand.
    gui_dirty_add(x, y, 11, 11);
}
int32_t grid_hit(int32_t, int32_t x, int32_t y)
{
    // The upper bounds are exclusive and the gap pixel counts as part of the cell, so a pointer at
    // x + 12 hits the next cell only.
    return gui_event.x >= x && gui_event.x < x + 12 && gui_event.y >= y && gui_event.y < y + 12;
}

int32_t marker_get(int32_t) { return marker_value; }
void marker_set(int32_t p, int32_t) { marker_value = p; }
// The marker is one pixel wide but can be taken within two pixels on either side.
int32_t marker_hit(int32_t p, int32_t) { return gui_event.x >= p - 2 && gui_event.x <= p + 2; }
void marker_paint(int32_t x, int32_t y)
{
    for (int32_t r = 0; r < 8; r++)
        gui_bitmap[(size_t)(y + r) * (size_t)gui_width + (size_t)x] = 0xFF4040u;
    gui_dirty_add(x, y, 1, 8);
}

// The looks of the picture widgets: 16 x 8 rectangles per look, stacked.
void fill_looks(picture *p, int32_t w, int32_t h, int32_t looks)
{
    // The looks lie below one another in a single picture, so its height is h times the number of
    // looks.
    gfx_picture_alloc32(p, w, h * looks);
    for (int32_t y = 0; y < h * looks; y++)
        for (int32_t x = 0; x < w; x++) {
            // With h = 8, row 10 belongs to look 1.
            const int32_t look = y / h;
            const bool edge = x % 16 == 0 || y % h == 0;
            // Red tells the looks apart (0, 0x50, 0xA0, 0xF0) and green the columns. The widest
            // picture has 64 columns, so green ends at 63 * 3 = 189 and still fits its byte.
            const uint32_t px = edge ? 0x808080u : (uint32_t)(look * 0x50) << 16 | (uint32_t)(x * 3) << 8 | 0x40u;
            memcpy(p->pixels + ((size_t)y * (size_t)w + (size_t)x) * 4, &px, 4);
        }
}

class gui_choices_golden : public testing::TestWithParam<golden_state> {};

TEST_P(gui_choices_golden, every_choice_kind_on_one_panel)
{
    const golden_state &s = GetParam();
    std::vector<uint8_t> font = gui_production_font();
    // 2048 bytes are 256 glyphs of 8 rows each.
    ASSERT_EQ(font.size(), 2048u);
    gui_fixture gui(screen_w, screen_h, font);
    ASSERT_TRUE(gui.setup_ok);
    // The fixture fills the bitmap with its marker value; the picture needs a black ground.
    // Assigning the same size keeps the buffer, so gui_bitmap stays valid.
    gui.bitmap.assign(gui.bitmap.size(), 0);
    engine_time = 100;      // the text cursor's shown half of its blink

    // The records take pointers to these values, so they are copied out of the constant parameter.
    uint8_t toggle_a = s.toggle_a, toggle_b = s.toggle_b, modsrc = s.modsrc, padaxis = s.padaxis;
    option_value = s.option;
    marker_value = s.marker;
    int32_t icon = s.icon;
    picture buttons_pic{}, icons_pic{};
    fill_looks(&buttons_pic, 48, 8, 2);
    fill_looks(&icons_pic, 64, 8, 4);
    const gui_picbutton_entry buttons[] = {{0, 0, 15, 7, nullptr}, {16, 0, 31, 7, nullptr}, {32, 0, 47, 7, nullptr}};
    gui_rowlist_entry icons[] = {{0, 0, 16, 8, -1, 0, nullptr, 0, 0},
                                 {16, 0, 16, 8, -1, 0, nullptr, 0, 0},
                                 {32, 0, 16, 8, -1, 0, nullptr, 0, 0},
                                 {48, 0, 16, 8, 52, 0, nullptr, 0, 0}};
    // Each array has room for its entry's maximum length and the terminator. The last text fills
    // its 12 characters, and in a field of 6 cells only its end, "ext 12", has room.
    char empty[9] = "", partly[9] = "abc", scrolled[13] = "long text 12";
    if (s.edit)
        strcpy(partly, "abcd");

    gui_rec_toggle tog_a{&toggle_a, 0, "off", nullptr, "#0a#active", nullptr};
    gui_rec_toggle tog_b{&toggle_b, 0, "lo", nullptr, "#0c#hi", nullptr};
    // Both lists share one getter and setter and differ in mode and colours, so the picture shows
    // the same selection in either mode.
    gui_rec_options opt0{0, 3, -1, get_option, set_option, 0x0B, 0x0A, option_entries};
    gui_rec_options opt1{1, 3, -1, get_option, set_option, 0x0E, 0x05, option_entries};
    gui_rec_modsrc mod{3, 5, &modsrc, nullptr, 0, 0, 0, 0};
    gui_rec_modsrc mod_pairs{12, 0, &modsrc, nullptr, 0, 0, 0, 0};
    gui_rec_padaxis axis{"#03#x1", "#03#y1", 21, 22, &padaxis, nullptr, 0, 0, 0, 0};
    gui_rec_picbuttons pb{3, 0, 0, &buttons_pic, 8, s.picbutton, nullptr, 0, buttons};
    gui_rec_rowlist strip{4, 0, 0, &icons_pic, 8, -1, &icon, nullptr, nullptr, icons};
    gui_rec_grid grid{3, 2, 0, 0, grid_used, 12, 12, grid_paint, nullptr, grid_hit, nullptr, 0, 0, 0};
    gui_rec_marker marker{0, 80, marker_get, marker_set, marker_paint, marker_hit, nullptr, nullptr, 0, 0, 0};
    int32_t red = 0, green = 0, blue = 255;
    gui_rec_colour picker{&red, &green, &blue, 0, nullptr, 0, {}, 0, 0};
    gui_rec_textentry te_empty{"e:", empty, 6, 8, 0, nullptr, nullptr, nullptr, 0, 0};
    gui_rec_textentry te_partly{"p:", partly, 6, 8, 1, nullptr, nullptr, nullptr, 0, 0};
    gui_rec_textentry te_scrolled{"s:", scrolled, 6, 12, 0, nullptr, nullptr, nullptr, 0, 0};

    // An entry gives the item kind, its column and row in cells and its record; kind -1 ends the
    // list. The pointer positions below are worked out from these cells, so moving an item means
    // changing them too.
    const gui_layout_entry layout[] = {
        {16, 1, 1, 0, &tog_a},      {16, 12, 1, 0, &tog_b},     {2, 1, 3, 0, &opt0},
        {2, 16, 3, 0, &opt1},       {30, 1, 6, 0, &mod},        {30, 10, 6, 0, &mod_pairs},
        {18, 19, 6, 0, &axis},      {8, 1, 8, 0, &pb},          {25, 10, 8, 0, &strip},
        {22, 1, 10, 0, &grid},      {26, 8, 10, 0, &marker},    {21, 8, 12, 0, &te_empty},
        {21, 8, 13, 0, &te_partly}, {21, 8, 14, 0, &te_scrolled}, {13, 24, 9, 0, &picker}, {-1, 0, 0, 0, nullptr},
    };
    gui_panel *p = gui.panel(0, 0, screen_w / 8, screen_h / 8);
    gui_panel_build(p, layout);
    gui_panel_show(p);
    gui_update();
    if (s.hover) {
        // For icon 2 this is x = 80 + 32 + 4 = 116, inside the third 16-pixel rectangle of the
        // strip.
        gui_fixture::mouse(10 * 8 + 16 * s.icon + 4, 8 * 8 + 3);
        gui_update();
        gui_update();
        gui_fixture::mouse(8 + 24 + 4, 10 * 8 + 4);
    }
    // The picker: a pick in the square, or a wheel turn over it.
    if (s.hover) {
        // The press picks a colour at (20, 8) of the square, and the release ends the capture that
        // the pick took.
        gui_fixture::mouse(24 * 8 + 20, 9 * 8 + 8, true);
        gui_fixture::mouse(24 * 8 + 20, 9 * 8 + 8, false);
    }
    if (s.edit)
        gui_fixture::mouse(24 * 8 + 20, 9 * 8 + 8, false, 3);
    if (s.edit) {
        // The point lies on the label "p:", which starts an edit just as the field does.
        gui_fixture::mouse(8 * 8 + 4, 13 * 8 + 3, true);
        EXPECT_EQ(gui_capture, 1);
        gui_event = {};
        gui_event.type = gui_event_char;
        gui_event.character = 'e';
        gui_event.scan = 18;
        // The character goes to the entry that holds the capture, and "abcd" becomes "abcde".
        gui_route_mouse();
    }
    for (int i = 0; i < 3; i++)
        gui_update();
    if (s.edit) {
        // The field's reprints cover the cursor until its next blink.
        engine_time = 300;
        gui_update();
        engine_time = 100;
        gui_update();
    }
    EXPECT_EQ(golden_compare("gui", std::string("choices_") + s.name + ".ppm", gui.bitmap.data(), screen_w, screen_h),
              "");
    // The editing state ends in mid-edit, so these globals would otherwise carry over into the
    // next test.
    gui_capture = 0;
    gui_keyboard_grab = 0;
    gui_text_entry_done = 0;
    gui_text_screen.cursor_on = 0;
    // The items are freed while their records and pictures still exist. The fixture was declared
    // before the records, so its own destructor runs only after they are gone.
    gui_panel_dispatch(p, gui_msg_free);
    gfx_picture_release(&buttons_pic);
    gfx_picture_release(&icons_pic);
}

INSTANTIATE_TEST_SUITE_P(states, gui_choices_golden, testing::ValuesIn(golden_states),
                         [](const testing::TestParamInfo<golden_state> &info) { return std::string(info.param.name); });

}  // namespace
