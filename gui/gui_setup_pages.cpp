/*
 * Builds the main panel of the setup screen and turns its keys, tabs and buttons into page
 * changes, a start or a question to the user. config_setup_main_panel links the panel and its
 * items; page changes from the keyboard and the tabs then meet in gui_setup_screen_page. That
 * function hides the other page panels and sets the dirty flag and repaint counters that drive the
 * canvas painters. On page 4 the cell painter slides the configuration report up from the bottom,
 * paced by engine_time.
 */
#include "core/core_state.h"
#include "core/engine_clock.h"
#include "core/engine/setup_screen.h"
#include "gfxlib/gfx_load.h"
#include "gui/gui.h"
#include "gui/gui_draw.h"
#include "gui/gui_setup_screen.h"
#include "gui/gui_states.h"
#include "gui/gui_text.h"

#include <cstring>
#include <string_view>

// Main thread: the setup loop's routing and update passes (see the header).
gui_panel setup_main_panel;
picture setup_picture;
// Points at an item of setup_main_panel and is set again at each build, since the build first
// releases the panel.
gui_item *setup_display_item;
gui_panel setup_page_panels[setup_page_count];
setup_page_tabs_record setup_page_tabs = {0, 0, gui_setup_screen_page_tab};
// Set once page 4 has cleared the canvas, so the growing report is not wiped at each step; the
// cell paint of another page resets it.
uint8_t setup_report_cleared;
// Makes the next canvas paint clear the area instead of drawing the frame, so setting it needs at
// least two repaints to get the frame back.
uint8_t setup_frame_dirty;

// The screen list link of SETUP MAIN: one static link, so that building
// the panel again (every gui_setup) never leaves an old one behind.
static gui_screen_link setup_main_link;

static gui_rec_picture setup_picture_record = {&setup_picture, "^HELP^", nullptr, nullptr, 0};
static gui_rec_input setup_input_record = {gui_setup_screen_input, 0};
static const char *credit_text(void *, uint8_t *)
{
    return config_setup_credit_label();
}
static gui_rec_dyntext setup_credit_record = {{}, credit_text, nullptr, nullptr, nullptr, 0};
static const gui_states_entry fullscreen_states[2] = {
    {"fullscreen~166~#05#~160~~161~", "^HELP^"},
    {"fullscreen~166~#01#~162~~163~", "^HELP^"},
};
static gui_rec_states setup_fullscreen_record = {2, -1, gui_setup_screen_get_fullscreen,
                                                 gui_setup_screen_set_fullscreen, fullscreen_states};
static const gui_cycle_entry display_entries[2] = {
    {"#0a#~182~#00#primary display#0a#~182~", "_HELP_"},
    {"secondary display", "_HELP_"},
};
static gui_rec_cycle setup_display_record = {2, &setup_display, -1, display_entries};
static gui_rec_button setup_watch_record = {"#0b#~133~WATCH~134~", gui_setup_screen_watch, "^HELP^"};

static const gui_buttonrow_entry question_entries[3] = {
    {0, 0, "#09#~175~save~181~&~181~exit~134~", "^DESC^"},
    {16, 0, "#09#~175~save~181~&~181~run~134~", "^DESC^"},
    {31, 0, "#09#~175~lose~181~&~181~exit~134~", "^DESC^"},
};
gui_rec_buttonrow setup_question_buttons = {3, gui_setup_screen_question, question_entries};
gui_rec_canvas setup_page_canvas = {0, gui_setup_screen_paint, gui_setup_screen_status_cells, nullptr, 0};

bool setup_credit_season(const std::tm &utc)
{
    // tm_mon counts from 0, so 11 is December; both the 23rd and the 27th are included.
    return utc.tm_mon == 11 && utc.tm_mday >= 23 && utc.tm_mday <= 27;
}

