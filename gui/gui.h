// The text GUI, as the engine core's input and display code calls it.
//
// Threads: the thread of the loop that owns the screen (engine thread on
// the full-screen road, main thread in the setup screen).
#pragma once

#include <cstdint>

enum gui_event_type : int32_t {
    gui_event_none = 0,
    gui_event_mouse = 1,
    gui_event_key = 2,
    gui_event_app_command = 3,
};

struct gui_event_record {
    int32_t type;
    int32_t key;
    int32_t scan;
    int32_t command;
    int32_t x, y;
    uint8_t button1, button2, wheel_button;
    uint8_t click1, click2;     // fresh presses
    int32_t wheel;
    uint8_t ctrl, alt, shift;
};
extern gui_event_record gui_event;

extern uint8_t gui_keyboard_grab;       // a text entry has the keyboard
extern uint8_t gui_hidden;              // the operator hid the GUI
extern uint8_t gui_selector_shown;      // the full-screen selector is up
extern uint8_t gui_subpanel_open;
extern uint8_t gui_help_overlay;
extern int32_t gui_snap_indicator;
extern int32_t gui_store_indicator;
extern int32_t gui_page_column;

// Routes gui_event to the widgets.
void gui_route_mouse();
