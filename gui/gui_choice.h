// One-of-few choices: the toggle (kind 16), a byte flipped between 0 and 1
// by a click on its label, and the option list (kind 2), labels at their own
// cells of which the one the getter names is shown selected.
//
// Threads: the thread that owns the screen.
#pragma once

#include "gui/gui_item.h"

#include <cstdint>
#include <string>

// Kind 16.
struct gui_rec_toggle {
    uint8_t *value;             // 0 off, 1 on
    int32_t last_shown;
    const char *off_label, *off_help;
    const char *on_label, *on_help;
};
void gui_toggle(uint8_t action, void *record, gui_item *item);

// Kind 2.
struct gui_options_entry {
    int32_t x, y;               // cells from the item
    const char *label;
    const char *help;
};
struct gui_rec_options {
    uint8_t mode;               // 0: the selected label carries check glyph 251
    int32_t count;
    int32_t selected;           // the index drawn as selected, -1 before a draw
    int32_t (*getter)();
    void (*setter)(int32_t index);
    uint8_t selected_colour;
    uint8_t colour;
    const gui_options_entry *entries;
};
void gui_option_list(uint8_t action, void *record, gui_item *item);

// The selected form of an option label: every digit outside a "~nnn~"
// glyph code becomes the character of code 1..9, and '0' code 10, so the
// font's glyphs 1..10 show in its place. At most gui_options_label_max
// characters of the label are kept.
inline constexpr size_t gui_options_label_max = 135;
std::string gui_options_selected_label(const char *label);

// Kind 30: a modulation source picked from a fixed table of fourteen by
// clicks on its name, switched on and off by clicks on its glyph pair.
struct gui_rec_modsrc {
    int32_t allowed_a, allowed_b;   // codes deciding which sources may be chosen
    uint8_t *value;             // 0 off, else the chosen source's code
    const char *help;
    int32_t shown;              // position in the source table
    int32_t on;
    int32_t last_value, last_index;
};
void gui_modsrc(uint8_t action, void *record, gui_item *item);
inline constexpr int32_t gui_modsrc_count = 14;
struct gui_modsrc_row {
    const char *name;
    int32_t code;
};
extern const gui_modsrc_row gui_modsrc_table[gui_modsrc_count + 1];
// Whether table position i may be chosen under the allowed codes and the
// touch-pad and all-generators flags.
bool gui_modsrc_admissible(int32_t i, int32_t a, int32_t b, bool touchpad, bool all_generators);

// Kind 18: two named sources and the touch pad's axes.
struct gui_rec_padaxis {
    const char *name0, *name1;
    int32_t code0, code1;
    uint8_t *value;
    void *unused;
    int32_t index;              // 0..3
    int32_t on;
    int32_t last_value, last_index;
};
void gui_padaxis(uint8_t action, void *record, gui_item *item);
