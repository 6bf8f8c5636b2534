// Stands in for keyboard and mouse input until it is built: no keys, no
// mouse, so nothing is routed.
#include "core/input.h"

input_event input_current;
int32_t input_selection;

void input_event_reset(int32_t x, int32_t y)
{
    input_current = input_event{};
    input_current.mouse_x = x;
    input_current.mouse_y = y;
    for (int i = 0; i < 8; i++) {
        input_current.target_x[i] = x;
        input_current.target_y[i] = y;
    }
}

void input_keys() {}
void input_mouse() {}
void input_tap_tempo_reset() {}
