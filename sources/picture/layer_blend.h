// The blend of the two-layer sources (alfapic, rotozoom): a channel frame F
// combined with the channel's spare frame P by one of ten modes at a level
// of 1..254. The result lands in F, except for offset, which builds it in P
// and exchanges the two frame pointers.
//
// Threads: called from the thread that renders the channel; the rows of a
// frame are shared out over an OpenMP team of at most four threads (the
// render worker's own team bound). The weight tables are built once, the
// first time any blend asks for them, and are read-only afterwards.
#pragma once

#include <cstdint>

enum layer_blend_mode : int32_t {
    layer_blend_cross = 0,
    layer_blend_lumakey = 1,
    layer_blend_lumashade = 2,
    layer_blend_colorize = 3,
    layer_blend_add = 4,
    layer_blend_addsatur = 5,
    layer_blend_dif = 6,
    layer_blend_offset = 7,
    layer_blend_lumacut = 8,
    layer_blend_lumacutinv = 9,
};
inline constexpr int32_t layer_blend_modes = 10;

// F = *first, P = *second (x_res x y_res frames). Modes outside 0..9 and
// levels outside 1..254 leave both alone. offset exchanges *first and
// *second.
void layer_blend(int32_t mode, int32_t level, void **first, void **second);

// The team size of the row loops: 0 takes the calling thread's OpenMP bound,
// and one thread for frames under 65,536 pixels. Tests and
// benchmarks set it; otherwise never written.
extern int32_t layer_blend_threads;
// The team size a row loop of the two-layer sources uses now.
int layer_blend_team();
