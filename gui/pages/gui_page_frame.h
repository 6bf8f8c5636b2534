// The frame page: nine page tabs with their keys, the outline and mouse
// markers of the 640 x 480 preview, and the status strip with its five
// views (level histogram, timeline, recorded events, log, MIDI).
//
// Threads: the engine thread, which routes and updates the operator GUI.
#pragma once

#include "gui/gui_canvas.h"
#include "gui/gui_icons.h"
#include "gui/gui_item.h"

#include <array>
#include <cstdint>

// Tab index -> page, shared by the tab bar and the keys.
inline constexpr std::array<uint8_t, 9> gui_page_frame_tab_pages = {0, 7, 5, 6, 1, 2, 3, 4, 8};

// The page's layout lists (ended by kind -1): the page itself, and the
// status strip, every entry of which sits at the strip panel's (0, 0).
extern const gui_layout_entry gui_page_frame_layout[];
extern const gui_layout_entry gui_page_status_layout[];

// Records other pages and tests look at.
extern gui_rec_picbuttons gui_page_frame_tabs;
extern gui_rec_picbuttons gui_page_status_icons;
extern gui_rec_canvas gui_page_frame_preview_canvas;
extern gui_rec_canvas gui_page_frame_markers_canvas;
extern gui_rec_canvas gui_page_status_canvas;
extern gui_rec_canvas gui_page_recorder_canvas;

// Status views.
enum gui_status_view : int32_t {
    gui_status_level = 0,
    gui_status_timeline = 1,
    gui_status_record = 2,
    gui_status_log = 3,
    gui_status_midi = 4,
};
extern int32_t gui_page_status_view;
extern int32_t gui_page_log_scroll;
extern uint8_t gui_page_preview_repaint;

void gui_page_frame_tab(int32_t index);
void gui_page_frame_page_keys();
void gui_page_frame_preview_paint(int32_t x, int32_t y, gui_rec_canvas *record);
void gui_page_frame_outputs_paint(int32_t x, int32_t y, gui_rec_canvas *record);
void gui_page_frame_preview_hit(int32_t x, int32_t y, gui_rec_canvas *record);
void gui_page_frame_outputs_update(uint8_t bit, gui_rec_callback *record);
void gui_page_frame_status_select(int32_t index);
void gui_page_frame_status_input(uint8_t bit, gui_rec_callback *record);
void gui_page_frame_status_paint(int32_t x, int32_t y, gui_rec_canvas *record);
void gui_page_frame_recorder_paint(int32_t x, int32_t y, gui_rec_canvas *record);

// The level view's RGB histogram of a frame into the 32-bit view picture
// (152 x 35). Every sample lies inside the frame whatever its size.
void gui_page_frame_level_view(const uint32_t *frame, int32_t width, int32_t height);
// The view pictures (32-bit level view, 8-bit text views) for tests.
const picture &gui_page_status_picture(bool level);

// Frees the status pictures (tests).
void gui_page_frame_release();
