// The layers the maker-named effect combines: the smear, the saturating
// blends, the per-row wobble, the credit lines in the font strip, the
// overlay picture, the zoom and the outline.
//
// Threads: the engine thread; the full-frame loops run over rows through
// core/rows.h. Nothing is allocated per frame (the wobble's shift list
// grows once to the frame height).
#include "sources/generative/quenda.h"

#include "core/core_state.h"
#include "core/rows.h"
#include "gfxlib/gfx_bytes.h"
#include "gfxlib/gfx_isa.h"
#include "gfxlib/gfx_table_avx2.h"
#include "gfxlib/gfx_tables.h"
#include "sources/generative/gfx_circle_aa.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

void quenda_smear_rows(uint32_t *dst, const uint32_t *src_row, int32_t count, int32_t mode)
{
    if (!dst || !src_row || count <= 0 || x_res <= 0 || mode < 0 || mode > 2)
        return;
    const int32_t w = x_res, step = 0xFF00 / count, bytes = 4 * 2 * (w / 2);
    const auto *src = reinterpret_cast<const uint8_t *>(src_row);
    rows_for(0, count, [=](int64_t r) {
        uint32_t *row = dst + (size_t)r * (size_t)w;
        if (mode == 0) {
            std::memcpy(row, src_row, (size_t)w * 4);
            return;
        }
        const int32_t level = mode == 1 ? (int32_t)r * step : 0xFF00 - (int32_t)r * step;
        gfx_isa_run(
            [](uint8_t *d, const uint8_t *s, uint32_t k, int32_t n) {
#pragma omp simd
                for (int32_t b = 0; b < n; b++)
                    d[b] = (uint8_t)((s[b] * k) >> 8);
            },
            reinterpret_cast<uint8_t *>(row), src, (uint32_t)(level >> 8), bytes);
    });
}

void quenda_shift_row(const uint32_t *src, uint32_t *dst, int32_t shift)
{
    const int32_t w = x_res;
    if (!src || !dst || w <= 0)
        return;
    if (shift < 0)
        shift += w;
    else if (shift >= w)
        shift -= w;
    // Shifts beyond one frame width either way are held to it.
    shift = std::clamp(shift, 0, w);
    const int32_t keep = w - shift;
    // The pixels taken from src from column `to` on, `from` columns on in
    // src; the rest of the row's colour bytes 0.
    const int32_t to = keep > shift ? 0 : keep, from = keep > shift ? shift : -keep;
    const int32_t end = keep > shift ? keep : w;
    gfx_isa_run(
        [](const uint32_t *s, uint32_t *d, int32_t w, int32_t to, int32_t end, int32_t from) {
#pragma omp simd
            for (int32_t x = 0; x < to; x++)
                d[x] &= 0xFF000000u;
#pragma omp simd
            for (int32_t x = to; x < end; x++)
                d[x] = (d[x] & 0xFF000000u) | (s[x + from] & 0x00FFFFFFu);
#pragma omp simd
            for (int32_t x = end; x < w; x++)
                d[x] &= 0xFF000000u;
        },
        src, dst, w, to, end, from);
}

namespace {

// d = min(255, a + ((d x mul) >> 7)) over n bytes.
void add_scaled_bytes(uint8_t *d, const uint8_t *a, uint32_t mul, size_t n)
{
    gfx_add_scaled_bytes(d, a, d, n, (uint16_t)mul);
}

uint8_t *row_bytes_of(uint32_t *f, int64_t y)
{
    return reinterpret_cast<uint8_t *>(f + (size_t)y * (size_t)x_res);
}

const uint8_t *row_bytes_of(const uint32_t *f, int64_t y)
{
    return reinterpret_cast<const uint8_t *>(f + (size_t)y * (size_t)x_res);
}

}  // namespace

void quenda_add_scaled(uint32_t *d, const uint32_t *a, uint32_t mul)
{
    const size_t bytes = (size_t)x_res * 4;
    rows_for(0, y_res, [=](int64_t y) { add_scaled_bytes(row_bytes_of(d, y), row_bytes_of(a, y), mul, bytes); });
}

void quenda_add_scaled_twice(uint32_t *d, const uint32_t *a, const uint32_t *b, uint32_t mul)
{
    const size_t bytes = (size_t)x_res * 4;
    rows_for(0, y_res, [=](int64_t y) {
        add_scaled_bytes(row_bytes_of(d, y), row_bytes_of(a, y), mul, bytes);
        add_scaled_bytes(row_bytes_of(d, y), row_bytes_of(b, y), mul, bytes);
    });
}

