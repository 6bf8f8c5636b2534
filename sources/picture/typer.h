// The typer source's block and text picture, for the tests and the panel
// that prepares the picture; the engine reaches the source only through its
// handler.
//
// Threads: the text picture and the two lines are written on the engine
// thread (msg_load, the panel's callbacks); renders only read them.
#pragma once

#include "gfxlib/gfx_picture.h"

#include <cstdint>

struct typer_params {
    int32_t pos_x, pos_y;       // read from the static default block
    int32_t font_size;          // what the panel renders the text with
    uint8_t centred;            // read from the channel's block
    uint8_t reserved[3];
};
static_assert(sizeof(typer_params) == 16);

extern picture typer_text_picture;      // 8-bit grey, or no pixels
// The two lines the panel's text entries edit (at most 43 characters).
inline constexpr int32_t typer_line_max = 43;
extern char typer_line1[typer_line_max + 1], typer_line2[typer_line_max + 1];

// The static default block (its position serves every channel).
typer_params &typer_default_params();
