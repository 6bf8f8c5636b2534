/*
 * Shows a window of text labels over a longer list and lets the mouse pick an entry or scroll. The
 * entries array is read two ways: entry i gives the cell position of slot i, while entry first + i
 * gives the label and help shown there. Mouse actions call the setter or move `first`; the update
 * action then brings the screen in line, reprinting just the old and new selection, or all slots
 * when `redraw` is set.
 */
#include "gui/gui_list.h"

#include "gui/gui.h"
#include "gui/gui_text.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

// Threads: the thread that owns the screen.

std::string gui_list_selected_label(const char *label)
{
    // Upper-cases a to z and turns digits into character codes, so "Lfo 1" becomes "LFO ~001~".
    std::string out;
    char mark = 0;              // inside a "~nnn~" or "#bf#" code
    for (const char *c = label ? label : ""; *c; c++) {
        char ch = *c;
        // Codes are copied unchanged up to their closing mark; otherwise the digits of "#3f#"
        // would be converted too.
        if (mark) {
            if (ch == mark)
                mark = 0;
            out += ch;
            continue;
        }
        if ((ch == '~' || ch == '#') && c[1] != ch) {
            mark = ch;
            out += ch;
            continue;
        }
        // A doubled mark is copied as a pair and its second half skipped, so that it does not open
        // a code.
        if ((ch == '~' || ch == '#') && c[1] == ch) {
            out += ch;
            out += *++c;
            continue;
        }
        if (ch >= '0' && ch <= '9') {
            char code[8];
            snprintf(code, sizeof code, "~%03d~", ch == '0' ? 10 : ch - '0');
            out += code;
            continue;
        }
        out += ch >= 'a' && ch <= 'z' ? (char)(ch - 'a' + 'A') : ch;
    }
    return out;
}

namespace {

// Counts slots without regard to `first`, so near the end of the list a slot may have no entry.
// Users of a slot must check its entry index themselves.
int32_t slot_count(const gui_rec_options_scroll *r)
{
    return r->entries ? std::clamp(std::min(r->count, r->rows), 0, r->count) : 0;
}

// The slot showing entry e, or -1 when it is not in the window.
int32_t slot_of(const gui_rec_options_scroll *r, int32_t e)
{
    const int32_t slot = e - r->first;
    return e >= 0 && e < r->count && slot >= 0 && slot < slot_count(r) ? slot : -1;
}

// plain_over_check draws the entry still held in `selected` as unselected, wiping the check glyph
// that mode 0 puts after the label.
void print_slot(const gui_rec_options_scroll *r, int32_t slot, bool plain_over_check = false)
{
    const int32_t e = r->first + slot;
    if (e < 0 || e >= r->count)
        return;
    const gui_scroll_entry &at = r->entries[slot];
    const char *label = r->entries[e].label ? r->entries[e].label : "";
    if (e == r->selected && !plain_over_check) {
        const std::string text = gui_list_selected_label(label);
        if (r->mode == 0)
            gui_printf(at.x, at.y, "#%02x#%s#00#%c", r->selected_colour, text.c_str(), (char)251);
        else
            gui_printf(at.x, at.y, "#%02x#%s", r->selected_colour, text.c_str());
    } else if (plain_over_check && r->mode == 0) {
        // The trailing blank covers the check glyph.
        gui_printf(at.x, at.y, "#%02x#%s ", r->colour, label);
    } else {
        gui_printf(at.x, at.y, "#%02x#%s", r->colour, label);
    }
}

// Empties a slot's cells so the next refresh renders them again.
void clear_slot(const gui_rec_options_scroll *r, int32_t slot)
{
    gui_text_screen_record &s = gui_text_screen;
    if (!s.glyph)
        return;
    const int32_t row = gui_origin.y + r->entries[slot].y, x0 = gui_origin.x + r->entries[slot].x;
    if (row < 0 || row >= s.rows)
        return;
    const int32_t from = std::max(x0, 0), to = std::min(x0 + r->row_width, s.columns);
    for (int32_t c = from; c < to; c++) {
        const size_t i = (size_t)row * (size_t)s.columns + (size_t)c;
        s.glyph[i] = ' ';
        s.colour[i] = 0;
        // The shown values are made to differ from the blank glyph and colour just set.
        s.shown_glyph[i] = 0;
        s.shown_colour[i] = 255;
        s.flags[i] = 0;
    }
    if (to > from)
        gui_dirty_add(from * 8, row * 8, (to - from) * 8, 8);
}

// The target is the label's own cells, not the full row width: a 4-cell label at cell 2 covers x
// from 16 to 47.
bool over_label(const gui_rec_options_scroll *r, int32_t slot)
{
    const int32_t e = r->first + slot;
    if (e < 0 || e >= r->count)
        return false;
    const int32_t x0 = r->entries[slot].x * 8, y0 = r->entries[slot].y * 8;
    const int32_t x1 = x0 + gui_text_cells(r->entries[e].label) * 8;
    return gui_event.x >= x0 && gui_event.x < x1 && gui_event.y >= y0 && gui_event.y <= y0 + 7;
}

void list_wheel(gui_rec_options_scroll *r)
{
    const int32_t rows = slot_count(r);
    // Also keeps the index rows - 1 below from going negative.
    if (r->count <= r->rows || rows <= 0)
        return;
    const gui_scroll_entry &top = r->entries[0], &last = r->entries[rows - 1];
    if (gui_event.x < top.x * 8 || gui_event.x > (last.x + r->row_width) * 8 || gui_event.y < top.y * 8 ||
        gui_event.y > last.y * 8 + 7)
        return;
    const int64_t steps = std::clamp<int64_t>(gui_event.wheel, -65536, 65536);
    // A positive wheel moves towards the start. The end may be overrun by up to wheel_step: with
    // 20 entries, 8 rows and step 3, `first` can go from 12 to 15, leaving three slots empty, but
    // not to 18.
    const int64_t first = r->first - steps * r->wheel_step;
    if (first < 0)
        r->first = 0;
    else if (first + r->rows <= (int64_t)r->count + r->wheel_step)
        r->first = (int32_t)first;
    r->redraw = 1;
}

}  // namespace

