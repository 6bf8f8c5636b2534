// The frame page: page tabs and keys, the preview's outline and mouse
// markers, and the status strip.
//
// State: the page and status records below; engine thread only. The level
// view reads out_frame, which the same thread's mixer wrote this turn.
#include "gui/pages/gui_page_frame.h"

#include "core/core_state.h"
#include "core/engine/input.h"
#include "core/engine_clock.h"
#include "core/input_event.h"
#include "core/log.h"
#include "gui/gui.h"
#include "gui/gui_draw.h"
#include "gui/gui_small_font.h"
#include "gui/gui_text.h"
#include "gui/pages/gui_pages.h"
#include "mixer/mixer.h"
#include "show/midi.h"
#include "show/records.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

// Turns tab clicks, keys and periodic callbacks into repaint requests on a few canvases, whose
// paint functions then draw from global GUI, input and frame state. Changing page sets the current
// page and a flag that the next preview paint reads and clears. The status strip works by
// comparison: a key for the list being viewed is checked against the key last drawn, and the view
// is redrawn only when they differ, except for the level view, which is redrawn on every update.
// Views draw into private pictures that are allocated on first paint, merged into one 32-bit
// picture and copied to the GUI.
int32_t gui_page_status_view;
int32_t gui_page_log_scroll;
uint8_t gui_page_preview_repaint;

