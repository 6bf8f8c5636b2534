/*
 * Keeps a scrolling history of one variable in a picture and turns a vertical drag on that picture
 * into values of a second variable. Create allocates the picture, draw fills it and sets the
 * item's hit size and help, each update shifts it and blits it, and mouse messages write the
 * output. Picture access goes through scope_ready first, so a missing picture is skipped.
 */
#include "gui/gui_scope.h"

#include "gui/gui.h"
#include "gui/gui_draw.h"

#include <algorithm>
#include <cstring>

// Threads: the thread that owns the screen.

namespace {

bool scope_ready(const gui_rec_scope *r)
{
    return r->graph.pixels && r->graph.kind == gfx_kind_8bit && r->graph.width > 0 && r->graph.height > 0;
}

// Scrolls the graph one pixel left and draws the newest column: from the
// middle row up to the value (or down for a negative one), in 64 bits.
void scope_column(gui_rec_scope *r)
{
    picture &g = r->graph;
    const int32_t w = g.width, h = g.height, mid = h / 2;
    // With height 40 and scale 100 the value 500 gives q = 5 and lights rows 15 to 20; -500 lights
    // rows 20 to 25. A value smaller than the scale leaves just the middle pixel.
    const int64_t q = (int64_t)*r->value / r->scale;
    int64_t top = mid, bottom = mid;
    if (*r->value >= 0)
        top = mid - q;
    else
        bottom = mid - q;
    top = std::max<int64_t>(top, 0);
    bottom = std::min<int64_t>(bottom, h - 1);
    for (int32_t y = 0; y < h; y++) {
        uint8_t *row = g.pixels + (size_t)y * (size_t)w;
        memmove(row, row + 1, (size_t)(w - 1));
        row[w - 1] = y >= top && y <= bottom ? 255 : 64;
    }
}

int32_t scrub_value(const gui_rec_scope *r, int32_t y)
{
    // The middle row gives 0. With height 40 and scale 100, row 0 gives 2000 and row 39 gives
    // -1900.
    const int64_t v = ((int64_t)(r->graph.height / 2) - y) * r->scale;
    return (int32_t)std::clamp<int64_t>(v, INT32_MIN, INT32_MAX);
}

}  // namespace

void gui_scope(uint8_t action, void *record, gui_item *item)
{
    auto *rec = static_cast<gui_rec_scope *>(record);
    if (!rec)
        return;
    switch (action) {
    case gui_msg_create:
        gui_widget_picture(&rec->graph, rec->width * 8, rec->height * 8);
        break;
    case gui_msg_free: gfx_picture_release(&rec->graph); break;
    case gui_msg_draw:
        if (scope_ready(rec)) {
            picture &g = rec->graph;
            memset(g.pixels, 64, (size_t)g.width * (size_t)g.height);
            memset(g.pixels + (size_t)(g.height / 2) * (size_t)g.width, 255, (size_t)g.width);
        }
        if (item) {
            item->hit_width = rec->graph.width;
            item->hit_height = rec->graph.height;
            item->help_id = gui_help_id(rec->help);
        }
        break;
    case gui_msg_update:
        if (!scope_ready(rec) || !rec->value || rec->scale == 0)
            break;
        scope_column(rec);
        gui_blit_picture(&rec->graph);
        break;
    case gui_msg_mouse: {
        if (!scope_ready(rec) || !rec->output || rec->scale == 0)
            break;
        const bool inside = gui_event.x >= 0 && gui_event.x < rec->graph.width && gui_event.y >= 0 &&
                            gui_event.y < rec->graph.height;
        // Dragging outside with the button held enters neither branch, so the last value stays
        // until the pointer returns or the button is released.
        if (inside && gui_event.left_held) {
            gui_capture = 1;
            *rec->output = scrub_value(rec, gui_event.y);
        } else if (inside || (gui_capture && !gui_event.left_held)) {
            gui_capture = 0;
            *rec->output = 0;
        }
        break;
    }
    default: break;
    }
}
