/*
 * Handles the messages of buttons, button rows and cycle selectors, each handler casting an
 * untyped record to its own kind. Pointer tests use gui_event relative to the item being served,
 * with eight pixels to a text cell. The cycle kinds share one engine: a cycle_ops table tells it
 * how to read, store and label an index. A draw only resets last_shown to -1; the next update
 * message sees the difference and prints. Mouse messages store the new index without printing, so
 * the change also shows at the next update.
 */
#include "gui/gui_button.h"

#include "gui/gui.h"
#include "gui/gui_text.h"

// Threads: the thread that owns the screen.

namespace {

// True only for the event in which the button went down, so holding it doesn't step or fire again.
bool clicked()
{
    return gui_event.left_pressed;
}

// The right edge is exclusive but the bottom edge inclusive, so a one-row text of n cells is
// passed as 0, 8 * n, 0, 7.
bool pointer_in(int32_t x0, int32_t x1_exclusive, int32_t y0, int32_t y1_inclusive)
{
    return gui_event.x >= x0 && gui_event.x < x1_exclusive && gui_event.y >= y0 &&
           gui_event.y <= y1_inclusive;
}

// The cycle display: two arrows around the label; n the label's cells.
void cycle_print(const char *label)
{
    gui_printf(0, 0, "#0a#~17~~181~#00#%s#0a#~181~~16~", label ? label : "");
}
bool in_left_arrow()
{
    return pointer_in(0, 14, 0, 7);
}
bool in_right_arrow(int32_t n)
{
    // With a 5-cell label this covers x 56 to 69, after 16 pixels of left arrow and 40 of label.
    return pointer_in(8 * n + 16, 8 * n + 30, 0, 7);
}
bool in_label(int32_t n)
{
    // Tested for the wheel only, so sharing its last pixel with the right arrow doesn't disturb
    // clicks.
    return pointer_in(16, 8 * n + 17, 0, 7);
}

// Wraps in both directions for steps of any size: index 0 with -1 step of 5 gives -1 % 5 = -1,
// then 4. The count must not be zero, which cycle_mouse ensures.
int32_t step_index(int32_t index, int32_t steps, int32_t count)
{
    int32_t v = (index + steps) % count;
    return v < 0 ? v + count : v;
}

// Arrow clicks: right then left, as a click can only be on one of them.
int32_t arrow_step(int32_t index, int32_t count, int32_t n)
{
    if (in_right_arrow(n))
        index = (index + 1) % count;
    if (in_left_arrow())
        index = index == 0 ? count - 1 : index - 1;
    return index;
}

// The common steps of every cycle kind, over an index read and stored by
// the kind. label(i) gives the text; help(i) is called when the help id
// should follow the index (null: the kind never changes it).
struct cycle_ops {
    // Zero in the tables below; cycle_common fills it in from the record.
    int32_t count;
    int32_t (*read)(void *record);
    void (*store)(void *record, int32_t index);
    const char *(*label)(void *record, int32_t index);
    const char *(*help)(void *record, int32_t index);
    bool wheel_on_first_label;  // kind 24 measures the wheel zone on label 0
    bool help_only_on_change;   // kind 24 updates help only when the index moved
};

// Prints only when the index differs from the one last shown, which also catches a variable
// changed from outside the widget.
void cycle_update(void *record, int32_t *last_shown, const cycle_ops &ops)
{
    int32_t index = ops.read(record);
    if (index == *last_shown)
        return;
    cycle_print(ops.label(record, index));
    *last_shown = index;
}

void cycle_mouse(void *record, gui_item *item, const cycle_ops &ops)
{
    // Keeps a zero count away from the remainders in arrow_step and step_index.
    if (ops.count <= 0)
        return;
    if (clicked()) {
        int32_t index = ops.read(record);
        int32_t n = gui_text_cells(ops.label(record, index));
        // Stays equal to index when the click missed both arrows; nothing is stored then, though
        // help may still be refreshed.
        int32_t next = arrow_step(index, ops.count, n);
        if (next != index)
            ops.store(record, next);
        if (item && ops.help && (!ops.help_only_on_change || next != index))
            item->help_id = gui_help_id(ops.help(record, next));
    }
    if (gui_event.wheel) {
        // Read again, because a click in the same event may just have stored another index.
        int32_t index = ops.read(record);
        int32_t n = gui_text_cells(ops.label(record, ops.wheel_on_first_label ? 0 : index));
        if (in_label(n)) {
            int32_t next = step_index(index, gui_event.wheel, ops.count);
            ops.store(record, next);
            if (item && ops.help && (!ops.help_only_on_change || next != index))
                item->help_id = gui_help_id(ops.help(record, next));
        }
    }
}

void cycle_draw(gui_item *item, const char *first_label, const char *help)
{
    if (!item)
        return;
    // The 32 extra pixels are the two arrows, 16 on each side: a 5-cell label gives 72.
    item->hit_width = 8 * gui_text_cells(first_label) + 32;
    item->hit_height = 8;
    item->help_id = gui_help_id(help);
}

// An index outside the list, or a missing list, yields a static blank entry, so callers can use
// the result without a null check.
const gui_cycle_entry *entry(const gui_cycle_entry *entries, int32_t count, int32_t index)
{
    static const gui_cycle_entry none{"", nullptr};
    return entries && index >= 0 && index < count ? &entries[index] : &none;
}

// Label and help of entry i of the kinds that keep an entry list.
template <typename R>
const char *entry_label(void *r, int32_t i)
{
    auto *c = static_cast<R *>(r);
    return entry(c->entries, c->count, i)->label;
}
template <typename R>
const char *entry_help(void *r, int32_t i)
{
    auto *c = static_cast<R *>(r);
    return entry(c->entries, c->count, i)->help;
}

}  // namespace

