// The monoscope test card: border, calibration bars, grey and colour ramps,
// a frequency sweep, the centre disc, corner swatches with a noise patch,
// the pictures of pool slots 84 and 63 and an analogue clock on the local
// time. Drawn from scratch every turn into mix_frame, all geometry from the
// frame size (W, H) with integer divisions.
//
// Threads: engine thread, inside mixer_do. mixer_monoscope_clock is set
// before the engine thread starts (tests set it between turns).
#include "mixer/effects/mixer_effects.h"

#include "core/core_state.h"
#include "core/crand.h"
#include "core/engine_clock.h"
#include "core/frame_pool.h"
#include "gfxlib/gfx_blit.h"
#include "gfxlib/gfx_draw.h"
#include "gfxlib/gfx_picture.h"
#include "mixer/mixer.h"
#include "sources/generative/gfx_circle_aa.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>
#include <vector>

namespace {

// The engine thread reads the clock while other threads may call
// localtime too: the re-entrant form keeps the answer its own.
void monoscope_local_time(int32_t hms[3])
{
    const std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    hms[0] = t.tm_hour;
    hms[1] = t.tm_min;
    hms[2] = t.tm_sec;
}

constexpr uint8_t white[3] = {255, 255, 255};
constexpr uint8_t black[3] = {0, 0, 0};

// Varies the noise with the engine clock; any few bits below 8,192 serve.
constexpr int32_t noise_clock_mask = 0x1F35;

// The ordered dither, entry (column phase) x 4 + (row phase).
constexpr uint8_t dither_table[16] = {0x00, 0xc0, 0x30, 0xf0, 0x80, 0x40, 0xb0, 0x70,
                                      0x20, 0xe0, 0x10, 0xd0, 0xa0, 0x60, 0x90, 0x50};

uint32_t rgb_pixel(int32_t r, int32_t g, int32_t b)
{
    return (uint32_t)std::clamp(r, 0, 255) << 16 | (uint32_t)std::clamp(g, 0, 255) << 8 |
           (uint32_t)std::clamp(b, 0, 255);
}

// A filled rectangle, both ends inclusive, clipped.
void mono_fill(uint32_t *f, int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t colour)
{
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, x_res - 1);
    y1 = std::min(y1, y_res - 1);
    for (int32_t y = y0; y <= y1 && x0 <= x1; y++)
        std::fill(f + (size_t)y * x_res + x0, f + (size_t)y * x_res + x1 + 1, colour);
}

// A plain line after the clipper, one pixel per step of the longer axis
// with the shorter one in 16.16.
void mono_line(uint32_t *f, int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t colour)
{
    if (gfx_clip_line(&x0, &y0, &x1, &y1) != 0)
        return;
    const int32_t dx = x1 - x0, dy = y1 - y0, n = std::max(std::abs(dx), std::abs(dy));
    const int64_t sx = n ? ((int64_t)dx << 16) / n : 0, sy = n ? ((int64_t)dy << 16) / n : 0;
    int64_t x = ((int64_t)x0 << 16) + 0x8000, y = ((int64_t)y0 << 16) + 0x8000;
    for (int32_t i = 0; i <= n; i++, x += sx, y += sy) {
        const int64_t px = x >> 16, py = y >> 16;
        if (px >= 0 && px < x_res && py >= 0 && py < y_res)
            f[(size_t)py * x_res + (size_t)px] = colour;
    }
}

// A 32-bit picture copied whole (all four bytes) with its top-left at
// (x, y), clipped; an empty record draws nothing.
void mono_copy_picture(uint32_t *f, const picture *p, int32_t x, int32_t y)
{
    if (!p || p->kind != gfx_kind_32bit || !p->pixels || p->width <= 0 || p->height <= 0)
        return;
    const auto *src = reinterpret_cast<const uint32_t *>(p->pixels);
    const int32_t c0 = std::max(0, -x), c1 = std::min(p->width, x_res - x);
    for (int32_t r = std::max(0, -y); r < p->height && y + r < y_res; r++)
        if (c0 < c1)
            memcpy(f + (size_t)(y + r) * x_res + x + c0, src + (size_t)r * p->width + c0, (size_t)(c1 - c0) * 4);
}

const picture *pool_picture(int slot)
{
    return static_cast<const picture *>(frame_pool[slot]);
}

