// alfapic's block, its picture table and its paint: two layers, each on a
// timed path with a swing, drawn with opacity or rotated, then blended.
//
// Threads: the paint runs on the thread that renders the channel and writes
// only the channel's frame, its spare frame and the rasterizer rows of its
// slot; the picture table is read-only while channels render.
#pragma once

#include "sources/picture/alfapic.h"

#include <cstdint>

struct source_ctx;

// One layer's rest position and its start and end offsets.
struct alfapic_path {
    int32_t xx, yy, xxs, yys, xxe, yye;
};

// Index 0 of every pair is layer 1, index 1 layer 2.
struct alfapic_params {
    uint8_t clear_bg;
    uint8_t on[2];
    uint8_t smooth;
    int32_t level;
    int32_t pic[2];
    int32_t x[2];               // scroll in 1/1024 of the excess size, or the rotation centre's offset
    int32_t y[2];
    alfapic_path path[2];
    int32_t time_start[2];      // engine_time when the layer's path started
    int32_t time_dur[2];
    int32_t time_still[2];
    int32_t time_fade[2];
    uint8_t int_lin[2];
    int32_t x_add[2];
    int32_t y_add[2];
    int32_t x_addt[2];
    int32_t y_addt[2];
    int32_t blend;
    uint8_t blend_mode;
    int32_t alfa[2];
    uint8_t roto[2];
    int32_t roto_time[2];
    int32_t roto_angle[2];
    int32_t roto_angle_add[2];
    int32_t roto_time_angle[2];
    int32_t roto_scale[2];
    uint8_t overlay;
    uint8_t reserved[16];       // the block keeps the size the registry row declares
};
static_assert(sizeof(alfapic_params) == 228);

extern collected_pictures alfapic_pictures;
// The block the panels edit; msg_reset refills it.
extern alfapic_params alfapic_default_block;

// A layer's place at time t: whole pixels (x, y) with the swing, and the
// fraction-keeping (xf, yf) of the path alone.
struct alfapic_place {
    int32_t x, y;
    float xf, yf;
};
alfapic_place alfapic_path_at(const alfapic_params &p, int layer, int32_t t);

void alfapic_paint(source_ctx *ctx);
// A 32-bit picture scaled, turned by `angle` radians and centred on (cx, cy),
// as two textured triangles through the rasterizer rows of `slot`.
void alfapic_draw_rotated(uint32_t *frame, int slot, int64_t cx, int64_t cy, float scale, float angle,
                          const picture *pic);
