// db19: the channel filled with a colour set by keys, panel bars or MIDI
// controllers, with white bars for held notes, white lines for controller
// values and fading rings started by notes on MIDI channel 11.
//
// Threads: everything lives in the channel's block, written by its
// messages; the default block is written on the engine thread.
#pragma once

#include <cstdint>

inline constexpr int db19_rings = 128;
inline constexpr int32_t db19_ring_ms = 2000;

struct db19_ring {
    int32_t kind;       // low byte: 1 yellow, 0 red
    int32_t x, y;
    int32_t start;      // engine clock, ms
};

struct db19_params {
    int32_t red, green, blue;
    int32_t unused;
    int32_t bars[4][128];
    int32_t controllers[128];
    db19_ring rings[db19_rings];
};
static_assert(sizeof(db19_params) == 4624);

extern db19_params db19_default_block;

struct gui_panel;
extern gui_panel db19_panels[2];
void db19_panel(int32_t index);
