// The widget kinds the mixer pages and the generator block lay out, named
// after the toolkit's kind table (gui_kinds, whose handlers hold the gui_kind_
// names), so a layout row reads as what it shows.
#pragma once

#include <cstdint>

enum page_kind : int32_t {
    page_kind_fader = 0,
    page_kind_number = 1,
    page_kind_options = 2,
    page_kind_button = 3,
    page_kind_states = 4,
    page_kind_text = 5,
    page_kind_dyntext = 6,
    page_kind_canvas = 7,
    page_kind_buttonrow = 9,
    page_kind_panel = 10,
    page_kind_picture = 11,
    page_kind_colour = 13,
    page_kind_scope = 14,
    page_kind_fader_switch = 39,
    page_kind_number_switch = 40,
    page_kind_states_switch = 41,
    page_kind_number_dynmax = 44,
    page_kind_fader_dynmax = 45,
    page_kind_end = -1,
};
