// SHARPEN's inner row bytes in wide registers.
#pragma once

#include <cstdint>

// Bytes [from, to) of one output row of SHARPEN: sixteen times the centre
// less its eight neighbours (4 bytes to each side in up, mid and down), in
// eighths rounded half to even, saturated to a byte. Bytes from - 4 .. to
// + 3 of the three rows are readable. Returns the first byte left to the
// caller (from where the processor has neither AVX2 nor AVX-512).
int32_t posteffects_sharpen_row_wide(const uint8_t *up, const uint8_t *mid, const uint8_t *down, uint8_t *out,
                                     int32_t from, int32_t to);