void quenda_trail_step(uint32_t *t, uint32_t *o, const uint32_t *k)
{
    const int64_t w = x_res, h = y_res;
    const size_t bytes = (size_t)w * 4;
    rows_for(0, h, [=](int64_t y) {
        uint32_t *const tr = t + (size_t)y * (size_t)w;
        if (y == 0 || y == h - 1) {
            std::memset(tr, 0, bytes);
        } else {
            add_scaled_bytes(row_bytes_of(t, y), row_bytes_of(o, y), 125, bytes);
            tr[0] = tr[w - 1] = 0;
        }
        std::memcpy(row_bytes_of(o, y), tr, bytes);
        add_scaled_bytes(row_bytes_of(o, y), row_bytes_of(k, y), 127, bytes);
        add_scaled_bytes(row_bytes_of(o, y), row_bytes_of(k, y), 127, bytes);
    });
}

void quenda_wobble(uint32_t *dst, const uint32_t *src, const uint32_t *probe, int32_t gain)
{
    static std::vector<int32_t> shifts;
    const int32_t w = x_res, h = y_res;
    if ((int32_t)shifts.size() < h)
        shifts.resize((size_t)h);
    // The walk down column 320 carries from row to row.
    int32_t s = 0;
    for (int32_t y = 0; y < h; y++) {
        const auto p = (int32_t)probe[(size_t)y * w + 320];
        const int32_t lum = ((p >> 16) + (p >> 8 & 255) + (p & 255)) >> 4;
        s = (s - lum + 24) / 2;
        shifts[(size_t)y] = (gain * s) >> 10;
    }
    rows_for(0, h, [=](int64_t y) { quenda_shift_row(src + (size_t)y * w, dst + (size_t)y * w, shifts[(size_t)y]); });
}

// ---- the credit lines --------------------------------------------------------

int32_t quenda_font_height;
quenda_glyph quenda_glyphs[256];

void quenda_font_index()
{
    for (quenda_glyph &g : quenda_glyphs)
        g = {0, -1};
    quenda_font_height = 0;
    const picture &f = quenda_font;
    if (!f.pixels || f.kind != gfx_kind_8bit || f.width <= 0 || f.height <= 0)
        return;
    const uint8_t *row0 = f.pixels;
    int32_t start = 0;
    for (int32_t code = 0x20; code < 256 && start < f.width; code++) {
        int32_t end = start;
        while (end < f.width && row0[end] != 127)
            end++;
        if (end == f.width)
            break;              // no separator closes it: the strip ends here
        quenda_glyphs[code] = {start, end - start};
        start = end + 1;
    }
    int32_t h = 0;
    while (h < f.height && f.pixels[(size_t)h * f.width] != 127)
        h++;
    quenda_font_height = h;
}

namespace {

struct credit_style {
    char mark;
    uint32_t colour;
};
constexpr credit_style credit_styles[] = {
    {'_', 0xFFFFFF}, {'!', 0xFFC000}, {'-', 0x808080}, {'=', 0xC0B480}, {0, 0},
};

void draw_glyph(uint32_t *frame, const quenda_glyph &g, int64_t px, int64_t py, uint32_t colour)
{
    const picture &f = quenda_font;
    const int64_t x0 = std::max<int64_t>(gfx_clip_x0, 0), y0 = std::max<int64_t>(gfx_clip_y0, 0);
    for (int32_t r = 0; r < quenda_font_height; r++) {
        const int64_t y = py + r;
        if (y < y0 || y >= y_res)
            continue;
        const uint8_t *src = f.pixels + (size_t)r * f.width + g.column;
        for (int32_t c = 0; c < g.width; c++) {
            const int64_t x = px + c;
            if (src[c] == 255 && x >= x0 && x < x_res)
                frame[y * x_res + x] = colour;
        }
    }
}

}  // namespace

void quenda_draw_credits(uint32_t *frame)
{
    if (!quenda_credits || !quenda_font.pixels || quenda_font_height <= 0)
        return;
    for (int64_t i = 0; quenda_credits[i]; i++) {
        const char *line = quenda_credits[i];
        const credit_style *style = credit_styles;
        while (style->mark && style->mark != line[0])
            style++;
        if (!style->mark)
            continue;
        int64_t px = 10, py = 10 + 15 * i;
        for (const char *c = line + 1; *c; c++) {
            if (*c == '\r' || *c == '\n') {
                px = 10, py += quenda_font_height;
                continue;
            }
            // A character the strip lacks is left out.
            const quenda_glyph &g = quenda_glyphs[(uint8_t)*c];
            if (g.width < 0)
                continue;
            draw_glyph(frame, g, px, py, style->colour);
            px += g.width + 1;
        }
    }
}

