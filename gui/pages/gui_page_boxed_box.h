// The box and heading every boxed page draws first: the page's cells
// cleared, a box blanked in the text planes and the heading's rule, title
// and rule printed over it.
//
// Threads: the engine thread.
#pragma once

#include <cstdint>

struct gui_page_box {
    int32_t x, y, w, h;                 // cells from the item
    int32_t heading_x, heading_y;       // cells from the item
    int32_t rule_before;
    const char *title;
    int32_t rule_after;
};
void gui_page_box_draw(int32_t x, int32_t y, const gui_page_box &box);
