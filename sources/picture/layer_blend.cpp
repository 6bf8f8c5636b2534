// The ten blends of the two-layer sources. Byte formulas run in 16-bit
// lanes, sixteen bytes a step (the lane helpers of the fader modes: the same
// arithmetic, exact for bytes); the per-pixel keyed modes read one weight
// per pixel from tables built once.
//
// Every mode goes row by row over the whole frame, whatever its width and
// height: no band or pair of columns is left out on odd sizes, and since
// each pixel depends only on the pixels at its own place (offset: on F,
// which it does not change), any team size gives the same frame.
#include "sources/picture/layer_blend.h"

#include "core/core_state.h"
#include "core/rows.h"
#include "gfxlib/gfx_isa.h"
#include "gfxlib/gfx_tables.h"
#include "mixer/faders/fader_lanes.h"
#include "mixer/faders/fader_ramps.h"


#include <algorithm>
#include <utility>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"

int32_t layer_blend_threads = 0;

// The key weights (0..255) and shade rows (coltab rows 0..127) by 6 L + s,
// s the colour sum of the P pixel. They are the key ramps of the fader
// modes at key level 0. Built on first use (a thread-safe static), so a
// first blend on any thread finds them complete; never written again, so
// every channel reads the one set.
static const fader_ramps &layer_blend_tables()
{
    static const fader_ramps tables = [] {
        fader_ramps r;
        fader_ramps_build(r, 0);
        return r;
    }();
    return tables;
}

int layer_blend_team()
{
    if (layer_blend_threads > 0)
        return layer_blend_threads;
    // A small frame is done before a team has gathered (and a busy machine
    // makes the gathering slow). Otherwise the whole team, or the render
    // part the loop runs in.
    if ((int64_t)x_res * y_res < 65536)
        return 1;
    return std::max(1, rows_team_size());
}

template <class Row>
static void blend_rows(Row &&row)
{
    const int32_t height = y_res;
    rows_for_dynamic(0, height, 8, [&](int64_t y) { row((int32_t)y); }, layer_blend_team() > 1);
}

static inline uint32_t *row_of(uint32_t *frame, int32_t y)
{
    return frame + (size_t)y * (size_t)x_res;
}

static inline int32_t colour_sum(uint32_t px)
{
    return (int32_t)((px & 255) + (px >> 8 & 255) + (px >> 16 & 255));
}

// op(f, p) on every byte; the low byte of each lane goes into `to`.
template <class Op>
static void blend_bytes(uint32_t *to, const uint32_t *from, Op op)
{
    const int64_t bytes = (int64_t)x_res * 4;
    blend_rows([&](int32_t y) {
        auto *l = reinterpret_cast<uint8_t *>(row_of(to, y));
        auto *r = reinterpret_cast<const uint8_t *>(row_of(const_cast<uint32_t *>(from), y));
        int64_t i = 0;
        for (; i + 16 <= bytes; i += 16)
            fader_lanes_store(l + i, op(fader_lanes_load(l + i), fader_lanes_load(r + i)));
        for (; i < bytes; i++) {
            const fader_u16x16 a = {l[i]}, b = {r[i]};
            l[i] = (uint8_t)op(a, b)[0];
        }
    });
}

// mix(F, P, w) on all four bytes with w = weight(P pixel), four pixels a step.
template <class Weight>
static void blend_weighted(uint32_t *f, const uint32_t *p, Weight weight)
{
    const int32_t w = x_res;
    blend_rows([&](int32_t y) {
        auto *l = reinterpret_cast<uint8_t *>(row_of(f, y));
        const uint32_t *pr = row_of(const_cast<uint32_t *>(p), y);
        auto *r = reinterpret_cast<const uint8_t *>(pr);
        int32_t x = 0;
        for (; x + 4 <= w; x += 4) {
            const uint16_t a0 = weight(pr[x]), a1 = weight(pr[x + 1]), a2 = weight(pr[x + 2]),
                           a3 = weight(pr[x + 3]);
            const fader_u16x16 k = {a0, a0, a0, a0, a1, a1, a1, a1, a2, a2, a2, a2, a3, a3, a3, a3};
            fader_lanes_store(l + 4 * x,
                              fader_lanes_blend(fader_lanes_load(l + 4 * x), fader_lanes_load(r + 4 * x), k));
        }
        for (; x < w; x++) {
            const uint16_t k = weight(pr[x]);
            for (int i = 4 * x; i < 4 * x + 4; i++)
                l[i] = (uint8_t)fader_lanes_blend<uint16_t>(l[i], r[i], k);
        }
    });
}

