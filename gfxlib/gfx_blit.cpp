#include "gfxlib/gfx_blit.h"

#include "core/core_state.h"
#include "gfxlib/gfx_tables.h"
#include "core/frame_pool.h"

#include <algorithm>

namespace {

// A blit rectangle after clipping: w x h pixels from (sx, sy) of the
// picture to (x, y) of the frame.
struct blit_rect {
    int64_t x, y, w, h, sx, sy;
};

bool blit_clip(int64_t x, int64_t y, int64_t w, int64_t h, int64_t sx, int64_t sy,
               const picture &p, blit_rect &r)
{
    if (w == -1)
        w = p.width;
    if (h == -1)
        h = p.height;
    if (x + w < 0 || x >= x_res || y + h < 0 || y >= y_res || w <= 0 || h <= 0)
        return false;
    // A start before 0 moves to 0, moving the other corner with it and
    // shortening the span. The source corner is cut like the frame's edges:
    // a corner left of or above the picture would read before its pixels.
    auto cut = [](int64_t &start, int64_t &other, int64_t &span) {
        if (start < 0) {
            other -= start;
            span += start;
            start = 0;
        }
    };
    cut(x, sx, w);
    cut(y, sy, h);
    cut(sx, x, w);
    cut(sy, y, h);
    if (sx > p.width || sy > p.height)
        return false;
    w = std::min<int64_t>(w, p.width - sx);
    h = std::min<int64_t>(h, p.height - sy);
    w = std::min<int64_t>(w, x_res - x);
    h = std::min<int64_t>(h, y_res - y);
    if (w <= 0 || h <= 0)
        return false;
    r = {x, y, w, h, sx, sy};
    return true;
}

// Calls f(source pixel, frame pixel) over the clipped rectangle.
template <int bpp, typename F>
void blit_rows(uint32_t *frame, const blit_rect &r, const picture &p, F f)
{
    for (int64_t j = 0; j < r.h; j++) {
        uint8_t *d = reinterpret_cast<uint8_t *>(frame + (r.y + j) * x_res + r.x);
        const uint8_t *s = p.pixels + ((r.sy + j) * p.width + r.sx) * bpp;
        for (int64_t i = 0; i < r.w; i++, s += bpp, d += 4)
            f(s, d);
    }
}

inline const uint8_t *row(int k)
{
    return coltab + k * 256;
}

}  // namespace

void gfx_blit(uint32_t *frame, int32_t x, int32_t y, int32_t w, int32_t h, const picture *pic,
              int32_t sx, int32_t sy, uint8_t alpha, uint32_t tint, uint8_t level)
{
    blit_rect r;
    if (!frame || !pic || !pic->pixels || pic->kind != gfx_kind_32bit || !coltab ||
        !blit_clip(x, y, w, h, sx, sy, *pic, r))
        return;
    const int tb[3] = {(int)(tint & 255), (int)(tint >> 8 & 255), (int)(tint >> 16 & 255)};

    if (!alpha && !tint) {
        const int k = (level * 255) >> 9;
        const uint8_t *ts = row(k), *td = row(127 - k);
        blit_rows<4>(frame, r, *pic, [&](const uint8_t *s, uint8_t *d) {
            for (int c = 0; c < 3; c++)
                d[c] = (uint8_t)(ts[s[c]] + td[d[c]]);
        });
    } else if (!alpha) {
        const uint8_t *ts = row(127), *td = row(0);
        blit_rows<4>(frame, r, *pic, [&](const uint8_t *s, uint8_t *d) {
            for (int c = 0; c < 3; c++)
                d[c] = (uint8_t)(ts[(s[c] * tb[c]) >> 8] + td[d[c]]);
        });
    } else if (tint) {
        blit_rows<4>(frame, r, *pic, [&](const uint8_t *s, uint8_t *d) {
            const int k = s[3] >> 1;
            const uint8_t *ts = row(k), *td = row(127 - k);
            for (int c = 0; c < 3; c++)
                d[c] = (uint8_t)(ts[(s[c] * tb[c]) >> 8] + td[d[c]]);
        });
    } else if (level == 255) {
        // The accumulating mode: the frame's fourth byte gathers coverage.
        blit_rows<4>(frame, r, *pic, [&](const uint8_t *s, uint8_t *d) {
            const int k = s[3] >> 1;
            const uint8_t *ts = row(k), *td = row(127 - k);
            for (int c = 0; c < 3; c++)
                d[c] = (uint8_t)(ts[s[c]] + td[d[c]]);
            d[3] = (uint8_t)std::min(255, s[3] + d[3]);
        });
    } else {
        blit_rows<4>(frame, r, *pic, [&](const uint8_t *s, uint8_t *d) {
            const int k = (s[3] * level) >> 9;
            const uint8_t *ts = row(k), *td = row(127 - k);
            for (int c = 0; c < 3; c++)
                d[c] = (uint8_t)(ts[s[c]] + td[d[c]]);
        });
    }
}

void gfx_blit8(uint32_t *frame, int32_t x, int32_t y, int32_t w, int32_t h, const picture *pic,
               int32_t sx, int32_t sy, uint8_t level)
{
    (void)sy;   // the rows always start at the picture's first row
    blit_rect r;
    if (!frame || !pic || !pic->pixels || pic->kind != gfx_kind_8bit || !coltab ||
        !blit_clip(x, y, w, h, sx, 0, *pic, r))
        return;
    if (level == 255) {
        blit_rows<1>(frame, r, *pic, [](const uint8_t *s, uint8_t *d) {
            *reinterpret_cast<uint32_t *>(d) = s[0] * 0x010101u;
        });
        return;
    }
    const int k = level >> 1;
    const uint8_t *ts = row(k), *td = row(127 - k);
    blit_rows<1>(frame, r, *pic, [&](const uint8_t *s, uint8_t *d) {
        for (int c = 0; c < 3; c++)
            d[c] = (uint8_t)(ts[s[0]] + td[d[c]]);
    });
}

void gfx_luma(uint8_t *dst, const uint32_t *frame)
{
    if (!dst || !frame || x_res <= 0 || y_res <= 0)
        return;
    const int64_t n = (int64_t)x_res * y_res;
    for (int64_t i = 0; i < n; i++)
        dst[i] = (uint8_t)gfx_pixel_luma(frame[i]);
}

int gfx_input_picture(int slot, int32_t choice, picture *out, const picture *pic, int have)
{
    static const int channel_slot[4] = {11, 10, 8, 9};
    if (!out)
        return 0;
    if (choice >= 0) {
        if (!have || !pic)
            return 0;
        *out = *pic;
        return 1;
    }
    if (choice < -4)
        return 0;
    const int channel = -choice - 1;
    void *frame = frame_pool[channel_slot[channel]];
    if (channel == slot || !frame)
        return 0;
    if (slot >= 0 && slot < 4)
        mixer_input_used[slot][channel] = 1;
    out->pixels = static_cast<uint8_t *>(frame);
    out->width = x_res;
    out->height = y_res;
    out->kind = gfx_kind_32bit;
    return 1;
}
