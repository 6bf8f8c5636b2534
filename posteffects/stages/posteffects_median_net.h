// MEDIAN's short windows: a sorting network per window length, run over
// whole lines of bytes at once.
#pragma once

#include <cstdint>

// Windows of 2L + 1 for L up to this go through the network.
inline constexpr int32_t posteffects_median_net_max_level = 7;

// n bytes of out: byte i the median of the bytes i of the 2L + 1 lines.
// L is 1 .. posteffects_median_net_max_level.
void posteffects_median_net(int32_t L, const uint8_t *const *lines, uint8_t *out, int32_t n);
