// The launchpad tool: an automatic operator beside the launch pad. Every
// period it picks one of the marked pads of the record pages (4..6) at
// random and fires that pad's launcher item as a press would, optionally
// behind a scene fade; and it lets three bands of the audio spectrum drive
// the three faders' generators.
//
// The tool works on its own static block (the panel edits it), not on the
// tool slot's copy.
//
// Threads: the engine thread (the tool slot's tick); the panel belongs to
// the thread that owns the screen, the same thread on the full-screen road.
#pragma once

#include <cstdint>

struct source_ctx;

struct launchpad_params {
    uint8_t randomize;      // automatic pad pick on
    uint8_t crossfade;      // a scene fade with every pick
    int32_t interval;       // ms between picks
    int32_t random_part;    // extra ms, a draw modulo this, when above 0
    uint8_t fade_type;      // 0 cross, 1 adds, 2 blow
    int32_t fade_time;      // scene-fade duration, ms
    uint8_t fft;            // spectrum drive on
    int32_t mul[3];         // band gains
    int32_t pos[3];         // first spectrum value of each band
    uint8_t target[3];      // 0 rand, 1 sin, 2 freq of fader k's generator
};
static_assert(sizeof(launchpad_params) == 52);
extern launchpad_params launchpad_param_block;

// What the pick keeps between turns: the show time of the last pick, the
// draw behind the current period's random part, and the pad picked last
// (its slot in launchpad_pads, -1 none yet).
struct launchpad_pick_state {
    int32_t last_pick;
    int32_t period_draw;
    int32_t picked;
};
extern launchpad_pick_state launchpad_pick;

// The block's defaults and a fresh pick clock (msg_load).
void launchpad_reset();
// One turn's work (msg_tick): the pick, then the spectrum drive.
void launchpad_step(source_ctx *ctx);
// The current period: the interval plus its random part.
int32_t launchpad_period();
