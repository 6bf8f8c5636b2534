// The textured-triangle rasterizer: fills a triangle's screen outline with
// its texture, perspective-correct, nearest texel, no blending, no depth test.
//
// Threads: any; each thread has its own texture row table per render slot.
#pragma once

#include "gfxlib/gfx_3d.h"

#include <algorithm>
#include <cstdint>

// Draws the triangle with its own texture (a 32-bit picture). Vertices give
// sx, sy, depth (> 0) and u, v (0..1 across the texture). Rows from the top
// vertex's row up to, not including, the bottom vertex's row are drawn.
// Texel coordinates are held to the texture; a triangle with a depth that is
// not above 0, or without a texture, draws nothing.
void gfx_textured_triangle(uint32_t *frame, int slot, const gfx_triangle *tri);

// As gfx_textured_triangle, drawing only frame rows first .. end - 1, each
// with the bytes the whole triangle's draw gives it, on the calling thread.
// Threads that share a frame's rows out draw every triangle in order, each
// over its own rows, through the same slot.
void gfx_textured_triangle_rows(uint32_t *frame, int slot, const gfx_triangle *tri, int32_t first, int32_t end);

// The same with a texture given as w x h 32-bit texels, rows top-down
// (a frame can serve as a texture).
void gfx_textured_triangle_texels(uint32_t *frame, int slot, const gfx_triangle *tri,
                                  const uint32_t *texels, int32_t w, int32_t h);
// Whether the triangle's screen rows, widened by `reach` each way, meet
// frame rows first .. end - 1: a band of rows that it cannot meet skips it.
inline bool gfx_triangle_meets_rows(const gfx_triangle &t, int32_t first, int32_t end, int32_t reach = 0)
{
    const int64_t top = std::min({t.v[0]->sy, t.v[1]->sy, t.v[2]->sy}),
                  bottom = std::max({t.v[0]->sy, t.v[1]->sy, t.v[2]->sy});
    return bottom + reach > first && top - reach < end;
}

// gfx_textured_triangle_rows with a texture of texels.
void gfx_textured_triangle_texels_rows(uint32_t *frame, int slot, const gfx_triangle *tri, const uint32_t *texels,
                                       int32_t w, int32_t h, int32_t first, int32_t end);
