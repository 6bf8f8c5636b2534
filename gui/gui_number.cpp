/*
 * Prints numbers as text and edits them in place with the wheel or a drag. An edit writes the new
 * value, held to the record's range, without printing it; the updates written out here compare the
 * value with last_shown and reprint on a change. A drag spans many messages: the press sets the
 * global gui_capture and stores the pointer's y, and drag_step then runs until the release. The
 * switched and the dynamic-maximum numbers add no printing of their own but hand a plain number
 * record to the same functions.
 */
#include "gui/gui_number.h"

#include "gui/gui.h"
#include "gui/gui_fader.h"
#include "gui/gui_text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

// Threads: the thread that owns the screen.

namespace {

// With this bound, even four times the steps added to any int32 value fits easily in 64 bits, so
// the sum cannot overflow on its way to gui_clamp_value.
int64_t wheel_steps() { return std::clamp<int64_t>(gui_event.wheel, -65536, 65536); }
int64_t ctrl_times(int64_t n) { return gui_event.ctrl ? n : 1; }

bool over(int32_t x0, int32_t x1)
{
    return gui_event.x >= x0 && gui_event.x <= x1 && gui_event.y >= 0 && gui_event.y <= 7;
}

// A vertical drag of a number: moving up one pixel adds one (four with
// Ctrl). Held by the capture from the press to the release.
void drag_step(int32_t *value, int32_t *drag_y, int32_t minimum, int32_t maximum)
{
    // drag_y follows the pointer, so each message adds only the movement since the last: from 40
    // to 37 adds 3, or 12 with Ctrl. Movement past a limit is not saved up; the first pixel back
    // changes the value again.
    if (gui_event.left_held) {
        *value = gui_clamp_value(*value + ((int64_t)*drag_y - gui_event.y) * ctrl_times(4), minimum, maximum);
        *drag_y = gui_event.y;
    } else {
        gui_capture = 0;
        *drag_y = -1;
    }
}

// Float to int toward zero, NaN as 0 and the ends held to the int range.
int32_t float_int(float f)
{
    if (std::isnan(f))
        return 0;
    // A float cannot hold INT32_MAX exactly, so the test uses the next power of two; converting a
    // value from there on to int would be undefined.
    if (f >= 2147483648.0f)
        return INT32_MAX;
    if (f <= -2147483648.0f)
        return INT32_MIN;
    return (int32_t)f;
}

float float_shown(const gui_rec_float *r, float v)
{
    if (std::isnan(v) || v < r->minimum)
        return r->minimum;
    if (v > r->maximum)
        return r->maximum;
    return v;
}

// last_shown takes the value itself, not the held one printed. Otherwise a value outside the range
// would differ from it on every update and be reprinted each time.
void float_print(gui_rec_float *r)
{
    char text[128];
    gui_float_text(r, *r->value, text, sizeof text);
    gui_printf(0, 0, "%s%s", text, r->label ? r->label : "");
    r->last_shown = *r->value;
}

}  // namespace

void gui_number_draw(gui_rec_number *record, gui_item *item)
{
    if (!record->value)
        return;
    record->last_shown = *record->value;
    // Pads to three digits, so 7 prints as 007. The label starts where the number ended, and a
    // fourth digit moves it right.
    const int32_t n = gui_printf(0, 0, "%03d", record->last_shown);
    gui_print_label(n, 0, record->label);
    if (item) {
        item->help_id = gui_help_id(record->help);
        item->hit_width = (gui_text_cells(record->label) + 3) * 8;
        item->hit_height = 8;
    }
}

int32_t gui_number_mouse(gui_rec_number *record, bool label_test)
{
    int32_t hit = 0;
    // Comes before the check of the value, so a label click is reported even for a record without
    // one.
    if (label_test && gui_event.left_pressed)
        hit = gui_event.x >= 24 && gui_event.x < gui_text_cells(record->label) * 8 + 24 && gui_event.y >= 0 &&
              gui_event.y < 8;
    if (!record->value)
        return hit;
    // The flag does not say who holds it, so this relies on mouse messages reaching only the item
    // that set it.
    if (gui_capture) {
        drag_step(record->value, &record->drag_y, record->minimum, record->maximum);
    } else if (over(0, 24)) {
        if (gui_event.wheel != 0) {
            *record->value = gui_clamp_value(*record->value + wheel_steps() * ctrl_times(4), record->minimum,
                                             record->maximum);
        } else if (gui_event.left_held) {
            gui_capture = 1;
            record->drag_y = gui_event.y;
        }
    }
    return hit;
}

