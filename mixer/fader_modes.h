// The fader mode table as the show control reaches it: the record
// commands select modes by name and hand the operator's input to the
// selected mode.
//
// Threads: engine thread only.
#pragma once

#include <cstdint>

struct input_event;

// The record handed to a mode with every message.
struct fader_ctx {
    int32_t value;          // message 0: the fader's effective value
    char param[30];         // the fader's option text; messages 1 and 3 may rewrite it
    uint8_t kind;           // message 0: 1 faders 1 and 2, 2 the master fader
    input_event *input;     // message 3: the current input record
};
using fader_handler = void (*)(uint8_t code, fader_ctx *ctx);

// Messages: 0 render, 1 selected, 2 deselected, 3 input.
struct fader_mode {
    fader_handler handler;  // null ends the table
    const char *name;
    int32_t key;
};
extern const fader_mode fader_modes[];
