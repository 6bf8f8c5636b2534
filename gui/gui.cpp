/*
 * Stores the GUI state that widgets share and resets it in one call, which leaves the size and the
 * bitmap pointer as they were.
 */
#include "gui/gui.h"

// Threads: the thread that owns the screen (see gui.h).
gui_event_record gui_event;
int32_t gui_width, gui_height;
uint32_t *gui_bitmap;
gui_cell_pos gui_origin;
gui_cell_pos gui_extent;
gui_cell_pos gui_pointer;
gui_clip_rect gui_clip;
int32_t gui_repaint_count;
uint8_t gui_capture;
int32_t gui_hover_help;
uint8_t gui_keyboard_grab;
int32_t gui_edit_channel;

// gui_bitmap also survives, so drawing can go on after a reset.
void gui_state_clear()
{
    gui_event = {};
    gui_origin = {};
    gui_extent = {};
    gui_pointer = {};
    gui_clip = {};
    gui_repaint_count = 0;
    gui_capture = 0;
    gui_hover_help = 0;
    gui_keyboard_grab = 0;
    gui_edit_channel = 0;
}
