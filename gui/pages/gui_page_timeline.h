// The timeline page: the show's timeline table as a strip of entries on a
// zoomable time track with the play cursor and the loop markers, the
// buttons that start and stop the timeline, and the preset sub-panel that
// edits the selected entry (time with an optional lock that moves the
// later entries along, cross-fade, type, parameter, active, delete).
//
// Threads: the engine thread, which routes and updates the operator GUI
// and starts the timeline; nothing is locked.
#pragma once

#include "gui/gui_canvas.h"
#include "gui/gui_item.h"
#include "gui/gui_timeline.h"

#include <cstdint>

struct timeline_view_record {
    int32_t selected = -1;          // selected entry, -1 none
    int32_t selected_time = 0;      // ms, edited by the PRESET field
    int32_t selected_xfade_time = 0;
    uint8_t loop = 0;
    int32_t loop_start = 0, loop_end = 0;
    uint8_t lock = 0;
};
extern timeline_view_record timeline_view;

// The view: the cursor is show control's timeline_cursor_time.
extern int32_t timeline_view_scale;     // 16..1,000
extern int32_t timeline_view_position;  // 0..2,048 parts of the duration
extern int32_t timeline_duration_ms;

inline constexpr int32_t timeline_strip_cells = 194;
inline constexpr int32_t timeline_track_pixels = timeline_strip_cells * 8;

extern const gui_layout_entry gui_page_timeline_layout[];
extern const gui_layout_entry gui_page_timeline_preset_layout[];
extern gui_panel gui_timeline_preset_panel;
extern gui_rec_timeline gui_page_timeline_strip;

// Builds the preset sub-panel (which the page embeds) and the page's
// pictures; the release undoes it. Back to the start state with reset.
void gui_page_timeline_build();
void gui_page_timeline_release();
void gui_page_timeline_reset();

// The visible span S and the left edge L (ms).
int64_t gui_page_timeline_span();
int64_t gui_page_timeline_left();

int32_t gui_page_timeline_count();
void gui_page_timeline_get_entry(int32_t index, gui_timeline_entry *out);
void gui_page_timeline_set_time(int32_t index, int32_t ms);
void gui_page_timeline_paint_entry(const gui_timeline_entry *entry, int32_t x, int32_t y);
void gui_page_timeline_select(const gui_timeline_entry *entry);

int32_t gui_page_timeline_cursor_get(int32_t track_width);
void gui_page_timeline_cursor_set(int32_t position, int32_t track_width);
int32_t gui_page_timeline_start_get(int32_t track_width);
void gui_page_timeline_start_set(int32_t position, int32_t track_width);
int32_t gui_page_timeline_end_get(int32_t track_width);
void gui_page_timeline_end_set(int32_t position, int32_t track_width);
// The offset in ms a marker set at `position` of the track gives.
int64_t gui_page_timeline_marker_offset(int32_t position, int32_t track_width);
int32_t gui_page_timeline_marker_position(int64_t ms, int32_t track_width);
int32_t gui_page_timeline_cursor_hit(int32_t position, int32_t unused);
int32_t gui_page_timeline_marker_hit(int32_t position, int32_t unused);
int32_t gui_page_timeline_cursor_grab();
void gui_page_timeline_cursor_paint(int32_t x, int32_t y);
void gui_page_timeline_start_paint(int32_t x, int32_t y);
void gui_page_timeline_end_paint(int32_t x, int32_t y);

int32_t gui_page_timeline_play_enabled(int32_t row);
void gui_page_timeline_play_action(int32_t row);
int32_t gui_page_timeline_get_mute();
void gui_page_timeline_set_mute(int32_t value);
void gui_page_timeline_time_changed();

void gui_page_timeline_prev_next(int32_t button);
void gui_page_timeline_preset_time_changed();
void gui_page_timeline_xfade_time_changed();
int32_t gui_page_timeline_get_xfade();
void gui_page_timeline_set_xfade(int32_t value);
int32_t gui_page_timeline_get_xfade_type();
void gui_page_timeline_set_xfade_type(int32_t value);
int32_t gui_page_timeline_get_param();
void gui_page_timeline_set_param(int32_t value);
int32_t gui_page_timeline_get_active();
void gui_page_timeline_set_active(int32_t value);
void gui_page_timeline_delete();

// The preview row of the timeline panel.
void gui_page_slots_paint_previews(int32_t x, int32_t y, gui_rec_canvas *record);
