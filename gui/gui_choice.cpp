/*
 * Runs four click-driven choice widgets, each a handler that gets an action and its record. Draw
 * copies the outside state (a byte, or what the getter returns) into the record, update reprints
 * when that state no longer matches what was last shown, and a click changes the state without
 * printing. The screen therefore catches up on the next update, whether a click or other code made
 * the change. Event positions are pixels from the item, 8 to a cell.
 */
#include "gui/gui_choice.h"

#include "gui/gui.h"
#include "gui/gui_text.h"
#include "posteffects/posteffects.h"
#include "show/midi.h"

// Threads: the thread that owns the screen.

namespace {

// A label of 3 cells at column 2, row 1 is hit by x 16 to 39 and y 8 to 15.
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
    // Both lambdas read through value at each call, so help() after a flip gives the new state's
    // text.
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

// Tracks whether it is between two tildes, which are copied too. In "4~162~" the 4 becomes code 4,
// while 162 stays readable as a glyph code. A null label gives an empty string.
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

// Bounds the loops over the entries and guards a selected index: a getter result of -1, or a null
// entries pointer, selects nothing.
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
        // The help text differs per entry, so it is settled under gui_msg_help from the pointer
        // position.
        if (item)
            item->help_id = -1;
        break;
    case gui_msg_update: {
        if (r->getter() == r->selected)
            break;
        // Just two entries are reprinted: the old one in the plain colour, then the new one as
        // selected. An old index outside the list leaves nothing to undo.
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

// --- modulation source selectors -------------------------------------------

const gui_modsrc_row gui_modsrc_table[gui_modsrc_count + 1] = {
    {"gn1", 1}, {"gn2", 2}, {"gn3", 3}, {"gn4", 4}, {"gn5", 5}, {"gn6", 6}, {"gn7", 7},
    {"gn8", 8}, {"tpx", 76}, {"tpy", 77}, {"g12", 12}, {"g34", 34}, {"g56", 56}, {"txy", 75},
    {nullptr, 0},
};

// For positions 0 to 7 the code is the position plus 1, so a = 3 admits position 2. A pair code in
// a, such as 12, admits positions 10 to 12 together, and b is not consulted there. With a = 12, b
// = 34 and both flags off, just those three pass.
bool gui_modsrc_admissible(int32_t i, int32_t a, int32_t b, bool touchpad, bool all_generators)
{
    const bool small = a < 10 && b < 10;
    if (i >= 0 && i <= 7)
        return (all_generators && small) || a == i + 1 || b == i + 1;
    if (i == 8 || i == 9)
        return touchpad && small;
    if (i >= 10 && i <= 12)
        return a == 12 || a == 34 || a == 56 || a == 78;
    if (i == 13)
        return touchpad && (a == 12 || a == 34 || b == 12 || b == 34);
    return false;
}

namespace {

bool touchpad_flag()
{
    return midi_touchpad_active != 0;
}

// The name, then the on or off glyph pair.
void print_selector(const char *name, int32_t on)
{
    gui_printf(0, 0, "#03#%s~166~%s", name, on ? "#01#~162~~163~" : "#05#~160~~161~");
}

enum selector_zone { zone_none, zone_name, zone_switch };

// Mirrors the layout print_selector prints: name, one separator cell, two glyph cells. For a
// 3-cell name, x 0 to 23 is the name, 24 to 31 is dead and 32 to 47 is the switch, so the two
// functions must change together.
selector_zone zone_of(int32_t name_cells)
{
    if (gui_event.y < 0 || gui_event.y > 7 || gui_event.x < 0)
        return zone_none;
    if (gui_event.x < 8 * name_cells)
        return zone_name;
    if (gui_event.x >= 8 * name_cells + 8 && gui_event.x <= 8 * name_cells + 23)
        return zone_switch;
    return zone_none;
}

// The index is compared as well because the value stays 0 while a selector is off, though its name
// may change. Draw sets both last values to -1, which a byte can't equal, so the next update
// prints.
bool selector_changed(int32_t value, int32_t index, int32_t *last_value, int32_t *last_index)
{
    if (value == *last_value && index == *last_index)
        return false;
    *last_value = value;
    *last_index = index;
    return true;
}

}  // namespace

void gui_modsrc(uint8_t action, void *record, gui_item *item)
{
    auto *r = static_cast<gui_rec_modsrc *>(record);
    if (!r || !r->value)
        return;
    // shown indexes the table, whose row at gui_modsrc_count has a null name, so a position out of
    // range goes back to 0 first.
    if (r->shown < 0 || r->shown >= gui_modsrc_count)
        r->shown = 0;
    switch (action) {
    case gui_msg_draw: {
        r->on = *r->value != 0;
        // An off selector stores 0 and so names no source; the low byte of allowed_a supplies one,
        // for example 3 for gn3. A code missing from the table leaves shown as it was.
        const int32_t code = r->on ? *r->value : (r->allowed_a & 0xFF);
        for (int32_t i = 0; i < gui_modsrc_count; i++)
            if (gui_modsrc_table[i].code == code) {
                r->shown = i;
                break;
            }
        r->last_value = r->last_index = -1;
        if (item) {
            item->hit_width = 48;
            item->hit_height = 8;
            item->help_id = gui_help_id(r->help);
        }
        break;
    }
    case gui_msg_update:
        if (selector_changed(*r->value, r->shown, &r->last_value, &r->last_index))
            print_selector(gui_modsrc_table[r->shown].name, r->on);
        break;
    case gui_msg_mouse: {
        if (!gui_event.left_pressed)
            break;
        const selector_zone zone = zone_of(3);
        if (zone == zone_name) {
            // One turn of the table at most: a record whose codes admit no
            // position keeps the source it shows.
            int32_t i = r->shown;
            for (int32_t n = 0; n < gui_modsrc_count; n++) {
                // With codes 1 and 2 and both flags off, a click on gn1 moves to gn2, and the next
                // one runs past the end back to gn1. While off, the new position is kept in shown
                // and the value stays 0.
                i = (i + 1) % gui_modsrc_count;
                if (gui_modsrc_admissible(i, r->allowed_a, r->allowed_b, touchpad_flag(), posteffects_gens_all != 0)) {
                    r->shown = i;
                    *r->value = r->on ? (uint8_t)gui_modsrc_table[i].code : 0;
                    break;
                }
            }
        } else if (zone == zone_switch) {
            // shown survives switching off, so switching on again brings back the same source.
            r->on ^= 1;
            *r->value = r->on ? (uint8_t)gui_modsrc_table[r->shown].code : 0;
        }
        break;
    }
    default:
        break;
    }
}

namespace {

int32_t padaxis_code(const gui_rec_padaxis *r)
{
    const int32_t codes[4] = {r->code0, r->code1, 76, 77};
    return codes[r->index & 3];
}

const char *padaxis_name(const gui_rec_padaxis *r)
{
    const char *names[4] = {r->name0, r->name1, "#03#tpx", "#03#tpy"};
    return names[r->index & 3] ? names[r->index & 3] : "";
}

}  // namespace

void gui_padaxis(uint8_t action, void *record, gui_item *)
{
    auto *r = static_cast<gui_rec_padaxis *>(record);
    if (!r || !r->value)
        return;
    r->index &= 3;
    switch (action) {
    case gui_msg_draw:
        // A non-zero value is looked up among the four codes, the first match winning; an unknown
        // one counts as on and keeps the current index.
        if (*r->value) {
            const int32_t codes[4] = {r->code0, r->code1, 76, 77};
            for (int32_t i = 0; i < 4; i++)
                if (*r->value == codes[i]) {
                    r->index = i;
                    break;
                }
            r->on = 1;
        } else {
            r->index = 0;
            r->on = 0;
        }
        r->last_value = r->last_index = -1;
        break;
    case gui_msg_update:
        if (selector_changed(*r->value, r->index, &r->last_value, &r->last_index))
            print_selector(padaxis_name(r), r->on);
        break;
    case gui_msg_mouse: {
        if (!gui_event.left_pressed)
            break;
        auto name_cells = [r] { return gui_text_cells(r->index == 0 || r->index == 2 ? r->name0 : r->name1); };
        if (zone_of(name_cells()) == zone_name) {
            // Without the touch pad the count is 2, which also leads out of a pad axis: index 3
            // goes to 0 and index 2 to 1.
            r->index = (r->index + 1) % (touchpad_flag() ? 4 : 2);
            *r->value = r->on ? (uint8_t)padaxis_code(r) : 0;
        }
        // The switch zone follows the name now shown.
        if (zone_of(name_cells()) == zone_switch) {
            r->on ^= 1;
            *r->value = r->on ? (uint8_t)padaxis_code(r) : 0;
        }
        break;
    }
    default:
        break;
    }
}