// Kind 1: the update is the dispatcher's own.
void gui_number(uint8_t action, void *record, gui_item *item)
{
    auto *rec = static_cast<gui_rec_number *>(record);
    if (!rec)
        return;
    if (action == gui_msg_draw)
        gui_number_draw(rec, item);
    else if (action == gui_msg_mouse)
        gui_number_mouse(rec, false);
}

void gui_number_dynmax(uint8_t action, void *record, gui_item *item)
{
    auto *rec = static_cast<gui_rec_dynmax *>(record);
    if (!rec || !rec->record)
        return;
    auto *number = static_cast<gui_rec_number *>(rec->record);
    // Copied before each action, so the wheel and drag are held to the current limit. A value
    // already above a lowered maximum is not changed here.
    if (rec->maximum)
        number->maximum = *rec->maximum;
    if (action == gui_msg_update)
        gui_number_update(number);
    else
        gui_number(action, number, item);
}

void gui_switch_number(uint8_t action, void *record, gui_item *item)
{
    auto *rec = static_cast<gui_rec_switch *>(record);
    if (!rec || !rec->a || !rec->b || !rec->switch_value)
        return;
    auto current = [rec] { return static_cast<gui_rec_number *>(*rec->switch_value == 0 ? rec->a : rec->b); };
    // Create, free and hide come without a position: no drawing then.
    if (action != gui_msg_create && action != gui_msg_free && action != gui_msg_hide &&
        *rec->switch_value != rec->last_switch) {
        // The switch was changed from outside. The number is drawn in full, since the two may
        // differ in label, hit box and help.
        rec->last_switch = *rec->switch_value;
        gui_number_draw(current(), item);
    }
    switch (action) {
    case gui_msg_draw:
        gui_number_draw(current(), item);
        rec->last_switch = *rec->switch_value;
        break;
    case gui_msg_update: gui_number_update(current()); break;
    case gui_msg_mouse:
        if (gui_number_mouse(current(), true)) {
            *rec->switch_value ^= 1;
            // Recorded at once, or the next message would take the click for an outside change and
            // draw again. The switch must hold 0 or 1: the flip would turn 2 into 3, which still
            // chooses b.
            rec->last_switch = *rec->switch_value;
            gui_number_draw(current(), item);
        }
        break;
    default: break;
    }
}

void gui_number_fn(uint8_t action, void *record, gui_item *item)
{
    auto *rec = static_cast<gui_rec_number_fn *>(record);
    if (!rec || !rec->getter)
        return;
    switch (action) {
    case gui_msg_draw: {
        rec->last_shown = rec->getter();
        const int32_t n = gui_printf(0, 0, "%03d", rec->last_shown);
        gui_print_label(n, 0, rec->label);
        if (item) {
            item->hit_width = 8 * gui_text_cells(rec->label) + 24;
            item->hit_height = 8;
            item->help_id = gui_help_id(rec->help);
        }
        break;
    }
    case gui_msg_update: {
        const int32_t v = rec->getter();
        if (v != rec->last_shown) {
            gui_printf(0, 0, "%03d", v);
            rec->last_shown = v;
        }
        break;
    }
    case gui_msg_mouse:
        // Without a setter the number is read-only. The result is not printed here; the next
        // update gets it through the getter.
        if (gui_event.wheel != 0 && rec->setter && over(0, 24))
            rec->setter(gui_clamp_value(rec->getter() + wheel_steps() * ctrl_times(4), rec->minimum, rec->maximum));
        break;
    default: break;
    }
}

