// ZOOM's nearest pixel, one row at a time.
#pragma once

#include <cstdint>

// out[n] = the four bytes at byte offset map[n] of `frame`, n = 0 .. w - 1,
// where `map` is this row's part of the slot's offset table and `top` the
// table's first row. The table is the one posteffects_zoom_map builds: an
// offset is a row's part plus a column's part, and the columns advance at
// most one pixel a pixel (ZOOM only enlarges), which the wide rows rely on.
void posteffects_zoom_row(const uint8_t *frame, const int32_t *map, const int32_t *top, uint32_t *out, int32_t w);