namespace {

constexpr gui_picbutton_entry tab_entries[9] = {
    {0, 0, 51, 8, ">OUT"},    {56, 0, 108, 8, ">QUA"},  {113, 0, 159, 8, ">MX1"},
    {164, 0, 210, 8, ">MX2"}, {215, 0, 279, 8, ">SR1"}, {284, 0, 348, 8, ">SR2"},
    {353, 0, 417, 8, ">SR3"}, {422, 0, 475, 8, ">SR4"}, {480, 0, 518, 8, ">TOL"},
};
constexpr gui_picbutton_entry status_entries[5] = {
    {0, 0, 32, 6, "ILVL"}, {35, 0, 75, 6, "ITML"}, {79, 0, 109, 6, "IRCD"}, {113, 0, 128, 6, "ILOG"},
    {132, 0, 151, 6, "IMID"},
};

struct rgb {
    uint8_t r, g, b;
};
// Indexed by page. The entry for page 7 is not used for the outline, which the preview paint draws
// there in the colours of pages 1 to 4 instead.
constexpr rgb page_colours[9] = {
    {255, 255, 255}, {192, 0, 0}, {0, 128, 0}, {0, 0, 192}, {255, 255, 255},
    {192, 128, 0},   {128, 128, 128}, {0, 0, 0}, {255, 168, 0},
};
constexpr rgb status_colours[5] = {
    {226, 208, 8}, {101, 138, 0}, {8, 141, 226}, {216, 122, 0}, {182, 23, 105},
};
// Page -> input target whose mouse position input events carry.
constexpr int32_t page_targets[9] = {0, 3, 4, 5, 6, 1, 2, -1, 7};

constexpr int32_t view_width = 152, view_height = 35;
constexpr int32_t marker_width = 11;
constexpr uint32_t marker_clear = 0xFF000000u;

// The level view's tables: 148 columns in pairs of bins, and the byte of a
// bar row (0 top .. 33 bottom) at a bar level (0..33).
struct level_tables {
    std::array<std::array<uint8_t, 2>, 74> columns;
    std::array<std::array<uint8_t, 34>, 34> intensity;
};
constexpr level_tables make_level_tables()
{
    level_tables t{};
    // Spreads 256 bins over 148 columns, so some bins have no column of their own: column 1 shows
    // bin 1, column 2 shows bin 3, and the last, column 147, shows bin 254. The averaging in the
    // level view lets a skipped bin still count through the one before it.
    for (int32_t k = 0; k < 74; k++)
        for (int32_t j = 0; j < 2; j++)
            t.columns[(size_t)k][(size_t)j] = (uint8_t)((2 * k + j) * 256 / 148);
    for (int32_t row = 0; row < 34; row++)
        for (int32_t level = 0; level < 34; level++) {
            // Bars grow from row 33 upwards. Level 0 lights nothing, level 1 lights only row 33,
            // and level 33 lights rows 1 to 33, so row 0 stays unlit at every level.
            bool lit = 33 - row < level;
            // Lit rows fade downwards, from 252 at row 1 to 156 at row 33. Unlit rows form a dim
            // background with a brighter grid line on every eighth row: 0, 8, 16, 24 and 32.
            t.intensity[(size_t)row][(size_t)level] =
                (uint8_t)(lit ? 255 - row * 3 : (row % 8 == 0 ? 40 : 14));
        }
    return t;
}
constexpr level_tables level = make_level_tables();

struct status_state {
    picture grey;               // 8-bit text views
    picture colour;             // 32-bit level view
    picture shown;              // what is copied to the GUI
    int64_t shown_key;          // list head or count last drawn; -1 forces
    std::array<std::array<int32_t, 256>, 3> histogram;
} status = {{}, {}, {}, -1, {}};

// Allocates on first use and does nothing once pixels exist, so every paint can call it. The
// callers test pixels again before using the picture, which covers an allocation that gave none.
void ensure_picture(picture &p, bool wide)
{
    if (p.pixels)
        return;
    if (wide)
        gfx_picture_alloc32(&p, view_width, view_height);
    else
        gfx_picture_alloc8(&p, view_width, view_height);
}

void clear_picture(picture &p)
{
    if (p.pixels)
        memset(p.pixels, 0, (size_t)gfx_picture_bytes(p));
}

// Keeps the newest event of the recorded list (or null) as its identity.
const record_event *newest_event()
{
    const record_event *e = &records_head;
    while (e->next)
        e = e->next;
    return e == &records_head ? nullptr : e;
}

// Gives a cheap identity for what a list view would show, so an update can tell whether a redraw
// is needed without drawing. An empty list gives 0, which differs from the forcing value -1. The
// record case takes records_lock itself, so it must not be called with that lock held.
int64_t view_key(int32_t view)
{
    switch (view) {
    case gui_status_record: {
        std::lock_guard<std::mutex> hold(records_lock);
        const record_event *e = newest_event();
        return e ? (int64_t)e->serial : 0;
    }
    case gui_status_log: {
        log_node *tail = log_tail();
        return tail && tail->prev ? (int64_t)(intptr_t)tail->prev : 0;
    }
    case gui_status_midi:
        return midi_monitor_list.counter;
    default:
        return 0;
    }
}

void restart(gui_rec_canvas &canvas)
{
    canvas.pixel_repaint = gui_repaint_count;
}

void record_view()
{
    if (records_norecord) {
        gui_picture_printf(&status.grey, 200, 40, 20, "RECORD DISABLED");
        return;
    }
    std::lock_guard<std::mutex> hold(records_lock);
    const record_event *e = newest_event();
    // The key is worked out here rather than through view_key, which would lock the same
    // std::mutex a second time on this thread.
    status.shown_key = e ? (int64_t)e->serial : 0;
    int32_t line = 0;
    for (; e && line < 5; e = e->earlier) {
        // Events still ahead of the engine clock and entries without a command are passed over
        // without using up a line, so the five lines are filled from further back.
        if (e->time > engine_time || !e->command)
            continue;
        // Times are milliseconds and the sign is printed apart from the digits: 3725042 becomes
        // 01:02:05.042 and -1500 becomes -00:00:01.500.
        int32_t t = e->time < 0 ? -e->time : e->time;
        char stamp[32];
        snprintf(stamp, sizeof stamp, "%s%02d:%02d:%02d.%03d", e->time < 0 ? "-" : "", t / 3600000,
                 t / 60000 % 60, t / 1000 % 60, t % 1000);
        if (e->argument)
            gui_picture_printf(&status.grey, 200, 0, 28 - 7 * line, "%s,%s,%s", stamp, e->command,
                               e->argument);
        else
            gui_picture_printf(&status.grey, 200, 0, 28 - 7 * line, "%s,%s", stamp, e->command);
        line++;
    }
}

void log_view()
{
    // The key is taken before the lines are fetched. A line logged between the two steps leaves an
    // older key behind, so the next update sees a difference and draws again.
    status.shown_key = view_key(gui_status_log);
    std::vector<std::string> lines = log_recent(gui_page_log_scroll + 5);
    // Asks for five lines more than the scroll offset and skips the offset. The first one shown
    // goes to y 28 and the following ones to 21, 14, 7 and 0; an offset beyond the returned lines
    // shows nothing.
    for (size_t i = (size_t)gui_page_log_scroll, line = 0; i < lines.size() && line < 5; i++, line++)
        gui_font_print(gui_small_font(), &status.grey, 200, 0, 28 - 7 * (int32_t)line, lines[i].c_str());
}

void midi_view()
{
    if (!midi_device_present) {
        gui_picture_printf(&status.grey, 200, 40, 14, "NO MIDI PRESENT");
        return;
    }
    status.shown_key = midi_monitor_list.counter;
    for (int32_t i = 0; i < 5 && i < midi_monitor_list.count && i < midi_monitor_max_lines; i++) {
        const midi_monitor_line &m = midi_monitor_list.lines[i];
        char value[8], name[24];
        snprintf(value, sizeof value, "%d", m.data);
        if (m.translation[0])
            snprintf(name, sizeof name, "%.20s", m.translation);
        else
            snprintf(name, sizeof name, "cc%d", m.controller);
        int32_t y = 28 - 7 * i;
        // Right-aligns the number by starting 6 pixels further left for each character: 127 starts
        // at x 0 and 7 starts at x 12, leaving the name column at 24 free.
        gui_font_print(gui_small_mono_font(), &status.grey, 200, 18 - 6 * (int32_t)strlen(value), y, value);
        gui_font_print(gui_small_font(), &status.grey, 200, 24, y, name);
    }
}

// Page index checked before any table is read with it.
int32_t target_of_page(int32_t page)
{
    return page >= 0 && page <= 8 ? page_targets[page] : -1;
}

// The markers picture is a row of cells 11 pixels wide, one per target, so target 4 is cut from x
// 44. Target must not be negative; callers rule out the -1 of page 7 first.
void marker(int32_t target, int32_t x, int32_t y)
{
    const picture &m = gui_pages_art.markers;
    gui_pages_blit_keyed(&m, marker_width * target, 0, marker_width, m.height, x, y, marker_clear);
}

// Multiplies in 64 bits before dividing, so large coordinates neither overflow nor lose precision
// early: 400 in a width of 800 maps to 320 of 640. A zero or negative source size gives 0 instead
// of a division by zero.
int32_t scaled(int64_t v, int64_t to, int64_t from)
{
    return from > 0 ? (int32_t)(v * to / from) : 0;
}

}  // namespace

