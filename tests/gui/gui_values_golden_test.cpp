// Golden pictures of the value widgets: a test-only layout of every value
// kind on one panel, drawn with the production's GUI font, in three states.
// The layout records below give their leading fields, as the panels' own
// tables do; the widgets' working fields start at zero.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

#include "gui/gui_fader.h"
#include "gui/gui_knob.h"
#include "gui/gui_list.h"
#include "gui/gui_number.h"
#include "gui/gui_pad.h"
#include "gui/gui_scope.h"
#include "gui/gui_states.h"
#include "gui/gui_time.h"
#include "gui/gui_timeline.h"
#include "gui_fixture.h"
#include "support/golden.h"
#include "support/test_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

// 40 x 24 cells of 8 pixels, the size the panel is given below.
constexpr int32_t screen_w = 320, screen_h = 192;

// The engine variables the layout shows, set per state.
struct variables {
    // The states below fill this struct by position, so a field added or moved here shifts all the
    // values after it in each of the three rows.
    int32_t vertical, painted, horizontal, meter, callback, switched_a, switched_b, dynamic, dynamic_max;
    int32_t number, number_fn, number_fmt, number_a, number_b, number_dyn;
    float real;
    int32_t knob, knob_fn, pad_x, pad_y, pad_fn_x, pad_fn_y, a_x, a_y, b_x, b_y;
    int32_t fader_switch, number_switch, state, list_selected, time_long, time_short;
    int32_t scope_value, scope_out, total, zoom, scroll;
};
// The layout records keep pointers into this object, so a state is assigned into it in place.
variables vars;

// The callback widgets take plain function pointers without a context argument, so these pairs
// reach their field through the global.
int32_t get_callback() { return vars.callback; }
void set_callback(int32_t v) { vars.callback = v; }
int32_t get_number_fn() { return vars.number_fn; }
void set_number_fn(int32_t v) { vars.number_fn = v; }
int32_t get_knob_fn() { return vars.knob_fn; }
void set_knob_fn(int32_t v) { vars.knob_fn = v; }
int32_t get_state() { return vars.state; }
void set_state(int32_t v) { vars.state = v; }
int32_t get_list() { return vars.list_selected; }
void set_list(int32_t v) { vars.list_selected = v; }

// The painted bar: a colour ramp filled to the value.
void paint_bar(gui_rec_fader *r)
{
    picture &bar = r->bar;
    // Lit rows, counted from the bottom. The product is taken in 64 bits so a wide range cannot
    // overflow it. With 128 in 0..255 and a bar 48 high, 128 * 48 / 255 gives 24 rows. The range
    // must not be empty, as it is the divisor.
    const int32_t f = (int32_t)((int64_t)(*r->value - r->minimum) * bar.height / (r->maximum - r->minimum));
    for (int32_t y = 0; y < bar.height; y++)
        for (int32_t x = 0; x < bar.width; x++) {
            const uint32_t px = y >= bar.height - f ? 0x00FF0000u | (uint32_t)(y * 4) << 8 | (uint32_t)(x * 20)
                                                    : 0x00202040u;
            // The pixel buffer is addressed in bytes, so the offset is scaled by 4 and the pixel
            // is copied in, which asks nothing of the buffer's alignment.
            memcpy(bar.pixels + ((size_t)y * (size_t)bar.width + (size_t)x) * 4, &px, 4);
        }
}

// This pad holds its position in the record and not behind pointers: pad_read fills it from the
// variables, pad_write stores it back after an edit.
void pad_read(gui_rec_pad_fn *r)
{
    r->x = vars.pad_fn_x;
    r->y = vars.pad_fn_y;
}
void pad_write(gui_rec_pad_fn *r)
{
    vars.pad_fn_x = r->x;
    vars.pad_fn_y = r->y;
}

// A faint cross under the pad's marker.
void pad_paint(gui_rec_xypad *r)
{
    // The pad picture has one byte per pixel. This lights the row at half height, row 12 of a pad
    // 24 high, across the full width.
    for (int32_t i = 0; i < r->pad.width; i++)
        r->pad.pixels[(size_t)(r->pad.height / 2) * (size_t)r->pad.width + (size_t)i] = 100;
}

