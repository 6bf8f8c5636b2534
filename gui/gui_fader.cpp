/*
 * Shows numbers as bars and lets the mouse change them, with templates doing the shared work and
 * small overloads reaching the value of either record type. The draw action prints the label and
 * arms a repaint count; the bar itself is filled and blitted by later updates until the count runs
 * out. The mouse action over a bar stores a new value, which the next update finds by comparing it
 * with last_shown. The switch and moving-maximum widgets pass their actions on to the plain bar's
 * functions.
 */
#include "gui/gui_fader.h"

#include "core/engine_clock.h"
#include "core/log.h"
#include "gui/gui.h"
#include "gui/gui_draw.h"
#include "gui/gui_text.h"

#include <algorithm>
#include <cstring>

// Threads: the thread that owns the screen.

int32_t gui_clamp_value(int64_t v, int32_t minimum, int32_t maximum)
{
    // std::clamp is undefined when its upper bound is below the lower one, so a reversed range
    // ends here: (5, 10, 3) gives 10.
    if (maximum < minimum)
        return minimum;
    return (int32_t)std::clamp<int64_t>(v, minimum, maximum);
}

namespace {

// Kinds 0 and 31 differ only in how they reach the value.
int32_t value_of(const gui_rec_fader *r) { return *r->value; }
int32_t value_of(const gui_rec_fader_fn *r) { return r->getter(); }
bool bound(const gui_rec_fader *r) { return r->value != nullptr; }
bool bound(const gui_rec_fader_fn *r) { return r->getter && r->setter; }
int32_t cells_of(const gui_rec_fader *r) { return r->label_cells; }
int32_t cells_of(const gui_rec_fader_fn *r) { return gui_text_cells(r->label); }

// The low two bits pick the look; the disabled flag in the top bit drops out, so 0x81 is still
// drawn as horizontal (1).
uint8_t bar_mode(uint8_t mode) { return mode & 3; }

template <typename Rec>
int32_t bar_w(const Rec *r) { return r->width * 8; }
template <typename Rec>
int32_t bar_h(const Rec *r) { return r->height * 8; }

// A bar the fill and the position formulas can work with.
template <typename Rec>
bool bar_valid(const Rec *r)
{
    // Sizes are multiples of 8 pixels, so the size test turns away only a width or height of 0
    // cells.
    return bound(r) && r->maximum > r->minimum && bar_w(r) >= 2 && bar_h(r) >= 2;
}

template <typename Rec>
void bar_make(Rec *r)
{
    const uint8_t mode = bar_mode(r->mode);
    if (mode == gui_fader_no_bar)
        r->bar = {};
    else
        gui_widget_picture(&r->bar, bar_w(r), bar_h(r), mode == gui_fader_painted);
}

// The label below vertical and painted bars, left of horizontal ones; the
// hit box (kind 0 only: kind 31 is given no item).
template <typename Rec>
void bar_label(const Rec *r, gui_item *item)
{
    const uint8_t mode = bar_mode(r->mode);
    const int32_t cells = cells_of(r);
    if (r->label && r->label[0]) {
        if (mode == gui_fader_horizontal)
            gui_print_label(-cells, 0, r->label);
        else if (mode != gui_fader_no_bar)
            gui_print_label(0, r->height, r->label);
    }
    if (item) {
        item->hit_width = bar_w(r);
        // Vertical and painted bars get 8 more pixels for the label row, whether or not there is a
        // label: 10 cells high gives 88.
        item->hit_height = mode == gui_fader_horizontal || mode == gui_fader_no_bar ? bar_h(r) : bar_h(r) + 8;
        item->help_id = gui_help_id(r->help);
    }
}

// Fills an 8-bit bar for value v: from the bottom (vertical) or the left
// (horizontal); the fill is worked out in 64 bits and held to the bar.
template <typename Rec>
void bar_fill(Rec *r, int32_t v)
{
    picture &bar = r->bar;
    if (!bar.pixels || bar.kind != gfx_kind_8bit)
        return;
    const int64_t range = (int64_t)r->maximum - r->minimum;
    const int32_t w = bar.width, h = bar.height;
    if (bar_mode(r->mode) == gui_fader_vertical) {
        // Example: with 0 to 100, h = 80 and v = 25, f is 20, so the upper 60 rows get 64 and the
        // lower 20 get 255. Rows follow each other without gaps, which lets two memsets cover the
        // whole bar.
        const int64_t f = std::clamp<int64_t>(((int64_t)v - r->minimum) * h / range, 0, h);
        const size_t dark = (size_t)(h - f) * (size_t)w;
        memset(bar.pixels, 64, dark);
        memset(bar.pixels + dark, 255, (size_t)f * (size_t)w);
    } else {
        const int64_t f = std::clamp<int64_t>((int64_t)w * ((int64_t)v - r->minimum) / range, 0, w);
        for (int32_t y = 0; y < h; y++) {
            uint8_t *row = bar.pixels + (size_t)y * (size_t)w;
            memset(row, 255, (size_t)f);
            memset(row + f, 64, (size_t)(w - f));
        }
    }
}

template <typename Rec>
void bar_update(Rec *r)
{
    const int32_t v = bound(r) ? value_of(r) : r->last_shown;
    // A change made by any code re-arms the count, so nobody has to tell the bar.
    if (v != r->last_shown)
        r->repaint = gui_repaint_count;
    if (r->repaint <= 0)
        return;
    if (bar_valid(r)) {
        switch (bar_mode(r->mode)) {
        case gui_fader_vertical:
        case gui_fader_horizontal: bar_fill(r, v); break;
        case gui_fader_painted:
            // The callback runs before last_shown is updated, so after a change it first finds the
            // previous value there. Without a callback the bar's present pixels are blitted.
            if (r->paint)
                r->paint(r);
            break;
        default: break;
        }
        if (bar_mode(r->mode) != gui_fader_no_bar)
            gui_blit_picture(&r->bar);
    }
    r->last_shown = v;
    r->repaint--;
}

// Wheel steps are held to a sane count so a step times them stays in 64
// bits whatever the event says.
int64_t wheel_steps() { return std::clamp<int64_t>(gui_event.wheel, -65536, 65536); }

// The pointer's part of the mouse action, after the disabled, capture and
// label steps: a press or drag over the bar, the wheel over it, or a drag
// that left it. True with the value to set.
template <typename Rec>
bool bar_pointer(const Rec *r, int32_t *out)
{
    const uint8_t mode = bar_mode(r->mode);
    // On this early return *out stays unset; callers may read it only after true.
    if (!bar_valid(r) || mode == gui_fader_no_bar)
        return false;
    const bool horizontal = mode == gui_fader_horizontal;
    const int32_t w = bar_w(r), h = bar_h(r), x = gui_event.x, y = gui_event.y;
    const int64_t range = (int64_t)r->maximum - r->minimum;
    // Pixel 0 gives the minimum and pixel w - 1 the maximum, hence the division by w - 1. along_y
    // counts from the bottom: with 0 to 100 and h = 80, row 79 gives 0, row 40 gives 49 and row 0
    // gives 100.
    auto along_x = [&](int64_t px) { return r->minimum + px * range / (w - 1); };
    auto along_y = [&](int64_t py) { return r->minimum + range * (h - py - 1) / (h - 1); };
    int64_t v = value_of(r);
    bool changed = false;
    if (x >= 0 && x < w && y >= 0 && y < h) {
        // Held rather than pressed, so each mouse action during a drag sets the value again. The
        // capture lets the drag go on once the pointer leaves the bar.
        if (gui_event.left_held) {
            v = horizontal ? along_x(x) : along_y(y);
            gui_capture = 1;
            changed = true;
        }
        if (gui_event.wheel != 0) {
            const int64_t pixels = horizontal ? w : h;
            int64_t step = 1;
            // Example: 0 to 999 on a bar 200 pixels wide steps by 1000 / 200 = 5, or 20 with ctrl.
            // Alt forces single steps, and so does a vertical bar with more pixels than values,
            // even with ctrl.
            if (!gui_event.alt && (horizontal || range + 1 >= h))
                step = std::max<int64_t>((range + 1) / pixels, 1) * (gui_event.ctrl ? 4 : 1);
            v = gui_clamp_value(v + step * wheel_steps(), r->minimum, r->maximum);
            changed = true;
        }
    } else if (gui_capture) {
        // Only the bar's own axis counts out here: leaving a horizontal bar upwards still follows
        // x, while passing an end pins the value to that end.
        if (horizontal)
            v = x < 0 ? r->minimum : x >= w ? r->maximum : along_x(x);
        else
            v = y < 0 ? r->maximum : y >= h ? r->minimum : along_y(y);
        changed = true;
    }
    *out = gui_clamp_value(v, r->minimum, r->maximum);
    return changed;
}

template <typename Rec>
bool label_hit(const Rec *r)
{
    const int32_t x = gui_event.x, y = gui_event.y, cells = cells_of(r);
    if (bar_mode(r->mode) == gui_fader_horizontal)
        return x >= -cells * 8 && x < 0 && y >= 0 && y <= 7;
    return x >= 0 && x < cells * 8 && y >= bar_h(r) && y <= bar_h(r) + 7;
}

// Kind 0's glide towards its target, in units of 2 ms.
void glide_step(gui_rec_fader *r)
{
    if (!r->glide_active || !r->value)
        return;
    // Example: from 0 to 50 with a duration of 100, 80 ms in makes elapsed 40 and the value 20.
    const int64_t elapsed = ((int64_t)engine_time - r->glide_start) / 2;
    // A duration of 0 or less jumps straight to the target, which also keeps the division below
    // from dividing by zero.
    if (r->glide_duration <= 0 || elapsed > r->glide_duration) {
        *r->value = r->glide_target;
        r->glide_active = 0;
        return;
    }
    const int64_t v = r->glide_from + elapsed * ((int64_t)r->glide_target - r->glide_from) / r->glide_duration;
    *r->value = (int32_t)v;
}

}  // namespace