gui_rec_picbuttons gui_page_frame_tabs = {9, 3, 3, &gui_pages_art.tabs, 9, 0, gui_page_frame_tab, 0, tab_entries};
gui_rec_picbuttons gui_page_status_icons = {
    5, 0, 4, &gui_pages_art.status, 7, 0, gui_page_frame_status_select, 0, status_entries};
gui_rec_canvas gui_page_frame_preview_canvas = {0, gui_page_frame_preview_paint, nullptr, nullptr, 0};
gui_rec_canvas gui_page_frame_markers_canvas = {0, gui_page_frame_outputs_paint, nullptr,
                                                gui_page_frame_preview_hit, 0};
gui_rec_canvas gui_page_status_canvas = {-1, gui_page_frame_status_paint, nullptr, nullptr, 0};
gui_rec_canvas gui_page_recorder_canvas = {-1, gui_page_frame_recorder_paint, nullptr, nullptr, 0};
static gui_rec_input frame_keys = {gui_page_frame_page_keys, 0};
static gui_rec_callback frame_marker_refresh = {2, gui_page_frame_outputs_update};
// 6 is 2 + 4, the two bit values the handler tells apart: 4 for the wheel and 2 for the check
// whether to redraw.
static gui_rec_callback status_input = {6, gui_page_frame_status_input};