void quenda_add_overlay(uint32_t *frame)
{
    const picture &pic = quenda_overlay;
    if (!pic.pixels || pic.kind != gfx_kind_32bit || pic.width <= 0 || pic.height <= 0 || x_res <= 58 || y_res <= 7)
        return;
    const int32_t w = std::min(pic.width, x_res - 58), h = std::min(pic.height, y_res - 7);
    rows_for(0, h, [=](int64_t y) {
        auto *d = reinterpret_cast<uint8_t *>(frame + (size_t)(y + 7) * x_res + 58);
        const uint8_t *s = pic.pixels + (size_t)y * pic.width * 4;
        for (int32_t x = 0; x < w; x++)
            for (int c = 0; c < 3; c++) {
                const uint32_t v = d[4 * x + c] + s[4 * x + c];
                d[4 * x + c] = (uint8_t)(v > 255 ? 255 : v);
            }
    });
}

namespace {

using zoom_weights = std::array<std::array<uint8_t, 4>, 16>;

// Output pixels from .. w - 1 of a zoom row: source pixel sx >> 16 of the
// rows `top` and `low` and the one right of it, weighted by the row's
// weights for the top four bits of sx's fraction; the fourth byte stays.
void zoom_pixels(const uint8_t *top, const uint8_t *low, const zoom_weights &weights, uint8_t *out, int64_t from,
                 int64_t w, int64_t dx)
{
    for (int64_t i = from, sx = from * dx; i < w; i++, sx += dx) {
        const auto &k = weights[(size_t)(sx >> 12 & 15)];
        const size_t at = (size_t)(sx >> 16) * 4;
        for (int c = 0; c < 3; c++)
            out[4 * i + c] = (uint8_t)((k[0] * top[at + c] + k[1] * top[at + 4 + c] + k[2] * low[at + c] +
                                        k[3] * low[at + 4 + c]) >> 8);
    }
}

#if defined(__x86_64__)
// Eight output pixels a step, while they take their pixels from eight
// source pixels in a row (the zoom enlarges about three times at 1920
// wide; near 640 wide some runs need nine and go one by one): one load of
// each source row and a permute of 32-bit lanes give each pixel's four
// neighbours. The weights are looked up by byte shuffles from the row's
// sixteen, each in its channel's 16-bit lane; the four products of a byte
// and its weight sum to at most 255 x 255 (the weights of a cell sum to
// 255 at most), so the sum fits the lane and >> 8 gives the pixel loop's
// byte. Returns the pixels done (a multiple of eight).
__attribute__((target("avx2"))) int64_t zoom_pixels_avx2(const uint8_t *top, const uint8_t *low,
                                                        const zoom_weights &weights, uint8_t *out, int64_t w,
                                                        int64_t dx)
{
    alignas(16) uint8_t by_weight[4][16];
    for (int f = 0; f < 16; f++)
        for (int n = 0; n < 4; n++)
            by_weight[n][f] = weights[(size_t)f][(size_t)n];
    __m256i k[4];
    for (int n = 0; n < 4; n++)
        k[n] = _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i *>(by_weight[n])));
    const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7), one = _mm256_set1_epi32(1);
    const __m256i fifteen = _mm256_set1_epi32(15), fourth = _mm256_set1_epi32((int)0xFF000000u);
    const __m256i zero = _mm256_setzero_si256(), high_zero = _mm256_set1_epi16((short)0x8000);
    int64_t i = 0;
    for (; i + 8 <= w; i += 8) {
        const int64_t base = i * dx >> 16;
        if (((i + 7) * dx >> 16) - base + 1 > 7) {
            zoom_pixels(top, low, weights, out, i, i + 8, dx);
            continue;
        }
        // sx below 2^31: x_res x dx is below 639 x 2^16.
        const __m256i sx = _mm256_add_epi32(_mm256_set1_epi32((int32_t)(i * dx)),
                                            _mm256_mullo_epi32(lane, _mm256_set1_epi32((int32_t)dx)));
        const __m256i near = _mm256_sub_epi32(_mm256_srli_epi32(sx, 16), _mm256_set1_epi32((int32_t)base));
        const __m256i right = _mm256_add_epi32(near, one);
        // Only the source pixels the run uses are read (the low row may be
        // the frame's last).
        const __m256i needed = _mm256_cmpgt_epi32(_mm256_permutevar8x32_epi32(right, _mm256_set1_epi32(7)),
                                                  _mm256_sub_epi32(lane, one));
        const __m256i t = _mm256_maskload_epi32(reinterpret_cast<const int *>(top + 4 * base), needed);
        const __m256i l = _mm256_maskload_epi32(reinterpret_cast<const int *>(low + 4 * base), needed);
        const __m256i px[4] = {_mm256_permutevar8x32_epi32(t, near), _mm256_permutevar8x32_epi32(t, right),
                               _mm256_permutevar8x32_epi32(l, near), _mm256_permutevar8x32_epi32(l, right)};
        const __m256i f = _mm256_and_si256(_mm256_srli_epi32(sx, 12), fifteen);
        // Each pixel's fraction in the 16-bit lanes of its bytes, the high
        // byte of each lane's index 0x80, so the lookups leave it zero.
        const __m256i f_low = _mm256_or_si256(gfx_avx2_spread_low(f), high_zero);
        const __m256i f_high = _mm256_or_si256(gfx_avx2_spread_high(f), high_zero);
        __m256i sum_low = zero, sum_high = zero;
        for (int n = 0; n < 4; n++) {
            sum_low = _mm256_add_epi16(sum_low, _mm256_mullo_epi16(_mm256_unpacklo_epi8(px[n], zero),
                                                                   _mm256_shuffle_epi8(k[n], f_low)));
            sum_high = _mm256_add_epi16(sum_high, _mm256_mullo_epi16(_mm256_unpackhi_epi8(px[n], zero),
                                                                     _mm256_shuffle_epi8(k[n], f_high)));
        }
        const __m256i bytes = _mm256_packus_epi16(_mm256_srli_epi16(sum_low, 8), _mm256_srli_epi16(sum_high, 8));
        auto *o = reinterpret_cast<__m256i *>(out + 4 * i);
        _mm256_storeu_si256(o, _mm256_blendv_epi8(bytes, _mm256_loadu_si256(o), fourth));
    }
    return i;
}
#endif

