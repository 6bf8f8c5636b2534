// The picblock source's parameter record and the tables its panel edits.
//
// Threads: the default block and the picture table are written on the engine
// thread (messages outside rendering, the panels); renders read them.
#pragma once

#include "gfxlib/gfx_picture.h"
#include "sources/picture/picture_source_pictures.h"

#include <cstdint>

struct picblock_params {
    int32_t photo;
    int32_t last_step;
    int32_t v[12];              // v1..v12
    int32_t src_x, src_y;
    uint8_t keep_bg, fade_pic, clear_bg, round, overlay, shad, shad_dir;
    picture block;
    int32_t src_w, src_h;
    int32_t overlay_level;
    uint8_t col_r, col_g, col_b;
    uint8_t reserved[9];        // the record is 144 bytes, as channel blocks expect
};
static_assert(sizeof(picblock_params) == 144);

extern picblock_params picblock_default_block;
extern collected_pictures picblock_pictures;
