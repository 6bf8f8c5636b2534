// The slider's block, banks, slides and blends, for the tests and the
// benchmarks; the engine reaches the slider only through its handler.
//
// Threads: the banks and the slide table are filled on msg_load (engine
// thread). msg_input (engine thread) changes a bank's times and transition;
// renders read them. Each channel's order entries are written by its tick
// (engine thread) only. The slides of a channel live in its block: the tick
// decodes them, the render only reads them.
#pragma once

#include "gfxlib/gfx_picture.h"

#include <cstdint>
#include <string>
#include <vector>

struct source_ctx;

struct slider_params {
    int32_t bank;           // 0..35, -1 none
    int32_t time;           // position in the bank's cycle, in steps
    int32_t phase;          // position inside the current slide's period
    int32_t show_time;      // the bank's, as of the last tick
    int32_t fade_time;
    int32_t touch_speed;    // steps added on every tick
    int32_t touch_offset;   // slides added to the slide number
    uint8_t paused;
    picture slide_a;        // the current slide
    int32_t slide_a_index;  // its row in slider_slides, -1 none
    picture slide_b;        // the next slide
    int32_t slide_b_index;
    uint8_t scroll;         // tall slides scroll instead of being centred
};
static_assert(sizeof(slider_params) == 144);

inline constexpr int32_t slider_bank_count = 36;
inline constexpr int32_t slider_slide_max = 2048;
// The list's times are clamped to this many steps.
inline constexpr int32_t slider_time_max = 1000000;

struct slider_bank {
    char key = 0;               // upper-case key character
    uint8_t has_slides = 0;
    std::string folder;         // under "slider\"
    int32_t count = 0;
    int32_t show_time = 0;
    int32_t fade_time = 0;
    uint8_t transition = 0;     // 0 cross-fade, 1 additive, 2 luma wipe
    uint8_t random = 0;
    std::string thumb_name;
    picture thumb{};
    std::vector<int32_t> rows;  // the bank's rows of slider_slides, in table order
};

struct slider_slide {
    uint8_t bank;
    std::string path;           // "slider\folder\file"
    int32_t order[4];           // per mixer channel
};

extern slider_bank slider_banks[slider_bank_count];
extern std::vector<slider_slide> slider_slides;

// n into 0..m - 1: t mod m for t >= 0, m - ((-t) mod m) - 1 below 0.
int64_t slider_wrap(int64_t t, int64_t m);

// Lines of a slider list: LF ends a line, CR is ignored, 0x0F ends the line
// and the list, lines are cut at 127 characters (the rest is a line of its
// own), blanks are trimmed.
std::vector<std::string> slider_lines(const std::string &data);

// One row of a transition: n pixels of a and b blended into dst at level
// 0..255 by transition 0 (cross-fade), 1 (additive) or 2 (luma wipe).
void slider_blend_row(uint32_t *dst, const uint32_t *a, const uint32_t *b, int32_t n, int32_t level,
                      uint8_t transition);
// msg_render: the channel's slides into its frame.
void slider_paint(source_ctx *ctx);

// The static default block, which msg_reset refills and the panels edit.
slider_params &slider_default_params();
// Starts bank `bank` (-1 none) on a block: its decoded slides are let go,
// the clock and the pause start over.
void slider_set_bank(slider_params &p, int32_t bank);

// The weight of the luma wipe for a level and the sum of b's three colours.
uint32_t slider_luma_weight(int32_t level, int32_t sum);
