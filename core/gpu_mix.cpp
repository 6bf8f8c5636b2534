// The shader pass's mixing modes (see gpu_pass.h): pure pixel work on the
// processor. Every byte formula is exact: floor is an arithmetic shift of a
// signed product, so the negative differences round toward minus infinity.
//
// Threads: engine thread. The byte modes run in parallel over the frame in
// static parts (every byte is its own, so any team gives the same frame);
// modes 2, 8 and 9 run their rows over the team.
#include "core/gpu_pass.h"

#include "core/core_state.h"
#include "core/frame_pool.h"
#include "core/rows.h"
#include "gfxlib/gfx_bytes.h"

#include <algorithm>
#include <cstring>

uint32_t lumakey_weight[gpu_luma_entries];
uint32_t lumashade_row[gpu_luma_entries];

void gpu_luma_tables_build()
{
    for (int i = 0; i < gpu_luma_entries; i++) {
        uint32_t w, row;
        if (i < 768) {
            w = 0;
            row = 0;
        } else if (i < 1536) {
            uint32_t m = (uint32_t)(i - 768) / 3;
            w = 255 * m / 256;
            row = 256 * (127 * m / 256);
        } else {
            w = 255;
            row = 256 * 127;
        }
        lumakey_weight[i] = w | (w << 16);
        lumashade_row[i] = row;
    }
}

static inline int luma_sum(const uint8_t *p)
{
    return p[0] + p[1] + p[2];
}

static inline uint8_t byte_blend(int a, int b, int w)
{
    return (uint8_t)(a + (((b - a) * w) >> 8));
}

// Modes 2, 8 and 9: fn(first, last) over the pixels of each row, the rows
// over the whole team (each pixel is its own).
template <typename Fn>
static void in_rows(Fn fn)
{
    rows_for(0, y_res, [&](int64_t y) { fn(y * x_res, (y + 1) * x_res); });
}

// The byte modes: a[i] = f(a[i], b[i]) for every byte, in blocks of 16 KiB
// that the threads take in equal shares. The pointers and the kernel come
// into each block's loop as parameters: a byte store may alias anything,
// so a loop that read them through a capture would load them again after
// every store and would not vectorise.
template <typename F>
static void bytes_run(uint8_t *a, const uint8_t *b, int64_t begin, int64_t end, F f)
{
#pragma omp simd
    for (int64_t i = begin; i < end; i++)
        a[i] = f(a[i], b[i]);
}

template <typename Run> static void for_each_block(int64_t bytes, Run run)
{
    constexpr int64_t block = 16384;
    rows_for(0, (bytes + block - 1) / block, [&](int64_t k) { run(k * block, std::min(bytes, k * block + block)); });
}

template <typename F>
static void for_each_byte(uint8_t *a, const uint8_t *b, int64_t bytes, F f)
{
    for_each_block(bytes, [&](int64_t begin, int64_t end) { bytes_run(a, b, begin, end, f); });
}

static void mix_cross(uint8_t *a, const uint8_t *b, int64_t bytes, int l)
{
    for_each_byte(a, b, bytes, [l](int x, int y) { return byte_blend(x, y, l); });
}

static void mix_lumakey(uint8_t *a, const uint8_t *b, int64_t pixels, int l)
{
    rows_for(0, pixels, [&](int64_t p) {
        int w = (int)(lumakey_weight[6 * l + luma_sum(b + 4 * p)] & 0xFFFF);
        for (int c = 0; c < 4; c++)
            a[4 * p + c] = byte_blend(a[4 * p + c], b[4 * p + c], w);
    });
}

static void mix_lumashade(uint8_t *a, const uint8_t *b, int l)
{
    const auto *table = static_cast<const uint8_t *>(frame_pool[pool_coltab]);
    if (!table)
        return;
    in_rows([&](int64_t begin, int64_t end) {
        for (int64_t p = begin; p < end; p++) {
            int j = (int)(lumashade_row[6 * l + luma_sum(b + 4 * p)] >> 8);
            const uint8_t *row = table + (size_t)(127 - j) * 256;
            for (int c = 0; c < 3; c++)
                a[4 * p + c] = row[a[4 * p + c]];
        }
    });
}

static void mix_colorize(uint8_t *a, const uint8_t *b, int64_t bytes, int l)
{
    for_each_byte(a, b, bytes, [l](int x, int y) {
        int m = (x * y) >> 8;
        return l < 128 ? (uint8_t)(x + (((m - x) * 2 * l) >> 8)) : (uint8_t)(m + (((y - m) * (2 * l - 256)) >> 8));
    });
}

