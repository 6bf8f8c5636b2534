// The mouse on the operator's 640 x 480 layout: the side column of channel
// previews and the main area, mapped onto the eight input targets.
//
// State: the previous pointer and buttons, the drag lock and the preview
// band; the thread that runs the turn.
#include "core/engine/input.h"

#include "core/core_state.h"
#include "core/engine_clock.h"
#include "core/engine/engine_loop.h"
#include "core/engine_settings.h"
#include "core/engine/engine_thread.h"
#include "core/engine/source_registry.h"
#include "mixer/mixer.h"
#include "core/engine/output.h"
#include "gui/gui.h"
#include "gui/gui_item.h"
#include "gui/pages/gui_pages.h"
#include "mixer/fader_maps.h"
#include "mixer/mixer.h"
#include "show/records.h"

#include <algorithm>

static bool mouse_started;
// Clamped positions are never negative, so -1 makes the first call of input_mouse count as a
// change.
static int32_t prev_x = -1, prev_y = -1;
static int32_t prev_left, prev_right, prev_middle;
// Target that holds the drag, or -1 for none. While it is set, a hit on another target is dropped.
static int32_t drag_target = -1;

void input_preview_band(int32_t &height, int32_t &top)
{
    // The frame's aspect in the 640-wide layout, computed without the
    // integer ratio x_res / y_res (zero for portrait frames).
    height = x_res > 0 ? (int32_t)(640LL * y_res / x_res) : 480;
    // The shift rounds down. 1920 x 1080 gives height 360 and top 60; portrait 1080 x 1920 gives
    // 1137 and -329, a band that overhangs the layout at both ends.
    top = (480 - height) >> 1;
}

static int32_t page_target_of(int32_t page)
{
    // Indexed by GUI page. The -1 of page 7 tells input_mouse_area to split the page into
    // quadrants; a page outside 0..8 falls back to target 1.
    static const int32_t page_targets[9] = {0, 3, 4, 5, 6, 1, 2, -1, 7};
    return page >= 0 && page <= 8 ? page_targets[page] : 1;
}

static int32_t scale(int32_t v, int32_t to, int32_t from)
{
    // The product is formed in 64 bits before dividing, and a zero or negative source range yields
    // 0 instead of a division by zero.
    return from > 0 ? (int32_t)((int64_t)v * to / from) : 0;
}

// The side column is tried first and returns even on a miss, so a point between two previews never
// falls through to the page behind it. At 1920 x 1080 a band is 90 high and starts 15 into its
// row: (80, 200) is row 1, target 5, with y = 65 * 1080 / 90 = 780 and x = 960.
input_mouse_hit input_mouse_area(int32_t x, int32_t y, bool loop_started, bool rctrl, bool ralt)
{
    int32_t h, t;
    input_preview_band(h, t);
    int32_t band = std::max(1, h / 4);
    input_mouse_hit hit = {-1, 0, 0};
    if (loop_started && x >= 0 && x <= 159 && y >= 0 && y <= 479) {
        int32_t r = y / 120;
        int32_t band_top = r * 120 + t / 4;
        if (y >= band_top && y < band_top + band)
            hit = {6 - r, scale(x, x_res, 160), scale(y - band_top, y_res, band)};
        return hit;
    }
    int32_t left = gui_page_column * 160;
    if (gui_subpanel_open || x < left || x > left + 639 || y < 0 || y > 479)
        return hit;
    int32_t xr = x - left;
    int32_t target = page_target_of(engine_settings.gui_page);
    // Four half-size pictures share this page, and the modifiers choose which target the lower
    // right one stands for.
    if (target == -1) {
        if (y < 240)
            target = xr < 320 ? 4 : 5;
        else if (xr < 320)
            target = 3;
        else
            target = rctrl ? 2 : ralt ? 1 : 0;
        // Offset and height are halved too: at 1920 x 1080, (480, 300) relative to the page
        // becomes (160, 30) in a 320 x 180 picture, hence (960, 180).
        hit = {target, scale(xr % 320, x_res, 320), scale((y % 240) - t / 2, y_res, std::max(1, h / 2))};
    } else {
        hit = {target, scale(xr, x_res, 640), scale(y - t, y_res, std::max(1, h))};
    }
    // Points above or below the picture stick to its edge: y = 20 with top 60 scales to -120 and
    // becomes 0. The inner max keeps the bounds ordered when a resolution is 0.
    hit.x = std::clamp(hit.x, 0, std::max(0, x_res - 1));
    hit.y = std::clamp(hit.y, 0, std::max(0, y_res - 1));
    return hit;
}

static void mouse_to_gui(int32_t x, int32_t y)
{
    gui_event.type = gui_event_mouse;
    gui_event.x = x;
    gui_event.y = y;
    gui_event.left_held = (uint8_t)mouse_state.left;
    gui_event.right_held = (uint8_t)mouse_state.right;
    gui_event.middle_held = (uint8_t)mouse_state.middle;
    // Presses are edges against the previous state, so this must run before input_mouse stores the
    // new buttons.
    gui_event.left_pressed = mouse_state.left && !prev_left;
    gui_event.right_pressed = mouse_state.right && !prev_right;
    gui_event.wheel = mouse_state.wheel;
    if (gui_selector_shown)
        input_selector_pick();
    else
        gui_route_mouse();
}