void config_setup_main_panel()
{
    // A repeated build starts by giving up the panel and picture of the one before.
    gui_panel_release(&setup_main_panel);
    gfx_picture_release(&setup_picture);
    setup_main_panel.name = "SETUP MAIN";
    setup_main_panel.x = setup_main_panel.y = 0;
    setup_main_panel.width = 120;
    setup_main_panel.height = 100;
    setup_main_panel.visible = 0;
    setup_main_panel.instance_copies = 0;
    setup_main_panel.before = setup_main_panel.after = nullptr;

    // Walks the pointers themselves, so it stops either at this link or at the null that ends the
    // list. The link is appended only if missing: appending it again while it is last would make
    // it point to itself, and a walk over the list would never end.
    gui_screen_link **at = &gui_screen_list;
    while (*at && *at != &setup_main_link)
        at = &(*at)->next;
    if (!*at) {
        setup_main_link = {&setup_main_panel, nullptr};
        *at = &setup_main_link;
    }

    gfx_picture_load_unscaled("fenwater.tga", &setup_picture);
    gui_panel_add_item(&setup_main_panel, 0, 0, &setup_picture_record, 11);
    gui_panel_add_item(&setup_main_panel, 0, 0, &setup_input_record, 20);
    std::time_t now = std::time(nullptr);
    // Starts zeroed, so if gmtime fails the month reads as January and the credit is left out.
    std::tm utc{};
    if (const std::tm *t = std::gmtime(&now))
        utc = *t;
    if (setup_credit_season(utc))
        gui_panel_add_item(&setup_main_panel, 16, 1, &setup_credit_record, 6);
    gui_panel_add_item(&setup_main_panel, 1, 36, &setup_fullscreen_record, 4);
    setup_display_item = gui_panel_add_item(&setup_main_panel, 98, 36, &setup_display_record, 19);
    gui_panel_add_item(&setup_main_panel, 57, 36, &setup_watch_record, 3);
    gui_panel_show(&setup_main_panel);
}

void gui_setup_screen_watch()
{
    setup_watch();
}

int32_t gui_setup_screen_get_fullscreen()
{
    return setup_fullscreen;
}

void gui_setup_screen_set_fullscreen(int32_t value)
{
    gui_item *item = setup_display_item;
    // The display choice is shown only in fullscreen mode. The item is drawn or hidden only when
    // the mode changes and its visible flag does not match yet; the mode itself is stored even
    // before the item exists.
    if (value != setup_fullscreen && item) {
        if (value && !item->visible) {
            gui_panel_item_dispatch(&setup_main_panel, item, gui_msg_draw);
            item->visible = 1;
        } else if (!value && item->visible) {
            gui_panel_item_dispatch(&setup_main_panel, item, gui_msg_hide);
            item->visible = 0;
        }
    }
    setup_fullscreen = (uint8_t)value;
}

// Alt+F1..F5 choose the pages; -1 would be no page.
static const int8_t fkey_pages[5] = {0, 1, 2, 3, 4};
inline constexpr int32_t scan_esc = 1, scan_f1 = 0x3B, scan_f5 = 0x3F;

void gui_setup_screen_input()
{
    // A widget that holds the mouse capture blocks the keys, so a page cannot change in the middle
    // of a drag.
    if (gui_event.type != gui_event_key || gui_capture)
        return;
    int32_t key = gui_event.key;
    int32_t scan = gui_event.scan;
    bool ctrl = gui_event.ctrl, alt = gui_event.alt;
    // Enter and space are tested before the modifiers, so they also work with Ctrl or Alt held.
    if (key == 13 || key == 32)
        setup_watch();
    if (alt && !ctrl) {
        // The scan codes of F1 to F5 are consecutive, so the difference is the table index: 0x3D
        // gives 2, the third page.
        if (scan >= scan_f1 && scan <= scan_f5 && fkey_pages[scan - scan_f1] >= 0) {
            int32_t page = fkey_pages[scan - scan_f1];
            if (page != setup_page)
                gui_setup_screen_page(page);
            // The key bypasses the tab widget, so the selected tab is set and repainted here;
            // otherwise the old tab would stay marked.
            setup_page_tabs.selected = page;
            setup_page_tabs.repaint = gui_repaint_count;
        }
        return;
    }
    if (ctrl && !alt) {
        if (key == 'R')
            setup_ask(setup_save_run);
        else if (key == 'S')
            setup_ask(setup_save_exit);
        return;
    }
    // Only Ctrl and Alt held together get this far, and that combination does nothing.
    if (ctrl || alt)
        return;
    // Esc depends on the state: with no question open it asks about leaving without saving, and
    // with one open it answers no.
    if (setup_question == setup_no_question) {
        if (scan == scan_esc)
            setup_ask(setup_forget_exit);
        else if (key == 'M')
            midi_reconnect_step = 1;
        return;
    }
    // Clearing bit 0x20 folds ASCII letters to upper case: 'y' is 0x79 and becomes 0x59, 'Y'.
    if ((key & ~0x20) == 'Y')
        setup_answer = setup_yes;
    else if ((key & ~0x20) == 'N' || scan == scan_esc)
        setup_answer = setup_no;
}

