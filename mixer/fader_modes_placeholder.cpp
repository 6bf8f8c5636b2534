// Stands in for the fader modes until the mixer builds them: one "cross"
// row whose handler leaves the option text alone.
#include "mixer/fader_modes.h"

#include <cstring>

static void fader_placeholder_handler(uint8_t, fader_ctx *) {}

static const fader_mode fader_placeholder_rows[] = {
    {fader_placeholder_handler, "cross", '1'},
    {nullptr, "", 0},
};
const fader_mode *fader_modes = fader_placeholder_rows;

const fader_mode *fader_mode_find(const char *name)
{
    for (const fader_mode *row = fader_modes; row->handler; row++)
        if (name && strcmp(row->name, name) == 0)
            return row;
    return nullptr;
}
