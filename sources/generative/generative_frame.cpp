// The frame helpers of the generative sources.
#include "sources/generative/generative_frame.h"

#include "core/core_state.h"
#include "core/frame_pool.h"
#include "core/rows.h"
#include "core/source.h"
#include "gfxlib/gfx_draw.h"

#include <algorithm>

// Whole-frame and clipped drawing on 32-bit pixels, x_res to a row; each drawing call does nothing
// on a null frame. The fade and the fill hand their rows to rows_for, while lines and rectangles
// are clipped first and then written on the calling thread.
void generative_levels(uint32_t *frame, int32_t level)
{
    if (!frame || level >= 255)
        return;
    const uint32_t l = (uint32_t)std::max(level, 0);
    const int64_t width = x_res;
    rows_for(0, y_res, [=](int64_t y) {
        uint32_t *row = frame + y * width;
        for (int64_t x = 0; x < width; x++) {
            const uint32_t c = row[x];
            // Blue and red are scaled in one multiplication: l is at most 254, so blue's product,
            // at most 255 x 254 = 64770, stays below 65536 and cannot carry into red. A byte of
            // 200 at level 128 becomes 100.
            row[x] = (((c & 0x00FF00FFu) * l >> 8) & 0x00FF00FFu) | ((c >> 8 & 0xFFu) * l & 0xFF00u);
        }
    });
}

void *generative_kept_frame(const source_ctx *ctx)
{
    return ctx->slot < 4 ? frame_pool[pool_scratch + ctx->slot] : nullptr;
}

void generative_fill(uint32_t *frame, uint32_t colour)
{
    if (!frame)
        return;
    const int64_t width = x_res;
    rows_for(0, y_res, [=](int64_t y) { std::fill(frame + y * width, frame + (y + 1) * width, colour); });
}

void generative_solid_line(uint32_t *frame, int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t colour)
{
    if (!frame || gfx_clip_line(&x0, &y0, &x1, &y1) != 0)
        return;
    generative_line(x0, y0, x1, y1, [&](int32_t x, int32_t y) { frame[(size_t)y * x_res + x] = colour; });
}

void generative_fill_rect(uint32_t *frame, int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t colour)
{
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, x_res - 1);
    y1 = std::min(y1, y_res - 1);
    if (!frame || x0 > x1 || y0 > y1)
        return;
    for (int32_t y = y0; y <= y1; y++)
        std::fill(frame + (size_t)y * x_res + x0, frame + (size_t)y * x_res + x1 + 1, colour);
}
