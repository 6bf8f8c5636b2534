// The setup screen's panel and pages: SETUP MAIN with its picture, the
// full-screen switch, the display selector and WATCH; the keys of the
// screen; five page panels with their canvas (the configuration report on
// page 4, the MIDI monitor on page 2); the question buttons.
//
// Threads: the thread of the setup loop (the main thread).
#pragma once

#include "gfxlib/gfx_picture.h"
#include "gui/gui_button.h"
#include "gui/gui_canvas.h"
#include "gui/gui_item.h"

#include <cstdint>
#include <ctime>

// Builds SETUP MAIN, links it at the end of the screen list and draws it;
// gui_setup calls it last.
void config_setup_main_panel();
extern gui_panel setup_main_panel;
extern picture setup_picture;           // "fenwater.tga"
extern gui_item *setup_display_item;    // the display selector, hidden while windowed
// The credit line stands on the panel from 23 to 27 December (UTC).
bool setup_credit_season(const std::tm &utc);

void gui_setup_screen_input();
void gui_setup_screen_watch();
int32_t gui_setup_screen_get_fullscreen();
void gui_setup_screen_set_fullscreen(int32_t value);

// Pages 0..4; page 2 is the MIDI monitor, page 4 the configuration report.
inline constexpr int setup_page_count = 5;
extern gui_panel setup_page_panels[setup_page_count];
void gui_setup_screen_page(int32_t page);
void gui_setup_screen_page_tab(int32_t page);
// The page tabs: the selected page and the repaints still due. Nothing
// places them: a picture-button strip would show this record.
struct setup_page_tabs_record {
    int32_t selected;
    int32_t repaint;
    void (*callback)(int32_t page);
};
extern setup_page_tabs_record setup_page_tabs;

extern gui_rec_buttonrow setup_question_buttons;
void gui_setup_screen_question(int32_t index);

extern gui_rec_canvas setup_page_canvas;
extern uint8_t setup_report_cleared;
// The clear request: the next paint blacks the canvas out and clears it.
extern uint8_t setup_frame_dirty;
// The boxes the screen lays out for a page's groups of widgets (pixels
// relative to the canvas); a count per page. Counts above setup_box_max
// and line counts above setup_box_lines are cut.
inline constexpr int32_t setup_box_max = 32, setup_box_lines = 9;
struct setup_box {
    int32_t x, y, w, h;
    const picture *title;       // 8-bit, or null
    int32_t line_count;
    int32_t line_y[setup_box_lines];
};
extern setup_box setup_boxes[setup_page_count][setup_box_max];
extern int32_t setup_box_counts[setup_page_count];
// The canvas's pixel paint (gui_setup_frame.cpp): the shown page's
// pattern bands, dividers and boxes, cut to the GUI bitmap.
void gui_setup_screen_paint(int32_t x, int32_t y, gui_rec_canvas *record);
void gui_setup_screen_status_cells(int32_t x, int32_t y, gui_rec_canvas *record);
// Prints the first `lines` lines of the report, rising from the bottom.
void config_report_draw(int32_t lines);

// The MIDI monitor page (gui_setup_midi.cpp).
extern gui_rec_canvas setup_midi_canvas;
extern gui_rec_callback setup_midi_translate_callback;
extern gui_rec_callback setup_midi_reconnect_callback;
extern gui_rec_cycle setup_midi_sync_selector;
void gui_setup_screen_midi_monitor(int32_t x, int32_t y, gui_rec_canvas *record);
void gui_setup_screen_midi_cells(int32_t x, int32_t y, gui_rec_canvas *record);
void gui_setup_screen_midi_translate(uint8_t bit, gui_rec_callback *record);
void gui_setup_screen_midi_reconnect(uint8_t bit, gui_rec_callback *record);
const char *gui_setup_screen_midi_list1_name(int32_t index);
const char *gui_setup_screen_midi_list2_name(int32_t index);
