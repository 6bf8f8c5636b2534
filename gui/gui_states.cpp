/*
 * Shows the label of an engine value's current state and steps the value on a click. Draw and
 * update messages read the getter and store the index in the record; update prints only when that
 * index has changed. A click goes through the setter, and the switched kind uses the label test to
 * tell a face flip from a step.
 */
#include "gui/gui_states.h"

#include "gui/gui.h"
#include "gui/gui_text.h"

// Threads: the thread that owns the screen.

static bool in_range(const gui_rec_states *rec, int32_t index)
{
    // Rejects the -1 held before the first draw and whatever index a getter returns beyond the
    // table.
    return rec->entries && index >= 0 && index < rec->count;
}

void gui_multistate(uint8_t action, void *record, gui_item *item)
{
    gui_multistate_test(action, static_cast<gui_rec_states *>(record), item, false);
}

int32_t gui_multistate_test(uint8_t action, gui_rec_states *rec, gui_item *item, bool label_test)
{
    if (!rec || !rec->getter)
        return 0;
    switch (action) {
    case gui_msg_draw:
        rec->current = rec->getter();
        if (in_range(rec, rec->current)) {
            const gui_states_entry &e = rec->entries[rec->current];
            gui_print_label(0, 0, e.label);
            if (item) {
                item->hit_width = gui_text_cells(e.label) * 8;
                item->hit_height = 8;
                item->help_id = gui_help_id(e.help);
            }
        }
        break;
    case gui_msg_update: {
        int32_t now = rec->getter();
        if (now != rec->current) {
            rec->current = now;
            if (in_range(rec, now))
                gui_print_label(0, 0, rec->entries[now].label);
        }
        break;
    }
    case gui_msg_mouse: {
        if (!gui_event.left_pressed || !in_range(rec, rec->current))
            break;
        int32_t cells = gui_text_cells(rec->entries[rec->current].label);
        // With a 10-cell label, x from 0 to 55 returns 1 and 56 to 79 falls through to the step.
        // Labels of three cells or fewer have no such zone.
        if (label_test && gui_event.x >= 0 && gui_event.x < cells * 8 - 24 && gui_event.y >= 0 &&
            gui_event.y <= 7)
            return 1;
        // A current index in range means count is at least 1, so the step
        // never divides by zero; the new index is checked before its help.
        if (!rec->setter || gui_event.x < 0 || gui_event.x >= cells * 8 || gui_event.y < 0 || gui_event.y > 7)
            break;
        // Wraps at the end: state 2 of 3 gives (2 + 1) % 3 = 0. rec->current keeps the old index,
        // so the next update message sees the difference and prints the new label.
        rec->setter((rec->current + 1) % rec->count);
        // Read back because the setter need not have accepted the requested index.
        int32_t now = rec->getter();
        if (item && in_range(rec, now))
            item->help_id = gui_help_id(rec->entries[now].help);
        break;
    }
    default:
        break;
    }
    return 0;
}

void gui_switch_states(uint8_t action, void *record, gui_item *item)
{
    auto *rec = static_cast<gui_rec_states_switch *>(record);
    if (!rec || !rec->a || !rec->b)
        return;
    gui_rec_states *current = rec->face == 0 ? rec->a : rec->b;
    if (action != gui_msg_mouse) {
        gui_multistate_test(action, current, item, false);
        return;
    }
    if (gui_multistate_test(action, current, item, true)) {
        rec->face ^= 1;
        // A full draw, since the other record's index, hit box and help must replace those of the
        // face just left.
        gui_multistate_test(gui_msg_draw, rec->face == 0 ? rec->a : rec->b, item, false);
    }
}