void gui_kind_button(uint8_t action, void *record, gui_item *item)
{
    auto *rec = static_cast<gui_rec_button *>(record);
    int32_t cells = gui_text_cells(rec->label);
    if (action == gui_msg_draw) {
        gui_print_label(0, 0, rec->label);
        if (item) {
            item->hit_width = cells * 8;
            item->hit_height = 8;
            item->help_id = gui_help_id(rec->help);
        }
    } else if (action == gui_msg_mouse) {
        if (clicked() && pointer_in(0, cells * 8, 0, 7) && rec->callback)
            rec->callback();
    }
}

void gui_kind_buttonrow(uint8_t action, void *record, gui_item *item)
{
    auto *rec = static_cast<gui_rec_buttonrow *>(record);
    // Entry positions are cells from the item: a 4-cell label at x 3, y 1 is hit at x 24 to 55 and
    // y 8 to 15.
    auto hit = [](const gui_buttonrow_entry &e) {
        int32_t n = gui_text_cells(e.label);
        return pointer_in(8 * e.x, 8 * e.x + 8 * n, 8 * e.y, 8 * e.y + 7);
    };
    switch (action) {
    case gui_msg_draw:
        for (int32_t i = 0; i < rec->count; i++)
            gui_printf(rec->entries[i].x, rec->entries[i].y, "%s", rec->entries[i].label);
        if (item)
            item->help_id = -1;
        break;
    case gui_msg_mouse:
        if (!clicked())
            break;
        // The callback may change the row, so the count is read each time.
        for (int32_t i = 0; i < rec->count; i++)
            if (hit(rec->entries[i]) && rec->callback)
                rec->callback(i);
        break;
    case gui_msg_hide:
        for (int32_t i = 0; i < rec->count; i++) {
            const gui_buttonrow_entry &e = rec->entries[i];
            // The fill takes absolute cells, so the item's origin is added here, unlike in the
            // printing above.
            gui_fill_cells(gui_origin.x + e.x, gui_origin.y + e.y, gui_text_cells(e.label), 1,
                           gui_glyph_empty, 0);
        }
        break;
    case gui_msg_help:
        if (!item)
            break;
        // Remains 0 when the pointer is on none of the buttons; otherwise the first hit wins.
        item->help_id = 0;
        for (int32_t i = 0; i < rec->count; i++)
            if (hit(rec->entries[i])) {
                item->help_id = gui_help_id(rec->entries[i].help);
                break;
            }
        break;
    default:
        break;
    }
}

