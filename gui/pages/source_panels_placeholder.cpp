// Stands in for the source-slot page until it is built: side 0 shows
// channel 0, the picked colour is white, the pattern a plain checker, and
// no background is painted, so a built panel draws its items on whatever
// the screen holds.
#include "gui/pages/source_panels.h"

#include <cstddef>

int32_t gui_shown_channel;
int32_t gui_side;
int32_t gui_side_slot[2];
int32_t gui_picked_colour[3] = {255, 255, 255};

// Dark grey 4 x 4 squares on transparent ones.
const std::array<uint32_t, gui_pattern_side * gui_pattern_side> gui_background_pattern = [] {
    std::array<uint32_t, gui_pattern_side * gui_pattern_side> p{};
    for (int32_t y = 0; y < gui_pattern_side; y++)
        for (int32_t x = 0; x < gui_pattern_side; x++)
            p[(size_t)(y * gui_pattern_side + x)] = ((x >> 2) + (y >> 2)) & 1 ? 0x303030u : 0u;
    return p;
}();

void source_panel_paint_background(int32_t, int32_t, gui_rec_canvas *) {}

void source_panel_clear(int32_t, int32_t, gui_rec_canvas *) {}
