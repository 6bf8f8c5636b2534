/*
 * Draws a scrolling time ruler with the pictures of timed entries on it and lets the pointer drag
 * an entry to another time. Painter and mouse code both place entries through strip_of and
 * entry_x, so an entry is picked where it is drawn. The mouse code does not paint: it sets the
 * repaint counter, and updates paint and count it down, as they do after a draw or a change of
 * zoom or scroll. The create action makes the picture that the ruler labels need.
 */
#include "gui/gui_timeline.h"

#include "gui/gui.h"
#include "gui/gui_draw.h"
#include "gui/gui_small_font.h"
#include "gui/gui_text.h"

#include <algorithm>
#include <cstring>

// Threads: the thread that owns the screen.

int32_t gui_timeline_pixels_per_minute(int32_t zoom)
{
    // Zoom 10 gives 163 pixels a minute. The floor of 1 keeps the divisions by this value valid.
    return (int32_t)std::clamp<int64_t>((int64_t)zoom * 16384 / 1000, 1, gui_timeline_max_pixels_per_minute);
}

namespace {

// The strip's geometry for one action.
struct strip {
    int32_t w;                  // pixels
    int64_t p;                  // pixels per minute
    int64_t v;                  // ms shown
    int64_t s;                  // ms at the left edge
};

strip strip_of(const gui_rec_timeline *r)
{
    strip g{};
    g.w = r->width * 8;
    g.p = gui_timeline_pixels_per_minute(r->zoom ? *r->zoom : 0);
    // One cell is 8 pixels and a minute 60,000 ms, hence 480,000. With 100 cells and 163 pixels a
    // minute the strip spans 294,478 ms; the minimum of 1 keeps entry_x from dividing by zero.
    g.v = std::max<int64_t>((int64_t)r->width * 480000 / g.p, 1);
    const int64_t scroll = r->scroll ? *r->scroll : 0, total = r->total ? *r->total : 0;
    // Scroll counts in 2,048ths of the total: 1,024 with a total of 600,000 ms starts the strip at
    // 300,000 ms.
    g.s = scroll * total / 2048;
    return g;
}

// True with the entry's x on the strip when it lies in the span shown.
bool entry_x(const strip &g, int32_t t, int32_t *x)
{
    if (t < g.s || t >= g.s + g.v)
        return false;
    *x = (int32_t)((int64_t)g.w * (t - g.s) / g.v);
    return true;
}

bool ready(const gui_rec_timeline *r)
{
    return r->width > 0 && r->height > 0 && r->count && r->entry;
}

enum class tint { copy, grey, orange };

// A picture at GUI pixel (x, y), cut to gui_clip; 8-bit pictures through a
// tint, and only their lit pixels (the label's background stays).
void draw_at(const picture *p, int32_t x, int32_t y, tint how)
{
    if (!p || !p->pixels || !gui_bitmap || p->width <= 0 || p->height <= 0)
        return;
    const int32_t cx0 = std::max(gui_clip.x0, 0), cy0 = std::max(gui_clip.y0, 0);
    const int32_t cx1 = std::min(gui_clip.x1, gui_width - 1), cy1 = std::min(gui_clip.y1, gui_height - 1);
    const int32_t x0 = std::max(x, cx0), y0 = std::max(y, cy0);
    const int32_t x1 = (int32_t)std::min<int64_t>((int64_t)x + p->width - 1, cx1);
    const int32_t y1 = (int32_t)std::min<int64_t>((int64_t)y + p->height - 1, cy1);
    if (x1 < x0 || y1 < y0)
        return;
    for (int32_t row = y0; row <= y1; row++) {
        uint32_t *dst = gui_bitmap + (size_t)row * (size_t)gui_width;
        // Source offsets count from the uncut corner, so a picture cut at the left or top keeps
        // its remaining part in place.
        const size_t src = (size_t)(row - y) * (size_t)p->width;
        for (int32_t col = x0; col <= x1; col++) {
            const size_t i = src + (size_t)(col - x);
            if (p->kind == gfx_kind_32bit) {
                memcpy(&dst[col], p->pixels + i * 4, 4);
                continue;
            }
            const uint32_t v = p->pixels[i];
            // The byte scales the tint: 128 gives 128 in bits 16 to 23 and 96 in bits 8 to 15.
            if (how == tint::orange)
                dst[col] = (255 * v / 255) << 16 | (192 * v / 255) << 8;
            else
                dst[col] = v * 0x010101u;
        }
    }
    gui_dirty_add(x0, y0, x1 - x0 + 1, y1 - y0 + 1);
}

void ruler_label(gui_rec_timeline *r, int32_t x, int32_t bottom, const strip &g, int32_t w, int64_t ms, tint how)
{
    // A label is 55 pixels wide; one that would reach the strip's right end is left out whole.
    if (!r->labels.pixels || w + 55 >= g.w)
        return;
    // One picture serves all labels in turn, so the previous time is wiped before the next is
    // printed.
    memset(r->labels.pixels, 0, (size_t)r->labels.width * (size_t)r->labels.height);
    const int64_t t = std::max<int64_t>(ms, 0);
    gui_picture_printf(&r->labels, 255, 3, 1, "%02d:%02d:%02d.%03d", (int)(t / 3600000), (int)(t / 60000 % 60),
                       (int)(t / 1000 % 60), (int)(t % 1000));
    draw_at(&r->labels, x + w, bottom - 6, how);
}

void frame(int32_t x, int32_t y, int32_t size, uint8_t c)
{
    gui_line(x, y, x + size - 1, y, c, c, c);
    gui_line(x, y + size - 1, x + size - 1, y + size - 1, c, c, c);
    gui_line(x, y, x, y + size - 1, c, c, c);
    gui_line(x + size - 1, y, x + size - 1, y + size - 1, c, c, c);
}

}  // namespace

