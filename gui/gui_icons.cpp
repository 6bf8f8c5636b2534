/*
 * Runs widgets that answer action codes: draw resets a widget's state, update paints, mouse
 * changes the hovered or selected part and calls the page's callbacks, and help looks up the text
 * for what lies under the pointer. The buttons, strip and grid paint only while a repaint count
 * lasts, which a draw or a change of state brings about; the marker, while there is one, is
 * painted at each update. Pointer positions are relative to the item, while painting adds
 * gui_origin times 8 to reach bitmap pixels.
 */
#include "gui/gui_icons.h"

#include "gui/gui.h"
#include "gui/gui_draw.h"

// Threads: the thread that owns the screen.

namespace {

bool pointer_in(int64_t x0, int64_t y0, int64_t x1, int64_t y1)   // bounds included
{
    return gui_event.x >= x0 && gui_event.x <= x1 && gui_event.y >= y0 && gui_event.y <= y1;
}

// --- picture buttons --------------------------------------------------------

bool picbutton_hit(const gui_rec_picbuttons *r, const gui_picbutton_entry &e)
{
    // An entry's corners serve twice, as the place in the picture and, with the offset added, as
    // the place on the item. The sums are in 64 bits so that they cannot overflow.
    return pointer_in((int64_t)r->x_offset + e.x0, (int64_t)r->y_offset + e.y0, (int64_t)r->x_offset + e.x1,
                      (int64_t)r->y_offset + e.y1);
}

// --- icon strip -------------------------------------------------------------

int32_t icon_selection(const gui_rec_rowlist *r, int32_t i)
{
    // The variable wins over the callback when both are set; with neither, no icon is selected.
    if (r->selected)
        return *r->selected == i ? 1 : 0;
    return r->state ? r->state(i) : 0;
}

int32_t icon_state(const gui_rec_rowlist *r, int32_t i)
{
    return icon_selection(r, i) | (r->hovered == i ? 2 : 0);
}

void icon_place(const gui_rec_rowlist *r, const gui_rowlist_entry &e, int64_t *x, int64_t *y)
{
    *x = (int64_t)r->x_offset + (e.dx == -1 ? e.x : e.dx);
    *y = (int64_t)r->y_offset + (e.dx == -1 ? e.y : e.dy);
}

// The drawn rectangle, w and h as stored (right and bottom excluded).
bool icon_hit(const gui_rec_rowlist *r, const gui_rowlist_entry &e)
{
    int64_t x, y;
    icon_place(r, e, &x, &y);
    return gui_event.x >= x && gui_event.x < x + e.w && gui_event.y >= y && gui_event.y < y + e.h;
}

int32_t icon_under_pointer(const gui_rec_rowlist *r)
{
    for (int32_t i = 0; r->entries && i < r->count; i++)
        if (icon_hit(r, r->entries[i]))
            return i;
    return -1;
}

// --- grid -----------------------------------------------------------------

int32_t grid_cells(const gui_rec_grid *r)
{
    // The product is taken in 64 bits and capped. A count of 0 makes gui_icon_grid return at once,
    // which keeps grid_origin from dividing by zero columns.
    const int64_t n = (int64_t)r->columns * r->rows;
    return r->columns > 0 && r->rows > 0 ? (int32_t)std::min<int64_t>(n, INT32_MAX) : 0;
}

// Cells run row by row: with 4 columns, index 6 is column 2 of row 1, so cells of 20 x 16 put it
// 40 pixels right of the offset and 16 below it.
void grid_origin(const gui_rec_grid *r, int32_t index, bool absolute, int32_t *x, int32_t *y)
{
    *x = r->x_offset + index % r->columns * r->cell_width + (absolute ? gui_origin.x * 8 : 0);
    *y = r->y_offset + index / r->columns * r->cell_height + (absolute ? gui_origin.y * 8 : 0);
}

// The first used cell whose hit callback answers at its item-relative
// origin, and that answer.
int32_t grid_under_pointer(const gui_rec_grid *r, int32_t *answer)
{
    for (int32_t i = 0; i < grid_cells(r); i++) {
        if (!r->used(i))
            continue;
        int32_t x, y;
        grid_origin(r, i, false, &x, &y);
        if (int32_t a = r->hit(i, x, y)) {
            *answer = a;
            return i;
        }
    }
    return -1;
}

void grid_paint(const gui_rec_grid *r, int32_t index, int32_t in_use, int32_t highlighted)
{
    int32_t x, y;
    grid_origin(r, index, true, &x, &y);
    r->paint(index, in_use, x, y, highlighted);
}

}  // namespace

