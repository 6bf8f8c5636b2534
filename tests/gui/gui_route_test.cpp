/*
 * Checks how one mouse or key event travels through the shown panels to their items. Tests hang
 * probes and input items on panels of the fixture, send an event, and compare what the items
 * logged with positions worked out from cells of 8 pixels. Event, capture, keyboard grab and hover
 * help are globals, so each test depends on what the event before it left there. The last test
 * covers the copying of a posteffect set around the widget callbacks.
 */
#include "gui/gui_canvas.h"
#include "gui/gui_item.h"
#include "gui_fixture.h"
#include "posteffects/posteffects.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A kind-12 item that writes down every mouse event it gets and can take
// or give back the capture.
struct probe {
    // Has to stay the first member: seen gets the address of rec and casts it back to the probe
    // around it.
    gui_rec_callback rec{4, seen};
    std::string name;
    std::vector<std::string> *log;
    bool take_capture = false;
    bool release_capture = false;

    static void seen(uint8_t, gui_rec_callback *r)
    {
        // The event is logged before the capture changes, so the event that takes or gives back
        // the capture is in the log too.
        auto *p = reinterpret_cast<probe *>(r);
        p->log->push_back(p->name + "@" + std::to_string(gui_event.x) + "," + std::to_string(gui_event.y));
        if (p->take_capture)
            gui_capture = 1;
        if (p->release_capture)
            gui_capture = 0;
    }
};

std::vector<std::string> calls;

// Items see the pointer relative to their own corner. Item a sits at cell (0+1, 0+1), pixel (8,
// 8), so (20, 10) becomes (12, 2); b sits at pixel (16, 8) and gets (4, 2). The third panel starts
// at pixel 96 and is not hit.
TEST(gui_route, overlapping_panels_are_both_served_in_list_order)
{
    gui_fixture gui;
    calls.clear();
    probe a{.name = "a", .log = &calls}, b{.name = "b", .log = &calls}, c{.name = "c", .log = &calls};
    gui_panel *one = gui.panel(0, 0, 8, 4), *two = gui.panel(2, 1, 8, 4), *far = gui.panel(12, 0, 2, 2);
    gui_panel_add_item(one, 1, 1, &a.rec, 12);
    gui_panel_add_item(two, 0, 0, &b.rec, 12);
    gui_panel_add_item(far, 0, 0, &c.rec, 12);
    // Static because the callbacks are lambdas without captures; it therefore keeps its contents
    // between runs and has to be cleared.
    static std::vector<std::string> order;
    order.clear();
    one->before = [] { order.push_back("before one"); };
    one->after = [] { order.push_back("after one"); };
    gui_fixture::mouse(20, 10);
    EXPECT_EQ(calls, (std::vector<std::string>{"a@12,2", "b@4,2"}));
    EXPECT_EQ(order, (std::vector<std::string>{"before one", "after one"}));
    EXPECT_EQ(gui_event.x, 20);     // restored
    EXPECT_EQ(gui_origin.x, 0);
}

// With the capture set, neither panel bounds nor list order count, and the captured item gets
// offsets that may be negative: (3, 4) less its corner (8, 8) is (-5, -4). The event that releases
// the capture still goes to that item alone; the next one reaches all three again.
TEST(gui_route, a_capture_routes_every_event_to_the_captured_item_alone)
{
    gui_fixture gui;
    calls.clear();
    probe a{.name = "a", .log = &calls}, b{.name = "b", .log = &calls}, c{.name = "c", .log = &calls};
    a.take_capture = true;
    gui_panel *one = gui.panel(0, 0, 8, 4), *two = gui.panel(0, 0, 8, 4);
    gui_panel_add_item(one, 1, 1, &a.rec, 12);
    gui_panel_add_item(one, 2, 2, &b.rec, 12);
    gui_panel_add_item(two, 0, 0, &c.rec, 12);
    gui_fixture::mouse(9, 9, true);
    EXPECT_EQ(calls, (std::vector<std::string>{"a@1,1"}));     // nothing after the capture
    calls.clear();
    a.take_capture = false;
    gui_fixture::mouse(100, 60);        // far outside every panel: still the captured item
    gui_fixture::mouse(3, 4);
    EXPECT_EQ(calls, (std::vector<std::string>{"a@92,52", "a@-5,-4"}));
    a.release_capture = true;
    calls.clear();
    gui_fixture::mouse(3, 4);           // the release goes to it too
    gui_fixture::mouse(20, 20);
    EXPECT_EQ(calls, (std::vector<std::string>{"a@-5,-4", "a@12,12", "b@4,4", "c@20,20"}));
}

// A key event normally goes to the kind-20 item and passes the kind-12 probe by. With the grab it
// is routed like a mouse event: at x = 500 it misses the panel, at (2, 2) both items get it.
TEST(gui_route, keys_go_to_the_input_items_unless_the_keyboard_is_grabbed)
{
    gui_fixture gui;
    static std::vector<int32_t> keys;
    keys.clear();
    calls.clear();
    probe a{.name = "a", .log = &calls};
    gui_rec_input input{[] { keys.push_back(gui_event.key); }, 0};
    gui_panel *p = gui.panel(0, 0, 4, 4);
    gui_panel_add_item(p, 0, 0, &a.rec, 12);
    gui_panel_add_item(p, 1, 1, &input, 20);
    gui_event = {};
    gui_event.type = gui_event_key;
    gui_event.key = 'Q';
    gui_event.x = 500;      // the pointer is not looked at
    gui_route_mouse();
    EXPECT_EQ(keys, (std::vector<int32_t>{'Q'}));
    EXPECT_TRUE(calls.empty());

    gui_keyboard_grab = 1;      // a grabbed keyboard takes the pointer's path
    gui_route_mouse();
    EXPECT_EQ(keys.size(), 1u);
    gui_event.x = 2;
    gui_event.y = 2;
    gui_route_mouse();
    EXPECT_EQ(keys.size(), 2u);
    EXPECT_EQ(calls, (std::vector<std::string>{"a@2,2"}));
}