void mono_bars(uint32_t *f, int32_t w, int32_t h)
{
    const uint32_t on = 0xFFFFFF;
    for (int32_t y0 : {h / 4 - 2, 3 * h / 4}) {
        mono_fill(f, w / 8, y0, w / 4, y0 + 2, on);
        mono_fill(f, w - w / 4 - 1, y0, w - w / 8 - 1, y0 + 2, on);
    }
    mono_fill(f, 0, h / 2 - 1, w - 1, h / 2 + 1, on);
    mono_fill(f, w / 16 + w / 32, h / 2 - 4, w / 4 + w / 32, h / 2 + 4, 0);
    if (const picture *p = pool_picture(pool_monoscope_pic))
        mono_copy_picture(f, p, w / 4 - p->width, h / 2 - p->height / 2);
}

// The sweep doubles its period every 128 columns; the grey ramp runs
// black to white over the same columns.
void mono_sweep_and_ramp(uint32_t *f, int32_t w, int32_t h)
{
    for (int32_t k = 0; k < w / 2; k++) {
        const int32_t x = w / 4 + k;
        if (k >> (k / 128) & 1)
            mono_line(f, x, 3 * h / 4, x, h, 0xFFFFFF);
        const int32_t g = 255 * k / (w / 2);
        mono_line(f, x, 0, x, h / 4, rgb_pixel(g, g, g));
    }
}

// 24 bands walking the hue wheel in steps of 64, red back towards red.
void mono_colour_strip(uint32_t *f, int32_t w, int32_t h)
{
    int32_t c[3] = {256, 0, 0};
    for (int32_t i = 0; i < 24; i++) {
        mono_fill(f, 0, i * h / 24, w / 32, (i + 1) * h / 24 - 1, rgb_pixel(c[0], c[1], c[2]));
        static constexpr int8_t walk[6][2] = {{1, 64}, {0, -64}, {2, 64}, {1, -64}, {0, 64}, {2, -64}};
        const auto &step = walk[std::min(i / 4, 5)];
        c[step[0]] += step[1];
    }
}

// Black at the top to white at the bottom through the ordered dither, three
// rows up; the last three rows stay black.
void mono_dither_ramp(uint32_t *f, int32_t w, int32_t h)
{
    for (int32_t y = 3; y < h; y++) {
        const int32_t level = 255 * y / (h - 1);
        uint32_t *row = f + (size_t)(y - 3) * w;
        for (int32_t j = 0; j < w / 32; j++)
            if (dither_table[(j & 3) * 4 + (y & 3)] < level)
                row[w - 1 - j] = 0xFFFFFF;
    }
}

// A black disc, one gfx_line_aa span per row from the midpoint circle,
// edged by three white rings.
void mono_disc(uint32_t *f, int32_t w, int32_t h)
{
    const int32_t cx = w / 2, cy = h / 2, r = h / 4 + h / 16;
    std::vector<int32_t> half((size_t)r + 1, -1);
    auto reach = [&half](int32_t dy, int32_t dx) { half[(size_t)dy] = std::max(half[(size_t)dy], dx); };
    for (int32_t x = 0, y = r, d = 1 - r; x <= y; x++) {
        reach(y, x);
        reach(x, y);
        if (d < 0) {
            d += 2 * x + 3;
        } else {
            d += 2 * (x - y) + 5;
            y--;
        }
    }
    for (int32_t dy = -r; dy <= r; dy++) {
        const int32_t dx = half[(size_t)std::abs(dy)];
        if (dx >= 0)
            gfx_line_aa(f, cx - dx, cy + dy, cx + dx, cy + dy, black, 255, 0);
    }
    gfx_circle_aa(f, cx, cy, r, white, 255);
    gfx_ring(f, cx, cy, r + 1, white, 255);
    gfx_circle_aa(f, cx, cy, r - 1, white, 255);
}

void mono_clock(uint32_t *f, int32_t w, int32_t h)
{
    int32_t hms[3];
    mixer_monoscope_clock(hms);
    const int32_t cx = w - (w / 4 + w / 8) / 2 - 1, cy = h / 2, r = w / 8;
    auto at = [cx, cy, r](float a, float l, int32_t &x, int32_t &y) {
        x = (int32_t)((float)cx + std::sin(a) * l * (float)r);
        y = (int32_t)((float)cy - std::cos(a) * l * (float)r);
    };
    int32_t x, y, x1, y1;
    const float hour = (float)((hms[0] % 12) * 3600 + hms[1] * 60 + hms[2]) * 2.0f * 3.141592653f / 43200.0f;
    at(hour, 0.5f, x, y);
    gfx_line_wide(f, cx, cy, x, y, 5.0f, white, 255);
    at((float)hms[1] * 2.0f * 3.141592653f / 60.0f, 0.7f, x, y);
    gfx_line_wide(f, cx, cy, x, y, 3.0f, white, 255);
    at((float)hms[2] * 2.0f * 3.141592653f / 60.0f, 0.8f, x, y);
    gfx_line_aa(f, cx, cy, x, y, white, 255, 0);
    // Thirteen marks: the float steps land the last one on the first.
    for (float a = 0; a <= 6.283185306f; a = (float)(a + 0.5235987755)) {
        at(a, 0.85f, x, y);
        at(a, 0.95f, x1, y1);
        gfx_line_wide(f, x, y, x1, y1, 1.5f, white, 255);
    }
}

