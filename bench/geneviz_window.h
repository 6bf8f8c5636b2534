// Every link of geneviz's current window set at once, as a pen would leave
// it after minutes of drawing: the composer then finds closed rectangles,
// full blocks, runners and a node scene or outline at every node. For the
// benchmarks that need a rich lattice without playing minutes first.
#pragma once

#include "sources/generative/geneviz.h"

inline void geneviz_window_fill()
{
    geneviz_state_record &S = geneviz_state;
    for (int32_t y = S.top; y <= S.bottom; y++)
        for (int32_t x = S.left; x <= S.right; x++) {
            geneviz_node *n = geneviz_node_at(x, y);
            n->link_right = x < S.right, n->link_left = x > S.left;
            n->link_down = y < S.bottom, n->link_up = y > S.top;
            n->link_mask = (uint8_t)(n->link_up | n->link_right << 1 | n->link_down << 2 | n->link_left << 3);
            n->on = 1, n->completed = n->link_mask == 15;
        }
}
