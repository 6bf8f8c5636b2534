// The picslicer source's parameter record and the tables its panel edits.
//
// Threads: the default block and the picture table are written on the engine
// thread (messages outside rendering, the panels); renders read them.
#pragma once

#include "sources/picture/picture_source_pictures.h"

#include <cstdint>

struct picslicer_params {
    int32_t photo_alfa;
    int32_t photo;
    uint8_t dir_h, dir_v, overlay;
    int32_t levels;
    int32_t v1, v2, v3, v4, v5, v6, v7, v8, v9;
    int32_t skip, skip_add;
    int32_t pos_x, pos_y, pos2_x, pos2_y;
    int32_t level_x, level_y, level2_x, level2_y;
    uint8_t col_r, col_g, col_b;
    int32_t overlay_alfa;
    uint8_t keep_bg, shade;
    uint8_t reserved[38];       // the record is 140 bytes, as channel blocks expect
};
static_assert(sizeof(picslicer_params) == 140);

extern picslicer_params picslicer_default_block;
extern collected_pictures picslicer_pictures;
