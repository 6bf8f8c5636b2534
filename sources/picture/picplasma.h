// The picplasma source's parameter record and the tables its panel edits.
//
// Threads: the default block and the picture table are written on the engine
// thread (messages outside rendering, the panels); renders read them.
#pragma once

#include "sources/picture/picture_source_pictures.h"

#include <cstdint>

struct picplasma_params {
    int32_t pic;
    int32_t v1, v2, v3, v4, v5, v6, v7, v8;
    uint8_t reserved[20];       // the record is 56 bytes, as channel blocks expect
};
static_assert(sizeof(picplasma_params) == 56);

extern picplasma_params picplasma_default_block;
extern collected_pictures picplasma_pictures;