void gui_picture_buttons(uint8_t action, void *record, gui_item *item)
{
    auto *r = static_cast<gui_rec_picbuttons *>(record);
    if (!r || (!r->entries && r->count > 0))
        return;
    switch (action) {
    case gui_msg_draw:
        r->repaint = gui_repaint_count;
        if (item)
            item->help_id = -1;
        break;
    case gui_msg_update:
        if (r->repaint == 0)
            break;
        for (int32_t i = 0; i < r->count; i++) {
            const gui_picbutton_entry &e = r->entries[i];
            // Corners are inclusive, hence the + 1: x0 = 10 and x1 = 29 copy 20 pixels. The
            // unselected look is read row_step lower in the picture.
            gui_copy_rect(r->pic, e.x0, i == r->selected ? e.y0 : e.y0 + r->row_step, e.x1 - e.x0 + 1,
                          e.y1 - e.y0 + 1, gui_origin.x * 8 + r->x_offset + e.x0,
                          gui_origin.y * 8 + r->y_offset + e.y0);
        }
        r->repaint--;
        break;
    case gui_msg_mouse:
        if (!gui_event.left_pressed)
            break;
        for (int32_t i = 0; i < r->count; i++)
            if (i != r->selected && picbutton_hit(r, r->entries[i])) {
                // Set before the callback, so click sees the new selection; a press on the button
                // already selected does nothing.
                r->selected = i;
                if (r->click)
                    r->click(i);
                r->repaint = gui_repaint_count;
            }
        break;
    case gui_msg_help:
        if (!item)
            break;
        item->help_id = 0;
        for (int32_t i = 0; i < r->count; i++)
            if (picbutton_hit(r, r->entries[i])) {
                item->help_id = gui_help_id(r->entries[i].help);
                break;
            }
        break;
    default:
        break;
    }
}

void gui_icon_strip(uint8_t action, void *record, gui_item *item)
{
    auto *r = static_cast<gui_rec_rowlist *>(record);
    if (!r || !r->entries)
        return;
    switch (action) {
    case gui_msg_draw:
        // icon_state gives 0 to 3 for a selection of 0 or 1, so -1 matches none of them and the
        // next update repaints each icon.
        for (int32_t i = 0; i < r->count; i++)
            r->entries[i].last_state = -1;
        r->hovered = -1;
        if (item)
            item->help_id = -1;
        break;
    case gui_msg_update:
        // Comparing states at each update catches a selection changed elsewhere without any notice
        // to the strip.
        for (int32_t i = 0; i < r->count; i++) {
            const int32_t s = icon_state(r, i);
            if (s != r->entries[i].last_state) {
                r->entries[i].last_state = s;
                r->entries[i].repaint = gui_repaint_count;
            }
        }
        for (int32_t i = 0; i < r->count; i++) {
            gui_rowlist_entry &e = r->entries[i];
            if (e.repaint == 0)
                continue;
            // Example: selected and hovered gives 1 + 2 = 3, so the look is read 3 * row_step
            // below e.y.
            const int32_t look = icon_selection(r, i) + (r->hovered == i ? 2 : 0);
            const int32_t w = e.w == -1 && r->pic ? r->pic->width : e.w;
            const int32_t h = e.h == -1 && r->pic ? r->pic->height : e.h;
            int64_t x, y;
            icon_place(r, e, &x, &y);
            gui_copy_rect(r->pic, e.x, (int32_t)((int64_t)e.y + (int64_t)r->row_step * look), w, h,
                          (int32_t)(gui_origin.x * 8 + x), (int32_t)(gui_origin.y * 8 + y));
            e.repaint--;
        }
        break;
    case gui_msg_mouse: {
        r->hovered = icon_under_pointer(r);
        if (!gui_event.left_pressed || r->hovered < 0)
            break;
        if (r->selected)
            *r->selected = r->hovered;
        else if (r->click)
            r->click(r->hovered);
        break;
    }
    case gui_msg_help:
        if (item) {
            const int32_t i = icon_under_pointer(r);
            item->help_id = i < 0 ? 0 : gui_help_id(r->entries[i].help);
        }
        break;
    default:
        break;
    }
}

