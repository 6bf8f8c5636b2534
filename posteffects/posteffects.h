// The posteffect unit, as the engine core calls it.
//
// Threads: engine thread; a render worker runs only its own channel's set.
#pragma once

#include <cstdint>

struct source_ctx;

inline constexpr int posteffect_set_size = 2884;

// Each channel's posteffect set (channels 0..3), allocated at start-up.
extern uint8_t *posteffect_sets[4];

// The unit's handler, called like a source handler; `params` is a set and
// `slot` the channel. It answers `result`.
void posteffects_handler(uint8_t code, source_ctx *ctx);
void posteffects_reset_slot(int32_t channel);
