// The fills behind the filled shapes of the drawing natives: circles by
// midpoint spans, rectangles as clipped row copies, triangles through the
// instance's own span table. Every routine clips to the x_res by y_res frame
// and touches only the frame (and, for triangles, the instance's table).
#pragma once

#include <cstdint>

struct gfx_triangle;

void jscode_fill_circle_colour(uint32_t *frame, int32_t cx, int32_t cy, int32_t r, const uint8_t *rgb,
                               uint8_t opacity);
void jscode_fill_circle_source(uint32_t *frame, int32_t cx, int32_t cy, int32_t r, const uint32_t *source,
                               uint8_t opacity);
void jscode_fill_rect_colour(uint32_t *frame, int32_t x0, int32_t y0, int32_t x1, int32_t y1, const uint8_t *rgb);
void jscode_fill_rect_source(uint32_t *frame, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                             const uint32_t *source);
// Sizes the instance's triangle span table to y_res rows; the load calls it
// for every instance so that no fill allocates.
void jscode_fill_tables_size(int32_t instance);
void jscode_fill_triangle_opaque(uint32_t *frame, int32_t instance, const gfx_triangle *tri, const uint8_t *rgb);
void jscode_fill_triangle_alpha(uint32_t *frame, int32_t instance, const gfx_triangle *tri, const uint8_t *rgb,
                                uint8_t opacity);
void jscode_fill_triangle_source(uint32_t *frame, int32_t instance, const gfx_triangle *tri,
                                 const uint32_t *source, uint8_t opacity);

// Radii beyond this draw nothing: the midpoint walk is one step per pixel
// of radius, and a hostile radius must not stall the render.
inline constexpr int32_t jscode_radius_max = 1 << 20;
