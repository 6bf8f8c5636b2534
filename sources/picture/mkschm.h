// The mk-schm source's parameter record and the tables its panel edits.
//
// Threads: the default block and the picture table are written on the engine
// thread (messages outside rendering, the panels); renders read them.
#pragma once

#include "sources/picture/picture_source_pictures.h"

#include <cstdint>

struct mkschm_params {
    int32_t scheme;
    int32_t start_time;
    int32_t win_x, win_y;
    int32_t type;
    int32_t v1, v2, v3, v4, v5, v6, v7, v8, v9;
    int32_t zoom_x, zoom_y;
    int32_t win_w, win_h;
    uint8_t keep_bg;
};
static_assert(sizeof(mkschm_params) == 76);

extern mkschm_params mkschm_default_block;
extern collected_pictures mkschm_pictures;

// One step of the scheme's window on a block (the panel runs it on the
// default block after changing the type).
void mkschm_tick(mkschm_params &p);