// The tab bar sits under the preview strip of the preview in column 1.
const gui_layout_entry gui_page_frame_layout[] = {
    {7, 0, 0, 0, &gui_page_frame_preview_canvas},
    {20, 0, 0, 0, &frame_keys},
    {7, 0, 0, 0, &gui_page_frame_markers_canvas},
    {12, 0, 0, 0, &frame_marker_refresh},
    {8, 20, 62, 0, &gui_page_frame_tabs},
    {-1, 0, 0, 0, nullptr},
};
const gui_layout_entry gui_page_status_layout[] = {
    {12, 0, 0, 0, &status_input},
    {7, 0, 0, 0, &gui_page_status_canvas},
    {7, 0, 0, 0, &gui_page_recorder_canvas},
    {8, 0, 0, 0, &gui_page_status_icons},
    {-1, 0, 0, 0, nullptr},
};

// A tab outside the bar selects nothing (the table has nine rows).
void gui_page_frame_tab(int32_t index)
{
    if (index < 0 || index > 8)
        return;
    gui_page_current = gui_page_frame_tab_pages[(size_t)index];
    gui_page_preview_repaint = 1;
    restart(gui_page_frame_preview_canvas);
}

void gui_page_frame_page_keys()
{
    if (gui_event.type != gui_event_key)
        return;
    int32_t scan = gui_event.scan;
    int32_t tab = -1;
    bool toggle = scan == 0x29;
    if (gui_event.shift) {
        // With shift held, the nine scans 0x3B to 0x43 map to tabs 0 to 8 in order, so 0x3D picks
        // tab 2. The range keeps the index inside the nine-entry tab table.
        if (scan >= 0x3B && scan <= 0x43)
            tab = scan - 0x3B;
        toggle = toggle || scan == 0x58;
    }
    // Picking the tab already selected changes nothing and causes no repaint. Unlike
    // gui_page_frame_tab, this path also has to move the bar's selection and ask for the bar's
    // repaint itself.
    if (tab >= 0 && tab != gui_page_frame_tabs.selected) {
        gui_page_frame_tabs.selected = tab;
        gui_page_current = gui_page_frame_tab_pages[(size_t)tab];
        gui_page_preview_repaint = 1;
        restart(gui_page_frame_preview_canvas);
        gui_page_frame_tabs.repaint = gui_repaint_count;
    }
    if (toggle) {
        gui_selector_shown = 0;
        gui_hidden = !gui_hidden;
        if (gui_hidden)
            gui_hide_request = gui_repaint_count;
        else
            gui_full_redraw = gui_repaint_count;
    }
}

void gui_page_frame_preview_paint(int32_t x, int32_t y, gui_rec_canvas *)
{
    x += 160 * gui_page_column;
    // The flag is cleared at the end of this paint, so only the first paint after a page change
    // leaves the strip out; later paints copy it again.
    if (!gui_page_preview_repaint) {
        const picture &strip = gui_pages_art.preview_strip;
        gui_copy_rect(&strip, 0, 0, strip.width, strip.height, x, y + 488);
    }
    int32_t page = gui_page_current;
    if (page == 7) {
        // Each border line is drawn twice, the second time starting one pixel further on, so that
        // two colours alternate along it and the four page colours all appear.
        gui_line_dashed(x + 641, y, x + 641, y + 481, 2, 0, 128, 0);
        gui_line_dashed(x + 641, y + 1, x + 641, y + 481, 2, 192, 0, 0);
        gui_line_dashed(x + 642, y, x + 642, y + 481, 2, 0, 0, 192);
        gui_line_dashed(x + 642, y + 1, x + 642, y + 481, 2, 255, 255, 255);
        gui_line_dashed(x, y + 481, x + 640, y + 481, 2, 0, 128, 0);
        gui_line_dashed(x + 1, y + 481, x + 640, y + 481, 2, 0, 0, 192);
        gui_line_dashed(x, y + 482, x + 642, y + 482, 2, 192, 0, 0);
        gui_line_dashed(x + 1, y + 482, x + 642, y + 482, 2, 255, 255, 255);
    } else {
        rgb c = page <= 8 ? page_colours[page] : rgb{0, 0, 0};
        gui_line(x + 641, y, x + 641, y + 481, c.r, c.g, c.b);
        gui_line(x + 642, y, x + 642, y + 481, c.r, c.g, c.b);
        gui_line(x, y + 481, x + 640, y + 481, c.r, c.g, c.b);
        gui_line(x, y + 482, x + 642, y + 482, c.r, c.g, c.b);
    }
    gui_page_preview_repaint = 0;
}