const gui_states_entry states_a[] = {{"#0a#first#00# state", "STA0"}, {"second state", "STA1"}};
const gui_states_entry states_b[] = {{"#0c#other#00# face", "STB0"}, {"other two", "STB1"}};
const gui_scroll_entry list_entries[] = {
    {0, 0, "clip one", "LS00"}, {0, 1, "clip two", "LS01"}, {0, 2, "tunnel", "LS02"}, {0, 3, "plasma 2", "LS03"},
    {0, 0, "rotozoom", "LS04"}, {0, 0, "noise", "LS05"},    {0, 0, "black", "LS06"}};

// All static, because the timeline calls plain function pointers.
struct strip_entries {
    // Allocated by the test before the panel is built and released after the panel is freed, since
    // the timeline draws straight from them.
    static inline picture pics[3];
    static int32_t count() { return 3; }
    static void entry(int32_t i, gui_timeline_entry *out)
    {
        // Ids are the index plus 1, which leaves 0 free to mean no entry in hover_entry. At zoom
        // 100 the strip spans about 11 seconds, so the entry at 60000 lies outside it.
        static const int32_t times[] = {500, 4000, 60000};
        *out = {i + 1, times[i], &pics[i]};
    }
    // A move is ignored, as no state drags an entry.
    static void set_time(int32_t, int32_t) {}
};

// Every value kind on one panel, records fresh per state.
struct layout {
    gui_rec_fader vertical{0, "v", 1, 6, 0, 127, &vars.vertical};
    gui_rec_fader painted{2, "p", 2, 6, 0, 255, &vars.painted, 0, nullptr, 0, paint_bar};
    gui_rec_fader horizontal{1, "hz", 6, 1, 0, 127, &vars.horizontal};
    // The top bit of the mode makes a horizontal bar that shows its value and takes no mouse.
    gui_rec_fader meter{0x81, "mt", 6, 1, 0, 100, &vars.meter};
    gui_rec_fader_fn callback{0, "c", 1, 6, 0, 50, get_callback, set_callback};
    gui_rec_fader switch_a{0, "a", 1, 6, 0, 127, &vars.switched_a};
    gui_rec_fader switch_b{0, "b", 1, 6, 0, 127, &vars.switched_b};
    // Switches and dynamic-maximum records point at their neighbours in this struct, so a layout
    // must stay where it was built and not be copied.
    gui_rec_switch fader_switch{&switch_a, &switch_b, &vars.fader_switch, 0};
    gui_rec_fader dynamic_inner{0, "d", 1, 6, 0, 127, &vars.dynamic};
    // The maximum is read from a variable instead of the inner record's 127. In the "full" state
    // the value is 127 under a maximum of 100, which puts a value past its limit in the picture.
    gui_rec_dynmax dynamic{&dynamic_inner, &vars.dynamic_max};
    gui_rec_number number{" one", 0, 255, &vars.number, 0, nullptr, -1};
    gui_rec_number_fn number_fn{" fn", 0, 999, get_number_fn, set_number_fn, 0, nullptr};
    gui_rec_number_fmt number_fmt{"#0a#%04d#00# fps", 1, 9999, 4, &vars.number_fmt, 0, nullptr, -1};
    gui_rec_float real{" hz", -1000, 1000, 0.01f, &vars.real, 0, nullptr, 0, 0};
    gui_rec_number number_a{" sa", 0, 99, &vars.number_a, 0, nullptr, -1};
    gui_rec_number number_b{" sb", 0, 99, &vars.number_b, 0, nullptr, -1};
    gui_rec_switch number_switch{&number_a, &number_b, &vars.number_switch, 0};
    gui_rec_number number_dyn_inner{" dm", 0, 999, &vars.number_dyn, 0, nullptr, -1};
    gui_rec_dynmax number_dyn{&number_dyn_inner, &vars.dynamic_max};
    gui_rec_states st_a{2, -1, get_state, set_state, states_a};
    gui_rec_states st_b{2, -1, get_state, set_state, states_b};
    gui_rec_states_switch states{&st_a, &st_b, 0};
    gui_rec_knob knob{"k", 0, 100, &vars.knob, 0, nullptr, 0, {}};
    gui_rec_knob_fn knob_fn{"k", -50, 50, get_knob_fn, set_knob_fn, 0, nullptr, 0, {}};
    gui_rec_scope scope{2, 5, &vars.scope_value, &vars.scope_out, 2, nullptr, {}};
    gui_rec_xypad pad{24, 24, 0, 127, 0, 127, 64, 64, &vars.pad_x, &vars.pad_y, 0, 0, nullptr, pad_paint, 0, {}};
    gui_rec_pad_fn pad_fn{24, 24, -10, 10, -10, 10, 0, 0, pad_read, pad_write, nullptr, nullptr, 0, {}, 0, 0, 0, 0};
    // Ranges are left, right, top, bottom. Point B has 10 at the top and 0 at the bottom, so its y
    // grows upwards while A's grows downwards.
    gui_rec_xypad2 pad2{40, 40, {0, 100, 0, 100}, {0, 10, 10, 0}, &vars.a_x, &vars.a_y, 0, 0, &vars.b_x, &vars.b_y, 0, 0, nullptr, nullptr, 0, {}};
    gui_rec_time time_long{&vars.time_long, " L", -1, -1, 0, nullptr, nullptr, 0, 0, 0, 0, 0};
    gui_rec_time time_short{&vars.time_short, " s", 0, 59999, 1, nullptr, nullptr, 0, 0, 0, 0, 0};
    gui_rec_options_scroll list{0, 7, 0, get_list, set_list, 0x0B, 0x0A, 4, 0, 2, 9, 0, list_entries};
    gui_rec_timeline timeline{38, 7, &vars.total, &vars.zoom, &vars.scroll, strip_entries::count,
                              strip_entries::entry, strip_entries::set_time, nullptr, nullptr, nullptr};

