// 2D primitives that draw straight into a frame: the segment clipper,
// anti-aliased lines of pixel pairs (solid or dotted), the thick soft-edged
// line, the ring, the flat triangle fill and the rectangle outline.
//
// A frame is x_res by y_res 32-bit pixels (0xXXRRGGBB), rows top-down with a
// stride of x_res. Colours are three bytes red, green, blue; primitives that
// write without blending store red << 16 | green << 8 | blue. Everything
// clips to the frame; the fourth byte of a pixel is left alone unless a
// primitive overwrites the whole pixel.
//
// Threads: the primitives touch only the frame they are given, except the
// triangle fill, whose span tables belong to a render slot. Renderers on
// different threads pass different slots (their mixer channel or worker);
// a slot is never used by two threads at once.
#pragma once

#include "gfxlib/gfx_3d.h"

#include <algorithm>
#include <cstdint>
#include <vector>

inline constexpr int gfx_render_slots = 10;
// Empty marks of the span tables.
inline constexpr int32_t gfx_span_empty_min = 777777;
inline constexpr int32_t gfx_span_empty_max = -777777;

// Per render slot, the leftmost and rightmost x of every frame row that the
// last triangle of the slot touched; every other row holds the empty marks.
// Sized to the frame's rows on use. Only gfx_fill_triangle writes them: it
// keeps the rows its last triangle touched (first_row .. last_row, empty
// when last_row < first_row) so that the next triangle resets just those
// instead of the whole frame height.
struct gfx_span_table {
    std::vector<int32_t> min_x;
    std::vector<int32_t> max_x;
    int32_t first_row = 0;
    int32_t last_row = -1;
};
extern gfx_span_table gfx_span_tables[gfx_render_slots];

uint32_t gfx_pack_rgb(const uint8_t *rgb);

// Cohen-Sutherland against the frame, clamping every moved coordinate onto
// the frame. 0: draw the updated segment; -1: nothing to draw.
int gfx_clip_line(int32_t *x0, int32_t *y0, int32_t *x1, int32_t *y1);

// A line of pixel pairs with 16.16 coverage; skip != 0 leaves the first pair out.
void gfx_line_aa(uint32_t *frame, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                 const uint8_t *rgb, uint8_t opacity, uint8_t skip);
// The same line, writing only its pixels on frame rows row_first ..
// row_end - 1, each as the whole line's draw leaves it: threads that share
// a frame's rows out draw every line in order, each over its own rows.
void gfx_line_aa_rows(uint32_t *frame, int32_t x0, int32_t y0, int32_t x1, int32_t y1, const uint8_t *rgb,
                      uint8_t opacity, uint8_t skip, int32_t row_first, int32_t row_end);
// Whether a line from row y0 to row y1 can touch frame rows row_first ..
// row_end - 1 (its pixel pairs reach a row past its ends): a band that it
// cannot touch skips it.
inline bool gfx_line_meets_rows(int32_t y0, int32_t y1, int32_t row_first, int32_t row_end)
{
    return std::max(y0, y1) + 1 >= row_first && std::min(y0, y1) - 1 < row_end;
}
// The same with a pair every `step` pixels along the major axis (dotted: 2).
void gfx_line_aa_step(uint32_t *frame, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                      int32_t step, const uint8_t *rgb, uint8_t opacity);
// gfx_line_aa_step on frame rows row_first .. row_end - 1 only (see
// gfx_line_aa_rows).
void gfx_line_aa_step_rows(uint32_t *frame, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t step,
                           const uint8_t *rgb, uint8_t opacity, int32_t row_first, int32_t row_end);
// A thick line: pixels within width - 1 of the segment are fully covered and
// the edge fades over one pixel (width is the half-thickness).
void gfx_line_wide(uint32_t *frame, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                   float width, const uint8_t *rgb, uint8_t opacity);
// A midpoint ring blended at `level`; every produced point is blended, so
// points the octants share are blended more than once. Rings of a radius
// above gfx_ring_radius_max are not drawn.
inline constexpr int32_t gfx_ring_radius_max = 1 << 22;
void gfx_ring(uint32_t *frame, int32_t cx, int32_t cy, int32_t radius, const uint8_t *rgb,
              uint8_t level);
// Builds the triangle's row spans in the slot's tables (edges traced in
// 16.16 from the pixel centre); false, with no row set, when a corner lies
// beyond `reach` frame sizes or the slot does not exist.
bool gfx_triangle_spans(int slot, const gfx_triangle *tri, int32_t reach);
// Fills the triangle's screen outline (edges included) with the colour. A
// vertex beyond four frame sizes drops the triangle.
void gfx_fill_triangle(uint32_t *frame, int slot, const gfx_triangle *tri, const uint8_t *rgb);

// A triangle's row spans on frame rows first .. end - 1 only, as
// gfx_triangle_spans builds them for those rows, in a table of the caller's
// (one per thread where threads share a frame's rows out): row y's at
// y - first. Each call puts back only the rows the last one set.
struct gfx_band_spans {
    std::vector<int32_t> min_x, max_x;
    int32_t first = 0;
    int32_t top = 0, bottom = -1; // frame rows the last triangle set
};
bool gfx_triangle_spans_rows(gfx_band_spans &spans, const gfx_triangle *tri, int32_t reach, int32_t first,
                             int32_t end);
// gfx_fill_triangle on frame rows first .. end - 1 only, every pixel as
// the whole fill leaves it; the slot's tables are not touched.
void gfx_fill_triangle_rows(uint32_t *frame, const gfx_triangle *tri, const uint8_t *rgb, int32_t first,
                            int32_t end);
// The outline of a rectangle in four solid lines.
void gfx_rect(uint32_t *frame, int32_t x0, int32_t y0, int32_t x1, int32_t y1, const uint8_t *rgb);
