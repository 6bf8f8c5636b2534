// The rotozoom source's block and picture table, for its panel and the
// tests; the engine reaches the source only through its handler.
//
// Threads: the picture table is written on the engine thread only; the
// default block is edited by the panel on the thread that owns the screen.
#pragma once

#include "sources/picture/alfapic.h"

#include <cstdint>

// Index 0 of every pair is layer 1, index 1 layer 2.
struct rotozoom_params {
    int32_t blend;
    int32_t alfa;
    int32_t alfa_t;
    int32_t alfa_a;
    int32_t p[2];
    int32_t x1, y1, x2, y2;
    uint8_t adir[2];
    int32_t ans[2];
    int32_t anp[2];
    int32_t ant[2];
    int32_t ana[2];
    int32_t zms[2];
    int32_t zmt[2];
    int32_t zma[2];
    uint8_t reserved[16];       // the block keeps the size the registry row declares
};
static_assert(sizeof(rotozoom_params) == 116);

extern collected_pictures rotozoom_pictures;

// The static default block that msg_reset refills and the panel edits.
extern rotozoom_params rotozoom_default_block;