    std::vector<gui_layout_entry> entries()
    {
        // Kind, column, row, a zero and the record. The kind tells the panel what type the untyped
        // pointer has, so the two must agree. A kind of -1 closes the table.
        return {
            {0, 1, 1, 0, &vertical},        {0, 3, 1, 0, &painted},      {0, 9, 1, 0, &horizontal},
            {0, 9, 3, 0, &meter},           {31, 16, 1, 0, &callback},   {39, 18, 1, 0, &fader_switch},
            {45, 20, 1, 0, &dynamic},       {1, 6, 5, 0, &number},       {23, 6, 6, 0, &number_fn},
            {33, 6, 7, 0, &number_fmt},     {35, 6, 8, 0, &real},        {40, 6, 9, 0, &number_switch},
            {44, 6, 10, 0, &number_dyn},    {41, 1, 11, 0, &states},     {15, 22, 1, 0, &knob},
            {29, 22, 4, 0, &knob_fn},       {14, 26, 1, 0, &scope},      {17, 29, 1, 0, &pad},
            {27, 29, 5, 0, &pad_fn},        {43, 33, 1, 0, &pad2},       {38, 14, 11, 0, &time_long},
            {38, 14, 12, 0, &time_short},   {42, 30, 8, 0, &list},       {37, 1, 13, 0, &timeline},
            {-1, 0, 0, 0, nullptr},
        };
    }
};

struct golden_state {
    const char *name;
    variables values;
    // The list's scroll position and the shown face of the switched states live in the records,
    // not in the variables, so they are set on the layout apart.
    int32_t list_first;
    uint8_t states_face;
    int32_t hover_entry;        // the entry the pointer rests on, 0 none
};

const golden_state golden_states[] = {
    {"empty",
     {0, 0, 0, 0, 0, 0, 0, 0, 127, 0, 0, 1, 0, 0, 0, -1000.0f, 0, -50, 0, 0, -10, -10, 0, 0, 0, 0,
      0, 0, 0, 0, 0, 0, 0, 0, 600000, 10, 0},
     0, 0, 0},
    {"mid",
     {64, 128, 64, 50, 25, 64, 30, 64, 127, 128, 500, 120, 42, 17, 500, 5.25f, 50, 0, 64, 64, 0, 0, 50, 50, 5, 5,
      1, 1, 1, 4, 3723456, 12345, 0, 0, 600000, 100, 0},
     3, 1, 1},
    {"full",
     {127, 255, 127, 100, 50, 127, 127, 127, 100, 255, 999, 9999, 99, 99, 999, -0.5f, 100, 50, 127, 127, 10, 10, 100,
      100, 10, 0, 1, 1, 1, 6, 359999999, 59999, 0, 0, 600000, 1000, 0},
     3, 1, 1},
};

