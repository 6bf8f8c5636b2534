// The vertical running-sum pass (GAUSIAN down, the mixer's blur) in wide
// registers.
#pragma once

#include <cstdint>

// out's rows d / 2 .. h - d / 2 - 1 (the colour bytes; the fourth byte
// stays out's own) take the mean of the d rows of `in` from row
// y - d / 2 down, for the columns [0, returned): whole blocks of 32
// pixels, at the AVX2 and AVX-512 levels, windows up to 255. The caller
// runs the rest. Rows run in parallel over column blocks.
int32_t posteffects_columns_wide(const uint32_t *in, uint32_t *out, int32_t w, int32_t h, int32_t d);

// floor(s / n) for every 16-bit s by the round-up method for division by a
// constant: t = s * m >> 16, then (t + ((s - t) >> sh1)) >> sh2, with
// l = ceil(log2 n), m = 2^16 (2^l - n) / n + 1, sh1 = min(l, 1),
// sh2 = max(l - 1, 0). The tests check it for every s and n 1..255.
struct posteffects_divisor {
    uint16_t m;
    int32_t sh1, sh2;
};
posteffects_divisor posteffects_divisor_of(int32_t n);
