// The picwave source's parameter record and the tables its panel edits.
//
// Threads: the default block and the picture table are written on the engine
// thread (messages outside rendering, the panels); renders read them.
#pragma once

#include "sources/picture/picture_source_pictures.h"

#include <cstdint>

constexpr int32_t picwave_rows = 2048;

struct picwave_params {
    int32_t pic1, pic2;
    int32_t v1, v2, v3, v4, v5, v6, v7, v8, v9, v10, v11, v12, v13;
    int32_t level_base;
    int32_t row_x[picwave_rows];
    uint8_t keep_bg, overlay;
    uint8_t col_r, col_g, col_b;
    uint8_t reserved[3];        // the record is 8,264 bytes, as channel blocks expect
};
static_assert(sizeof(picwave_params) == 8264);

extern picwave_params picwave_default_block;
extern collected_pictures picwave_pictures;