namespace {

// The index, labels and help of each cycle kind.
const cycle_ops cycle_byte_ops = {
    0,
    [](void *r) { return (int32_t)*static_cast<gui_rec_cycle *>(r)->value; },
    [](void *r, int32_t v) { *static_cast<gui_rec_cycle *>(r)->value = (uint8_t)v; },
    entry_label<gui_rec_cycle>,
    entry_help<gui_rec_cycle>,
    false, false};
// The getter and setter are called unchecked, so a record of this kind must have both.
const cycle_ops cycle_fn_ops = {
    0,
    [](void *r) { return static_cast<gui_rec_cycle_fn *>(r)->getter(); },
    [](void *r, int32_t v) { static_cast<gui_rec_cycle_fn *>(r)->setter(v); },
    entry_label<gui_rec_cycle_fn>,
    entry_help<gui_rec_cycle_fn>,
    true, true};
const cycle_ops cycle_named_ops = {
    0,
    [](void *r) {
        auto *c = static_cast<gui_rec_cycle_named *>(r);
        // The byte variable takes precedence; the getter and setter may be null only when it is
        // set.
        return c->value ? (int32_t)*c->value : c->getter();
    },
    [](void *r, int32_t v) {
        auto *c = static_cast<gui_rec_cycle_named *>(r);
        if (c->value)
            *c->value = (uint8_t)v;
        else
            c->setter(v);
    },
    [](void *r, int32_t i) {
        const char *name = static_cast<gui_rec_cycle_named *>(r)->name(i);
        return name ? name : "";
    },
    nullptr, false, false};
// Each entry points to a label pointer, so a label swapped elsewhere is picked up at the next
// print. A null at either level gives an empty text.
const cycle_ops cycle_long_ops = {
    0,
    [](void *r) { return (int32_t)*static_cast<gui_rec_cycle_long *>(r)->value; },
    [](void *r, int32_t v) { *static_cast<gui_rec_cycle_long *>(r)->value = (uint8_t)v; },
    [](void *r, int32_t i) {
        auto *c = static_cast<gui_rec_cycle_long *>(r);
        const char *label = i >= 0 && i < c->count && c->entries[i] ? *c->entries[i] : nullptr;
        return label ? label : "";
    },
    nullptr, false, false};

// Update and mouse, the same for every cycle kind; draw and hide are each
// kind's own.
void cycle_common(uint8_t action, void *record, int32_t count, int32_t *last_shown, gui_item *item,
                  cycle_ops ops)
{
    // ops is a copy, so setting the count leaves the shared table unchanged, and a count altered
    // in the record takes effect at the next message.
    ops.count = count;
    if (action == gui_msg_update)
        cycle_update(record, last_shown, ops);
    else if (action == gui_msg_mouse)
        cycle_mouse(record, item, ops);
}

}  // namespace

void gui_kind_cycle(uint8_t action, void *record, gui_item *item)
{
    auto *rec = static_cast<gui_rec_cycle *>(record);
    const char *first = entry(rec->entries, rec->count, 0)->label;
    if (action == gui_msg_draw) {
        // No byte value equals -1, so the next update is certain to print.
        rec->last_shown = -1;
        cycle_draw(item, first, entry(rec->entries, rec->count, *rec->value)->help);
    } else if (action == gui_msg_hide) {
        // Clears label 0's width plus four cells for the arrows, whichever label is showing.
        gui_fill_cells(gui_origin.x, gui_origin.y, gui_text_cells(first) + 4, 1, ' ', 0);
    } else {
        cycle_common(action, rec, rec->count, &rec->last_shown, item, cycle_byte_ops);
    }
}

void gui_kind_cycle_fn(uint8_t action, void *record, gui_item *item)
{
    auto *rec = static_cast<gui_rec_cycle_fn *>(record);
    if (action == gui_msg_draw) {
        rec->last_shown = -1;
        // Hit width comes from label 0, while the help is that of the current index.
        cycle_draw(item, entry(rec->entries, rec->count, 0)->label,
                   entry(rec->entries, rec->count, rec->getter())->help);
    } else {
        cycle_common(action, rec, rec->count, &rec->last_shown, item, cycle_fn_ops);
    }
}

void gui_kind_cycle_named(uint8_t action, void *record, gui_item *item)
{
    auto *rec = static_cast<gui_rec_cycle_named *>(record);
    if (action == gui_msg_draw) {
        rec->last_shown = -1;
        // Here the hit width is measured on the label current at the draw, and the single help
        // text never follows the index.
        cycle_draw(item, cycle_named_ops.label(rec, cycle_named_ops.read(rec)), rec->help);
    } else {
        cycle_common(action, rec, rec->count, &rec->last_shown, item, cycle_named_ops);
    }
}

// Passes no item on, so this kind leaves the item's hit size and help id alone.
void gui_kind_cycle_long(uint8_t action, void *record, gui_item *)
{
    auto *rec = static_cast<gui_rec_cycle_long *>(record);
    if (action == gui_msg_draw)
        rec->last_shown = -1;
    else
        cycle_common(action, rec, rec->count, &rec->last_shown, nullptr, cycle_long_ops);
}
