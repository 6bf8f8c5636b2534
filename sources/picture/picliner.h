// The picliner source's parameter record and the tables its panel edits.
//
// Threads: the default block and the picture table are written on the engine
// thread (messages outside rendering, the panels); renders read them.
#pragma once

#include "sources/picture/picture_source_pictures.h"

#include <cstdint>
#include <string>
#include <vector>

struct picliner_params {
    int32_t photo;
    int32_t v1, v2, v3, v4, v5, v6, v7, v8, v9;
    int32_t v9_m, v9_s, v9_a;
    int32_t v10, v11, v12, v13;
    uint8_t keep_bg, hor, ver, dirh, dirv;
    uint8_t reserved[15];       // the record is 88 bytes, as channel blocks expect
};
static_assert(sizeof(picliner_params) == 88);

extern picliner_params picliner_default_block;
extern collected_pictures picliner_pictures;

// One streak or band: the picture's rectangle from (sx, sy), w x h (-1 for
// the picture's), at (x, y) of the frame, clipped like a blit, each pixel
// blended by its alpha a at weight (a x level) >> 9; the frame's fourth byte
// gathers min(255, itself + ((a x level) >> 8)).
void picliner_paint_line(uint32_t *frame, int64_t x, int64_t y, int64_t w, int64_t h, const picture &pic,
                         int64_t sx, int64_t sy, int32_t level);

// The pictures the source's load will read, in its order, added to names
// (for decoding them ahead).
void picliner_ahead_names(std::vector<std::string> &names);