void gui_setup_screen_page(int32_t page)
{
    if (page < 0 || page >= setup_page_count)
        return;
    if (page == 4)
        config_check_report();
    setup_page = (uint8_t)page;
    for (int32_t i = 0; i < setup_page_count; i++) {
        gui_panel &p = setup_page_panels[i];
        if (i == page)
            continue;
        p.visible = 0;
        // Old cells are cleared before the new panel is shown below; in the other order the
        // clearing could wipe cells the new page has just drawn.
        if (p.x <= 20 && p.y == 0)
            gui_clear_cells(p.x, p.y, p.width, p.height);
    }
    gui_panel_show(&setup_page_panels[page]);
    setup_frame_dirty = 1;
    setup_page_canvas.cell_repaint = gui_repaint_count;
    // One paint clears the canvas, the next draws the page's frame.
    setup_page_canvas.pixel_repaint = gui_repaint_count;
}

void gui_setup_screen_page_tab(int32_t page)
{
    if (page != setup_page)
        gui_setup_screen_page(page);
}

void gui_setup_screen_question(int32_t index)
{
    // The order must match question_entries, since the button index selects the question: button 1
    // is save and run.
    static const uint8_t questions[3] = {setup_save_exit, setup_save_run, setup_forget_exit};
    if (index >= 0 && index < 3)
        setup_ask(questions[index]);
}

// Cells of the canvas cleared and made to render again.
static void canvas_clear(int32_t x, int32_t y)
{
    // The same area in both units: 120 by 79 cells of 8 pixels are 960 by 632 pixels.
    gui_fill_cells(x, y, 120, 79, ' ', 0);
    gui_dirty_add(8 * x, 8 * y, 960, 632);
}

void gui_setup_screen_status_cells(int32_t x, int32_t y, gui_rec_canvas *record)
{
    if (setup_page != 4) {
        canvas_clear(x, y);
        setup_report_cleared = 0;
        return;
    }
    if (!setup_report_cleared) {
        canvas_clear(x, y);
        setup_report_cleared = 1;
    }
    // The box is n rows high and ends at row 70, so it grows upwards: n = 10 covers rows 61 to 70.
    int32_t n = config_report_reveal;
    gui_cell_pos origin = gui_origin;
    gui_origin = {x, y};
    for (int32_t i = 0; i < n; i++) {
        gui_printf(1, 71 - n + i, "#F7# ~147~| ");
        gui_printf(115, 71 - n + i, "#F7# |~147~ ");
    }
    gui_fill_cells(x + 5, y + 71 - n, 110, n, ' ', 0xF7);
    gui_dirty_add(8 * x + 40, 8 * (y + 71 - n), 880, 8 * n);
    // Three rows fewer than the box, which leaves room above the text; for n up to 3 the count is
    // 0 or negative and no line is drawn.
    config_report_draw(n - 3);
    gui_origin = origin;
    int64_t elapsed = (int64_t)engine_time - config_report_time;
    // One more row every 40 units of time: 0 gives 1 row and 2799 gives 70. After that no further
    // repaint is requested and the animation stops.
    if (elapsed >= 0 && elapsed < 2800) {
        config_report_reveal = (uint8_t)(elapsed / 40 + 1);
        record->cell_repaint = gui_repaint_count;
    }
}

void config_report_draw(int32_t lines)
{
    std::string_view text = config_report_text;
    int32_t s = 2;
    for (int32_t j = 0; j < lines && j < 70 && !text.empty(); j++) {
        size_t end = text.find('\n');
        std::string line(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        // With fewer than 25 errors s grows with each line, so the text is double spaced: for
        // lines = 10 the rows are 60, 62, 64 and so on. From 25 errors on they are 60, 61, 62.
        // Rows past 70 lie below the box and are not printed.
        int32_t r = s + j + 68 - lines;
        if (r < 71)
            gui_printf(4, r, "#F7# %s", line.c_str());
        if (config_report_errors < 25)
            s++;
    }
}