static void deliver(const input_mouse_hit &hit)
{
    input_event &ev = input_current;
    int32_t t = hit.target;
    ev.target_x[t] = hit.x;
    ev.target_y[t] = hit.y;
    ev.target_button1[t] = mouse_state.left;
    ev.target_button2[t] = (uint8_t)mouse_state.right;
    if (mouse_state.wheel)
        ev.target_wheel[t] = mouse_state.wheel;
    // Only a change of the middle button is recorded, while the held state below is written on
    // every delivery.
    if (mouse_state.middle != prev_middle)
        records_add_event(engine_time, "mouse_wheel_button", mouse_state.middle ? "1" : "0", 1);
    ev.target_wheel_button[t] = (uint8_t)mouse_state.middle;
    ev.type = input_mouse_event;
    // Takes the target of the open page, not the one hit: the two can differ for a side column
    // preview, and page 7 passes -1.
    records_fill_input_event(ev, page_target_of(engine_settings.gui_page));
    if (t >= 3)
        input_to_target(t);
    else if (t == 1)
        records_fader_param_event();
    else if (t == 2)
        records_fader2_param_event();
    else
        records_fader3_param_event();
    // Cleared once delivered, so the same wheel step is not seen again with the next event.
    ev.target_wheel[t] = 0;
}

void input_mouse()
{
    input_event &ev = input_current;
    if (!mouse_started) {
        mouse_started = true;
        ev.x = x_res / 2;
        ev.y = y_res / 2;
    }
    // Negative coordinates count back from the far edge: with gui_width 640, -10 becomes 630.
    int32_t x = mouse_state.x < 0 ? gui_width + mouse_state.x : mouse_state.x;
    int32_t y = mouse_state.y < 0 ? gui_height + mouse_state.y : mouse_state.y;
    x = std::clamp(x, 0, std::max(0, gui_width - 4));
    y = std::clamp(y, 0, std::max(0, gui_height - 5));

    bool changed = x != prev_x || y != prev_y || mouse_state.wheel || mouse_state.left != prev_left ||
                   mouse_state.right != prev_right || mouse_state.middle != prev_middle;
    // The GUI hears of changes only, whereas the targets below get a delivery on every call that
    // hits one.
    if (changed && engine_settings.gui_visible)
        mouse_to_gui(x, y);

    bool any_button = mouse_state.left || mouse_state.right || mouse_state.middle;
    if (!gui_selector_shown) {
        input_mouse_hit hit = input_mouse_area(x, y, engine_loop_started, ev.rctrl, ev.ralt);
        if (hit.target >= 0 && (drag_target < 0 || drag_target == hit.target)) {
            if (any_button && drag_target < 0)
                drag_target = hit.target;
            deliver(hit);
        }
    }
    // Unlocked after the delivery, so the target that held the drag still receives the released
    // buttons if the pointer is over it.
    if (!any_button)
        drag_target = -1;
    prev_left = mouse_state.left;
    prev_right = mouse_state.right;
    prev_middle = mouse_state.middle;
    prev_x = x;
    prev_y = y;
    mouse_state.wheel = 0;
}

void input_selector_pick()
{
    int32_t columns = gui_width / 128;
    // Scroll position for each of selections 0 to 4, counted in items and kept between calls.
    static int32_t offset[5];
    if (columns <= 0 || x_res <= 0)
        return;
    // One wheel step moves a whole row, or four with shift, and stops at the first item.
    if (input_selection >= 0 && input_selection <= 4 && gui_event.wheel)
        offset[input_selection] =
            std::max(0, offset[input_selection] + gui_event.wheel * columns * (input_current.shift ? 4 : 1));
    if (!gui_event.left_pressed)
        return;
    int32_t row_height = std::max(1, y_res * 128 / x_res);
    int32_t sel = std::clamp(input_selection, 0, 8);
    // With gui_width 640 there are 5 columns, and at 1920 x 1080 rows are 72 high: a click at
    // (300, 150) is column 2, row 2, so item 12 plus the scroll offset.
    int32_t item = gui_event.x / 128 + (sel <= 4 ? offset[sel] : 0) + (gui_event.y / row_height) * columns;
    if (sel >= 5 && sel <= 7) {
        if (item < mixer_fader_map_count)
            mixer_state.fader[sel - 5].map = item;
    } else if (sel <= 4) {
        // Selection 4 shares channel 0 with selection 0 but scrolls on its own offset. Selection 8
        // matches neither branch and picks nothing.
        int32_t channel = sel == 4 ? 0 : sel;
        if (mixer_channels[channel].active)
            input_send_channel(msg_select, channel, false, item);
    }
}