// Whole P pixels into F where passes(colour sum of P).
template <class Pass>
static void blend_cut(uint32_t *f, const uint32_t *p, Pass passes)
{
    blend_rows([&](int32_t y) {
        uint32_t *l = row_of(f, y);
        const uint32_t *r = row_of(const_cast<uint32_t *>(p), y);
        for (int32_t x = 0; x < x_res; x++)
            if (passes(colour_sum(r[x])))
                l[x] = r[x];
    });
}

static void blend_lumashade(uint32_t *f, const uint32_t *p, int32_t level)
{
    const uint8_t *rows = layer_blend_tables().fine_table + 6 * level;
    blend_rows([&](int32_t y) {
        uint32_t *l = row_of(f, y);
        const uint32_t *r = row_of(const_cast<uint32_t *>(p), y);
        for (int32_t x = 0; x < x_res; x++) {
            const uint8_t *t = coltab + (127 - rows[colour_sum(r[x])]) * 256;
            const uint32_t v = l[x];
            l[x] = (v & 0xFF000000u) | (uint32_t)t[v >> 16 & 255] << 16 | (uint32_t)t[v >> 8 & 255] << 8 | t[v & 255];
        }
    });
}

// Pixels x0 .. x1 - 1 of row m of P (row y): each becomes the F pixel its
// own colours point at, right by ((b + g) k) >> 9 and down by ((g + r) k)
// >> 9, held to the last column and row.
static void offset_pixels(uint32_t *m, const uint32_t *f, int32_t y, uint32_t k, int32_t x0, int32_t x1)
{
    const int32_t last_x = x_res - 1, last_y = y_res - 1;
    for (int32_t x = x0; x < x1; x++) {
        const uint32_t px = m[x], g = px >> 8 & 255;
        const int32_t dx = (int32_t)((((px & 255) + g) * k) >> 9), dy = (int32_t)(((g + (px >> 16 & 255)) * k) >> 9);
        m[x] = f[(size_t)std::min(y + dy, last_y) * (size_t)x_res + (size_t)std::min(x + dx, last_x)];
    }
}

#if defined(__x86_64__)
// As offset_pixels from column 0, eight pixels a step (count a multiple of
// eight): the places worked out in vector lanes (the sums times k stay
// below 2^16, so a 16-bit multiply of the lanes' low halves gives them)
// and stored a stretch at a time, the pixels then fetched one by one.
__attribute__((target("avx2"))) static void offset_pixels_avx2(uint32_t *m, const uint32_t *f, int32_t y, uint32_t k,
                                                               int32_t count)
{
    constexpr int32_t stretch = 256;
    const __m256i byte = _mm256_set1_epi32(255), kv = _mm256_set1_epi32((int)k);
    const __m256i last_x = _mm256_set1_epi32(x_res - 1), last_y = _mm256_set1_epi32(y_res - 1);
    const __m256i wv = _mm256_set1_epi32(x_res), yv = _mm256_set1_epi32(y), eight = _mm256_set1_epi32(8);
    __m256i xv = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    alignas(32) int32_t at[stretch];
    for (int32_t x0 = 0; x0 < count; x0 += stretch) {
        const int32_t n = std::min(stretch, count - x0);
        for (int32_t i = 0; i < n; i += 8, xv = _mm256_add_epi32(xv, eight)) {
            const __m256i px = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(m + x0 + i));
            const __m256i g = _mm256_and_si256(_mm256_srli_epi32(px, 8), byte);
            const __m256i dx =
                _mm256_srli_epi32(_mm256_mullo_epi16(_mm256_add_epi32(_mm256_and_si256(px, byte), g), kv), 9);
            const __m256i dy = _mm256_srli_epi32(
                _mm256_mullo_epi16(_mm256_add_epi32(_mm256_and_si256(_mm256_srli_epi32(px, 16), byte), g), kv), 9);
            const __m256i row = _mm256_min_epi32(_mm256_add_epi32(yv, dy), last_y);
            const __m256i column = _mm256_min_epi32(_mm256_add_epi32(xv, dx), last_x);
            _mm256_store_si256(reinterpret_cast<__m256i *>(at + i),
                               _mm256_add_epi32(_mm256_mullo_epi32(row, wv), column));
        }
        for (int32_t i = 0; i < n; i++)
            m[x0 + i] = f[at[i]];
    }
}
#endif

