// The scope (kind 14): a scrolling graph of an int32 variable, one column
// per update, with a vertical scrub input into another variable.
//
// A scale of 0 would divide the graph and the scrub; such a scope draws
// nothing and ignores the mouse.
//
// Threads: the thread that owns the screen.
#pragma once

#include "gfxlib/gfx_picture.h"
#include "gui/gui_item.h"

#include <cstdint>

struct gui_rec_scope {
    int32_t width, height;      // cells (the pages' scopes are 2 x 5)
    int32_t *value;             // the graphed variable
    int32_t *output;            // the scrub variable, 0 when not scrubbed
    int32_t scale;
    const char *help;
    picture graph;              // 8-bit, width x 8 by height x 8
};

void gui_scope(uint8_t action, void *record, gui_item *item);
