// Stands in for the fader modes until the mixer builds them: one "cross"
// row whose handler leaves the option text alone.
#include "mixer/fader_modes.h"

static void fader_placeholder_handler(uint8_t, fader_ctx *) {}

const fader_mode fader_modes[] = {
    {fader_placeholder_handler, "cross", '1'},
    {nullptr, "", 0},
};
