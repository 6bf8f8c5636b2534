// The picmaze source's parameter record and the tables its panel edits.
//
// Threads: the default block and the picture table are written on the engine
// thread (messages outside rendering, the panels); renders read them.
#pragma once

#include "gfxlib/gfx_picture.h"
#include "sources/picture/picture_source_pictures.h"

#include <cstdint>

constexpr int32_t picmaze_slide_count = 256;

struct picmaze_slide {
    int32_t x0, y0;             // start of the current run
    int32_t x, y;               // current position
    int32_t dir;                // 0 right, 1 left, 2 down, 3 up
    int32_t start;              // engine clock when the run began; -1 before the first tick
    int32_t run;                // length of the run, pixels
    int32_t ms_per_pixel;
    int32_t size;               // strip length of the last paint
};

struct picmaze_params {
    int32_t slides, type;
    int32_t v1, v2, v3, v4, v5, v6, v7, v8, v9, v10, v11, v12, v13, v14, v15, v16;
    int32_t size_jitter;
    uint8_t keep_bg, overlay, mid, skew;
    int32_t levels;
    picmaze_slide slide[picmaze_slide_count];
    uint8_t col_r, col_g, col_b;
    int32_t pic1, pic2;
    const picture *line_picture;    // type 1: the picture and choice of the line being drawn
    int32_t line_choice;
    int32_t pan_x, pan_y;           // type 1: the pan of the current frame
    uint8_t reserved[12];           // the record is 9,344 bytes, as channel blocks expect
};
static_assert(sizeof(picmaze_params) == 9344);

extern picmaze_params picmaze_default_block;
extern collected_pictures picmaze_pictures;
