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
