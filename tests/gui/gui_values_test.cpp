// The value widgets driven through gui_route_mouse: presses, drags,
// releases and wheel steps with the left Ctrl and Alt keys, per kind.
#include "core/engine_clock.h"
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
#include "support/test_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

namespace {

// The bound variable of every case, and a second one for the pads' y.
int32_t bound_value, bound_other, bound_max;
// Lets the callback kinds edit the same variable as the pointer kinds, so one check on bound_value
// serves both.
int32_t get_bound() { return bound_value; }
void set_bound(int32_t v) { bound_value = v; }

// One routed event, the pointer relative to the item.
struct ev {
    // Fields are given by position in the tables: x, y, held, pressed, wheel, ctrl, alt, right. So
    // ev{4, 1, true, false, 0, true} is a drag with ctrl.
    int32_t x, y;
    bool held = false, pressed = false;
    int32_t wheel = 0;
    bool ctrl = false, alt = false, right = false;
};
// A press has both held and pressed set, a drag held alone. A release has neither, so it looks the
// same as a pointer that merely moves.
ev press(int32_t x, int32_t y) { return {x, y, true, true}; }
ev drag(int32_t x, int32_t y) { return {x, y, true, false}; }
ev release(int32_t x, int32_t y) { return {x, y}; }
ev wheel(int32_t x, int32_t y, int32_t steps, bool ctrl = false, bool alt = false)
{
    return {x, y, false, false, steps, ctrl, alt};
}

// Items sit at cell (4, 4) of a panel at the origin: pixel (32, 32).
constexpr int32_t item_px = 32;

void route(const ev &e)
{
    // Built from zero each time, so a key or button of the last event cannot leak into this one.
    // What lasts between events is gui_capture and the widgets' own fields.
    gui_event = {};
    gui_event.type = gui_event_mouse;
    gui_event.x = item_px + e.x;
    gui_event.y = item_px + e.y;
    gui_event.left_held = e.held;
    gui_event.left_pressed = e.pressed;
    gui_event.right_held = e.right;
    // Held and pressed come from one flag, so a routed event with the right button counts as a
    // fresh press.
    gui_event.right_pressed = e.right;
    gui_event.wheel = e.wheel;
    gui_event.ctrl = e.ctrl;
    gui_event.alt = e.alt;
    gui_route_mouse();
}

// Records of the cases, made fresh for each (their pictures freed after).
gui_rec_fader fader_rec(uint8_t mode, uint8_t w, uint8_t h, int32_t lo, int32_t hi)
{
    // Mode 0 is vertical, 1 horizontal and 2 painted, and the bit 0x80 turns the mouse off.
    // Working fields such as the repaint count and the glide start at zero. The value points at
    // bound_value until a test puts its own variable there.
    gui_rec_fader r{};
    r.mode = mode;
    r.label = "vol";
    r.width = w;
    r.height = h;
    r.minimum = lo;
    r.maximum = hi;
    r.value = &bound_value;
    return r;
}
gui_rec_fader_fn fader_fn_rec(uint8_t h, int32_t lo, int32_t hi)
{
    // Has no variable to point at: reads and edits go through get_bound and set_bound.
    gui_rec_fader_fn r{};
    r.width = 1;
    r.height = h;
    r.minimum = lo;
    r.maximum = hi;
    r.getter = get_bound;
    r.setter = set_bound;
    return r;
}

// One widget, a starting value, the events to route and the value they must leave. The record is
// made by a function when the case runs, not when the table is built, since records of one type
// share their storage in keep.
struct mouse_case {
    const char *name;
    // Chooses the widget that will read the untyped record, so it must fit the type the record
    // function returns.
    int32_t kind;
    std::function<void *()> record;     // a record of static storage
    int32_t start;
    // Routed in order without an update in between, so the wanted value is the work of the mouse
    // handling alone. In "time keeps to its maximum" one minute on from 60000 would be 120000, and
    // the limit holds it at 61000.
    std::vector<ev> events;
    // For the scope, 40 pixels high with a scale of 3, the middle is row 20, so a press at row 0
    // gives (20 - 0) * 3 = 60. For the pad 53 pixels wide, column 26 of 52 over 0..127 gives 63.
    int32_t want;
};

template <typename T>
void *keep(T r)
{
    // One slot per type, so a second call with the same type overwrites the first. Nested calls
    // work because the outer and inner records differ in type: a gui_rec_dynmax can point at a
    // kept fader.
    static T kept;
    // The assignment also resets the working fields a former case has changed.
    kept = r;
    return &kept;
}

// Positions map end to end, the last pixel included: on a bar 64 high over 0..127, row 0 is 127,
// row 63 is 0, and row 30 gives 127 * 33 / 63 = 66. That is why the release case expects 66: the
// press sets it, and a drag after the release, which began with no press, changes nothing.
const std::vector<mouse_case> &mouse_cases()
{
    // For faders and numbers ctrl makes a step four times as large: 2 becomes 8, 3 becomes 12, and
    // three pixels of number drag become 12, from 5 to 17. Time differs. With ctrl a millisecond
    // step is 100, and what runs past the full second is dropped, so 59950 becomes 60000 and not
    // 60050. With alt it is 10 whatever the wheel count, so -4 takes 100 to 90.
    static const std::vector<mouse_case> cases = {
        // Vertical fader, 1 x 8 cells over 0..127: 64 pixels high.
        {"fader top row gives the maximum", 0, [] { return keep(fader_rec(0, 1, 8, 0, 127)); }, 40, {press(3, 0)}, 127},
        {"fader bottom row gives the minimum", 0, [] { return keep(fader_rec(0, 1, 8, 0, 127)); }, 40, {press(3, 63)}, 0},
        {"fader wheel steps by 2", 0, [] { return keep(fader_rec(0, 1, 8, 0, 127)); }, 40, {wheel(3, 10, 1)}, 42},
        {"fader wheel with ctrl steps by 8", 0, [] { return keep(fader_rec(0, 1, 8, 0, 127)); }, 40, {wheel(3, 10, 1, true)}, 48},
        {"fader wheel with alt steps by 1", 0, [] { return keep(fader_rec(0, 1, 8, 0, 127)); }, 40, {wheel(3, 10, -1, false, true)}, 39},
        {"fader wheel stops at the maximum", 0, [] { return keep(fader_rec(0, 1, 8, 0, 127)); }, 126, {wheel(3, 10, 3)}, 127},
        {"fader of a small range steps by 1", 0, [] { return keep(fader_rec(0, 1, 8, 0, 10)); }, 5, {wheel(3, 10, 1)}, 6},
        {"fader drag above the bar gives the maximum", 0, [] { return keep(fader_rec(0, 1, 8, 0, 127)); }, 40, {press(3, 30), drag(3, -20)}, 127},
        {"fader drag below the bar gives the minimum", 0, [] { return keep(fader_rec(0, 1, 8, 0, 127)); }, 40, {press(3, 30), drag(30, 90)}, 0},
        {"fader drag beside the bar follows y", 0, [] { return keep(fader_rec(0, 1, 8, 0, 127)); }, 40, {press(3, 30), drag(40, 0)}, 127},
        {"fader release ends the drag", 0, [] { return keep(fader_rec(0, 1, 8, 0, 127)); }, 40, {press(3, 30), release(3, 0), drag(3, -20)}, 66},
        {"horizontal fader right end", 0, [] { return keep(fader_rec(1, 8, 1, 0, 127)); }, 40, {press(63, 3)}, 127},
        {"horizontal fader drag left of the bar", 0, [] { return keep(fader_rec(1, 8, 1, 0, 127)); }, 40, {press(20, 3), drag(-30, 3)}, 0},
        {"horizontal fader drag right of the bar", 0, [] { return keep(fader_rec(1, 8, 1, 0, 127)); }, 40, {press(20, 3), drag(90, 3)}, 127},
        {"horizontal fader wheel", 0, [] { return keep(fader_rec(1, 8, 1, 0, 127)); }, 40, {wheel(5, 3, 1)}, 42},
        {"horizontal fader of a small range still steps", 0, [] { return keep(fader_rec(1, 8, 1, 0, 10)); }, 5, {wheel(5, 3, 1)}, 6},
        {"disabled meter ignores the mouse", 0, [] { return keep(fader_rec(0x81, 8, 1, 0, 127)); }, 40, {press(63, 3), wheel(5, 3, 1)}, 40},
        {"painted fader drags like a vertical one", 0, [] { return keep(fader_rec(2, 1, 8, 0, 127)); }, 40, {press(3, 0)}, 127},
        // Kind 31 through callbacks, 10 cells high: 80 pixels.
        {"callback fader over 0..50 steps by 1", 31, [] { return keep(fader_fn_rec(10, 0, 50)); }, 20, {wheel(3, 10, 1)}, 21},
        {"callback fader over 0..255 steps by 3", 31, [] { return keep(fader_fn_rec(10, 0, 255)); }, 20, {wheel(3, 10, 1)}, 23},
        {"callback fader with ctrl steps by 12", 31, [] { return keep(fader_fn_rec(10, 0, 255)); }, 20, {wheel(3, 10, 1, true)}, 32},
        {"callback fader dragged above gives the maximum", 31, [] { return keep(fader_fn_rec(10, 0, 255)); }, 20, {press(3, 40), drag(3, -1)}, 255},
        {"callback fader dragged below gives the minimum", 31, [] { return keep(fader_fn_rec(10, 0, 255)); }, 20, {press(3, 40), drag(3, 80)}, 0},
        // Kind 45: the maximum follows bound_max (100).
        {"dynamic-maximum fader's top is the variable", 45, [] { return keep(gui_rec_dynmax{keep(fader_rec(0, 1, 8, 0, 127)), &bound_max}); }, 40, {press(3, 0)}, 100},
        // Kind 1: "%03d", the digits 0..24.
        {"number dragged up 3 pixels", 1, [] { return keep(gui_rec_number{"x", 0, 99, &bound_value, 0, nullptr, -1}); }, 5, {press(4, 4), drag(4, 1)}, 8},
        {"number dragged up 3 pixels with ctrl", 1, [] { return keep(gui_rec_number{"x", 0, 99, &bound_value, 0, nullptr, -1}); }, 5, {press(4, 4), ev{4, 1, true, false, 0, true}}, 17},
        {"number dragged past its maximum", 1, [] { return keep(gui_rec_number{"x", 0, 10, &bound_value, 0, nullptr, -1}); }, 5, {press(4, 4), drag(4, -30)}, 10},
        {"number drag leaves the item and comes back", 1, [] { return keep(gui_rec_number{"x", 0, 99, &bound_value, 0, nullptr, -1}); }, 50, {press(4, 4), drag(200, 14), drag(4, 4)}, 50},
        {"number wheel over the digits", 1, [] { return keep(gui_rec_number{"x", 0, 99, &bound_value, 0, nullptr, -1}); }, 5, {wheel(24, 7, 2, true)}, 13},
        {"number wheel past the digits", 1, [] { return keep(gui_rec_number{"x", 0, 99, &bound_value, 0, nullptr, -1}); }, 5, {wheel(25, 7, 2)}, 5},
        // Kind 44: the maximum follows bound_max (100).
        {"dynamic-maximum number stops at the variable", 44, [] { return keep(gui_rec_dynmax{keep(gui_rec_number{"x", 0, 999, &bound_value, 0, nullptr, -1}), &bound_max}); }, 98, {wheel(4, 4, 5)}, 100},
        // Kind 23: wheel only, at most x = 24.
        {"callback number wheel at x 24", 23, [] { return keep(gui_rec_number_fn{"n", 0, 99, get_bound, set_bound, 0, nullptr}); }, 5, {wheel(24, 0, 1)}, 6},
        {"callback number wheel at x 25", 23, [] { return keep(gui_rec_number_fn{"n", 0, 99, get_bound, set_bound, 0, nullptr}); }, 5, {wheel(25, 0, 1)}, 5},
        {"callback number wheel with ctrl", 23, [] { return keep(gui_rec_number_fn{"n", 0, 99, get_bound, set_bound, 0, nullptr}); }, 5, {wheel(0, 7, -1, true)}, 1},
        {"callback number has no drag", 23, [] { return keep(gui_rec_number_fn{"n", 0, 99, get_bound, set_bound, 0, nullptr}); }, 5, {press(4, 4), drag(4, 0)}, 5},
        // Kind 33 over 1..99 with 4 digit cells.
        {"formatted number at 99 stays", 33, [] { return keep(gui_rec_number_fmt{"%04d fps", 1, 99, 4, &bound_value, 0, nullptr, -1}); }, 99, {wheel(30, 3, 1)}, 99},
        {"formatted number dragged down 10", 33, [] { return keep(gui_rec_number_fmt{"%04d fps", 1, 99, 4, &bound_value, 0, nullptr, -1}); }, 50, {press(8, 0), drag(8, 10)}, 40},
        {"formatted number dragged down 10 with ctrl", 33, [] { return keep(gui_rec_number_fmt{"%04d fps", 1, 99, 4, &bound_value, 0, nullptr, -1}); }, 50, {press(8, 0), ev{8, 10, true, false, 0, true}}, 10},
        {"formatted number ignores its label", 33, [] { return keep(gui_rec_number_fmt{"%04d fps", 1, 99, 4, &bound_value, 0, nullptr, -1}); }, 50, {wheel(33, 3, 1)}, 50},
        // Kind 38, long form: milliseconds from x 72.
        {"time borrows a minute", 38, [] { return keep(gui_rec_time{&bound_value, "", -1, -1, 0, nullptr, nullptr, 0, 0, 0, 0, 0}); }, 60000, {wheel(80, 3, -1)}, 59999},
        {"time at zero stays", 38, [] { return keep(gui_rec_time{&bound_value, "", -1, -1, 0, nullptr, nullptr, 0, 0, 0, 0, 0}); }, 0, {wheel(80, 3, -3)}, 0},
        {"time carries into the minute", 38, [] { return keep(gui_rec_time{&bound_value, "", -1, -1, 0, nullptr, nullptr, 0, 0, 0, 0, 0}); }, 59999, {wheel(80, 3, 1)}, 60000},
        {"time with ctrl drops the overflow", 38, [] { return keep(gui_rec_time{&bound_value, "", -1, -1, 0, nullptr, nullptr, 0, 0, 0, 0, 0}); }, 59950, {wheel(80, 3, 1, true)}, 60000},
        {"time with alt steps 10 ms", 38, [] { return keep(gui_rec_time{&bound_value, "", -1, -1, 0, nullptr, nullptr, 0, 0, 0, 0, 0}); }, 100, {wheel(80, 3, -4, false, true)}, 90},
        {"time hours stop at 99", 38, [] { return keep(gui_rec_time{&bound_value, "", -1, -1, 0, nullptr, nullptr, 0, 0, 0, 0, 0}); }, 99 * 3600000, {wheel(3, 3, 1)}, 99 * 3600000},
        {"time minutes borrow an hour", 38, [] { return keep(gui_rec_time{&bound_value, "", -1, -1, 0, nullptr, nullptr, 0, 0, 0, 0, 0}); }, 3600000, {wheel(30, 3, -1)}, 59 * 60000},
        {"time between the parts changes nothing", 38, [] { return keep(gui_rec_time{&bound_value, "", -1, -1, 0, nullptr, nullptr, 0, 0, 0, 0, 0}); }, 5000, {wheel(20, 3, 1)}, 5000},
        {"time keeps to its maximum", 38, [] { return keep(gui_rec_time{&bound_value, "", -1, 61000, 0, nullptr, nullptr, 0, 0, 0, 0, 0}); }, 60000, {wheel(30, 3, 1)}, 61000},
        {"short time seconds", 38, [] { return keep(gui_rec_time{&bound_value, "", -1, -1, 1, nullptr, nullptr, 0, 0, 0, 0, 0}); }, 59000, {wheel(3, 3, 1)}, 60000},
        {"short time milliseconds", 38, [] { return keep(gui_rec_time{&bound_value, "", -1, -1, 1, nullptr, nullptr, 0, 0, 0, 0, 0}); }, 500, {wheel(30, 3, 1, true)}, 600},
        // Kind 14, 2 x 5 cells: 40 pixels, scale 3; the scrub goes to bound_value.
        {"scope scrub at the top", 14, [] { return keep(gui_rec_scope{2, 5, &bound_other, &bound_value, 3, nullptr, {}}); }, 0, {press(3, 0)}, 60},
        {"scope scrub follows a drag outside", 14, [] { return keep(gui_rec_scope{2, 5, &bound_other, &bound_value, 3, nullptr, {}}); }, 0, {press(3, 30), drag(3, -50)}, -30},
        {"scope release ends the scrub", 14, [] { return keep(gui_rec_scope{2, 5, &bound_other, &bound_value, 3, nullptr, {}}); }, 0, {press(3, 30), release(3, -50)}, 0},
        // Kind 17: 53 pixels wide over 0..127, x in bound_value.
        {"pad click at its right edge", 17, [] { return keep(gui_rec_xypad{53, 20, 0, 127, 0, 10, 7, 3, &bound_value, &bound_other, 0, 0, nullptr, nullptr, 0, {}}); }, 0, {press(52, 3)}, 127},
        {"pad click in the middle", 17, [] { return keep(gui_rec_xypad{53, 20, 0, 127, 0, 10, 7, 3, &bound_value, &bound_other, 0, 0, nullptr, nullptr, 0, {}}); }, 0, {press(26, 3)}, 63},
        {"pad right button resets while the left drags", 17, [] { return keep(gui_rec_xypad{53, 20, 0, 127, 0, 10, 7, 3, &bound_value, &bound_other, 0, 0, nullptr, nullptr, 0, {}}); }, 0, {press(26, 3), ev{30, 3, true, false, 0, false, false, true}}, 7},
        // Kind 43: A x in bound_value, B x in bound_other.
        {"two-point pad left sets A", 43, [] { return keep(gui_rec_xypad2{101, 11, {0, 100, 0, 10}, {0, 200, 0, 10}, &bound_value, &bound_max, 0, 0, &bound_other, &bound_other, 0, 0, nullptr, nullptr, 0, {}}); }, 0, {press(50, 5)}, 50},
        {"two-point pad right leaves A", 43, [] { return keep(gui_rec_xypad2{101, 11, {0, 100, 0, 10}, {0, 200, 0, 10}, &bound_value, &bound_max, 0, 0, &bound_other, &bound_other, 0, 0, nullptr, nullptr, 0, {}}); }, 7, {ev{50, 5, false, false, 0, false, false, true}}, 7},
    };
    return cases;
}

class gui_values_mouse : public testing::TestWithParam<mouse_case> {};

// Puts one item on a fresh panel, replays the events of the case and compares the variable behind
// it. The panel is created before it is shown, because creation makes the pictures the bars, pads
// and scope draw into.
TEST_P(gui_values_mouse, the_bound_value_follows_the_events)
{
    const mouse_case &c = GetParam();
    gui_fixture gui(256, 192);
    bound_value = c.start;
    bound_other = 0;
    // Serves as the maximum of the dynamic kinds and also takes point A's y in the two-point
    // cases, so it has to be set again for each case.
    bound_max = 100;
    gui_panel *p = gui.panel(0, 0, 32, 24);
    // Cell (4, 4) must agree with item_px, which route adds to the pointer.
    gui_panel_add_item(p, 4, 4, c.record(), c.kind);
    gui_panel_create_items(p);
    gui_panel_show(p);
    for (const ev &e : c.events)
        route(e);
    EXPECT_EQ(bound_value, c.want);
    // Many cases end with the button still held. The capture is global, and left set it would
    // carry into the next case.
    gui_capture = 0;
    gui_panel_dispatch(p, gui_msg_free);
}

INSTANTIATE_TEST_SUITE_P(kinds, gui_values_mouse, testing::ValuesIn(mouse_cases()), case_name<testing::TestParamInfo<mouse_case>>);

// The position of a knob pixel whose arc position is m.
bool knob_pixel(uint8_t m, int32_t *x, int32_t *y)
{
    // Scans row by row and stops at the first match, so the topmost pixel of a position is
    // returned. Without a match x and y are left unset, so callers must check the result.
    for (int32_t i = 0; i < gui_knob_size * gui_knob_size; i++)
        if (gui_knob_map[(size_t)i] == m) {
            *x = i % gui_knob_size;
            *y = i / gui_knob_size;
            return true;
        }
    return false;
}

TEST(gui_knob, the_map_runs_0_to_223_along_the_arc)
{
    // Counts how many pixels hold each value. The map stores bytes, so 256 counters cover whatever
    // it contains.
    std::vector<int> seen(256);
    for (uint8_t m : gui_knob_map)
        seen[m]++;
    // A gap would mean an arc position that no pixel can reach.
    for (int m = 0; m < 224; m++)
        EXPECT_GT(seen[(size_t)m], 0) << m;
    // 255 marks pixels off the arc, which need to exist for the snapping tested further down.
    EXPECT_GT(seen[255], 0);
    // Lower left starts the arc, lower right ends it, the top is half way.
    int32_t x, y;
    ASSERT_TRUE(knob_pixel(0, &x, &y));
    EXPECT_LT(x, 12);
    EXPECT_GT(y, 12);
    ASSERT_TRUE(knob_pixel(223, &x, &y));
    EXPECT_GT(x, 12);
    EXPECT_GT(y, 12);
    ASSERT_TRUE(knob_pixel(112, &x, &y));
    EXPECT_LT(y, 6);
}

// A row with a wheel count other than 0 sends a wheel event and leaves press unused. The other
// rows send one held event on the arc.
struct knob_case {
    const char *name;
    int32_t maximum, start;
    bool press;                 // a press may jump, a drag only follows
    bool ctrl, alt;
    int32_t wheel;
    int32_t want;
};

// The pointer sits at arc position 111 of 0..223, just under half, which makes 49 of 100. A press
// goes there from any value. A drag follows from 30 but not from 0, so a pointer crossing the gap
// between the ends does not throw the value across. The wheel step depends on the range, 4 for
// 0..255 and 1 for 0..64, and ctrl makes it four times as large.
const knob_case knob_cases[] = {
    {"press jumps to 49", 100, 0, true, false, false, 0, 49},
    {"drag from 0 does not follow", 100, 0, false, false, false, 0, 0},
    {"drag from 30 follows", 100, 30, false, false, false, 0, 49},
    {"wheel over 0..255 steps by 4", 255, 10, false, false, false, 1, 14},
    {"wheel with ctrl steps by 16", 255, 10, false, true, false, 1, 26},
    {"wheel with alt steps by 1", 255, 10, false, false, true, -1, 9},
    {"wheel over 0..64 steps by 1", 64, 10, false, false, false, 1, 11},
    {"wheel stops at the minimum", 255, 2, false, false, false, -1, 0},
};

class gui_knob_mouse : public testing::TestWithParam<knob_case> {};

// Runs each row twice, over a variable and through callbacks, and wants the same result from both
// kinds.
TEST_P(gui_knob_mouse, follows_the_arc_and_the_wheel)
{
    const knob_case &c = GetParam();
    int32_t kx, ky;
    ASSERT_TRUE(knob_pixel(111, &kx, &ky));
    for (int fn = 0; fn < 2; fn++) {
        gui_fixture gui(256, 192);
        // Set again inside the loop, because the first pass has already moved the value.
        bound_value = c.start;
        gui_rec_knob knob{"k", 0, c.maximum, &bound_value, 0, nullptr, 0, {}};
        gui_rec_knob_fn knob_fn{"k", 0, c.maximum, get_bound, set_bound, 0, nullptr, 0, {}};
        gui_panel *p = gui.panel(0, 0, 32, 24);
        // The kind changes together with the record: 29 expects the callback type, 15 the pointer
        // type.
        gui_panel_add_item(p, 4, 4, fn ? (void *)&knob_fn : (void *)&knob, fn ? 29 : 15);
        gui_panel_create_items(p);
        gui_panel_show(p);
        if (c.wheel)
            route(wheel(12, 12, c.wheel, c.ctrl, c.alt));
        else
            route(ev{kx, ky, true, c.press});
        EXPECT_EQ(bound_value, c.want) << (fn ? "through callbacks" : "over the variable");
        gui_capture = 0;
        gui_panel_dispatch(p, gui_msg_free);
    }
}

INSTANTIATE_TEST_SUITE_P(cases, gui_knob_mouse, testing::ValuesIn(knob_cases), case_name<testing::TestParamInfo<knob_case>>);

// The middle pixel has no arc position, so the outcome rests on the present value. Near an end it
// snaps there, 10 to 0 and 250 to 255, while 100 stays. The release between two presses ends the
// capture, so the next one counts as a new press.
TEST(gui_knob, off_the_arc_near_an_end_snaps_to_it)
{
    gui_fixture gui(256, 192);
    gui_rec_knob knob{"k", 0, 255, &bound_value, 0, nullptr, 0, {}};
    gui_panel *p = gui.panel(0, 0, 32, 24);
    gui_panel_add_item(p, 4, 4, &knob, 15);
    gui_panel_create_items(p);
    gui_panel_show(p);
    bound_value = 10;
    route(press(11, 11));       // the middle lies off the arc
    EXPECT_EQ(bound_value, 0);
    route(release(11, 11));
    bound_value = 250;
    route(press(11, 11));
    EXPECT_EQ(bound_value, 255);
    route(release(11, 11));
    bound_value = 100;
    route(press(11, 11));
    EXPECT_EQ(bound_value, 100);
    gui_capture = 0;
    gui_panel_dispatch(p, gui_msg_free);
}

int32_t list_selected;
int32_t list_get() { return list_selected; }
void list_set(int32_t i) { list_selected = i; }
const gui_scroll_entry list_entries[] = {
    {0, 0, "zero", "L000"}, {0, 1, "one", "L001"}, {0, 2, "two", "L002"}, {0, 3, "three", "L003"},
    {0, 0, "four", "L004"}, {0, 0, "five", "L005"}, {0, 0, "six", "L006"}, {0, 0, "seven", "L007"},
    {0, 0, "eight", "L008"}, {0, 0, "nine 9", "L009"}};

gui_rec_options_scroll list_rec()
{
    // Ten entries shown from first on, four slots at a time, and a wheel step of three entries.
    // 0x0B is the colour of the selected label and 0x0A that of the others.
    return {0, 10, 0, list_get, list_set, 0x0B, 0x0A, 4, 0, 3, 8, 0, list_entries};
}

// A step is taken whole or refused: the new first plus the 4 slots may reach 13, the count plus
// one step. So the list can stop at 9 with one entry in view and three slots empty.
TEST(gui_scroll_list, the_wheel_scrolls_up_to_a_step_past_the_end)
{
    gui_fixture gui(256, 192);
    gui_rec_options_scroll rec = list_rec();
    rec.first = 6;
    gui_panel *p = gui.panel(0, 0, 32, 24);
    gui_panel_add_item(p, 4, 4, &rec, 42);
    gui_panel_show(p);
    route(wheel(3, 3, -1));
    EXPECT_EQ(rec.first, 9);    // 9 + 4 <= 10 + 3
    route(wheel(3, 3, -1));
    EXPECT_EQ(rec.first, 9);    // 12 + 4 > 13: refused
    // Four slots of 8 pixels cover rows 0 to 31, so 28 still scrolls and 32 does not.
    route(wheel(3, 28, 1));     // the last slot's row
    EXPECT_EQ(rec.first, 6);
    route(wheel(3, 32, 1));     // below the slots
    EXPECT_EQ(rec.first, 6);
    // Upwards the result is cut at 0 instead of being refused.
    route(wheel(3, 3, 5));
    EXPECT_EQ(rec.first, 0);
    rec.first = 6;
    route(press(2, 9));         // slot 1 shows entry 7
    EXPECT_EQ(list_selected, 7);
    // Both releases fall on slot 2, which shows entry 8, "eight". At x 60, beyond its five
    // letters, no help is offered. At x 2 the entry's help id appears.
    route(release(60, 20));
    EXPECT_EQ(gui_hover_help, 0);
    route(release(2, 17));
    EXPECT_EQ(gui_hover_help, gui_help_id("L008"));
}

TEST(gui_scroll_list, the_selected_label_is_upper_cased_with_font_digits)
{
    // Letters become capitals and a digit becomes a glyph code of three figures, so 9 is drawn
    // with font glyph 9 and not the character '9'. Codes already in the label pass through whole:
    // the digits in ~181~ and #0a# are not rewritten.
    EXPECT_EQ(gui_list_selected_label("nine 9~181~#0a#x0"), "NINE ~009~~181~#0a#X~010~");
    // A doubled tilde prints itself and opens no code, so the 1 after it is still converted.
    EXPECT_EQ(gui_list_selected_label("a~~1"), "A~~~001~");
    gui_fixture gui(256, 192);
    gui_rec_options_scroll rec = list_rec();
    rec.first = 6;
    list_selected = 9;
    gui_panel *p = gui.panel(0, 0, 32, 24);
    gui_panel_add_item(p, 4, 4, &rec, 42);
    gui_panel_show(p);
    // Slot 3 at row 4 + 3 shows "NINE 9" and the check glyph.
    EXPECT_EQ(gui.glyph_at(4, 7), 'N');
    EXPECT_EQ(gui.glyph_at(9, 7), 9);
    // The check glyph follows the label's six cells: column 4 + 6 = 10.
    EXPECT_EQ(gui.glyph_at(10, 7), 251);
    EXPECT_EQ(gui.colour_at(4, 7), 0x0B);
    EXPECT_EQ(gui.glyph_at(4, 4), 's');
    EXPECT_EQ(gui.colour_at(4, 4), 0x0A);
    // Moving the selection must repaint both slots, the old one back to small letters with a blank
    // over its check glyph, the new one in capitals.
    list_selected = 6;
    gui_panel_dispatch(p, gui_msg_update);
    EXPECT_EQ(gui.glyph_at(4, 7), 'n');
    EXPECT_EQ(gui.glyph_at(10, 7), ' ');
    EXPECT_EQ(gui.glyph_at(4, 4), 'S');
}

TEST(gui_two_point_pad, left_sets_a_and_right_sets_b)
{
    gui_fixture gui(256, 192);
    int32_t ax = 0, ay = 0, bx = 0, by = 0;
    // Ranges are left, right, top, bottom. B runs from -50 to 50 across and from 100 at the top to
    // 0 at the bottom, so its y is reversed.
    gui_rec_xypad2 rec{101, 11, {0, 100, 0, 10}, {-50, 50, 100, 0}, &ax, &ay, 0, 0, &bx, &by, 0, 0, nullptr, nullptr, 0, {}};
    gui_panel *p = gui.panel(0, 0, 32, 24);
    gui_panel_add_item(p, 4, 4, &rec, 43);
    gui_panel_create_items(p);
    gui_panel_show(p);
    // On 101 x 11 pixels a pixel is one unit of A: column 50 gives 50, and the bottom row, 10,
    // gives 10.
    route(press(50, 10));
    EXPECT_EQ(ax, 50);
    EXPECT_EQ(ay, 10);
    EXPECT_EQ(gui_capture, 1);
    route(release(50, 10));
    // The right button at the top right corner: column 100 is B's 50 and row 0 its 100. A keeps
    // the value from the press before.
    route(ev{100, 0, false, false, 0, false, false, true});
    EXPECT_EQ(bx, 50);
    EXPECT_EQ(by, 100);
    EXPECT_EQ(ax, 50);
    gui_capture = 0;
    gui_panel_dispatch(p, gui_msg_free);
}

TEST(gui_float, sign_digits_and_decimals)
{
    float v = 5.25f;
    gui_rec_float rec{"", -1000, 1000, 0.001f, &v, 0, nullptr, 0, 0};
    gui_float_measure(&rec);
    // The longer end of the range, "-1000", takes five characters, sign included.
    EXPECT_EQ(rec.integer_digits, 5);
    // One decimal fewer than the step has: 0.001 shows two, 0.01 one and 0.1 none.
    EXPECT_EQ(rec.decimals, 2);
    char text[128];
    gui_float_text(&rec, 5.25f, text, sizeof text);
    // The sign is printed for positive values too, and zeros fill the integer part up to the
    // measured five characters, so the text keeps its width while the value changes.
    EXPECT_STREQ(text, "+0005.25");
    rec.decimals = 1;
    gui_float_text(&rec, -0.5f, text, sizeof text);
    EXPECT_STREQ(text, "-0000.5");
    rec.step = 0.01f;
    gui_float_measure(&rec);
    EXPECT_EQ(rec.decimals, 1);
    rec.step = 0.1f;
    gui_float_measure(&rec);
    EXPECT_EQ(rec.decimals, 0);
    gui_float_text(&rec, 12.0f, text, sizeof text);
    // With no decimals the point remains.
    EXPECT_STREQ(text, "+0012.");
}

TEST(gui_float, the_wheel_steps_the_integer_and_the_fraction)
{
    gui_fixture gui(256, 192);
    float v = 1.0f;
    gui_rec_float rec{" hz", -1000, 1000, 0.01f, &v, 0, nullptr, 0, 0};
    gui_panel *p = gui.panel(0, 0, 32, 24);
    gui_panel_add_item(p, 4, 4, &rec, 35);
    gui_panel_show(p);
    EXPECT_EQ(gui.glyph_at(4, 4), '+');
    // Five characters of 8 pixels take x 0 to 40. A step there is 1, and with ctrl it is 10.
    route(wheel(8, 3, 1));              // integer digits: 0..40
    EXPECT_FLOAT_EQ(v, 2.0f);
    route(wheel(8, 3, 1, true));
    EXPECT_FLOAT_EQ(v, 12.0f);
    route(wheel(44, 3, 10));            // the decimal: ten steps of 0.01
    EXPECT_NEAR(v, 12.1f, 1e-4);
    // The two areas share their border, x = 8 * 5 = 40, so one step adds both 1 and 0.01: 12.1
    // becomes 13.11.
    route(wheel(40, 3, 1));             // at 8 x digits both apply
    EXPECT_NEAR(v, 13.11f, 1e-4);
    // A count far past the range is held at the maximum.
    route(wheel(4, 3, 5000));
    EXPECT_FLOAT_EQ(v, 1000.0f);
}

// Bad values and degenerate records: drawn, updated and routed without a
// sanitizer report, and the bound values stay as they were.
TEST(gui_values, empty_ranges_zero_scales_and_tiny_pads_draw_nothing_and_ignore_the_mouse)
{
    gui_fixture gui(256, 192);
    // The 7 and 3 are markers no test step should change. The 0 is the maximum of the dynamic
    // fader, which makes its range 0..0.
    int32_t v = 7, out = 3, zero = 0;
    gui_rec_fader flat = fader_rec(0, 1, 8, 5, 5);
    flat.value = &v;
    gui_rec_fader inverted = fader_rec(1, 8, 1, 10, -10);
    inverted.value = &v;
    // A bar without width leaves no pixels to divide by.
    gui_rec_fader narrow = fader_rec(1, 0, 1, 0, 100);
    narrow.value = &v;
    gui_rec_fader dyn_inner = fader_rec(0, 1, 8, 0, 100);
    dyn_inner.value = &v;
    gui_rec_dynmax dyn{&dyn_inner, &zero};
    gui_rec_knob knob{"k", 4, 4, &v, 0, nullptr, 0, {}};
    // Positions are divided by the width less one, which is 0 on a pad of 1 x 1.
    gui_rec_xypad pad{1, 1, 0, 100, 0, 100, 0, 0, &v, &v, 0, 0, nullptr, nullptr, 0, {}};
    gui_rec_xypad flat_pad{20, 20, 3, 3, 0, 100, 0, 0, &v, &v, 0, 0, nullptr, nullptr, 0, {}};
    gui_rec_scope scope{2, 5, &v, &out, 0, nullptr, {}};
    gui_rec_xypad2 pad2{30, 30, {0, 0, 0, 10}, {0, 10, 0, 10}, &v, &v, 0, 0, &v, &v, 0, 0, nullptr, nullptr, 0, {}};
    struct {
        int32_t kind;
        void *rec;
    } items[] = {{0, &flat}, {0, &inverted}, {0, &narrow}, {45, &dyn}, {15, &knob},
                 {17, &pad}, {17, &flat_pad}, {14, &scope}, {43, &pad2}};
    // The records share one fixture, and each gets its own panel at the same place.
    for (auto &it : items) {
        SCOPED_TRACE(it.kind);
        // The last check looks for an untouched pixel, so whatever the former item drew has to go
        // first.
        gui.bitmap.assign(gui.bitmap.size(), bitmap_blank);
        gui_panel *p = gui.panel(0, 0, 32, 24);
        gui_panel_add_item(p, 4, 4, it.rec, it.kind);
        gui_panel_create_items(p);
        gui_panel_show(p);
        for (int i = 0; i < 3; i++)
            gui_panel_dispatch(p, gui_msg_update);
        // Covers a press, a drag inside, a drag far outside, both wheel directions and the
        // release, so each way into the mouse handling meets the bad record.
        for (const ev &e : {press(0, 0), drag(0, 5), drag(-9, -9), wheel(0, 0, 1), wheel(1, 1, -3), release(0, 0)})
            route(e);
        EXPECT_EQ(v, 7);
        EXPECT_EQ(out, 3);
        // Nothing reached the item's pixels.
        EXPECT_EQ(gui.pixel(item_px, item_px), bitmap_blank);
        gui_capture = 0;
        gui_panel_dispatch(p, gui_msg_free);
        // Hidden by hand, so this panel does not take the events meant for the next one at the
        // same spot.
        p->visible = 0;
    }
}

TEST(gui_float, nan_values_show_the_minimum_and_a_step_of_0_keeps_to_8_decimals)
{
    gui_fixture gui(256, 192);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    float v = nan;
    // The maximum is far beyond what an int can hold, and a step of 0 gives no hint how many
    // decimals to show.
    gui_rec_float rec{"", -2.5f, 1e30f, 0, &v, 0, nullptr, 0, 0};
    gui_panel *p = gui.panel(0, 0, 32, 24);
    gui_panel_add_item(p, 0, 0, &rec, 35);
    gui_panel_show(p);
    gui_panel_dispatch(p, gui_msg_update);
    EXPECT_EQ(rec.decimals, 8);
    EXPECT_EQ(rec.integer_digits, 10);     // "2147483647", the range's ends held to int
    char text[128];
    gui_float_text(&rec, nan, text, sizeof text);
    // The NaN is replaced by the minimum, -2.5. The ten characters of the integer part count the
    // sign, hence nine digits.
    EXPECT_STREQ(text, "-000000002.50000000");
    gui_float_text(&rec, 1e35f, text, sizeof text);
    // The integer part is held to the largest int and the fraction goes to zero. The width is a
    // least width, so this text is one character longer than the one before.
    EXPECT_STREQ(text, "+2147483647.00000000");
    rec.step = -1;
    gui_float_measure(&rec);
    EXPECT_EQ(rec.decimals, 8);
    rec.step = nan;
    gui_float_measure(&rec);
    EXPECT_EQ(rec.decimals, 0);
    // With a NaN bound there is no result worth comparing. Measuring and one wheel step just have
    // to run through.
    rec.minimum = nan;
    gui_float_measure(&rec);
    // This item sits at cell (0, 0), so the 32 pixels that route adds are taken off again.
    route(wheel(-32, -32, 1));
}

TEST(gui_states, count_zero_never_steps_and_the_switched_kind_flips_on_its_label)
{
    gui_fixture gui(256, 192);
    // Static because the lambdas below become plain function pointers and so cannot capture a
    // local. It is zeroed by hand, as a static keeps its value if the test is repeated in one
    // process.
    static int32_t state;
    state = 0;
    static const gui_states_entry a_entries[] = {{"alpha mode", "STA0"}, {"beta mode", "STA1"}, {"gamma mode", "STA2"}};
    static const gui_states_entry b_entries[] = {{"other", "STB0"}, {"other two", "STB1"}};
    gui_rec_states a{3, -1, [] { return state; }, [](int32_t i) { state = i; }, a_entries};
    gui_rec_states b{2, -1, [] { return state; }, [](int32_t i) { state = i; }, b_entries};
    gui_rec_states_switch sw{&a, &b, 0};
    // Its setter would store 100 or so, a value the other records cannot produce, so one wrong
    // call shows at once.
    gui_rec_states empty{0, -1, [] { return state; }, [](int32_t i) { state = i + 100; }, nullptr};
    gui_panel *p = gui.panel(0, 0, 32, 24);
    gui_panel_add_item(p, 4, 4, &sw, 41);
    gui_item *none = gui_panel_add_item(p, 4, 8, &empty, 4);
    gui_panel_show(p);
    EXPECT_EQ(gui.glyph_at(4, 4), 'a');
    // The label is 10 characters long, and its last three cells begin at x 56. A press at 60 steps
    // the state, while one at 10 flips to the other record.
    route(press(80 - 20, 3));               // "alpha mode": 80 pixels, the last three cells step
    gui_panel_dispatch(p, gui_msg_update);
    EXPECT_EQ(state, 1);
    route(press(10, 3));                    // the label flips to b
    EXPECT_EQ(sw.face, 1);
    EXPECT_EQ(state, 1);
    // Both records share the state, which is 1 by now, so the flipped label is b's second one,
    // "other two".
    EXPECT_EQ(gui.glyph_at(4, 4), 'o');
    // The empty record sits four cells lower, 32 pixels down from where route places the pointer.
    route(ev{0, 32, true, true});           // a count of 0 never steps
    EXPECT_EQ(state, 1);
    EXPECT_EQ(none->help_id, 0);
}

// Stands in for the program behind the timeline: entries holds what the strip shows, and moves
// collects the id and time of each set_time call. All is static because the record takes plain
// function pointers, so tests must refill both before use.
struct strip_fixture {
    static inline std::vector<gui_timeline_entry> entries;
    static inline std::vector<std::pair<int32_t, int32_t>> moves;
    static int32_t count() { return (int32_t)entries.size(); }
    static void entry(int32_t i, gui_timeline_entry *out) { *out = entries[(size_t)i]; }
    static void set_time(int32_t id, int32_t t) { moves.emplace_back(id, t); }
    // A strip 24 cells wide and 7 high over these entries.
    static gui_rec_timeline record(int32_t *total, int32_t *zoom, int32_t *scroll)
    {
        // Zeroing first leaves the callbacks that are not set below as null.
        gui_rec_timeline rec{};
        rec.width = 24;
        rec.height = 7;
        rec.total = total;
        rec.zoom = zoom;
        rec.scroll = scroll;
        rec.count = count;
        rec.entry = entry;
        rec.set_time = set_time;
        return rec;
    }
};

TEST(gui_timeline, an_entry_dragged_to_the_left_edge_starts_the_strip)
{
    gui_fixture gui(256, 192);
    picture pic{};
    gfx_picture_alloc32(&pic, 16, 16);
    // The second entry has no picture and lies at 45 seconds, outside the visible span. It checks
    // that a null picture is tolerated.
    strip_fixture::entries = {{7, 30000, &pic}, {8, 45000, nullptr}};
    strip_fixture::moves.clear();
    int32_t total = 600000, zoom = 1000, scroll = 0;  // 16,384 pixels a minute
    gui_rec_timeline rec = strip_fixture::record(&total, &zoom, &scroll);
    // A span of 24 x 480,000 / 16,384 = 703 ms: the entry must lie in it.
    strip_fixture::entries[0].time = 300;
    gui_panel *p = gui.panel(0, 0, 32, 24);
    gui_panel_add_item(p, 4, 4, &rec, 37);
    gui_panel_create_items(p);
    gui_panel_show(p);
    // The strip is 24 * 8 = 192 pixels wide, so the entry starts at 57600 / 703 = 81.
    const int32_t sx = 192 * 300 / 703;
    route(press(sx + 3, 20));
    EXPECT_EQ(rec.hovered, 7);
    EXPECT_EQ(gui_capture, 1);
    route(drag(-40, 20));
    ASSERT_EQ(strip_fixture::moves.size(), 1u);
    // The pointer is 124 pixels further left, but the entry has just 81 to go before the edge.
    // Those are worth 81 * 60000 / 16384 = 296 ms, so the time becomes 4.
    EXPECT_EQ(strip_fixture::moves[0].second, 300 - sx * 60000 / 16384);
    route(drag(sx + 13, 90));               // ten pixels on, the pointer below the strip
    // Measured from where the entry was grabbed, not from the last move: ten pixels are 36 ms,
    // giving 336. The pointer's height plays no part once the drag has begun.
    EXPECT_EQ(strip_fixture::moves.back().second, 300 + 10 * 60000 / 16384);
    route(release(0, 0));
    EXPECT_EQ(gui_capture, 0);
    gui_panel_dispatch(p, gui_msg_hide);
    // The entry's picture belongs to the test and is released after the panel is gone.
    gui_panel_dispatch(p, gui_msg_free);
    gfx_picture_release(&pic);
}

TEST(gui_timeline, zoom_0_negative_and_huge_paint_and_end)
{
    gui_fixture gui(256, 192);
    picture pic{};
    gfx_picture_alloc32(&pic, 8, 8);
    // A time close to the largest int makes sums and products in 32 bits overflow, which a zoom of
    // 0 or below adds to by threatening a division by zero.
    strip_fixture::entries = {{1, 0, &pic}, {2, 2147483000, &pic}};
    int32_t total = INT32_MAX, zoom = 0, scroll = 2048;
    gui_rec_timeline rec = strip_fixture::record(&total, &zoom, &scroll);
    gui_panel *p = gui.panel(0, 0, 32, 24);
    gui_panel_add_item(p, 4, 4, &rec, 37);
    gui_panel_create_items(p);
    gui_panel_show(p);
    // No result is compared inside the loop. Painting and dragging have to end for each zoom,
    // whatever they draw.
    for (int32_t z : {0, -5, INT32_MIN, INT32_MAX, 1}) {
        zoom = z;
        gui_panel_dispatch(p, gui_msg_update);
        route(press(10, 20));
        route(drag(300, 20));
        route(release(10, 20));
    }
    // Zoom 1000 is 16384 pixels a minute, so 100 gives 1638. The result is held between 1 and a
    // fixed maximum, which keeps it fit to be a divisor.
    EXPECT_EQ(gui_timeline_pixels_per_minute(0), 1);
    EXPECT_EQ(gui_timeline_pixels_per_minute(-7), 1);
    EXPECT_EQ(gui_timeline_pixels_per_minute(INT32_MAX), gui_timeline_max_pixels_per_minute);
    EXPECT_EQ(gui_timeline_pixels_per_minute(100), 1638);
    gui_panel_dispatch(p, gui_msg_free);
    gfx_picture_release(&pic);
}

// A drag that leaves its item keeps it; the item under the pointer meanwhile
// never sees those events.
TEST(gui_values, a_drag_keeps_its_item_until_the_release)
{
    gui_fixture gui(256, 192);
    int32_t a = 40, b = 40;
    gui_rec_fader fa = fader_rec(0, 1, 8, 0, 127);
    fa.value = &a;
    gui_rec_fader fb = fader_rec(0, 1, 8, 0, 127);
    fb.value = &b;
    gui_panel *p = gui.panel(0, 0, 32, 24);
    gui_panel_add_item(p, 4, 4, &fa, 0);
    gui_panel_add_item(p, 8, 4, &fb, 0);   // 32 pixels to the right
    gui_panel_create_items(p);
    gui_panel_show(p);
    route(press(3, 40));
    // The second bar starts 32 pixels to the right, so x 35 is over it, though the first still
    // holds the capture.
    route(drag(35, 10));                    // over the second bar
    route(drag(35, 0));
    EXPECT_EQ(b, 40);
    EXPECT_EQ(a, 127);
    // An event without a button ends the drag and is used up by that, so b does not see this wheel
    // step. The next one reaches it and adds 2.
    route(wheel(35, 10, 1));               // still held by the drag? no button: it ends
    EXPECT_EQ(gui_capture, 0);
    EXPECT_EQ(b, 40);
    route(wheel(35, 10, 1));
    EXPECT_EQ(b, 42);
    gui_panel_dispatch(p, gui_msg_free);
}

// Two panels sharing one fader record through instance copies: each keeps
// its own bar, last value and repaint count while both edit one variable.
TEST(gui_values, instance_copies_keep_their_own_state)
{
    gui_fixture gui(256, 192);
    int32_t v = 0;
    gui_rec_fader shared = fader_rec(0, 1, 8, 0, 127);
    shared.value = &v;
    gui_panel *p1 = gui.panel(0, 0, 8, 12);
    gui_panel *p2 = gui.panel(8, 0, 8, 12);
    gui_item *i1 = gui_panel_add_item(p1, 4, 0, &shared, 0);
    // One panel is created and copied before the record is added to the other. The same record
    // passes through creation twice, and the copy keeps what the first pass made.
    gui_panel_create_items(p1);
    gui_panel_make_instance_copies(p1);
    gui_item *i2 = gui_panel_add_item(p2, 4, 0, &shared, 0);
    gui_panel_create_items(p2);
    gui_panel_make_instance_copies(p2);
    // The copy is untyped. The cast holds because both items are of kind 0, whose record is a
    // gui_rec_fader.
    auto copy = [](gui_item *i) { return static_cast<gui_rec_fader *>(i->instance_copy); };
    ASSERT_NE(copy(i1)->bar.pixels, copy(i2)->bar.pixels);
    gui_panel_show(p1);
    gui_panel_show(p2);
    // Two updates run the repaint counts set by showing the panels down to 0.
    gui_update();
    gui_update();
    EXPECT_EQ(copy(i1)->repaint, 0);
    EXPECT_EQ(copy(i2)->repaint, 0);
    // A click at the top of the first panel's bar.
    gui_event = {};
    // Written out instead of calling route, which would add 32 to y as well. The item sits at cell
    // (4, 0), so the bar's top is y 0.
    gui_event.x = 32 + 2;
    gui_event.y = 0;
    gui_event.left_held = gui_event.left_pressed = 1;
    gui_route_mouse();
    gui_event.left_held = 0;
    gui_route_mouse();
    EXPECT_EQ(v, 127);
    // Just the first panel is updated. Its copy takes the new value and starts a repaint count,
    // while the second copy still shows 0, although the shared variable is already 127.
    gui_panel_dispatch(p1, gui_msg_update);
    EXPECT_EQ(copy(i1)->last_shown, 127);
    EXPECT_EQ(copy(i1)->repaint, gui_repaint_count - 1);
    EXPECT_EQ(copy(i2)->last_shown, 0);
    EXPECT_EQ(copy(i2)->repaint, 0);
    EXPECT_EQ(gui.pixel(34, 0), 0xFFFFFFu);
    // The second bar begins at column 8 + 4 = 12, pixel 96. Unlit rows are the grey 0x404040 and
    // lit ones white.
    EXPECT_EQ(gui.pixel(96 + 2, 0), 64 * 0x010101u);
    gui_panel_dispatch(p2, gui_msg_update);
    EXPECT_EQ(copy(i2)->last_shown, 127);
    EXPECT_EQ(gui.pixel(96 + 2, 0), 0xFFFFFFu);
    gui_panel_dispatch(p1, gui_msg_free);
    gui_panel_dispatch(p2, gui_msg_free);
}

TEST(gui_values, the_switched_fader_flips_on_its_label_and_logs_the_switch)
{
    gui_fixture gui(256, 192);
    log_capture log;
    int32_t which = 0, a = 10, b = 90;
    gui_rec_fader fa = fader_rec(0, 1, 8, 0, 127);
    fa.value = &a;
    fa.label = "aaa";
    gui_rec_fader fb = fader_rec(0, 1, 8, 0, 127);
    fb.value = &b;
    fb.label = "bbb";
    gui_rec_switch sw{&fa, &fb, &which, 0};
    gui_panel *p = gui.panel(0, 0, 32, 24);
    gui_panel_add_item(p, 4, 4, &sw, 39);
    gui_panel_create_items(p);
    gui_panel_show(p);
    // The bar is 8 cells high and starts at row 4, which puts the label in row 12.
    EXPECT_EQ(gui.glyph_at(4, 12), 'a');
    // The bar covers rows 0 to 63, so 66 is on the label, where a press flips the switch and
    // leaves both values alone.
    route(press(3, 66));                    // the label, below the bar
    EXPECT_EQ(which, 1);
    EXPECT_TRUE(log.contains("1"));
    EXPECT_EQ(gui.glyph_at(4, 12), 'b');
    route(release(3, 66));
    route(press(3, 0));                     // a press on the bar is the label test's
    route(drag(3, 0));
    // The edit goes to the record that which selects, now the second. The first keeps its 10.
    EXPECT_EQ(b, 127);
    EXPECT_EQ(a, 10);
    gui_capture = 0;
    gui_panel_dispatch(p, gui_msg_free);
}

TEST(gui_values, the_switched_number_flips_on_its_label)
{
    gui_fixture gui(256, 192);
    int32_t which = 0, a = 10, b = 90;
    gui_rec_number na{" first", 0, 99, &a, 0, nullptr, -1};
    gui_rec_number nb{" second", 0, 99, &b, 0, nullptr, -1};
    gui_rec_switch sw{&na, &nb, &which, 0};
    gui_panel *p = gui.panel(0, 0, 32, 24);
    gui_panel_add_item(p, 4, 4, &sw, 40);
    gui_panel_show(p);
    // The number prints as "010", so its second digit stands in column 5. After the flip it is
    // "090" followed by " second", with the 's' in column 8.
    EXPECT_EQ(gui.glyph_at(5, 4), '1');
    // Three digits take 24 pixels, so x 30 is on the label.
    route(press(30, 3));
    EXPECT_EQ(which, 1);
    EXPECT_EQ(gui.glyph_at(5, 4), '9');
    EXPECT_EQ(gui.glyph_at(8, 4), 's');
    route(release(30, 3));
    route(wheel(3, 3, 1));
    EXPECT_EQ(b, 91);
    which = 0;                              // switched from outside: redrawn first
    gui_panel_dispatch(p, gui_msg_update);
    EXPECT_EQ(gui.glyph_at(5, 4), '1');
}

}  // namespace