// P at (x, y) becomes the F pixel that P's own colours point at, right and
// down, held to the last column and row; then, above the middle level, P
// is crossed back toward F; the frames change roles.
static void blend_offset(void **first, void **second, int32_t level)
{
    auto *f = static_cast<uint32_t *>(*first);
    auto *p = static_cast<uint32_t *>(*second);
    const uint32_t k = (uint32_t)(level < 128 ? level : 255 - level);
    blend_rows([&](int32_t y) {
        uint32_t *m = row_of(p, y);
        int32_t done = 0;
#if defined(__x86_64__)
        // The places are 32-bit.
        if (gfx_isa() >= gfx_isa_avx2 && (int64_t)x_res * y_res < ((int64_t)1 << 31)) {
            done = x_res / 8 * 8;
            offset_pixels_avx2(m, f, y, k, done);
        }
#endif
        offset_pixels(m, f, y, k, done, x_res);
    });
    if (level >= 128) {
        const uint16_t w = (uint16_t)(2 * level - 256);
        blend_bytes(p, f, [w](auto a, auto b) { return fader_lanes_blend(a, b, w); });
    }
    std::swap(*first, *second);
}

void layer_blend(int32_t mode, int32_t level, void **first, void **second)
{
    if (mode < 0 || mode >= layer_blend_modes || level < 1 || level > 254 || !first || !second || !*first ||
        !*second || x_res <= 0 || y_res <= 0 || !coltab)
        return;
    auto *f = static_cast<uint32_t *>(*first);
    const auto *p = static_cast<const uint32_t *>(*second);
    const uint16_t l = (uint16_t)level, inv = (uint16_t)(255 - level);
    switch (mode) {
    case layer_blend_cross:
        blend_bytes(f, p, [l](auto a, auto b) { return fader_lanes_blend(a, b, l); });
        break;
    case layer_blend_lumakey: {
        const uint8_t *key = layer_blend_tables().fine_blend + 6 * level;
        blend_weighted(f, p, [key](uint32_t px) { return (uint16_t)key[colour_sum(px)]; });
        break;
    }
    case layer_blend_lumashade: blend_lumashade(f, p, level); break;
    case layer_blend_colorize:
        if (level < 128) {
            const uint16_t w = (uint16_t)(2 * level);
            blend_bytes(f, p, [w](auto a, auto b) { return fader_lanes_blend(a, (decltype(a))((a * b) >> 8), w); });
        } else {
            const uint16_t w = (uint16_t)(2 * level - 256);
            blend_bytes(f, p, [w](auto a, auto b) { return fader_lanes_blend((decltype(a))((a * b) >> 8), b, w); });
        }
        break;
    case layer_blend_add:
        if (level < 127)
            blend_bytes(f, p, [l](auto a, auto b) { return fader_lanes_fold(a + ((b * l) >> 7)); });
        else
            blend_bytes(f, p, [inv](auto a, auto b) { return fader_lanes_fold(b + ((a * inv) >> 7)); });
        break;
    case layer_blend_addsatur:
        if (level < 128)
            blend_bytes(f, p, [l](auto a, auto b) { return fader_lanes_satur(a + ((b * l) >> 7)); });
        else
            blend_bytes(f, p, [inv](auto a, auto b) { return fader_lanes_satur(b + ((a * inv) >> 7)); });
        break;
    case layer_blend_dif:
        if (level < 127)
            blend_bytes(f, p, [l](auto a, auto b) { return fader_lanes_dif(a - ((b * l) >> 7)); });
        else
            blend_bytes(f, p, [inv](auto a, auto b) { return fader_lanes_dif(((a * inv) >> 7) - b); });
        break;
    case layer_blend_offset: blend_offset(first, second, level); break;
    case layer_blend_lumacut: {
        const int32_t t = 765 - 3 * level;
        blend_cut(f, p, [t](int32_t s) { return s > t; });
        break;
    }
    case layer_blend_lumacutinv: {
        const int32_t t = 3 * level;
        blend_cut(f, p, [t](int32_t s) { return s < t; });
        break;
    }
    default: break;
    }
}

#pragma GCC diagnostic pop
