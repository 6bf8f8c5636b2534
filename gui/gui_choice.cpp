#include "gui/gui_choice.h"

#include "gui/gui.h"
#include "gui/gui_text.h"

// Threads: the thread that owns the screen.

namespace {

bool on_label(int32_t cells, int32_t column, int32_t row)
{
    return gui_event.x >= column * 8 && gui_event.x < column * 8 + cells * 8 && gui_event.y >= row * 8 &&
           gui_event.y <= row * 8 + 7;
}

}  // namespace

void gui_toggle(uint8_t action, void *record, gui_item *item)
{
    auto *r = static_cast<gui_rec_toggle *>(record);
    if (!r || !r->value)
        return;
    auto label = [r] { return *r->value ? r->on_label : r->off_label; };
    auto help = [r] { return gui_help_id(*r->value ? r->on_help : r->off_help); };
    switch (action) {
    case gui_msg_draw:
        r->last_shown = *r->value;
        gui_print_label(0, 0, label());
        if (item) {
            // The box is the off label's in both states; the click test
            // below uses the current label's cells.
            item->hit_width = gui_text_cells(r->off_label) * 8;
            item->hit_height = 8;
            item->help_id = help();
        }
        break;
    case gui_msg_update:
        if (*r->value != r->last_shown) {
            r->last_shown = *r->value;
            gui_print_label(0, 0, label());
        }
        break;
    case gui_msg_mouse:
        if (gui_event.left_pressed && on_label(gui_text_cells(label()), 0, 0)) {
            *r->value ^= 1;
            if (item)
                item->help_id = help();
        }
        break;
    default:
        break;
    }
}

std::string gui_options_selected_label(const char *label)
{
    std::string out;
    bool in_glyph = false;
    for (const char *c = label ? label : ""; *c && out.size() < gui_options_label_max; c++) {
        char ch = *c;
        if (ch == '~')
            in_glyph = !in_glyph;
        else if (!in_glyph && ch >= '1' && ch <= '9')
            ch = (char)(ch - '0');
        else if (!in_glyph && ch == '0')
            ch = 10;
        out += ch;
    }
    return out;
}

namespace {

bool options_in_range(const gui_rec_options *r, int32_t i)
{
    return r->entries && i >= 0 && i < r->count;
}

void print_selected(const gui_rec_options *r, int32_t i)
{
    const gui_options_entry &e = r->entries[i];
    const std::string text = gui_options_selected_label(e.label);
    if (r->mode == 0)
        gui_printf(e.x, e.y, "#%02x#%s#00#%c", r->selected_colour, text.c_str(), (char)251);
    else
        gui_printf(e.x, e.y, "#%02x#%s", r->selected_colour, text.c_str());
}

bool entry_hit(const gui_options_entry &e)
{
    return on_label(gui_text_cells(e.label), e.x, e.y);
}

}  // namespace

void gui_option_list(uint8_t action, void *record, gui_item *item)
{
    auto *r = static_cast<gui_rec_options *>(record);
    if (!r || !r->getter)
        return;
    switch (action) {
    case gui_msg_draw:
        r->selected = r->getter();
        for (int32_t i = 0; options_in_range(r, i); i++) {
            if (i == r->selected)
                print_selected(r, i);
            else
                gui_printf(r->entries[i].x, r->entries[i].y, "#%02x#%s", r->colour, r->entries[i].label);
        }
        if (item)
            item->help_id = -1;
        break;
    case gui_msg_update: {
        if (r->getter() == r->selected)
            break;
        if (options_in_range(r, r->selected)) {
            const gui_options_entry &e = r->entries[r->selected];
            // In mode 0 the trailing blank covers the check glyph.
            gui_printf(e.x, e.y, r->mode == 0 ? "#%02x#%s " : "#%02x#%s", r->colour, e.label);
        }
        r->selected = r->getter();
        if (options_in_range(r, r->selected))
            print_selected(r, r->selected);
        break;
    }
    case gui_msg_mouse:
        if (!gui_event.left_pressed || !r->setter)
            break;
        // The setter may change the list, so the count is read afresh.
        for (int32_t i = 0; options_in_range(r, i); i++)
            if (entry_hit(r->entries[i]))
                r->setter(i);
        break;
    case gui_msg_help:
        if (!item)
            break;
        item->help_id = 0;
        for (int32_t i = 0; options_in_range(r, i); i++)
            if (entry_hit(r->entries[i])) {
                item->help_id = gui_help_id(r->entries[i].help);
                break;
            }
        break;
    default:
        break;
    }
}
