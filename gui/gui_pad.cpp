/*
 * Shows points on an 8-bit picture and lets the pointer set them, mapping between pixels and the
 * record's ranges both ways. A draw only notes the values and sets the repaint count; the painting
 * happens in the updates, one repaint each until the count runs out. Mouse messages change values
 * without painting, so the next update finds them different from the last ones and restarts the
 * count. The handlers differ in where the values live: behind pointers, in the record with read
 * and write callbacks, or as two points sharing one picture.
 */
#include "gui/gui_pad.h"

#include "gui/gui.h"
#include "gui/gui_draw.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// Threads: the thread that owns the screen.

void gui_pad_marker(picture *pad, const gui_pad_point &range, double x, double y)
{
    if (!pad->pixels || pad->kind != gfx_kind_8bit || range.x_max == range.x_min || range.y_max == range.y_min)
        return;
    const int32_t w = pad->width, h = pad->height;
    // Rounds to the nearest pixel: on a pad 101 wide with the range 0 to 200, x 50 gives floor(100
    // * 50 / 200 + 0.5) = 25. A range whose minimum is the larger end works too and runs the other
    // way.
    const double fx = std::floor((w - 1) * (x - range.x_min) / ((double)range.x_max - range.x_min) + 0.5);
    const double fy = std::floor((h - 1) * (y - range.y_min) / ((double)range.y_max - range.y_min) + 0.5);
    // The inside test comes before any conversion to int.
    if (!(fx >= 0 && fx < w && fy >= 0 && fy < h))
        return;
    // A NaN position has also ended above: it fails the comparisons, and the test is negated.
    const int32_t px = (int32_t)fx, py = (int32_t)fy;
    // Checks no bounds and takes rows to be w bytes apart, so each arm of the marker is tested
    // before its call.
    auto dot = [&](int32_t ax, int32_t ay) { pad->pixels[(size_t)ay * (size_t)w + (size_t)ax] = 255; };
    dot(px, py);
    if (px + 2 < w)
        dot(px + 2, py);
    if (px >= 2)
        dot(px - 2, py);
    if (py >= 2)
        dot(px, py - 2);
    if (py + 2 < h)
        dot(px, py + 2);
}

namespace {

// at_x and at_y divide by the size less one and the marker by the span of the range, so neither
// may be 0.
bool pad_valid(const picture &pad, const gui_pad_point &range)
{
    return pad.pixels && pad.kind == gfx_kind_8bit && pad.width >= 2 && pad.height >= 2 &&
           range.x_max != range.x_min && range.y_max != range.y_min;
}

bool inside(const picture &pad)
{
    return gui_event.x >= 0 && gui_event.x < pad.width && gui_event.y >= 0 && gui_event.y < pad.height;
}

// The values at the pointer, in 64 bits.
int32_t at_x(const picture &pad, const gui_pad_point &r)
{
    // The inverse of the marker's mapping: 101 wide over 0 to 200, pixel 25 gives 0 + 25 * 200 /
    // 100 = 50, and the last pixel gives the maximum. The pointer must be inside the pad, or the
    // result can leave the range.
    return (int32_t)(r.x_min + (int64_t)gui_event.x * ((int64_t)r.x_max - r.x_min) / (pad.width - 1));
}
int32_t at_y(const picture &pad, const gui_pad_point &r)
{
    return (int32_t)(r.y_min + ((int64_t)r.y_max - r.y_min) * gui_event.y / (pad.height - 1));
}

void hit_box(gui_item *item, int32_t w, int32_t h, const char *help)
{
    if (!item)
        return;
    item->hit_width = w;
    item->hit_height = h;
    item->help_id = gui_help_id(help);
}

// One repaint of a single-point pad, the values already the current ones.
template <typename Rec>
void pad_paint(Rec *r, int32_t x, int32_t y)
{
    const gui_pad_point range{r->x_min, r->x_max, r->y_min, r->y_max};
    if (pad_valid(r->pad, range)) {
        // The order matters: the clear wipes the old marker, the record's own paint goes over the
        // background, and the marker ends up on top.
        memset(r->pad.pixels, 64, (size_t)r->pad.width * (size_t)r->pad.height);
        if (r->paint)
            r->paint(r);
        gui_pad_marker(&r->pad, range, x, y);
        gui_blit_picture(&r->pad);
    }
    // Also done when the pad could not be painted, so that the count still runs out.
    r->last_x = x;
    r->last_y = y;
    r->repaint--;
}

// The pointer on a single-point pad: true when x and y were set.
template <typename Rec>
bool pad_pointer(Rec *r, int32_t *x, int32_t *y)
{
    const gui_pad_point range{r->x_min, r->x_max, r->y_min, r->y_max};
    // Outside the pad the values stay as they are. While the left button is down the capture is
    // kept, so a drag can come back in; the release frees it.
    if (!inside(r->pad)) {
        if (gui_capture && !gui_event.left_held)
            gui_capture = 0;
        return false;
    }
    if (!pad_valid(r->pad, range))
        return false;
    bool set = false;
    if (gui_event.left_held) {
        *x = at_x(r->pad, range);
        *y = at_y(r->pad, range);
        gui_capture = 1;
        set = true;
    } else {
        gui_capture = 0;
    }
    // Comes after the left button, so with both held the reset values win.
    if (gui_event.right_held) {
        *x = r->x_reset;
        *y = r->y_reset;
        set = true;
    }
    return set;
}

// Create and free: the pad's picture. True when the action was one of them.
bool picture_action(uint8_t action, picture *pad, int32_t w, int32_t h)
{
    if (action == gui_msg_create)
        gui_widget_picture(pad, w, h);
    else if (action == gui_msg_free)
        gfx_picture_release(pad);
    else
        return false;
    return true;
}

}  // namespace

