/*
 * Edits one line of text directly in a page's buffer. A draw measures the label and allocates the
 * undo copy, an update prints the field when redraw is set, and a mouse message either starts an
 * edit or, while gui_capture is set, feeds characters to it. Ending an edit only raises
 * gui_text_entry_done; a later update drops the keyboard grab and calls the done callback, after
 * any pending reprint of its own field.
 */
#include "gui/gui_textentry.h"

#include "core/log.h"
#include "gui/gui.h"
#include "gui/gui_text.h"

#include <algorithm>
#include <cstring>
#include <string>

// Threads: the thread that owns the screen.
uint8_t gui_text_entry_done;

namespace {

enum : int32_t { char_backspace = 8, char_enter = 13, char_escape = 27 };

// Scans the whole buffer, maximum length + 1 bytes, and no further, so a text without a terminator
// counts as maximum length + 1.
int32_t text_length(const gui_rec_textentry *r)
{
    return (int32_t)strnlen(r->text, (size_t)r->maximum_length + 1);
}

void print_field(const gui_rec_textentry *r)
{
    const char k = r->style & 1 ? '2' : '0';
    const int32_t length = text_length(r), width = r->field_width;
    std::string field;
    if (length < width) {
        field.assign(r->text, (size_t)length);
        field += '#';
        field += k;
        field += "c#";
        for (int32_t i = length; i < width; i++)
            field += "~207~";
    } else {
        // A text that fills or exceeds the field shows its last characters: with width 8 and
        // length 11 it starts at character 3, and the left edge becomes glyph 203 instead of 208.
        field.assign(r->text + (length - width), (size_t)width);
    }
    gui_printf(r->label_cells, 0, "#%cc#%s#%c0#%s#%cc#~209~", k, length > width ? "~203~" : "~208~", k,
               field.c_str(), k);
}

void place_cursor(const gui_rec_textentry *r)
{
    // The extra 1 steps over the left edge glyph. With a 6-cell label, width 8 and 3 characters
    // the cursor goes to origin + 10; once the text fills the field it stays at origin + 15, on
    // the right edge.
    gui_text_screen.cursor_column = gui_origin.x + std::min(text_length(r), r->field_width) + r->label_cells + 1;
    gui_text_screen.cursor_row = gui_origin.y;
}

void end_edit()
{
    gui_capture = 0;
    gui_text_screen.cursor_on = 0;
    // A cursor that is on the screen still has to be erased by the refresh, so state 2 asks for
    // that.
    if (gui_text_screen.cursor_state != 0)
        gui_text_screen.cursor_state = 2;
    gui_text_entry_done = 1;
}

// The saved copy holds at most the maximum length: a page text that is
// longer than its record says is cut rather than written past the copy.
void copy_bounded(char *to, const char *from, int32_t maximum)
{
    const size_t n = strnlen(from, (size_t)maximum);
    memcpy(to, from, n);
    to[n] = 0;
}

void edit(gui_rec_textentry *r)
{
    if (gui_event.type != gui_event_char)
        return;
    const int32_t ch = gui_event.character, scan = gui_event.scan;
    int32_t length = text_length(r);
    if (scan >= 2 && scan <= 58 && ch >= 32 && ch <= 127) {
        // Characters the mark-up would read as codes are refused, so the
        // text always prints as itself.
        if (length >= r->maximum_length || ch == '#' || ch == '%' || ch == '^' || ch == '~')
            return;
        // Length is below the maximum here, so the new terminator lands at most on the buffer's
        // last byte.
        r->text[length] = (char)ch;
        r->text[length + 1] = 0;
        r->redraw = 1;
    } else if (ch == char_backspace) {
        if (length == 0)
            return;
        r->text[length - 1] = 0;
        r->redraw = 1;
    } else if (ch == char_enter) {
        end_edit();
    } else if (ch == char_escape) {
        copy_bounded(r->text, r->saved, r->maximum_length);
        r->redraw = 1;
        end_edit();
    }
}

}  // namespace

void gui_text_entry(uint8_t action, void *record, gui_item *item)
{
    auto *r = static_cast<gui_rec_textentry *>(record);
    if (!r || !r->text || r->field_width < 0 || r->maximum_length < 0)
        return;
    switch (action) {
    case gui_msg_draw:
        r->label_cells = (uint8_t)std::clamp(gui_text_cells(r->label), 0, 255);
        gui_print_label(0, 0, r->label);
        // Made once and kept over redraws. Its size comes from maximum_length, as does the size
        // given back on free, so that field must not change in between.
        if (!r->saved)
            r->saved = static_cast<char *>(mem_alloc((size_t)r->maximum_length + 1));
        r->redraw = 1;
        if (item) {
            item->hit_width = (r->label_cells + r->field_width) * 8;
            item->hit_height = 8;
            item->help_id = gui_help_id(r->help);
        }
        break;
    case gui_msg_update:
        if (r->redraw) {
            print_field(r);
            if (gui_capture)
                place_cursor(r);
            r->redraw = 0;
        }
        if (gui_text_entry_done) {
            gui_keyboard_grab = 0;
            gui_text_entry_done = 0;
            if (r->done)
                r->done();
        }
        break;
    case gui_msg_mouse:
        if (gui_capture) {
            edit(r);
            break;
        }
        // Without its saved copy an edit could not be undone: none starts.
        if (!r->saved || gui_event.type != gui_event_mouse || !gui_event.left_pressed || gui_event.x < 0 ||
            gui_event.x > 8 * (r->label_cells + r->field_width) + 31 || gui_event.y < 0 || gui_event.y > 7)
            break;
        copy_bounded(r->saved, r->text, r->maximum_length);
        place_cursor(r);
        gui_text_screen.cursor_on = 1;
        gui_text_screen.cursor_state = 0;
        gui_capture = 1;
        gui_keyboard_grab = 1;
        break;
    case gui_msg_free:
        mem_free(r->saved, (size_t)r->maximum_length + 1);
        r->saved = nullptr;
        break;
    default:
        break;
    }
}
