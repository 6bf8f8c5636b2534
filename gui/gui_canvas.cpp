#include "gui/gui_canvas.h"

#include "gui/gui.h"
#include "gui/gui_draw.h"
#include "gui/gui_text.h"

#include <cstring>

// Threads: the thread that owns the screen.

void gui_kind_picture(uint8_t action, void *record, gui_item *item)
{
    auto *rec = static_cast<gui_rec_picture *>(record);
    switch (action) {
    case gui_msg_draw:
        rec->repaint = gui_repaint_count;
        if (item) {
            item->hit_width = rec->pic ? rec->pic->width : 32;
            item->hit_height = rec->pic ? rec->pic->height : 24;
            item->help_id = gui_help_id(rec->help);
        }
        break;
    case gui_msg_update:
        if (rec->update)
            rec->update(rec);
        // Once per update while the counter runs: a changed picture reaches
        // the screen on gui_repaint_count consecutive frames.
        if (rec->repaint > 0) {
            gui_blit_picture(rec->pic);
            rec->repaint--;
        }
        break;
    case gui_msg_mouse:
        if (rec->click)
            rec->click(rec);
        break;
    default:
        break;
    }
}

// Takes the callback's text; true when it must be printed.
static bool dyntext_take(gui_rec_dyntext *rec, bool always)
{
    uint8_t force = 0;
    const char *text = rec->produce ? rec->produce(rec->user, &force) : nullptr;
    if (!text)
        text = "";
    if (!always && !force && strncmp(text, rec->text, sizeof rec->text) == 0)
        return false;
    // Longer texts are cut to the buffer rather than written past it.
    strncpy(rec->text, text, sizeof rec->text - 1);
    rec->text[sizeof rec->text - 1] = 0;
    rec->cells = gui_text_cells(rec->text);
    gui_print_label(0, 0, rec->text);
    return true;
}

void gui_kind_dyntext(uint8_t action, void *record, gui_item *item)
{
    auto *rec = static_cast<gui_rec_dyntext *>(record);
    switch (action) {
    case gui_msg_draw:
        dyntext_take(rec, true);
        if (item) {
            item->hit_width = rec->cells * 8;
            item->hit_height = 8;
            item->help_id = gui_help_id(rec->help);
        }
        break;
    case gui_msg_update:
        dyntext_take(rec, false);
        break;
    case gui_msg_mouse:
        if (rec->click && gui_event.x >= 0 && gui_event.x <= rec->cells * 8 && gui_event.y >= 0 &&
            gui_event.y <= 7)
            rec->click(rec->user, rec, item);
        break;
    default:
        break;
    }
}

void gui_kind_canvas(uint8_t action, void *record, gui_item *)
{
    auto *rec = static_cast<gui_rec_canvas *>(record);
    switch (action) {
    case gui_msg_draw:
        rec->cell_repaint = 0;
        if (rec->cell_paint)
            rec->cell_paint(gui_origin.x, gui_origin.y, rec);
        rec->pixel_repaint = gui_repaint_count;
        break;
    case gui_msg_update:
        // One paint per update each; a callback that asks again is served on
        // the next frames rather than looping here.
        if (rec->pixel_repaint > 0) {
            rec->pixel_repaint--;
            if (rec->paint)
                rec->paint(gui_origin.x * 8, gui_origin.y * 8, rec);
        }
        if (rec->cell_repaint > 0) {
            rec->cell_repaint--;
            if (rec->cell_paint)
                rec->cell_paint(gui_origin.x, gui_origin.y, rec);
        }
        break;
    case gui_msg_mouse:
        if (rec->click)
            rec->click(gui_origin.x * 8, gui_origin.y * 8, rec);
        break;
    default:
        break;
    }
}

void gui_kind_callback(uint8_t action, void *record, gui_item *)
{
    auto *rec = static_cast<gui_rec_callback *>(record);
    if (action > gui_msg_hide)
        return;
    uint8_t bit = (uint8_t)(1u << action);
    if ((rec->mask & bit) && rec->callback)
        rec->callback(bit, rec);
}