// The boxes are measured from each item's corner: the first covers x 0 to 16, the second x 8 to
// 16. Each box that is hit overwrites the help id, so the last item in the list decides, even with
// an id of 0.
TEST(gui_route, hover_help_follows_the_hit_boxes_in_item_order)
{
    gui_fixture gui;
    calls.clear();
    probe a{.name = "a", .log = &calls}, b{.name = "b", .log = &calls};
    gui_panel *p = gui.panel(0, 0, 8, 4);
    gui_item *first = gui_panel_add_item(p, 0, 0, &a.rec, 12);
    gui_item *second = gui_panel_add_item(p, 1, 0, &b.rec, 12);
    first->help_id = gui_help_id("HELP");
    first->hit_width = 16;
    first->hit_height = 8;
    second->help_id = 0;
    second->hit_width = 8;
    second->hit_height = 8;
    gui_fixture::mouse(4, 4);
    EXPECT_EQ(gui_hover_help, gui_help_id("HELP"));
    gui_fixture::mouse(12, 8);      // inside both boxes (bounds included): the later 0 wins
    EXPECT_EQ(gui_hover_help, 0);
    gui_hover_help = 5;
    gui_fixture::mouse(60, 30);     // a mouse event resets it
    EXPECT_EQ(gui_hover_help, 0);
}

TEST(gui_route, an_empty_panel_still_runs_its_callbacks)
{
    gui_fixture gui;
    static int runs;
    runs = 0;
    gui_panel *p = gui.panel(0, 0, 4, 4);
    p->before = [] { runs++; };
    p->after = [] { runs++; };
    gui_fixture::mouse(1, 1);
    gui_update();
    // Two calls from the mouse event and two from the update.
    EXPECT_EQ(runs, 4);
}

// Positions add up along the chain: parent (1, 1) plus item (2, 1) puts the child at (3, 2), and
// its own item (2, 1) lands at cell (5, 3), pixel (40, 24). The pointer at (41, 26) therefore
// arrives as (1, 2).
TEST(gui_route, child_panels_sit_at_their_item_and_serve_their_items)
{
    gui_fixture gui;
    calls.clear();
    probe a{.name = "a", .log = &calls};
    gui_panel child{};
    gui_rec_text text{"kid"};
    gui_panel_add_item(&child, 0, 0, &text, 5);
    gui_panel_add_item(&child, 2, 1, &a.rec, 12);
    gui_rec_panelref ref{&child};
    gui_panel *parent = gui.panel(1, 1, 10, 5);
    gui_panel_add_item(parent, 2, 1, &ref, 10);
    gui_panel_show(parent);
    EXPECT_EQ(child.x, 3);
    EXPECT_EQ(child.y, 2);
    EXPECT_EQ(child.width, 10);
    EXPECT_EQ(child.visible, 1);
    EXPECT_EQ(gui.glyph_at(3, 2), 'k');
    gui_fixture::mouse(5 * 8 + 1, 3 * 8 + 2);
    EXPECT_EQ(calls, (std::vector<std::string>{"a@1,2"}));

    a.take_capture = true;
    calls.clear();
    // Pixel (8, 8) is inside the parent but left of and above the child, and still reaches the
    // child's item, as (8 - 40, 8 - 24).
    gui_fixture::mouse(8, 8);
    gui_fixture::mouse(60, 60);     // the child's item holds the capture
    EXPECT_EQ(calls, (std::vector<std::string>{"a@-32,-16", "a@20,36"}));
    // The capture is a global and would otherwise point the next event at an item of this test.
    gui_capture = 0;

    gui_panel_dispatch(parent, gui_msg_hide);
    EXPECT_EQ(child.visible, 0);
    EXPECT_EQ(gui.glyph_at(3, 2), 'k');     // not at the top row: the cells stay
    // The child is a local that the fixture did not create, so its items are released here.
    gui_panel_release(&child);
}

}  // namespace

namespace {

// The edited channel's set is copied to the work set before the callbacks and back after them. The
// work set starts as zeros, so the 42 seen by the callback has to come from the channel, and the 7
// it writes has to end up there.
TEST(gui_route, widgets_edit_the_posteffect_set_of_the_edited_channel)
{
    gui_fixture gui;
    static std::vector<uint8_t> channel_set(posteffect_set_size, 0), work(posteffect_set_size, 0);
    static uint8_t seen_first;
    posteffect_sets[1] = channel_set.data();
    posteffect_work_set = work.data();
    channel_set[0] = 42;
    gui_rec_callback rec{4, [](uint8_t, gui_rec_callback *) {
                             seen_first = posteffect_work_set[0];
                             posteffect_work_set[1] = 7;
                         }};
    gui_panel *p = gui.panel(0, 0, 4, 4);
    gui_panel_add_item(p, 0, 0, &rec, 12);
    gui_edit_channel = 1;
    gui_fixture::mouse(1, 1);
    EXPECT_EQ(seen_first, 42);
    EXPECT_EQ(channel_set[1], 7);
    gui_edit_channel = 9;       // no channel: nothing is copied
    channel_set[1] = 0;
    gui_fixture::mouse(1, 1);
    EXPECT_EQ(channel_set[1], 0);
    // Takes the globals off this test's buffers again.
    posteffect_sets[1] = nullptr;
    posteffect_work_set = nullptr;
}

}  // namespace