void gui_page_frame_outputs_paint(int32_t, int32_t, gui_rec_canvas *)
{
    // The band input_mouse maps clicks through, so a marker sits where a
    // click at it would land.
    int32_t ph = 0, oy = 0;
    input_preview_band(ph, oy);
    int32_t column = 160 * gui_page_column;
    const input_event &in = input_current;
    // The four small previews are 160 x 120 and stacked. The constant 715 - 120 * t gives offsets
    // 360, 240, 120 and 0 for targets 3 to 6, less 5 to centre the marker. This runs before the
    // clip is narrowed, which would otherwise cut these markers off.
    if ((gui_preview_mouse == 2 || gui_marker_state > 9) && gui_channel_previews)
        for (int32_t t = 3; t <= 6; t++)
            marker(t, scaled(in.target_x[t], 160, x_res) - 5,
                   (oy >> 2) + scaled(in.target_y[t], ph >> 2, y_res) - 120 * t + 715);
    int32_t target = target_of_page(gui_page_current);
    // A marker state of target + 10 shows the marker only on the page of that target: page 2 has
    // target 4 and needs 14. Page 7 has target -1, so there the matching state is 9.
    if (gui_preview_mouse == 1 || gui_preview_mouse == 2 ||
        (gui_page_current <= 8 && gui_marker_state == target + 10)) {
        gui_clip = {column, 0, std::min(column + 639, gui_width - 1), std::min(479, gui_height - 1)};
        if (gui_page_current == 7) {
            static constexpr int32_t offsets[6][2] = {{320, 240}, {320, 240}, {320, 240},
                                                      {0, 240},   {0, 0},     {320, 0}};
            // Page 7 shows quarter views, so positions are halved and moved to their quadrant.
            // Targets 0, 1 and 2 share the one at 320, 240. With x_res 800, target 4 at x 400
            // lands at 160, less 5 for the marker's centre.
            for (int32_t t = 0; t < 6; t++)
                marker(t, column + offsets[t][0] + (scaled(in.target_x[t], 640, x_res) >> 1) - 5,
                       (oy >> 1) + offsets[t][1] + (scaled(in.target_y[t], ph, y_res) >> 1) - 5);
        } else if (target >= 0) {
            marker(target, column + scaled(in.target_x[target], 640, x_res) - 5,
                   oy + scaled(in.target_y[target], ph, y_res) - 5);
        }
    }
    // Opens the shared clip again to the whole GUI; without this, later drawing would stay cut to
    // the preview area.
    gui_clip = {0, 0, gui_width - 1, gui_height - 1};
}

void gui_page_frame_preview_hit(int32_t x, int32_t y, gui_rec_canvas *)
{
    int32_t px = gui_event.x + x, py = gui_event.y + y;
    int32_t left = 160 * gui_page_column;
    // Capture is released before the area test, so letting go of the buttons outside the preview
    // still ends a drag that began inside it.
    if (!gui_event.left_held && !gui_event.right_held)
        gui_capture = 0;
    if (px < left || px > left + 639 || py < 0 || py > 479 || gui_subpanel_open)
        return;
    restart(gui_page_frame_markers_canvas);
    if (gui_event.left_pressed || gui_event.right_pressed)
        gui_capture = 1;
}

