// The slider's paint: the current slide, centred or scrolled when tall, and
// the transition into the next one. Rows run in parallel; nothing is
// allocated here.
#include "sources/picture/slider.h"

#include "core/core_state.h"
#include "core/rows.h"
#include "core/source.h"
#include "core/frame_pool.h"
#include "sources/picture/picture_source.h"

#include <algorithm>
#include <array>
#include <cstring>

// 768 zeros, a ramp of three entries per step, 768 of 255: the weight of a
// pixel is read at 6 x level + its colour sum, so bright pixels of the next
// slide pass the ramp first. The weight is held in both 16-bit halves.
static constexpr std::array<uint32_t, 2304> slider_luma_table = [] {
    std::array<uint32_t, 2304> t{};
    for (int i = 0; i < 256; i++)
        for (int k = 0; k < 3; k++) {
            const uint32_t w = (uint32_t)(i * 255) >> 8;
            t[768 + 3 * i + k] = w | w << 16;
        }
    for (int i = 1536; i < 2304; i++)
        t[i] = 255u | 255u << 16;
    return t;
}();

uint32_t slider_luma_weight(int32_t level, int32_t sum)
{
    return slider_luma_table[(size_t)std::clamp(6 * level + sum, 0, 2303)] & 0xFFFF;
}

void slider_blend_row(uint32_t *dst, const uint32_t *a, const uint32_t *b, int32_t n, int32_t level,
                      uint8_t transition)
{
    const uint8_t *pa = reinterpret_cast<const uint8_t *>(a);
    const uint8_t *pb = reinterpret_cast<const uint8_t *>(b);
    uint8_t *pd = reinterpret_cast<uint8_t *>(dst);
    const int32_t bytes = n * 4;
    if (transition == 0) {
        // (b - a) * level >> 8 floors like the division it stands for.
        for (int32_t i = 0; i < bytes; i++)
            pd[i] = (uint8_t)(pa[i] + (((int32_t)pb[i] - (int32_t)pa[i]) * level >> 8));
    } else if (transition == 1) {
        if (level < 128)
            for (int32_t i = 0; i < bytes; i++)
                pd[i] = (uint8_t)std::min<int32_t>(255, pa[i] + ((pb[i] * level) >> 7));
        else
            for (int32_t i = 0; i < bytes; i++)
                pd[i] = (uint8_t)std::min<int32_t>(255, pb[i] + ((pa[i] * (255 - level)) >> 7));
    } else if (transition == 2) {
        for (int32_t x = 0; x < n; x++) {
            const uint8_t *s = pb + x * 4;
            const int32_t w = (int32_t)(slider_luma_table[(size_t)(6 * level + s[0] + s[1] + s[2])] & 0xFFFF);
            for (int c = 0; c < 4; c++) {
                const int32_t i = x * 4 + c;
                pd[i] = (uint8_t)(pa[i] + (((int32_t)pb[i] - (int32_t)pa[i]) * w >> 8));
            }
        }
    } else if (dst != a) {
        memcpy(dst, a, (size_t)n * 4);
    }
}

static const uint32_t *slider_row(const picture &p, int64_t row)
{
    if (row < 0 || row >= p.height)
        return nullptr;
    return reinterpret_cast<const uint32_t *>(p.pixels) + row * p.width;
}

static bool slider_drawable(const picture &p, int32_t index)
{
    return index != -1 && p.pixels && p.kind == gfx_kind_32bit && p.width > 0 && p.height > 0;
}

void slider_paint(source_ctx *ctx)
{
    slider_params &p = *static_cast<slider_params *>(ctx->params);
    uint32_t *frame = picture_source_frame(ctx);
    if (p.bank < 0 || p.bank >= slider_bank_count) {
        frame_clear(frame);
        return;
    }
    if (!slider_drawable(p.slide_a, p.slide_a_index) || !slider_drawable(p.slide_b, p.slide_b_index))
        return;
    const picture &a = p.slide_a, &b = p.slide_b;
    const int64_t period = (int64_t)p.show_time + p.fade_time;
    int64_t start_a = 0, start_b = 0;
    if (a.height > y_res) {
        if (!p.scroll)
            start_a = start_b = (a.height - y_res) / 2;
        else
            start_a = period > 0 ? (int64_t)(a.height - y_res) * p.phase / period : 0;
    }
    const int32_t xr = x_res, yr = y_res;
    if (p.phase < p.show_time) {
        // The slide alone; frame pixels it does not cover keep their colour.
        const int32_t w = std::min(xr, a.width);
        rows_for(0, yr, [&](int64_t y) {
            if (const uint32_t *row = slider_row(a, start_a + y))
                memcpy(frame + (size_t)y * xr, row, (size_t)w * 4);
        }, (int64_t)xr * yr >= 65536);
        return;
    }
    const int32_t fade = p.fade_time > 0 ? p.fade_time : 1;
    const int32_t level = (int32_t)std::clamp<int64_t>(((int64_t)p.phase - p.show_time) * 255 / fade, 0, 255);
    const uint8_t transition = slider_banks[p.bank].transition;
    // Each slide is read only inside itself: where one of them ends, black
    // stands in for it.
    rows_for(0, yr, [&](int64_t y) {
        uint32_t *dst = frame + (size_t)y * xr;
        const uint32_t *ra = slider_row(a, start_a + y), *rb = slider_row(b, start_b + y);
        const int32_t wa = ra ? std::min(xr, a.width) : 0, wb = rb ? std::min(xr, b.width) : 0;
        const int32_t both = std::min(wa, wb);
        if (both > 0)
            slider_blend_row(dst, ra, rb, both, level, transition);
        for (int32_t x = both; x < xr; x++) {
            const uint32_t pa = x < wa ? ra[x] : 0, pb = x < wb ? rb[x] : 0;
            slider_blend_row(dst + x, &pa, &pb, 1, level, transition);
        }
    }, (int64_t)xr * yr >= 65536);
}
