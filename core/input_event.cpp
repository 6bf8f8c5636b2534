// The input record and the keyboard focus (see input_event.h).
#include "core/input_event.h"
#include "core/key_hook.h"

input_event input_current;
int32_t input_selection;

key_hook_fn key_hook;
int32_t key_hook_context;

bool input_key_is_character(const input_event &ev)
{
    if (ev.type != input_key_down || ev.ctrl || ev.alt)
        return false;
    return (ev.ch >= 32 && ev.ch < 127) || ev.ch == 8 || ev.ch == 13 || ev.ch == 27;
}
