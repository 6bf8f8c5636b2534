// The source (srcslot) source's parameter record, which its panel edits.
//
// Threads: the default block is written on the engine thread (messages
// outside rendering, the panels).
#pragma once

#include <cstdint>

struct srcslot_params {
    int32_t source;         // the channel 0..3 shown
};
static_assert(sizeof(srcslot_params) == 4);

extern srcslot_params srcslot_default_block;
