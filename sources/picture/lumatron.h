// The lumatron source's parameter record and the tables its panel edits.
//
// Threads: the default block and the picture table are written on the engine
// thread (messages outside rendering, the panels); renders read them.
#pragma once

#include "sources/picture/picture_source_pictures.h"

#include <cstdint>

struct lumatron_params {
    int32_t pic1, pic2;
    int32_t layer1_x, layer1_y;
    int32_t layer2_x, layer2_y;
    int32_t layer1_dx, layer1_dy;
    uint32_t key1_min, key1_max;
    int32_t layer2_dx, layer2_dy;
    uint32_t key2_min, key2_max;
    uint8_t keep_bg, overlay;
    uint8_t col_r, col_g, col_b;
    uint8_t reserved[8239];     // the record is 8,300 bytes, as channel blocks expect
};
static_assert(sizeof(lumatron_params) == 8300);

extern lumatron_params lumatron_default_block;
// Only pictures of exactly the frame's size: the layers key pixel i of
// both pictures by luma i.
extern collected_pictures lumatron_pictures;
