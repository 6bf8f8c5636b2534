// The noise source's block and picture table, for the tests and the
// benchmarks; the engine reaches the source only through its handler.
//
// Threads: noise_pictures is filled on the engine thread (msg_load,
// msg_loaded, msg_add_picture) and only read by renders.
#pragma once

#include "sources/picture/picture_source_pictures.h"

#include <cstdint>
#include <string>
#include <vector>

struct noise_params {
    picture_choice pic;         // index into noise_pictures, -1..-4 a channel's frame
    uint8_t pic_rand;           // three renders in four show a random picture
    uint8_t pic_seq;            // the picture comes from seq
    picture_choice seq[8];
    uint8_t seq_record_pos;     // entry the next digit key writes
    uint8_t seq_play_pos;       // entry shown
    double attr_pos;            // read position, pixels from the picture's first
    int32_t attr_add;           // scroll speed: attr_add x attr_addw / 19 per step
    int32_t attr_addw;
    int32_t attr_hadd;          // drift per row, 1/256 pixel
    int32_t attr_hadd_freq;     // period of the drift wave, ms
    int32_t attr_hadd_amp;      // its amplitude, 1/256 pixel
    int32_t attr_hadd_rand;     // range of a random drift per render
    int32_t attr_hadd_rand_line;    // range of a random drift per row
    int32_t attr_hadd_line;     // shear: growth of the drift per row
    int32_t attr_blur;          // weight of the previous output (coltab row)
    int32_t attr_blur_rand;     // range of a random addition to it
    uint8_t attr_blur_type;     // 0 cross-fade, 1 additive
    uint8_t attr_static;        // read from the first pixel, ignoring attr_pos
    uint8_t attr_solid;         // past the last row, go on by the overshoot
};

// The pictures the source shows: its own list's, then those of other
// modules that are 32-bit, at least x_res wide and taller than 8 rows.
extern collected_pictures noise_pictures;
// The block the panels edit; msg_reset refills it.
extern noise_params noise_default_block;

// The pictures the source's load will read from the pack, in its order,
// added to names (for decoding them ahead).
void noise_ahead_names(std::vector<std::string> &names);