namespace {

TEST(gui_fader, repaints_a_change_on_repaint_count_updates_and_glides)
{
    gui_fixture gui(256, 192);
    int32_t v = 0;
    gui_rec_fader f = fader_rec(0, 1, 8, 0, 100);
    f.value = &v;
    gui_panel *p = gui.panel(0, 0, 32, 24);
    gui_panel_add_item(p, 4, 4, &f, 0);
    gui_panel_create_items(p);
    gui_panel_show(p);
    // A fader repaints for gui_repaint_count updates after a change, and showing counts as one.
    // The updates that follow count it down to 0, where it stays.
    EXPECT_EQ(f.repaint, gui_repaint_count);
    std::vector<int32_t> repaints;
    for (int i = 0; i < 3; i++) {
        gui_panel_dispatch(p, gui_msg_update);
        repaints.push_back(f.repaint);
    }
    EXPECT_EQ(repaints, (std::vector<int32_t>{1, 0, 0}));
    v = 50;                                 // half of 64 rows lit
    gui_panel_dispatch(p, gui_msg_update);
    // The update that notices the change reloads the count and spends one of it at once.
    EXPECT_EQ(f.repaint, gui_repaint_count - 1);
    // 50 of 100 lights the lower 32 rows, so 31 is the last dark row and 32 the first lit one.
    EXPECT_EQ(gui.pixel(item_px, item_px + 31), 64 * 0x010101u);
    EXPECT_EQ(gui.pixel(item_px, item_px + 32), 0xFFFFFFu);
    v = 1000;                               // written past the range: shown full
    gui_panel_dispatch(p, gui_msg_update);
    EXPECT_EQ(gui.pixel(item_px, item_px), 0xFFFFFFu);
    // The range limits what is drawn. The variable itself is not corrected.
    EXPECT_EQ(v, 1000);
    // A glide of 100 ms (50 units of 2 ms) from 0 to 100.
    engine_time = 1000;
    f.glide_active = 1;
    f.glide_start = 1000;
    f.glide_from = 0;
    f.glide_target = 100;
    f.glide_duration = 50;
    // 50 ms are 25 of the 50 units, half way from 0 to 100.
    engine_time = 1050;
    gui_panel_dispatch(p, gui_msg_update);
    EXPECT_EQ(v, 50);
    // 102 ms are 51 units, one past the end. The value is set to the target itself, not to a step
    // beyond it, and the glide switches itself off.
    engine_time = 1102;                     // past the duration: the target, and the end
    gui_panel_dispatch(p, gui_msg_update);
    EXPECT_EQ(v, 100);
    EXPECT_EQ(f.glide_active, 0);
    f.glide_active = 1;
    f.glide_target = 7;
    // No length to divide by: the first update goes straight to the target.
    f.glide_duration = 0;
    gui_panel_dispatch(p, gui_msg_update);
    EXPECT_EQ(v, 7);
    gui_panel_dispatch(p, gui_msg_free);
}

TEST(gui_scope, a_value_of_0_lights_the_middle_row_and_25_scales_fill_the_top_half)
{
    gui_fixture gui(256, 192);
    int32_t v = 0, out = 0;
    gui_rec_scope scope{2, 5, &v, &out, 4, nullptr, {}};
    gui_panel *p = gui.panel(0, 0, 32, 24);
    gui_panel_add_item(p, 4, 4, &scope, 14);
    gui_panel_create_items(p);
    gui_panel_show(p);
    gui_panel_dispatch(p, gui_msg_update);
    // Collects the lit rows of one graph column from the top. The graph is 2 cells wide, so a row
    // is 16 bytes.
    auto column = [&](int32_t x) {
        std::vector<int32_t> lit;
        for (int32_t y = 0; y < 40; y++)
            if (scope.graph.pixels[(size_t)y * 16 + (size_t)x] == 255)
                lit.push_back(y);
        return lit;
    };
    EXPECT_EQ(column(15), (std::vector<int32_t>{20}));
    // 100 over a scale of 4 is 25 rows up from row 20, past the top. Rows 0 to 20 are lit, which
    // makes 21.
    v = 4 * 25;
    gui_panel_dispatch(p, gui_msg_update);
    EXPECT_EQ(column(15).size(), 21u);
    EXPECT_EQ(column(15).front(), 0);
    EXPECT_EQ(column(14), (std::vector<int32_t>{20}));   // scrolled one left
    // The smallest int divided by -1 does not fit an int. The middle row keeps its unlit grey
    // here.
    v = INT32_MIN;
    scope.scale = -1;
    gui_panel_dispatch(p, gui_msg_update);
    EXPECT_EQ(gui.pixel(item_px + 15, item_px + 20), 64 * 0x010101u);
    gui_panel_dispatch(p, gui_msg_free);
}

TEST(gui_pad, markers_out_of_range_are_tested_before_any_conversion)
{
    picture pad{};
    gfx_picture_alloc8(&pad, 53, 20);
    const gui_pad_point range{0, 127, 0, 10};
    gui_pad_marker(&pad, range, 64, 0);     // 52 x 64 / 127 = 26.2
    // The marker's centre is column 26, row 0. Its arms reach two pixels to each side and
    // downwards, and the part above the pad is cut off.
    EXPECT_EQ(pad.pixels[26], 255);
    EXPECT_EQ(pad.pixels[28], 255);
    EXPECT_EQ(pad.pixels[24], 255);
    EXPECT_EQ(pad.pixels[2 * 53 + 26], 255);
    memset(pad.pixels, 0, 53 * 20);
    // Converting a double too large for an int, or a NaN, is undefined, so the range test has to
    // come first. The values 200 and -1.5 convert well but lie outside 0..127, so they draw
    // nothing either.
    for (double x : {1e300, -1e300, std::nan(""), 200.0, -1.5, (double)INT32_MAX})
        gui_pad_marker(&pad, range, x, 5);
    // An x range of 0..0 would be a division by zero.
    gui_pad_marker(&pad, {0, 0, 0, 10}, 0, 5);
    for (int i = 0; i < 53 * 20; i++)
        ASSERT_EQ(pad.pixels[i], 0) << i;
    gfx_picture_release(&pad);
}

TEST(gui_time, prints_the_parts_and_keeps_to_its_bounds)
{
    gui_fixture gui(256, 192);
    int32_t t = 3723456;
    // Static so the lambda can count without a capture, and zeroed in case the test is repeated.
    static int changes;
    changes = 0;
    gui_rec_time rec{&t, "", 1000, -1, 0, [] { changes++; }, nullptr, 0, 0, 0, 0, 0};
    gui_panel *p = gui.panel(0, 0, 32, 24);
    gui_item *item = gui_panel_add_item(p, 4, 4, &rec, 38);
    gui_panel_show(p);
    // "01:02:03.456" is 12 cells of 8 pixels.
    EXPECT_EQ(item->hit_width, 96);
    // 3723456 ms splits into 3600000 + 120000 + 3000 + 456. This first update fills the parts and
    // reports one change, and the next, with the value unchanged, reports none.
    gui_panel_dispatch(p, gui_msg_update);
    EXPECT_EQ(rec.hours, 1);
    EXPECT_EQ(rec.minutes, 2);
    EXPECT_EQ(rec.seconds, 3);
    EXPECT_EQ(rec.milliseconds, 456);
    EXPECT_EQ(gui.glyph_at(4, 4), '0');
    EXPECT_EQ(gui.glyph_at(5, 4), '1');
    EXPECT_EQ(gui.glyph_at(6, 4), ':');
    EXPECT_EQ(gui.glyph_at(12, 4), '.');
    EXPECT_EQ(changes, 1);
    gui_panel_dispatch(p, gui_msg_update);
    EXPECT_EQ(changes, 1);
    t = 5;                                  // below the minimum
    gui_panel_dispatch(p, gui_msg_update);
    // Unlike the fader, this widget writes the limit back into the variable, and reports that as a
    // change.
    EXPECT_EQ(t, 1000);
    EXPECT_EQ(changes, 2);
}

}  // namespace
