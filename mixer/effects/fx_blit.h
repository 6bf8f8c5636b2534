// The additive picture blit: the picture overlays, the "painter" source and
// the "geneviz" source add pictures onto frames with it.
//
// Threads: any renderer thread; a call touches only the frame it is given.
#pragma once

#include "gfxlib/gfx_picture.h"

#include <cstdint>

// Adds the w x h rectangle of a 32-bit picture, from source row sy, to
// (x, y) of an x_res x y_res frame: per blue, green and red byte
// d = min(255, d + ((s x level) >> 8)); the fourth byte stays. w or h of -1
// take the picture's; the rectangle is clipped to the frame's left and top
// edges (moving the source start), then to the picture, then to the frame's
// right and bottom edges. Callers pass sx = 0: the source columns start at
// the picture's column 0 plus the left clip.
void fx_blit_add(uint32_t *frame, int32_t x, int32_t y, int32_t w, int32_t h, const picture *pic, int32_t sx,
                 int32_t sy, int32_t level);
