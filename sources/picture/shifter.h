// The shifter's block, its maps and its full-frame passes, for the tests
// and the benchmarks; the engine reaches the source only through its
// handler.
//
// Threads: the maps and the twirl table are written on msg_load and by
// shifter_build_twirl_table, on the engine thread while no render runs;
// the passes read them and write only the frames they are handed.
#pragma once

#include "gfxlib/gfx_picture.h"

#include <cstdint>
#include <vector>

struct shifter_params {
    float pos_x, pos_y;         // position of the shift, pixels
    int32_t shift_x, shift_y;   // extra shift (shift_y is subtracted from pos_y)
    int32_t shift_damping;      // scales the extra shift by (64 - value) / 64
    float step_x, step_y;       // drift per tick
    int32_t pulse_x, pulse_y;   // pending nudges (pulse mode)
    int32_t fade_speed;         // coltab row, 127 no fade
    int32_t fade_satur;         // added to fade_speed
    int32_t drag_last_x, drag_last_y;
    uint8_t wrap;               // kept for the lines; the shift always wraps
    uint8_t hold;               // fade only while the first fader is up
    uint8_t step_mode;          // 0 drift, 1 pulse
    uint8_t clear_now;
    int32_t clear_count;        // clear every that many renders, 0 never
    uint8_t clear_counter;
    uint8_t twirl, twirl_hold, shift, fire;
};

// 8-bit maps of the frame's size ("shifter\twirl_x.tga", "twirl_y.tga",
// "shift.tga"); a map that is missing or of another kind holds no pixels.
inline constexpr const char *shifter_map_names[3] = {"shifter\\twirl_x.tga", "shifter\\twirl_y.tga",
                                                     "shifter\\shift.tga"};
extern picture shifter_twirl_x;
extern picture shifter_twirl_y;
extern picture shifter_shift_map;
// The block the panels edit; msg_reset refills it.
extern shifter_params shifter_default_block;
// One source pixel index per frame pixel, built from the two twirl maps;
// empty when either map is missing.
extern std::vector<int32_t> shifter_twirl_table;
void shifter_build_twirl_table();

// A position brought into 0..span (one step of span as the drift needs,
// a floored modulo beyond); 0 for a span of 0 or less.
float shifter_wrap_position(float pos, int32_t span);
// The fire from `from` into `to` (both x_res x y_res, at least 4 rows).
void shifter_fire(uint32_t *to, const uint32_t *from);
