// The fills behind the filled shapes of the drawing natives: circles by
// midpoint spans, rectangles as clipped row copies, triangles through the
// instance's own span table. Every routine clips to the x_res by y_res frame
// and touches only the frame (and, for triangles, the instance's table).
#pragma once

#include <cstdint>
#include <vector>

struct gfx_triangle;

// How the spans of a filled triangle or rectangle are painted: the pen's
// pixel written, or blended at table weight k (tn the new pixel's row of
// the blend table, to the old one's), or a source's pixels copied or
// blended the same way.
struct jscode_paint {
    enum kind_t : uint8_t { colour, colour_blend, source_copy, source_blend } kind;
    uint32_t pix;
    const uint32_t *source;
    const uint8_t *tn, *to;
};
// The pen's colour (red, green, blue) written.
jscode_paint jscode_colour_paint(const uint8_t *rgb);
// The blend of weight `opacity` (0..255) through the blend table (which
// must be loaded): colour_blend of `pix`, or source_blend of `source`.
jscode_paint jscode_blend_paint(jscode_paint::kind_t kind, uint32_t pix, const uint32_t *source, uint8_t opacity);
// Pixels a .. b of frame row `row` (inside the frame) painted.
void jscode_paint_span(uint32_t *frame, int32_t row, int32_t a, int32_t b, const jscode_paint &p);

void jscode_fill_circle_colour(uint32_t *frame, int32_t cx, int32_t cy, int32_t r, const uint8_t *rgb,
                               uint8_t opacity);
void jscode_fill_circle_source(uint32_t *frame, int32_t cx, int32_t cy, int32_t r, const uint32_t *source,
                               uint8_t opacity);
// The frame columns c0 .. c1 and rows r0 .. r1 a filled rectangle covers
// (r0 > r1: none): from the pen's colour its corners in any order, from a
// source only with the second corner below and right of the first.
struct jscode_box {
    int32_t c0, c1, r0, r1;
};
jscode_box jscode_rect_colour_box(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
jscode_box jscode_rect_source_box(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
void jscode_fill_rect_colour(uint32_t *frame, int32_t x0, int32_t y0, int32_t x1, int32_t y1, const uint8_t *rgb);
void jscode_fill_rect_source(uint32_t *frame, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                             const uint32_t *source);
// Sizes the instance's triangle span table to y_res rows; the load calls it
// for every instance so that no fill allocates.
void jscode_fill_tables_size(int32_t instance);
// A triangle's spans, for a caller that paints them later: rows first ..
// first + rows - 1 of the frame, a pair (a, b) each appended to `spans`
// (a > b: nothing on that row), clipped to the frame. rows -1: refused
// (corners beyond `reach` frame sizes, or no such instance). Uses the
// instance's table.
struct jscode_span_rows {
    int32_t first, rows;
};
jscode_span_rows jscode_triangle_span_list(int32_t instance, const gfx_triangle *tri, int32_t reach,
                                           std::vector<int32_t> &spans);
void jscode_fill_triangle_opaque(uint32_t *frame, int32_t instance, const gfx_triangle *tri, const uint8_t *rgb);
void jscode_fill_triangle_alpha(uint32_t *frame, int32_t instance, const gfx_triangle *tri, const uint8_t *rgb,
                                uint8_t opacity);
void jscode_fill_triangle_source(uint32_t *frame, int32_t instance, const gfx_triangle *tri,
                                 const uint32_t *source, uint8_t opacity);

// Radii beyond this draw nothing: the midpoint walk is one step per pixel
// of radius, and a hostile radius must not stall the render.
inline constexpr int32_t jscode_radius_max = 1 << 20;
