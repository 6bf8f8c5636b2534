// The additive picture blit.
#include "mixer/effects/fx_blit.h"

#include "core/core_state.h"

#include <algorithm>
#include <cstddef>

void fx_blit_add(uint32_t *frame, int32_t x, int32_t y, int32_t w, int32_t h, const picture *pic, int32_t sx,
                 int32_t sy, int32_t level)
{
    (void)sx;   // the columns start at the picture's first one plus the left clip
    if (!frame || !pic || !pic->pixels || pic->kind != gfx_kind_32bit)
        return;
    if (w == -1)
        w = pic->width;
    if (h == -1)
        h = pic->height;
    if ((int64_t)x + w < 0 || x >= x_res || (int64_t)y + h < 0 || y >= y_res || w <= 0 || h <= 0)
        return;
    int32_t col = 0;
    if (x < 0) {
        col = -x;
        w += x;
        x = 0;
    }
    if (y < 0) {
        sy -= y;
        h += y;
        y = 0;
    }
    if (col >= pic->width || sy < 0 || sy >= pic->height)
        return;
    w = std::min(w, pic->width - col);
    h = std::min(h, pic->height - sy);
    w = std::min(w, x_res - x);
    h = std::min(h, y_res - y);
    if (w <= 0 || h <= 0)
        return;

    // Two small tables per call instead of a product per byte.
    uint8_t scale[256], clamp[512];
    const int32_t k = level & 255;
    for (int s = 0; s < 256; s++)
        scale[s] = (uint8_t)((s * k) >> 8);
    for (int v = 0; v < 512; v++)
        clamp[v] = (uint8_t)std::min(v, 255);

    for (int32_t r = 0; r < h; r++) {
        const uint8_t *s = pic->pixels + ((size_t)(sy + r) * (size_t)pic->width + (size_t)col) * 4;
        uint8_t *d = reinterpret_cast<uint8_t *>(frame + (size_t)(y + r) * (size_t)x_res + (size_t)x);
        for (int32_t i = 0; i < w; i++, s += 4, d += 4) {
            d[0] = clamp[d[0] + scale[s[0]]];
            d[1] = clamp[d[1] + scale[s[1]]];
            d[2] = clamp[d[2] + scale[s[2]]];
        }
    }
}