void gui_xy_pad(uint8_t action, void *record, gui_item *item)
{
    auto *rec = static_cast<gui_rec_xypad *>(record);
    if (!rec)
        return;
    // Comes before the check of x and y, so the picture is created and released even for a record
    // without them.
    if (picture_action(action, &rec->pad, rec->width, rec->height))
        return;
    if (!rec->x || !rec->y)
        return;
    switch (action) {
    case gui_msg_draw:
        rec->last_x = *rec->x;
        rec->last_y = *rec->y;
        rec->repaint = gui_repaint_count;
        hit_box(item, rec->width, rec->height, rec->help);
        break;
    case gui_msg_update:
        if (*rec->x != rec->last_x || *rec->y != rec->last_y)
            rec->repaint = gui_repaint_count;
        if (rec->repaint > 0)
            pad_paint(rec, *rec->x, *rec->y);
        break;
    case gui_msg_mouse: pad_pointer(rec, rec->x, rec->y); break;
    default: break;
    }
}

void gui_pad_fn(uint8_t action, void *record, gui_item *item)
{
    auto *rec = static_cast<gui_rec_pad_fn *>(record);
    if (!rec)
        return;
    if (picture_action(action, &rec->pad, rec->width, rec->height))
        return;
    switch (action) {
    case gui_msg_draw:
        if (rec->read)
            rec->read(rec);
        rec->last_x = rec->x;
        rec->last_y = rec->y;
        rec->repaint = gui_repaint_count;
        break;
    case gui_msg_update:
        // Called before the compare, so that a change it makes to x or y is repainted in this same
        // update.
        if (rec->read)
            rec->read(rec);
        if (rec->x != rec->last_x || rec->y != rec->last_y)
            rec->repaint = gui_repaint_count;
        if (rec->repaint > 0)
            pad_paint(rec, rec->x, rec->y);
        break;
    case gui_msg_mouse:
        // pad_pointer stores into the record first; write then runs only if a button set the
        // values, not on mere movement.
        if (pad_pointer(rec, &rec->x, &rec->y) && rec->write)
            rec->write(rec);
        break;
    default: break;
    }
}

void gui_xy_pad2(uint8_t action, void *record, gui_item *item)
{
    auto *rec = static_cast<gui_rec_xypad2 *>(record);
    if (!rec)
        return;
    if (picture_action(action, &rec->pad, rec->width, rec->height))
        return;
    if (!rec->a_x || !rec->a_y || !rec->b_x || !rec->b_y)
        return;
    auto take_last = [rec] {
        rec->last_a_x = *rec->a_x;
        rec->last_a_y = *rec->a_y;
        rec->last_b_x = *rec->b_x;
        rec->last_b_y = *rec->b_y;
    };
    // The points share one picture, so a bad range for either stops the painting and the pointer
    // for both.
    const bool valid = pad_valid(rec->pad, rec->range_a) && pad_valid(rec->pad, rec->range_b);
    switch (action) {
    case gui_msg_draw:
        take_last();
        rec->repaint = gui_repaint_count;
        hit_box(item, rec->width, rec->height, rec->help);
        break;
    case gui_msg_update:
        if (*rec->a_x != rec->last_a_x || *rec->a_y != rec->last_a_y || *rec->b_x != rec->last_b_x ||
            *rec->b_y != rec->last_b_y)
            rec->repaint = gui_repaint_count;
        // Nothing has changed and no repaint is due, so the picture is left alone.
        if (rec->repaint <= 0)
            break;
        if (valid) {
            memset(rec->pad.pixels, 64, (size_t)rec->pad.width * (size_t)rec->pad.height);
            if (rec->paint)
                rec->paint(rec);
            gui_pad_marker(&rec->pad, rec->range_a, *rec->a_x, *rec->a_y);
            gui_pad_marker(&rec->pad, rec->range_b, *rec->b_x, *rec->b_y);
            gui_blit_picture(&rec->pad);
        }
        take_last();
        rec->repaint--;
        break;
    case gui_msg_mouse:
        if (!inside(rec->pad)) {
            if (gui_capture && !(gui_event.left_held && gui_event.right_held))
                gui_capture = 0;
            break;
        }
        if (!valid)
            break;
        // The left button moves point a and wins when both are held; the right one moves point b,
        // where the single-point pads use it for the reset.
        if (gui_event.left_held) {
            *rec->a_x = at_x(rec->pad, rec->range_a);
            *rec->a_y = at_y(rec->pad, rec->range_a);
            gui_capture = 1;
        } else if (gui_event.right_held) {
            *rec->b_x = at_x(rec->pad, rec->range_b);
            *rec->b_y = at_y(rec->pad, rec->range_b);
            gui_capture = 1;
        } else {
            gui_capture = 0;
        }
        break;
    default: break;
    }
}
