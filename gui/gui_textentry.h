// The text entry (kind 21): a label and a framed field showing the end of
// a page's text buffer. A click starts an edit, which holds the mouse
// capture and the keyboard until Enter keeps the text or Esc restores it;
// the next text entry update then releases the keyboard and calls the done
// callback.
//
// Threads: the thread that owns the screen.
#pragma once

#include "gui/gui_item.h"

#include <cstdint>

struct gui_rec_textentry {
    const char *label;
    char *text;                 // maximum length + 1 bytes, the page's
    int32_t field_width;        // characters shown
    int32_t maximum_length;
    int32_t style;              // bit 0: background 2 for the field, else 0
    void (*done)();             // may be null
    const char *help;
    char *saved;                // the text when the edit began; made on the first draw
    uint8_t redraw;
    uint8_t label_cells;
};

// Set when an edit ends; the first text entry that updates afterwards
// clears it and calls its own done callback.
extern uint8_t gui_text_entry_done;

void gui_text_entry(uint8_t action, void *record, gui_item *item);