void gui_fader_bar_make(gui_rec_fader *record)
{
    // Counted once here; bar_label and label_hit read the stored number, so a label replaced later
    // needs a new count.
    record->label_cells = gui_text_cells(record->label);
    bar_make(record);
}

void gui_fader_bar_free(gui_rec_fader *record)
{
    gfx_picture_release(&record->bar);
}

void gui_fader_get_make(gui_rec_fader_fn *record)
{
    if (record->getter)
        record->last_shown = record->getter();
    bar_make(record);
}

void gui_fader_get_free(gui_rec_fader_fn *record)
{
    gfx_picture_release(&record->bar);
}

void gui_fader_bar_draw(gui_rec_fader *record, gui_item *item)
{
    if (record->value)
        record->last_shown = *record->value;
    // A redraw ends a running glide where it stands; the value does not go on to the target.
    record->glide_active = 0;
    bar_label(record, item);
    record->repaint = gui_repaint_count;
}

int32_t gui_fader_bar_mouse(gui_rec_fader *record, bool label_test)
{
    if (record->mode & gui_fader_disabled)
        return 0;
    // Letting go of the button ends the drag, and this action then does nothing else, not even a
    // wheel step.
    if (gui_capture && !gui_event.left_held) {
        gui_capture = 0;
        return 0;
    }
    // Only a press on the label is the switch's; a press on the bar sets
    // the value as on a plain bar.
    if (label_test && gui_event.left_pressed && label_hit(record))
        return 1;
    int32_t v;
    if (bar_pointer(record, &v))
        *record->value = v;
    return 0;
}