void gui_page_frame_outputs_update(uint8_t, gui_rec_callback *)
{
    if (gui_preview_mouse)
        restart(gui_page_frame_markers_canvas);
}

void gui_page_frame_status_select(int32_t index)
{
    gui_page_status_view = index;
    restart(gui_page_status_canvas);
    restart(gui_page_recorder_canvas);
    // Keys of different views can be equal, for example 0 for both an empty record list and an
    // empty log, so the old key must not survive a change of view.
    status.shown_key = -1;
}

void gui_page_frame_status_input(uint8_t bit, gui_rec_callback *)
{
    if (bit == 4) {
        if (gui_page_status_view == gui_status_log && gui_event.wheel) {
            // One wheel step moves one line, or five with ctrl, and the offset stops at 0.
            // Resetting the key makes the next call with bit 2 redraw, since scrolling alone does
            // not change the list's key.
            gui_page_log_scroll = std::max(0, gui_page_log_scroll + gui_event.wheel * (gui_event.ctrl ? 5 : 1));
            status.shown_key = -1;
        }
        return;
    }
    if (bit != 2)
        return;
    switch (gui_page_status_view) {
    case gui_status_level:
        restart(gui_page_recorder_canvas);
        break;
    case gui_status_record:
    case gui_status_log:
    case gui_status_midi:
        if (view_key(gui_page_status_view) != status.shown_key)
            restart(gui_page_recorder_canvas);
        break;
    default:
        break;
    }
}

void gui_page_frame_status_paint(int32_t x, int32_t y, gui_rec_canvas *)
{
    int32_t v = gui_page_status_view;
    rgb c = v >= 0 && v <= 4 ? status_colours[v] : rgb{255, 255, 255};
    gui_line(x, y + 4, x + 151, y + 4, c.r, c.g, c.b);
    gui_line(x, y + 47, x + 151, y + 47, c.r, c.g, c.b);
    gui_line(x, y + 4, x, y + 47, c.r, c.g, c.b);
    gui_line(x + 151, y + 4, x + 151, y + 47, c.r, c.g, c.b);
    gui_dirty_add(x, y + 4, 151, 43);
    // The 3 x 7 piece at x 32 of the icon picture, the gap between its first two icons, is reused
    // to fill the four gaps between the five icons. It is copied after the border so that it
    // covers the top line there.
    for (int32_t sx : {32, 76, 110, 129})
        gui_copy_rect(&gui_pages_art.status, 32, 0, 3, 7, x + sx, y + 4);
}

void gui_page_frame_recorder_paint(int32_t x, int32_t y, gui_rec_canvas *)
{
    ensure_picture(status.grey, false);
    ensure_picture(status.colour, true);
    ensure_picture(status.shown, true);
    bool level_view = gui_page_status_view == gui_status_level;
    // The views only add to their picture, so it has to be emptied first or old text would show
    // through. This must follow the allocation above and come before the view draws.
    clear_picture(level_view ? status.colour : status.grey);
    switch (gui_page_status_view) {
    case gui_status_level:
        gui_page_frame_level_view(static_cast<const uint32_t *>(out_frame), x_res, y_res);
        break;
    case gui_status_record:
        record_view();
        break;
    case gui_status_log:
        log_view();
        break;
    case gui_status_midi:
        midi_view();
        break;
    default:
        break;
    }
    if (!status.shown.pixels)
        return;
    // Both pictures are walked as one run of 152 * 35 pixels, which relies on rows without
    // padding.
    auto *out = reinterpret_cast<uint32_t *>(status.shown.pixels);
    const size_t n = (size_t)view_width * view_height;
    if (level_view && status.colour.pixels)
        memcpy(out, status.colour.pixels, n * 4);
    else if (status.grey.pixels)
        for (size_t i = 0; i < n; i++)
            out[i] = status.grey.pixels[i] * 0x010101u;
    gui_copy_rect(&status.shown, 0, 0, 148, 35, x + 2, y + 12);
}

