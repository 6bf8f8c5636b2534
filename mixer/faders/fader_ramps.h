// The key ramps of the luma-key modes (and of the stage fader blend's
// lumakey and lumashade): weights by brightness, with a soft edge whose
// width follows a key level l of 0..127.
//
// A ramp is 0 below entry 256 + l, rises over w = 256 - 2l entries and is
// full from 512 - l. The coarse ramp is read at 2v + x for one colour byte
// x; the fine ramps at 6v + s for a sum s of three colour bytes, one entry
// e per three indices (e = j / 3), so a sum shows the same transition as a
// byte. Reading them at the fader value v moves the window; at v = 0 every
// weight is 0.
//
// Threads: a ramp set is built and read by one caller at a time (the
// engine thread builds it before the parallel loop that only reads it).
#pragma once

#include <algorithm>
#include <cstdint>

inline constexpr int fader_ramp_fine_size = 2304;
inline constexpr int fader_ramp_coarse_size = 768;

struct fader_ramps {
    uint8_t fine_blend[fader_ramp_fine_size];       // byte blend weights 0..255
    uint8_t fine_table[fader_ramp_fine_size];       // coltab rows 0..127
    uint8_t coarse_table[fader_ramp_coarse_size];   // coltab rows 0..127
};

// Entry e (0..767) of a ramp of height `full` at key level `level`.
inline uint8_t fader_ramp_entry(int32_t e, int32_t level, int32_t full)
{
    const int32_t start = 256 + level, w = 256 - 2 * level;
    if (e < start)
        return 0;
    if (e >= 512 - level)
        return (uint8_t)full;
    return (uint8_t)(full * (e - start) / w);
}

// All three ramps for a key level, clamped to 0..127.
inline void fader_ramps_build(fader_ramps &r, int32_t level)
{
    level = std::clamp(level, 0, 127);
    for (int32_t e = 0; e < fader_ramp_coarse_size; e++) {
        const uint8_t blend = fader_ramp_entry(e, level, 255), table = fader_ramp_entry(e, level, 127);
        r.coarse_table[e] = table;
        for (int32_t j = 3 * e; j < 3 * e + 3; j++) {
            r.fine_blend[j] = blend;
            r.fine_table[j] = table;
        }
    }
}