void gui_timeline_strip_paint(int32_t x, int32_t y, gui_rec_timeline *r)
{
    if (!ready(r))
        return;
    const strip g = strip_of(r);
    const int32_t bottom = y + r->height * 8;
    gui_line_dashed(x, y, x + g.w - 1, y, 2, 0x20, 0x20, 0x20);
    gui_line(x, bottom - 8, x + g.w - 1, bottom - 8, 255, 255, 255);
    // The ruler: from the minute holding the left edge while any of it
    // can lie on the strip; at least one pixel a minute bounds the loop.
    const int64_t first_minute = (g.s >= 0 ? g.s : g.s - 59999) / 60000;
    for (int64_t minute = first_minute;; minute++) {
        // Negative for a minute that began left of the strip, whose seconds can still show: with
        // the left edge at 90,000 ms and 600 pixels a minute, minute 1 is at -300 and its second
        // 30 at 0.
        const int64_t mx = (minute * 60000 - g.s) * g.p / 60000;
        if (mx >= g.w)
            break;
        for (int32_t u = 1; u <= 59; u++) {
            const int64_t w = mx + g.p * u / 60;
            if (w < 0 || w >= g.w)
                continue;
            const int32_t tx = x + (int32_t)w;
            const int64_t ms = minute * 60000 + u * 1000;
            const int32_t zoom = r->zoom ? *r->zoom : 0;
            bool label;
            if (u == 30) {
                gui_line(tx, bottom - 1, tx, bottom - 16, 255, 255, 255);
                label = true;
            } else if (u % 10 == 0) {
                gui_line(tx, bottom - 4, tx, bottom - 12, 255, 255, 255);
                // Zoom 21 gives 344 pixels a minute, so ten seconds take 57 pixels, just over the
                // 55 of a label.
                label = zoom > 20;
            } else {
                gui_line(tx, bottom - 8, tx, bottom - 12, 255, 255, 255);
                // At zoom 201 one second takes about 54.9 pixels, close to a label's width.
                label = zoom > 200;
            }
            if (label)
                ruler_label(r, x, bottom, g, (int32_t)w, ms, tint::grey);
        }
        // Drawn after its seconds, so the minute line stays on top where some of them share its
        // pixel column at low zoom.
        if (mx >= 0) {
            gui_line(x + (int32_t)mx, bottom - 1, x + (int32_t)mx, bottom - 16, 255, 192, 0);
            ruler_label(r, x, bottom, g, (int32_t)mx, minute * 60000, tint::orange);
        }
    }
    const int32_t n = r->count();
    for (int32_t i = 0; i < n; i++) {
        gui_timeline_entry e{};
        r->entry(i, &e);
        int32_t sx;
        // An entry whose time lies before the left edge is not drawn at all, even if its picture
        // would reach onto the strip.
        if (!e.pic || !entry_x(g, e.time, &sx))
            continue;
        const int32_t ex = x + sx, ey = y + 16;
        draw_at(e.pic, ex, ey, tint::copy);
        if (r->paint)
            r->paint(&e, ex, ey);
        if (e.id == r->hovered) {
            frame(ex, ey, 40, 255);
            frame(ex + 1, ey + 1, 38, 0);
        }
    }
}

