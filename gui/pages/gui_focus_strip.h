// The focus strip: one row across the top of the GUI showing where the
// MIDI touch pad and the keys act, the help line of the widget under the
// pointer and a small master fader. A click or the wheel on the key focus
// steps it through the faders and sources.
//
// The help line's texts come from "morphotrack\help\lines.txt" in the
// pack: one text a line, its four-character help id first, a blank, then
// the text (mark-up allowed); empty lines and lines starting with "//" are
// skipped.
//
// Threads: the engine thread (GUI update and routing, and the loader).
#pragma once

#include "gui/gui_canvas.h"
#include "gui/gui_item.h"

#include <cstdint>
#include <string>
#include <vector>

// 7 rows and the end row.
extern const gui_layout_entry gui_focus_strip_layout[];

// The trigger mode and the GUI input block, which own the keys while on:
// the key focus then names them and does not step.
extern uint8_t gui_trigger_mode;
extern uint8_t gui_input_block;

inline constexpr int32_t gui_help_line_length = 96;
struct gui_help_row {
    int32_t id;                 // packed as gui_help_id packs it
    std::string text;
};
extern std::vector<gui_help_row> gui_help_texts;
// Reads the help lines from the pack; false (and an empty table, logged)
// when the file is missing.
bool gui_focus_help_load();
// Forgets the table and the shown help line.
void gui_focus_help_clear();

const char *gui_page_focus_pad_text(void *user, uint8_t *force);
const char *gui_page_focus_key_text(void *user, uint8_t *force);
void gui_page_focus_key_click(void *user, gui_rec_dyntext *record, gui_item *item);
const char *gui_page_focus_help_text(void *user, uint8_t *force);
void gui_page_focus_clear(int32_t column, int32_t row, gui_rec_canvas *record);