void gui_icon_grid(uint8_t action, void *record, gui_item *item)
{
    auto *r = static_cast<gui_rec_grid *>(record);
    if (!r || !r->used || !r->paint || !r->hit || grid_cells(r) == 0)
        return;
    switch (action) {
    case gui_msg_draw:
        // gui_grid_all in previous asks the next updates for every cell; no cell counts as hovered
        // until that is done.
        r->hovered = r->previous = gui_grid_all;
        r->repaint = gui_repaint_count;
        if (item)
            item->help_id = -1;
        break;
    case gui_msg_update:
        if (r->repaint == 0)
            break;
        if (r->previous == gui_grid_all) {
            for (int32_t i = 0; i < grid_cells(r); i++) {
                int32_t x, y;
                grid_origin(r, i, true, &x, &y);
                const int32_t h = r->hit(i, x, y);
                r->paint(i, r->used(i), x, y, h);
            }
            // The last full pass switches to the branch below, which repaints only the cells the
            // pointer entered and left.
            if (r->repaint == 1)
                r->hovered = r->previous = -1;
        } else {
            // In use is passed as 1 without asking: both indexes stem from grid_under_pointer,
            // which returns used cells only.
            if (r->hovered >= 0 && r->hovered < grid_cells(r))
                grid_paint(r, r->hovered, 1, 1);
            if (r->previous >= 0 && r->previous < grid_cells(r))
                grid_paint(r, r->previous, 1, 0);
            if (r->repaint == 1)
                r->previous = -1;
        }
        r->repaint--;
        break;
    case gui_msg_mouse: {
        int32_t answer = 0;
        const int32_t cell = grid_under_pointer(r, &answer);
        // Each test stands alone, so one action can report several kinds. Middle repeats for as
        // long as it is held, and the wheel sends its steps instead of the hit answer.
        if (cell >= 0 && r->click) {
            if (gui_event.left_pressed)
                r->click(cell, answer, 0);
            if (gui_event.right_pressed)
                r->click(cell, answer, 1);
            if (gui_event.middle_held)
                r->click(cell, answer, 2);
            if (gui_event.wheel)
                r->click(cell, gui_event.wheel, 3);
        }
        // Hover changes wait until the count has run out; otherwise a fast pointer would replace
        // previous before the cell it names had been fully repainted without its highlight.
        if (r->repaint != 0)
            break;
        if (cell < 0 && r->hovered != -1) {
            r->previous = r->hovered;
            r->hovered = -1;
            r->repaint = gui_repaint_count;
            gui_capture = 0;
        } else if (cell >= 0) {
            // Staying on the same cell re-arms the count too, so it goes on being repainted while
            // the pointer rests there.
            if (r->hovered != cell && r->hovered != -1)
                r->previous = r->hovered;
            r->hovered = cell;
            r->repaint = gui_repaint_count;
        }
        break;
    }
    case gui_msg_help:
        if (item) {
            int32_t answer = 0;
            item->help_id = grid_under_pointer(r, &answer) >= 0 ? gui_help_id(r->help) : 0;
        }
        break;
    default:
        break;
    }
}

void gui_track_marker(uint8_t action, void *record, gui_item *item)
{
    auto *r = static_cast<gui_rec_marker *>(record);
    if (!r || !r->get || !r->set || !r->hit)
        return;
    switch (action) {
    case gui_msg_draw:
        r->dragging = 0;
        if (item)
            item->help_id = -1;
        break;
    case gui_msg_update: {
        const int32_t p = r->get(r->track_width);
        // During a drag position keeps the value from the grab, since the mouse action adds the
        // pointer's travel to it; the marker is still painted at its present place p.
        if (!r->dragging)
            r->position = p;
        if (p != -1 && r->paint)
            r->paint(gui_origin.x * 8 + p, gui_origin.y * 8);
        break;
    }
    case gui_msg_mouse:
        if (gui_capture && (!gui_event.left_held || r->get(r->track_width) == -1)) {
            gui_capture = 0;
            r->dragging = 0;
            break;
        }
        // Where allowed, a press first brings the marker to the pointer. Its place is read back in
        // case set chose another, and the same press can then start a drag below.
        if (gui_event.left_pressed && r->grab_allowed && r->grab_allowed()) {
            r->set(gui_event.x, r->track_width);
            r->position = r->get(r->track_width);
        }
        if (r->position == -1)
            break;
        if (!gui_capture) {
            if (gui_event.left_pressed && r->hit(r->position, 0)) {
                gui_capture = 1;
                r->grab_x = gui_event.x;
                r->dragging = 1;
            }
        } else if (gui_event.x < 0) {
            r->set(0, r->track_width);
        } else if (gui_event.x >= r->track_width) {
            r->set(r->track_width - 1, r->track_width);
        } else {
            // Example: position 40 grabbed at x = 43 and moved to 60 gives 57, so the marker keeps
            // its distance from the pointer instead of jumping.
            const int64_t p = (int64_t)r->position + gui_event.x - r->grab_x;
            if (p >= 0 && p < r->track_width)
                r->set((int32_t)p, r->track_width);
        }
        break;
    case gui_msg_help:
        if (item)
            item->help_id = r->position != -1 && r->hit(r->position, 0) ? gui_help_id(r->help) : 0;
        break;
    default:
        break;
    }
}
