// Genetron's parameter record and its three paint types: cells, rows and
// particles. Each reads the bytes of a first picture to place, size,
// colour and turn flat tiles, and trails every tile with small squares cut
// from a second picture.
//
// Threads: a paint writes only the frame and (type 2) the particles of the
// block it is handed; both pictures are only read, so other channels and
// the picture cache may read them at the same moment.
#pragma once

#include <cstdint>

struct picture;

inline constexpr int32_t genetron_particles = 2048;

struct genetron_params {
    int32_t pic1, pic2;
    float pos_x, pos_y;
    int32_t rot_time1, rot_time2, rot_time3;
    int32_t rot_ang1, rot_ang2, rot_ang3;
    int32_t rot_zrnd, rot_zpos;
    float particle[genetron_particles][2];
    int32_t len_x, len_y;
    int32_t size_x, size_y;
    int32_t cross_x, cross_y;
    int32_t row_len, row_wid;
    int32_t cross2_x, cross2_y;
    int32_t cross3_x, cross3_y;
    int32_t pos_xspeed, pos_yspeed;
    int32_t scale;
    int32_t type;
    int32_t alfa;
    uint8_t clear_bg, keep_bg;
    int32_t col_b, col_g, col_r;
    uint8_t reserved[4];        // the record is 16,520 bytes, as channel blocks expect
};
static_assert(sizeof(genetron_params) == 16520);

// Both pictures have exactly x_res by y_res pixels; the frame too.
void genetron_paint_type0(uint32_t *frame, const uint8_t *first, const picture &second, const genetron_params &p);
void genetron_paint_type1(uint32_t *frame, const uint8_t *first, const picture &second, const genetron_params &p);
void genetron_paint_type2(uint32_t *frame, const uint8_t *first, const picture &second, genetron_params &p);