inline bool lit(uint32_t p)
{
    return (p & 255) + (p >> 8 & 255) + (p >> 16 & 255) > 15;
}

// Pixels b .. e - 1 (indices into the whole frame, w wide): black where a
// neighbour of z (left, right, above, below) is lit; with `over`, z's own
// lit pixel over that.
template <bool outline, bool over>
void outline_span(uint32_t *o, const uint32_t *z, int64_t w, int64_t b, int64_t e)
{
    gfx_isa_run(
        [](uint32_t *o, const uint32_t *z, int64_t w, int64_t b, int64_t e) {
#pragma omp simd
            for (int64_t i = b; i < e; i++) {
                uint32_t v = o[i];
                if constexpr (outline)
                    v = lit(z[i - 1]) | lit(z[i + 1]) | lit(z[i - w]) | lit(z[i + w]) ? 0 : v;
                if constexpr (over)
                    v = lit(z[i]) ? z[i] : v;
                o[i] = v;
            }
        },
        o, z, w, b, e);
}

}  // namespace

void quenda_zoom(uint32_t *dst, const uint32_t *src)
{
    const int32_t w = x_res;
    const int64_t dx = ((int64_t)638 << 16) / w, dy = ((int64_t)358 << 16) / y_res;
    rows_for(0, y_res, [=](int64_t j) {
        const int64_t sy = j * dy;
        const uint8_t *top = reinterpret_cast<const uint8_t *>(src + (size_t)(sy >> 16) * w);
        const uint8_t *low = top + (size_t)w * 4;
        const zoom_weights &weights = gfx_bilinear[(size_t)(sy >> 12 & 15)];
        auto *out = reinterpret_cast<uint8_t *>(dst + (size_t)j * w);
        int64_t done = 0;
#if defined(__x86_64__)
        if (gfx_isa() >= gfx_isa_avx2)
            done = zoom_pixels_avx2(top, low, weights, out, w, dx);
#endif
        zoom_pixels(top, low, weights, out, done, w, dx);
    });
}

void quenda_outline(uint32_t *o, const uint32_t *z)
{
    const int64_t w = x_res, h = y_res;
    const int64_t first = w + 1, last = (h - 1) * w - 2, banded = 4 * (h / 4);
    // Per pixel the outline comes first, then the zoomed layer's own lit
    // pixel over it; both read only the zoomed layer.
    rows_for(0, h, [=](int64_t y) {
        const int64_t row = y * w, b = std::clamp(first, row, row + w), e = std::clamp(last + 1, b, row + w);
        if (y >= banded) {
            outline_span<true, false>(o, z, w, b, e);
            return;
        }
        outline_span<false, true>(o, z, w, row, b);
        outline_span<true, true>(o, z, w, b, e);
        outline_span<false, true>(o, z, w, e, row + w);
    });
}
