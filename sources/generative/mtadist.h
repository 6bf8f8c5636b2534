// mtadist: a picture (or another channel's frame) shown column by column,
// each column stretched from a window whose height swings on two sine
// waves, and shifted sideways by the audio spectrum and the clock.
//
// Threads: mtadist_pictures is filled on the engine thread (msg_loaded);
// renders only read it. A render's column tables belong to its thread, and
// its rows run in parallel.
#pragma once

#include "sources/picture/picture_source_pictures.h"

#include <cstdint>

struct mtadist_params {
    int32_t div1_add, div1_mul, div2_add, div2_mul;
    int32_t time1, time1_mul, time1_amp;
    int32_t time2, time2_amp, time2_fft_mul;
    int32_t hor_shift_speed, hor_fft_mul;
    int32_t pic;
};
static_assert(sizeof(mtadist_params) == 52);

extern mtadist_params mtadist_default_block;
// The large pictures of other owners (at least the frame's size), at most
// 128.
extern collected_pictures mtadist_pictures;

// One column's source: its picture column and its window in 16.16 rows.
struct mtadist_column {
    int32_t column;
    int64_t start, step;
};
// The column table of a frame from a picture of width w and height h at
// clock t over the 1,024 spectrum values s: x_res entries.
void mtadist_columns(const mtadist_params &p, int32_t w, int32_t h, int64_t t, const float *s,
                     mtadist_column *out);

struct gui_panel;
extern gui_panel mtadist_panels[2];
void mtadist_panel(int32_t index);
