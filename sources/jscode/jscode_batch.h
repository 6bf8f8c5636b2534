// The lines, filled triangles and squares a script draws are kept in a list
// per instance and drawn together: when the script's run ends, when the
// list is full, or before a native that draws any other way or reads
// pixels (jscode_batch_flush). A list that covers many pixels is drawn a
// band of rows per thread, each band drawing every shape in order over its
// own rows, so the frame ends as drawing the shapes one by one leaves it.
//
// Threads: an instance's list belongs to the thread running that instance
// (see jscode.h).
#pragma once

#include "sources/jscode/jscode_fill.h"

#include <cstdint>

struct gfx_triangle;

// An anti-aliased line (gfx_line_aa) whose ends lie within a few frames.
void jscode_batch_line(int32_t instance, uint32_t *frame, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                       const uint8_t *rgb, uint8_t opacity);
// jscode_fill_triangle_opaque: the outline, then the spans in the colour.
void jscode_batch_triangle_opaque(int32_t instance, uint32_t *frame, const gfx_triangle *tri, const uint8_t *rgb);
// jscode_fill_triangle_alpha or _source: the spans blended by `paint`
// (jscode_blend_paint).
void jscode_batch_triangle_blend(int32_t instance, uint32_t *frame, const gfx_triangle *tri,
                                 const jscode_paint &paint);
// A filled rectangle: the box's rows painted.
void jscode_batch_box(int32_t instance, uint32_t *frame, const jscode_box &box, const jscode_paint &paint);
// Draws the instance's kept shapes and empties its list.
void jscode_batch_flush(int32_t instance);