// The format must hold a single int conversion, as the value is the only argument. The hit box
// follows the cells printed, while the wheel and a press work over rec->digits cells.
void gui_number_fmt(uint8_t action, void *record, gui_item *item)
{
    auto *rec = static_cast<gui_rec_number_fmt *>(record);
    if (!rec || !rec->value || !rec->format)
        return;
    if (action == gui_msg_draw) {
        rec->last_shown = *rec->value;
        // The format is the page's own constant label, never data.
        const int32_t n = gui_printf(0, 0, rec->format, rec->last_shown);
        if (item) {
            item->hit_width = 8 * n;
            item->hit_height = 8;
            item->help_id = gui_help_id(rec->help);
        }
        return;
    }
    if (action != gui_msg_mouse)
        return;
    if (gui_capture) {
        drag_step(rec->value, &rec->drag_y, rec->minimum, rec->maximum);
        return;
    }
    if (!over(0, 8 * rec->digits))
        return;
    if (gui_event.wheel != 0) {
        *rec->value = gui_clamp_value(*rec->value + wheel_steps() * ctrl_times(4), rec->minimum, rec->maximum);
    } else if (gui_event.left_held) {
        gui_capture = 1;
        rec->drag_y = gui_event.y;
    }
}

void gui_float_measure(gui_rec_float *record)
{
    char text[16];
    // A minus sign counts as a character: the range -100 to 100 gives 4, which leaves room for the
    // sign printed with each value.
    const int32_t lo = snprintf(text, sizeof text, "%d", float_int(record->minimum));
    const int32_t hi = snprintf(text, sizeof text, "%d", float_int(record->maximum));
    record->integer_digits = std::max(lo, hi);
    // Decimals until a tenth-power reaches the step; a step of 0, below 0
    // or NaN would never get there, so at most the 8 decimals printed.
    int32_t decimals = 0;
    for (float d = 0.1f; decimals < 8 && d > record->step; d /= 10.0f)
        decimals++;
    record->decimals = decimals;
}

void gui_float_text(const gui_rec_float *record, float value, char *out, size_t size)
{
    const float v = float_shown(record, value);
    const int32_t whole = float_int(v);
    const int32_t width = std::clamp(record->integer_digits, 0, 16);
    char number[40];
    snprintf(number, sizeof number, "%+0*d", width, whole);
    // The whole part loses the sign between -1 and 0: at width 4, -0.5 gives +000, which becomes
    // -000 here.
    if (v < 0)
        number[0] = '-';
    // If the whole part was held to the int range, the difference can reach 1 or more; the
    // fraction is then shown as 0.
    double fraction = std::fabs((double)v - (double)whole);
    if (!(fraction < 1.0))
        fraction = 0;
    char digits[40];
    snprintf(digits, sizeof digits, "%.8f", fraction);
    const char *point = strchr(digits, '.');
    const int32_t decimals = std::clamp(record->decimals, 0, 8);
    // The point is one of the decimals + 1 characters copied, and further digits are cut, not
    // rounded: 1.259 with 2 decimals ends in .25.
    snprintf(out, size, "%s%.*s", number, point ? decimals + 1 : 0, point ? point : "");
}

void gui_float_number(uint8_t action, void *record, gui_item *item)
{
    auto *rec = static_cast<gui_rec_float *>(record);
    if (!rec || !rec->value)
        return;
    switch (action) {
    case gui_msg_draw:
        gui_float_measure(rec);
        float_print(rec);
        break;
    case gui_msg_update:
        if (*rec->value != rec->last_shown || std::isnan(*rec->value) || std::isnan(rec->last_shown))
            float_print(rec);
        break;
    case gui_msg_mouse: {
        if (gui_event.wheel == 0)
            break;
        // Both counts come from the last draw, which must therefore precede the mouse. With 4
        // integer digits and 2 decimals the whole part ends at x 32 and the fraction, point
        // included, at 56.
        const int32_t d = std::clamp(rec->integer_digits, 0, 16), p = std::clamp(rec->decimals, 0, 8);
        const float steps = (float)wheel_steps() * (gui_event.ctrl ? 10.0f : 1.0f);
        if (over(0, 8 * d))
            *rec->value = float_shown(rec, *rec->value + steps);
        if (over(8 * d, 8 * (d + p) + 8))
            *rec->value = float_shown(rec, *rec->value + steps * rec->step);
        break;
    }
    default: break;
    }
}
