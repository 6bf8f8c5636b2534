// Frame helpers the generative sources share: the "levels" fade and the
// channel's kept frame.
//
// Threads: any render thread; each call touches only the frame it is given.
#pragma once

#include <cstdint>

struct source_ctx;

// Every pixel's blue, green and red become (byte x level) >> 8 and its
// fourth byte 0; a level of 255 or more leaves the frame alone. Every
// pixel, odd widths included.
void generative_levels(uint32_t *frame, int32_t level);

// The kept frame of the context's channel (pool slot 0..3), null for the
// tool slot or a missing slot.
void *generative_kept_frame(const source_ctx *ctx);

// The frame of a render with its pixels all set to `colour` (0: cleared).
void generative_fill(uint32_t *frame, uint32_t colour);

// Every pixel of the segment from (x0, y0) to (x1, y1), both ends included,
// to plot(x, y): one step at a time along the longer axis, from its lower
// end, the other coordinate in 16.16 fixed point (start at the lower end,
// slope = difference x 65536 / length, row or column = position >> 16).
// A single pixel has no slope and is plotted as it is. Clip first.
template <class Plot> void generative_line(int32_t x0, int32_t y0, int32_t x1, int32_t y1, Plot &&plot)
{
    const int32_t dx = x1 > x0 ? x1 - x0 : x0 - x1, dy = y1 > y0 ? y1 - y0 : y0 - y1;
    const bool by_column = dx > dy;
    if (dx == 0 && dy == 0) {
        plot(x0, y0);
        return;
    }
    if (by_column ? x0 > x1 : y0 > y1) {
        const int32_t tx = x0, ty = y0;
        x0 = x1, y0 = y1, x1 = tx, y1 = ty;
    }
    const int64_t major = by_column ? x1 - x0 : y1 - y0, minor = by_column ? y1 - y0 : x1 - x0;
    const int64_t slope = minor * 65536 / major;
    int64_t pos = (int64_t)(by_column ? y0 : x0) * 65536;
    for (int32_t i = by_column ? x0 : y0, end = by_column ? x1 : y1; i <= end; i++, pos += slope) {
        if (by_column)
            plot(i, (int32_t)(pos >> 16));
        else
            plot((int32_t)(pos >> 16), i);
    }
}

// A white-or-any-colour line one pixel wide, not blended: clipped to the
// frame, then every pixel set to `colour`.
void generative_solid_line(uint32_t *frame, int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t colour);

// The rectangle with inclusive corners, clipped to the frame, set to
// `colour`.
void generative_fill_rect(uint32_t *frame, int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t colour);