void gui_timeline_strip(uint8_t action, void *record, gui_item *item)
{
    auto *rec = static_cast<gui_rec_timeline *>(record);
    if (!rec)
        return;
    const strip g = strip_of(rec);
    switch (action) {
    case gui_msg_create:
        gui_widget_picture(&rec->labels, 55, 8);
        rec->hovered = -1;
        [[fallthrough]];
    case gui_msg_draw:
        if (item) {
            item->hit_width = g.w;
            item->hit_height = rec->height * 8;
            item->help_id = gui_help_id(rec->help);
        }
        if (action == gui_msg_draw)
            rec->repaint = gui_repaint_count;
        break;
    case gui_msg_hide: gfx_picture_release(&rec->labels); break;
    case gui_msg_free: gfx_picture_release(&rec->labels); break;
    case gui_msg_update: {
        const int32_t zoom = rec->zoom ? *rec->zoom : 0, scroll = rec->scroll ? *rec->scroll : 0;
        if (zoom != rec->last_zoom || scroll != rec->last_scroll) {
            rec->repaint = gui_repaint_count;
            rec->last_zoom = zoom;
            rec->last_scroll = scroll;
        }
        if (rec->repaint <= 0)
            break;
        const int32_t x = gui_origin.x * 8, y = gui_origin.y * 8;
        gui_fill_rect(x - 5, y, g.w + 10, rec->height * 8, 0, 0, 0);
        gui_timeline_strip_paint(x, y, rec);
        rec->repaint--;
        break;
    }
    case gui_msg_mouse: {
        if (!ready(rec))
            break;
        const int32_t px = gui_event.x, py = gui_event.y;
        if (gui_capture) {
            if (!gui_event.left_held) {
                gui_capture = 0;
                break;
            }
            // Pixels moved since the grab. With the pointer left of the strip the entry goes to
            // the left edge, right of it to 8 pixels before the right end; in between it follows
            // the pointer but stops at the left edge.
            const int64_t offset = px < 0 ? -rec->grab_x
                                   : px >= g.w ? (int64_t)g.w - rec->grab_x - 8
                                                : std::max<int64_t>((int64_t)px - rec->grab_pointer_x, -rec->grab_x);
            // Counted from the values saved at the grab, so rounding does not build up over a
            // drag: 50 pixels at 600 a minute add 5,000 ms to grab_time.
            const int64_t t = offset * 60000 / g.p + rec->grab_time;
            if (rec->set_time)
                rec->set_time(rec->hovered, (int32_t)std::clamp<int64_t>(t, INT32_MIN, INT32_MAX));
            rec->repaint = gui_repaint_count;
            break;
        }
        const int32_t was = rec->hovered;
        // -1 stands for no entry, so no entry may use it as its id.
        rec->hovered = -1;
        bool selected = false;
        const int32_t n = rec->count();
        for (int32_t i = 0; i < n; i++) {
            gui_timeline_entry e{};
            rec->entry(i, &e);
            int32_t sx;
            if (!e.pic || !entry_x(g, e.time, &sx))
                continue;
            if (px < sx || px >= (int64_t)sx + e.pic->width || py < 16 || py > 16 + e.pic->height)
                continue;
            rec->hovered = e.id;
            // Saved on each hover, so a press in the same event has its starting point. During a
            // drag the capture branch above leaves first and these stay fixed.
            rec->grab_x = sx;
            rec->grab_time = e.time;
            if (gui_event.left_pressed && rec->select) {
                rec->select(&e);
                selected = true;
            }
            break;
        }
        // A press on an entry already hovered leaves the id unchanged, so a selection has to ask
        // for the repaint itself.
        if (rec->hovered != was || selected)
            rec->repaint = gui_repaint_count;
        if (rec->hovered != -1 && gui_event.left_pressed) {
            gui_capture = 1;
            rec->grab_pointer_x = px;
        }
        break;
    }
    default: break;
    }
}