class gui_values_golden : public testing::TestWithParam<golden_state> {};

// One golden picture per state. The steps depend on their order: variables first, then the panel
// that reads them, then updates to fill the scope, the pointer, and some more updates before the
// comparison.
TEST_P(gui_values_golden, every_value_kind_on_one_panel)
{
    const golden_state &s = GetParam();
    std::vector<uint8_t> font = gui_production_font();
    // 256 glyphs of 8 bytes. A font of another length stops the test before it is used.
    ASSERT_EQ(font.size(), 2048u);
    gui_fixture gui(screen_w, screen_h, font);
    ASSERT_TRUE(gui.setup_ok);
    // The whole bitmap is compared, so pixels no widget draws need a fixed value as well.
    gui.bitmap.assign(gui.bitmap.size(), 0);
    vars = s.values;
    for (int i = 0; i < 3; i++) {
        gfx_picture_alloc32(&strip_entries::pics[i], 24, 24);
        for (int32_t k = 0; k < 24 * 24; k++) {
            // Red tells the three pictures apart, while green grows with the column and blue with
            // the row up to 230, so a shifted or flipped picture shows in the comparison.
            const uint32_t px = 0x00400000u * (uint32_t)(i + 1) | (uint32_t)(k % 24 * 10) << 8 | (uint32_t)(k / 24 * 10);
            memcpy(strip_entries::pics[i].pixels + (size_t)k * 4, &px, 4);
        }
    }
    layout l;
    l.list.first = s.list_first;
    l.states.face = s.states_face;
    gui_panel *p = gui.panel(0, 0, screen_w / 8, screen_h / 8);
    const std::vector<gui_layout_entry> entries = l.entries();
    gui_panel_build(p, entries);
    gui_panel_show(p);
    // The scope graphs a run of values, one column an update.
    for (int i = 0; i < 24; i++) {
        // A sine around the state's own value. The graph is 16 pixels wide, so 24 updates run it
        // through its whole width and scroll it on.
        vars.scope_value = (int32_t)std::lround(36 * std::sin(i * 0.5)) + s.values.scope_value;
        gui_update();
    }
    if (s.hover_entry) {
        // The pointer rests on the first entry's picture.
        gui_timeline_entry e{};
        // Turns the id back into an index.
        strip_entries::entry(s.hover_entry - 1, &e);
        // The same sum as the strip's own: its 304 pixels cover 38 * 480000 / pixels-per-minute
        // milliseconds. At zoom 100 that is 18240000 / 1638 = 11135 ms, and the entry at 500 ms
        // starts at pixel 13. At zoom 1000 it is pixel 136.
        const int32_t strip_x = (int32_t)((int64_t)304 * e.time /
                                          ((int64_t)38 * 480000 / gui_timeline_pixels_per_minute(vars.zoom)));
        // The strip begins at cell (1, 13). Four pixels right and twenty down land inside the
        // entry's picture.
        gui_fixture::mouse(8 + strip_x + 4, 13 * 8 + 20);
        EXPECT_EQ(l.timeline.hovered, s.hover_entry);
    }
    // A changed widget repaints on more than one update, so these let the hover and the last
    // values settle.
    for (int i = 0; i < 3; i++)
        gui_update();
    // The comparison returns its complaint as text, and an empty one means the picture matches.
    EXPECT_EQ(golden_compare("gui", std::string("values_") + s.name + ".ppm", gui.bitmap.data(), screen_w, screen_h), "");
    // The panel goes first, because its widgets still refer to the strip's pictures until they are
    // freed.
    gui_panel_dispatch(p, gui_msg_free);
    for (picture &pic : strip_entries::pics)
        gfx_picture_release(&pic);
}

INSTANTIATE_TEST_SUITE_P(states, gui_values_golden, testing::ValuesIn(golden_states),
                         [](const testing::TestParamInfo<golden_state> &info) { return std::string(info.param.name); });

}  // namespace
