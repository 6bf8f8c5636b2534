/*
 * Shows a caller's millisecond value as separate time parts and steps the part under the pointer
 * with the wheel. The mouse message only writes the stepped value back; the next update sees that
 * it differs from last_shown, bounds it, splits it, prints it and calls changed. A change the
 * caller makes to the value takes the same path.
 */
#include "gui/gui_time.h"

#include "gui/gui.h"
#include "gui/gui_text.h"

#include <algorithm>

// Threads: the thread that owns the screen.

namespace {

int32_t bounded(const gui_rec_time *r, int32_t v)
{
    // The maximum is applied last and wins if the two cross. As -1 means no bound, it cannot serve
    // as a limit itself.
    if (r->minimum != -1 && v < r->minimum)
        v = r->minimum;
    if (r->maximum != -1 && v > r->maximum)
        v = r->maximum;
    return v;
}

// One part carried into the next higher one: below 0 it wraps to top and
// borrows (unless every higher part is 0, when it stays at 0), above top
// it wraps to 0 and carries.
void carry(int32_t &part, int32_t top, int32_t &higher, bool higher_any)
{
    if (part < 0) {
        if (higher_any) {
            part = top;
            higher--;
        } else {
            part = 0;
        }
    } else if (part > top) {
        // The excess is dropped, not carried: 950 ms plus a step of 100 gives 0 ms and one more
        // second, not 50 ms.
        part = 0;
        higher++;
    }
}

}  // namespace

int32_t gui_time_step(const gui_rec_time *record, int32_t value, int32_t x, int32_t steps)
{
    const int32_t v = std::max(value, 0);
    int32_t h = v / 3600000, m = v / 60000 % 60, s = v / 1000 % 60, ms = v % 1000;
    // Only the direction counts; a larger wheel value still moves the part by one step.
    const int32_t d = steps > 0 ? 1 : -1;
    const int32_t ms_step = gui_event.ctrl ? 100 : gui_event.alt ? 10 : 1;
    // Columns follow the printed cells, 8 pixels each; over a separator, such as 16 to 23, no part
    // is stepped.
    if (record->short_form) {
        if (x <= 15)
            s += d;
        else if (x >= 24 && x <= 47)
            ms += d * ms_step;
    } else if (x <= 15) {
        h += d;
    } else if (x >= 24 && x <= 39) {
        m += d;
    } else if (x >= 48 && x <= 63) {
        s += d;
    } else if (x >= 72) {
        ms += d * ms_step;
    }
    // Lowest part first, since each call may push the next part out of range. One millisecond down
    // from 01:00:00.000 makes ms 999 and s -1, then s 59 and m -1, then m 59 and h 0:
    // 00:59:59.999.
    carry(ms, 999, s, s > 0 || m > 0 || h > 0);
    carry(s, 59, m, m > 0 || h > 0);
    carry(m, 59, h, h > 0);
    h = std::clamp(h, 0, 99);
    return bounded(record, h * 3600000 + m * 60000 + s * 1000 + ms);
}

void gui_time_field(uint8_t action, void *record, gui_item *item)
{
    auto *rec = static_cast<gui_rec_time *>(record);
    if (!rec || !rec->value)
        return;
    switch (action) {
    case gui_msg_draw:
        rec->last_shown = -1;
        if (item) {
            item->hit_width = rec->short_form ? 48 : 96;
            item->hit_height = 8;
            item->help_id = gui_help_id(rec->help);
        }
        break;
    case gui_msg_update: {
        if (*rec->value == rec->last_shown)
            break;
        *rec->value = bounded(rec, *rec->value);
        rec->last_shown = *rec->value;
        // Negative times are shown as 0; the value is the caller's.
        const int32_t v = std::max(rec->last_shown, 0);
        rec->hours = v / 3600000;
        rec->minutes = v / 60000 % 60;
        rec->seconds = v / 1000 % 60;
        rec->milliseconds = v % 1000;
        const char *label = rec->label ? rec->label : "";
        if (rec->short_form)
            gui_printf(0, 0, "^+#0a#%02d#00#.#0a#%03d#00#%s", rec->seconds, rec->milliseconds, label);
        else
            gui_printf(0, 0, "^+#0a#%02d#00#:#0a#%02d#00#:#0a#%02d#00#.#0a#%03d#00#%s", rec->hours, rec->minutes,
                       rec->seconds, rec->milliseconds, label);
        if (rec->changed)
            rec->changed();
        break;
    }
    case gui_msg_mouse:
        if (gui_event.wheel != 0 && gui_event.x >= 0 && gui_event.x <= 95 && gui_event.y >= 0 && gui_event.y <= 7)
            *rec->value = gui_time_step(rec, *rec->value, gui_event.x, gui_event.wheel);
        break;
    default: break;
    }
}
