// EMBOSS's lit row in wide registers.
#pragma once

#include <cstdint>

// Bytes [from, to) of one row of EMBOSS's relief: out[i] = lit[in[i - 4] -
// in[i + 4]] for the colour bytes, 0 for the fourth; `lit` points at the
// centre of a table of 511 (differences -255 .. 255), and bytes from - 4
// .. to + 3 of `in` are readable; `from` is a multiple of 4. Returns the
// first byte it left to the caller: `from` where the processor has no
// vector clone (the caller's loop runs them all), the last bytes short of
// a vector step at AVX2.
int32_t posteffects_emboss_row_wide(const uint8_t *in, uint8_t *out, int32_t from, int32_t to, const uint8_t *lit);