// The noise patch's bytes: a drifting ramp re-seeded every 1,023 bytes, or
// plain draws, picked by a draw.
void mono_noise(uint8_t *p, int32_t w, int32_t h)
{
    const int32_t n = (w / 8) * (h / 8);
    if (crand() % 2 == 0) {
        const uint32_t step = (uint32_t)(((w / 2) ^ h) + (engine_time & noise_clock_mask));
        uint32_t sum = 0;
        for (int32_t i = 0; i < n; i++) {
            if (i % 1023 == 0)
                sum ^= (uint32_t)crand();
            sum += step;
            p[i] = (uint8_t)(sum >> 3);
        }
    } else {
        for (int32_t i = 0; i < n; i++)
            p[i] = (uint8_t)crand();
    }
}

// Green, blue and red stripes rising to the outside corners, and the noise
// patch in the bottom-right block at the same levels.
void mono_swatches(uint32_t *f, int32_t w, int32_t h)
{
    auto *noise = static_cast<uint8_t *>(frame_pool[pool_scratch]);
    const int32_t bw = w / 8, bh = h / 8, y0 = (h / 4 - h / 8) / 2;
    const int32_t xs[4] = {w / 16, w - w / 16 - bw, w / 16, w - w / 16 - bw};
    const int32_t ys[4] = {y0, y0, h - y0 - bh, h - y0 - bh};
    picture patch{};
    if (noise && bw > 0 && bh > 0) {
        mono_noise(noise, w, h);
        patch = {gfx_kind_8bit, bw, bh, noise, nullptr, nullptr, 0};
    }
    for (int b = 0; b < 4; b++)
        for (int32_t k = 0; k < 8; k++) {
            const int32_t m = b == 0 || b == 2 ? k : 7 - k, v = std::min(255, 32 * (m + 1));
            const int32_t c0 = k * bw / 8, c1 = (k + 1) * bw / 8;
            if (b == 3) {
                if (patch.pixels)
                    gfx_blit8(f, xs[b] + c0, ys[b], c1 - c0, bh, &patch, c0, 0, (uint8_t)v);
                continue;
            }
            const uint32_t colour = b == 0 ? rgb_pixel(0, v, 0) : b == 1 ? rgb_pixel(0, 0, v) : rgb_pixel(v, 0, 0);
            mono_fill(f, xs[b] + c0, ys[b], xs[b] + c1 - 1, ys[b] + bh - 1, colour);
        }
}

}  // namespace

void (*mixer_monoscope_clock)(int32_t hms[3]) = monoscope_local_time;

void mixer_monoscope()
{
    auto *f = static_cast<uint32_t *>(mix_frame);
    const int32_t w = x_res, h = y_res;
    if (!f)
        return;
    frame_clear(f);
    // The card's smallest pieces are a thirty-second of the width and a
    // sixteenth of the height; a frame too small for them stays black.
    if (w < 32 || h < 16)
        return;
    mono_bars(f, w, h);
    mono_sweep_and_ramp(f, w, h);
    mono_colour_strip(f, w, h);
    mono_dither_ramp(f, w, h);
    mono_fill(f, w / 2 - w / 8, 3 * h / 4, w / 2 + w / 8, 3 * h / 4 + h / 16, 0);
    mono_fill(f, w / 2 - w / 8, h / 4 - h / 16, w / 2 + w / 8, h / 4, 0);
    mono_disc(f, w, h);
    gfx_rect(f, 0, 0, w - 1, h - 1, white);
    gfx_rect(f, 1, 1, w - 2, h - 2, white);
    gfx_rect(f, 2, 2, w - 3, h - 3, white);
    if (const picture *logo = pool_picture(pool_output_code_pic); logo && logo->pixels && logo->width > 0)
        gfx_blit(f, (w - logo->width) / 2, (h - logo->height) / 2, -1, -1, logo, 0, 0, 1, 0, 255);
    mono_clock(f, w, h);
    mono_swatches(f, w, h);
}