void gui_scroll_option_list(uint8_t action, void *record, gui_item *item)
{
    auto *rec = static_cast<gui_rec_options_scroll *>(record);
    if (!rec || !rec->getter || !rec->entries)
        return;
    switch (action) {
    case gui_msg_draw:
        rec->selected = rec->getter();
        for (int32_t i = 0; i < slot_count(rec); i++)
            print_slot(rec, i);
        // Help differs per label, so it is asked for through gui_msg_help.
        if (item)
            item->help_id = -1;
        break;
    case gui_msg_update:
        if (rec->redraw) {
            rec->redraw = 0;
            rec->selected = rec->getter();
            for (int32_t i = 0; i < slot_count(rec); i++) {
                clear_slot(rec, i);
                print_slot(rec, i);
            }
        } else if (rec->getter() != rec->selected) {
            // The old slot is found and reprinted before `selected` is overwritten; a selection
            // scrolled out of the window gives -1 and prints nothing.
            const int32_t old = slot_of(rec, rec->selected);
            if (old >= 0)
                print_slot(rec, old, true);
            rec->selected = rec->getter();
            const int32_t now = slot_of(rec, rec->selected);
            if (now >= 0)
                print_slot(rec, now);
        }
        break;
    case gui_msg_mouse:
        // `selected` is left alone here, so the next update notices the getter's new value and
        // reprints.
        if (gui_event.left_pressed && rec->setter)
            for (int32_t i = 0; i < slot_count(rec); i++)
                if (over_label(rec, i))
                    rec->setter(rec->first + i);
        if (gui_event.wheel != 0)
            list_wheel(rec);
        break;
    case gui_msg_help:
        if (!item)
            break;
        item->help_id = 0;
        for (int32_t i = 0; i < slot_count(rec); i++)
            if (over_label(rec, i))
                item->help_id = gui_help_id(rec->entries[rec->first + i].help);
        break;
    default: break;
    }
}