// add and dif scale one side by l / 128 below 127 and the other by
// (255 - l) / 128 from 127 on; a sum above white folds back (511 - t), a
// difference below zero shows -t - 1. Whole vectors of bytes a step
// (gfx_bytes.h): in 32-bit lanes the loop was two to three times ffmpeg's
// blend.
static void mix_add(uint8_t *a, const uint8_t *b, int64_t bytes, int l)
{
    const uint16_t ka = (uint16_t)(l < 127 ? 128 : 255 - l), kb = (uint16_t)(l < 127 ? l : 128);
    for_each_block(bytes, [&](int64_t begin, int64_t end) {
        gfx_add_fold_bytes(a + begin, a + begin, b + begin, (size_t)(end - begin), ka, kb);
    });
}

static void mix_addsatur(uint8_t *a, const uint8_t *b, int64_t bytes, int l)
{
    for_each_byte(a, b, bytes, [l](int x, int y) {
        int t = l < 128 ? x + ((y * l) >> 7) : y + ((x * (255 - l)) >> 7);
        return (uint8_t)std::min(255, t);
    });
}

static void mix_dif(uint8_t *a, const uint8_t *b, int64_t bytes, int l)
{
    const uint16_t ka = (uint16_t)(l < 127 ? 128 : 255 - l), kb = (uint16_t)(l < 127 ? l : 128);
    for_each_block(bytes, [&](int64_t begin, int64_t end) {
        gfx_dif_bytes(a + begin, a + begin, b + begin, (size_t)(end - begin), ka, kb);
    });
}

// Displaces A by B's colours into the scratch frame W, fades W toward B
// above the middle, and leaves W in `second`.
static void mix_offset(const uint8_t *a, const uint8_t *b, uint8_t *second, int l)
{
    auto *w = static_cast<uint8_t *>(frame_pool[pool_scratch]);
    if (!w)
        return;
    int f = l < 127 ? l : 255 - l;
    rows_for(0, y_res, [&](int64_t row) {
        const int32_t y = (int32_t)row;
        for (int32_t x = 0; x < x_res; x++) {
            const uint8_t *pb = b + 4 * ((int64_t)y * x_res + x);
            int dx = ((pb[0] + pb[1]) * f) >> 9;
            int dy = ((pb[1] + pb[2]) * f) >> 9;
            int32_t sx = std::min(x + dx, x_res - 1), sy = std::min(y + dy, y_res - 1);
            memcpy(w + 4 * ((int64_t)y * x_res + x), a + 4 * ((int64_t)sy * x_res + sx), 4);
        }
    });
    int64_t bytes = (int64_t)x_res * y_res * 4;
    if (l >= 128)
        mix_cross(w, b, bytes, 2 * l - 256);
    memcpy(second, w, (size_t)bytes);
}

static void mix_lumacut(uint8_t *a, const uint8_t *b, int l, bool inverted)
{
    in_rows([&](int64_t begin, int64_t end) {
        for (int64_t p = begin; p < end; p++) {
            int s = luma_sum(b + 4 * p);
            if (inverted ? s < 3 * l : s > 765 - 3 * l)
                memcpy(a + 4 * p, b + 4 * p, 4);
        }
    });
}

void complex_crossfade(uint8_t *first, uint8_t *second, int32_t level, int32_t mode, uint8_t direction)
{
    if (!first || !second || mode < 0 || mode > 9 || x_res <= 0 || y_res <= 0)
        return;
    int l = std::clamp(level, 0, 255);
    uint8_t *a = first;
    uint8_t *b = second;
    if (direction != 0) {
        std::swap(a, b);
        if (mode != 2)
            l = 255 - l;
    }
    int64_t pixels = (int64_t)x_res * y_res;
    int64_t bytes = pixels * 4;
    switch (mode) {
    case 0: mix_cross(a, b, bytes, l); break;
    case 1: mix_lumakey(a, b, pixels, l); break;
    case 2: mix_lumashade(a, b, l); break;
    case 3: mix_colorize(a, b, bytes, l); break;
    case 4: mix_add(a, b, bytes, l); break;
    case 5: mix_addsatur(a, b, bytes, l); break;
    case 6: mix_dif(a, b, bytes, l); break;
    case 7: mix_offset(a, b, second, l); return;
    case 8: mix_lumacut(a, b, l, false); break;
    case 9: mix_lumacut(a, b, l, true); break;
    }
    if (direction != 0)
        memcpy(first, a, (size_t)bytes);
}