void gui_page_frame_level_view(const uint32_t *frame, int32_t width, int32_t height)
{
    auto &h = status.histogram;
    for (auto &c : h)
        c.fill(0);
    if (frame && width > 0 && height > 0) {
        // One sample every e pixels along every d-th row: at least one
        // pixel apart, and a frame too small for the margin of 2 is sampled
        // from its first pixel.
        const int32_t d = std::max(1, height / 120), e = std::max(1, width / 40);
        // At 640 x 480 the steps are 4 rows and 16 columns, which from the margin of 2 gives 120 *
        // 40 = 4800 samples.
        const int32_t x0 = width > 2 ? 2 : 0, y0 = height > 2 ? 2 : 0;
        for (int32_t y = y0; y < height; y += d)
            for (int32_t x = x0; x < width; x += e) {
                uint32_t p = frame[(size_t)y * (size_t)width + (size_t)x];
                h[0][p & 0xFF]++;
                h[1][(p >> 8) & 0xFF]++;
                h[2][(p >> 16) & 0xFF]++;
            }
    }
    std::array<std::array<uint8_t, 256>, 3> levels{};
    for (size_t c = 0; c < 3; c++) {
        auto &b = h[c];
        // The scale comes from bins 1 to 254, so a large black or white area does not flatten the
        // rest of the graph. If those are all empty, half the sum of the two end bins is used, and
        // at least 1 so that the divisions hold for a missing frame.
        int64_t top = *std::max_element(b.begin() + 1, b.begin() + 255);
        if (top == 0)
            top = std::max<int64_t>(1, ((int64_t)b[0] + b[255]) / 2);
        // The end bins must be capped before the levels are worked out. Bin 254 is averaged with
        // bin 255, and an uncapped value could push a level past 33, the last index of the
        // intensity table.
        b[0] = (int32_t)std::min<int64_t>(b[0], top);
        b[255] = (int32_t)std::min<int64_t>(b[255], top);
        levels[c][0] = (uint8_t)(b[0] * 33 / top);
        // Averages each bin with the next one before scaling to 0..33: counts of 100 and 50 with a
        // top of 200 give 75 * 33 / 200 = 12.
        for (size_t i = 1; i < 255; i++)
            levels[c][i] = (uint8_t)(((int64_t)b[i] + b[i + 1]) / 2 * 33 / top);
        levels[c][255] = (uint8_t)(b[255] * 33 / top);
    }
    if (!status.colour.pixels)
        return;
    auto *out = reinterpret_cast<uint32_t *>(status.colour.pixels);
    for (int32_t row = 0; row < 34; row++)
        for (int32_t col = 0; col < 148; col++) {
            uint8_t bin = level.columns[(size_t)col / 2][(size_t)col % 2];
            const auto &shade = level.intensity[(size_t)row];
            // Each channel goes back to the byte it was read from, so the histogram colours match
            // the frame's own channel order. Only 148 x 34 of the 152 x 35 pixels are written; the
            // rest keep what the caller's clearing left.
            out[(size_t)row * view_width + (size_t)col] = shade[levels[0][bin]] |
                                                          (uint32_t)shade[levels[1][bin]] << 8 |
                                                          (uint32_t)shade[levels[2][bin]] << 16;
        }
}

// Only the colour picture is allocated on demand. The grey one is returned as it is and has no
// pixels until the recorder canvas has been painted. The reference is to the shared record, so its
// pixels are gone after gui_page_frame_release.
const picture &gui_page_status_picture(bool level_view)
{
    if (level_view)
        ensure_picture(status.colour, true);
    return level_view ? status.colour : status.grey;
}

void gui_page_frame_release()
{
    gfx_picture_release(&status.grey);
    gfx_picture_release(&status.colour);
    gfx_picture_release(&status.shown);
    // Forces a redraw at the next update if a list view is showing, and that paint goes through
    // ensure_picture again.
    status.shown_key = -1;
}
