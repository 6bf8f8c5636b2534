// Copper bars: coloured bands swinging along sine curves inside a wandering
// rectangle, each brightest on its centre line, blended into the frame.
//
// Threads: msg_render comes on the engine thread for channel 0 and on the
// render workers for channels 1 to 3 at once; a render writes its own
// channel block, frame and kept frame; the bars are painted a band of
// rows per thread of the row loops. The time-distortion ring is the
// mixer's: copper_paint takes copper_history_lock around its whole use of
// it. The default block is written on the engine thread only.
#pragma once

#include <cstdint>
#include <mutex>

struct copper_params {
    uint8_t keep_bg, clear_bg, erase, time_ds, dir_h, dir_v, shade;
    int32_t levels, shade_size, bar_cnt, alfa, alfa_time, alfa_amp;
    int32_t time1, mul1, bar_size, time2, amp2;
    int32_t x, y, w, h, sx, ax, sy, ay, sw, aw, sh, ah;
    int32_t col_r, col_rs, col_ra, col_g, col_gs, col_ga, col_b, col_bs, col_ba;
    int32_t col_rm, col_gm, col_bm;
};
static_assert(sizeof(copper_params) == 148);

extern copper_params copper_default_block;

// Held by every channel that stores into the mixer's 17-frame history,
// from the store through the distortion to the advance of the shared index.
extern std::mutex copper_history_lock;
// 1 once this source filled the whole history (never cleared).
extern uint8_t copper_history_filled;

// One blended line between two points, both ends included: colour is red,
// green, blue; alpha is lowered to 127.
void copper_line(uint32_t *frame, int32_t x0, int32_t y0, int32_t x1, int32_t y1, const uint8_t *rgb,
                 int32_t alpha);

// The operator panel "KW-COPPER" (one, bound to the default block; the
// thread that owns the screen).
struct gui_panel;
extern gui_panel copper_panels[1];
void copper_panel();
