// The text GUI's shared state: the current input event, the GUI's size and
// bitmap, and the positions every widget action works relative to.
//
// Threads: the thread of the loop that owns the screen (the main thread for
// the setup screen, the engine thread for the operator GUI). Nothing here
// is locked.
#pragma once

#include <cstdint>

enum gui_event_type : int32_t {
    gui_event_mouse = 0,
    gui_event_key = 1,
    gui_event_app_command = 3,
    gui_event_char = 4,
};

// The GUI's current input event. During routing x and y are made relative
// to the item being served and restored afterwards.
struct gui_event_record {
    int32_t type;
    int32_t x, y;               // GUI pixels
    uint8_t left_held, right_held;
    uint8_t left_pressed, right_pressed;    // went down with this event
    int32_t wheel;              // signed steps
    uint8_t middle_held;
    int32_t key;                // virtual key
    int32_t scan;
    int32_t command;            // application command
    int32_t character;
    uint8_t ctrl, alt, shift;   // the left-hand keys held
};
extern gui_event_record gui_event;

struct gui_cell_pos {
    int32_t x, y;
};

extern int32_t gui_width, gui_height;       // GUI size in pixels, kept by gui_setup
// The 32-bit bitmap the GUI draws into, gui_width pixels a row; owned by
// the window surface that presents it.
extern uint32_t *gui_bitmap;
extern gui_cell_pos gui_origin;             // absolute cell of the item being served
extern gui_cell_pos gui_extent;             // its panel's size in cells
extern gui_cell_pos gui_pointer;            // the GUI's pointer position
struct gui_clip_rect {
    int32_t x0, y0, x1, y1;                 // inclusive pixels
};
extern gui_clip_rect gui_clip;
extern int32_t gui_repaint_count;           // refreshes a change is rendered (2)

extern uint8_t gui_capture;                 // a handler is dragging
extern int32_t gui_hover_help;              // packed help id under the pointer
extern uint8_t gui_keyboard_grab;           // an input item or text entry wants keys
extern int32_t gui_edit_channel;            // posteffect channel the pages edit

// Clears every record above except gui_width and gui_height.
void gui_state_clear();
