// The main page: the top strip of the operator GUI with the frame-rate
// graph and readout, the clock, the icons that switch the fixed-step clock,
// the test card and video recording, ask for a snapshot or a state store,
// open the states, sources and about sub-panels, the exit icon with its
// blinking yes/no question, and the tempo controls.
//
// Threads: the engine thread, which updates and routes the GUI; the engine
// variables written here are read by the same thread's loop and frame tick.
#pragma once

#include "gui/gui_canvas.h"
#include "gui/gui_item.h"

#include <cstdint>

extern const gui_layout_entry gui_page_main_layout[];

// The four sub-panels (their items come with their own pages) and their
// flags.
extern gui_panel gui_states_panel, gui_sources_panel, gui_about_panel, gui_extra_panel;
extern uint8_t gui_states_open, gui_sources_open, gui_about_open, gui_extra_open;

extern int32_t gui_fps25_shown, gui_saveavi_shown;
extern int32_t gui_exit_blink_start, gui_exit_dim, gui_exit_fade, gui_exit_fade_step;
extern int32_t saveavi_frames;

// Back to the idle state (tests).
void gui_page_main_reset();

const char *gui_page_main_fps_text(void *user, uint8_t *force);
void gui_page_main_paint(int32_t x, int32_t y, gui_rec_canvas *record);
void gui_page_main_fps(gui_rec_picture *record);
void gui_page_main_video_click(gui_rec_picture *record);
void gui_page_main_video_update(gui_rec_picture *record);
void gui_page_main_monoscope(gui_rec_picture *record);
const char *gui_page_main_clock_text(void *user, uint8_t *force);
void gui_page_main_record_click(gui_rec_picture *record);
void gui_page_main_record_update(gui_rec_picture *record);
const char *gui_page_main_record_counter(void *user, uint8_t *force);
void gui_page_main_snap_click(gui_rec_picture *record);
void gui_page_main_snap_update(gui_rec_picture *record);
void gui_page_main_store_click(gui_rec_picture *record);
void gui_page_main_store_update(gui_rec_picture *record);
void gui_page_main_states(gui_rec_picture *record);
void gui_page_main_sources(gui_rec_picture *record);
void gui_page_main_about(gui_rec_picture *record);
void gui_page_main_keys();
void gui_page_main_exit_click(gui_rec_picture *record);
void gui_page_main_exit_update(gui_rec_picture *record);
const char *gui_page_main_beat_text(void *user, uint8_t *force);
void gui_page_main_beat_click(void *user, gui_rec_dyntext *record, gui_item *item);
const char *gui_page_main_tap_text(void *user, uint8_t *force);
void gui_page_main_tap_click(void *user, gui_rec_dyntext *record, gui_item *item);