void gui_fader_bar(uint8_t action, void *record, gui_item *item)
{
    auto *rec = static_cast<gui_rec_fader *>(record);
    if (!rec)
        return;
    switch (action) {
    case gui_msg_create: gui_fader_bar_make(rec); break;
    case gui_msg_free: gui_fader_bar_free(rec); break;
    case gui_msg_draw: gui_fader_bar_draw(rec, item); break;
    case gui_msg_update:
        // The glide moves first so that bar_update shows the new value in the same pass.
        glide_step(rec);
        bar_update(rec);
        break;
    case gui_msg_mouse: gui_fader_bar_mouse(rec, false); break;
    default: break;
    }
}

void gui_fader_fn(uint8_t action, void *record, gui_item *item)
{
    auto *rec = static_cast<gui_rec_fader_fn *>(record);
    if (!rec)
        return;
    switch (action) {
    case gui_msg_create: gui_fader_get_make(rec); break;
    case gui_msg_free: gui_fader_get_free(rec); break;
    case gui_msg_draw:
        if (rec->getter)
            rec->last_shown = rec->getter();
        bar_label(rec, item);
        rec->repaint = gui_repaint_count;
        break;
    case gui_msg_update: bar_update(rec); break;
    case gui_msg_mouse: {
        if (rec->mode & gui_fader_disabled)
            break;
        if (gui_capture && !gui_event.left_held) {
            gui_capture = 0;
            break;
        }
        int32_t v;
        // True comes only for a bound record, so the setter is not null here.
        if (bar_pointer(rec, &v))
            rec->setter(v);
        break;
    }
    default: break;
    }
}

void gui_fader_dynmax(uint8_t action, void *record, gui_item *item)
{
    auto *rec = static_cast<gui_rec_dynmax *>(record);
    if (!rec || !rec->record)
        return;
    // The value is not pulled down with a lowered maximum; the fill just stops at a full bar.
    if (rec->maximum)
        static_cast<gui_rec_fader *>(rec->record)->maximum = *rec->maximum;
    gui_fader_bar(action, rec->record, item);
}

void gui_switch_fader(uint8_t action, void *record, gui_item *item)
{
    auto *rec = static_cast<gui_rec_switch *>(record);
    if (!rec || !rec->a || !rec->b || !rec->switch_value)
        return;
    // Looks the variable up at each call, so after the flip below it yields the other bar.
    auto current = [rec] { return static_cast<gui_rec_fader *>(*rec->switch_value == 0 ? rec->a : rec->b); };
    if (action == gui_msg_create || action == gui_msg_free) {
        // Both bars are made and freed together, as either may be shown later.
        gui_fader_bar(action, rec->a, item);
        gui_fader_bar(action, rec->b, item);
        return;
    }
    // Create, free and hide come without a position: no drawing then.
    if (action != gui_msg_create && action != gui_msg_free && action != gui_msg_hide &&
        *rec->switch_value != rec->last_switch) {
        rec->last_switch = *rec->switch_value;
        gui_fader_bar_draw(current(), item);
    }
    switch (action) {
    case gui_msg_draw:
        gui_fader_bar_draw(current(), item);
        rec->last_switch = *rec->switch_value;
        break;
    case gui_msg_update: gui_fader_bar(action, current(), item); break;
    case gui_msg_mouse:
        if (gui_fader_bar_mouse(current(), true)) {
            *rec->switch_value ^= 1;
            engine_log("%d", *rec->switch_value);
            // Recorded now so that the next action does not take this flip for an outside change
            // and draw again.
            rec->last_switch = *rec->switch_value;
            gui_fader_bar_draw(current(), item);
        }
        break;
    default: break;
    }
}
