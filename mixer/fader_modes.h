// The fader modes as the show control reaches them: the record commands
// select modes by name and hand the operator's input to the selected mode.
//
// Threads: engine thread only.
#pragma once

#include <cstdint>

struct input_event;

// Built afresh by the caller for every message.
struct fader_ctx {
    int32_t value = 0;          // render: 0 the left input only .. 255 the right only
    char param[30] = {};        // the fader's parameter text; messages 1 and 3 may rewrite it
    uint8_t kind = 0;           // render: 1 faders 1 and 2, 2 the master fader
    input_event *input = nullptr;   // message 3: the current input record
};

using fader_handler = void (*)(uint8_t code, fader_ctx *ctx);

// Messages: 0 render, 1 selected, 2 deselected, 3 input.
struct fader_mode {
    fader_handler handler;      // null ends the table
    const char *name;           // lower case; "" in the end row
    int32_t key;                // the hot key
};

// The table in use.
extern const fader_mode *fader_modes;
// The first row of that name, null when none.
const fader_mode *fader_mode_find(const char *name);
