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
#include "gfxlib/gfx_isa.h"
#include "gfxlib/gfx_tables.h"
#include "sources/generative/gfx_circle_aa.h"

#include <algorithm>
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
        const uint32_t k = (uint32_t)(level >> 8);
        auto *d = reinterpret_cast<uint8_t *>(row);
        for (int32_t b = 0; b < bytes; b++)
            d[b] = (uint8_t)((src[b] * k) >> 8);
    });
}

void quenda_shift_channel(const uint8_t *src, uint8_t *dst, int32_t shift)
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
    if (keep > shift) {
        for (int32_t x = 0; x < keep; x++)
            dst[4 * x] = src[4 * (x + shift)];
        for (int32_t x = keep; x < w; x++)
            dst[4 * x] = 0;
    } else {
        for (int32_t x = 0; x < keep; x++)
            dst[4 * x] = 0;
        for (int32_t x = keep; x < w; x++)
            dst[4 * x] = src[4 * (x - keep)];
    }
}

void quenda_add_scaled(uint32_t *d, const uint32_t *a, uint32_t mul)
{
    const size_t row_bytes = (size_t)x_res * 4;
    rows_for(0, y_res, [=](int64_t y) {
        uint8_t *dd = reinterpret_cast<uint8_t *>(d) + (size_t)y * row_bytes;
        const uint8_t *aa = reinterpret_cast<const uint8_t *>(a) + (size_t)y * row_bytes;
        gfx_isa_run(
            [mul](uint8_t *dd, const uint8_t *aa, size_t n) {
#pragma omp simd
                for (size_t b = 0; b < n; b++) {
                    const uint32_t v = aa[b] + ((dd[b] * mul) >> 7);
                    dd[b] = (uint8_t)(v > 255 ? 255 : v);
                }
            },
            dd, aa, row_bytes);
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
    rows_for(0, h, [=](int64_t y) {
        const auto *in = reinterpret_cast<const uint8_t *>(src + (size_t)y * w);
        auto *out = reinterpret_cast<uint8_t *>(dst + (size_t)y * w);
        for (int c = 0; c < 3; c++)
            quenda_shift_channel(in + c, out + c, shifts[(size_t)y]);
    });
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

void quenda_zoom(uint32_t *dst, const uint32_t *src)
{
    const int32_t w = x_res;
    const int64_t dx = ((int64_t)638 << 16) / w, dy = ((int64_t)358 << 16) / y_res;
    rows_for(0, y_res, [=](int64_t j) {
        const int64_t sy = j * dy;
        const uint8_t *top = reinterpret_cast<const uint8_t *>(src + (size_t)(sy >> 16) * w);
        const uint8_t *low = top + (size_t)w * 4;
        const auto &weights = gfx_bilinear[(size_t)(sy >> 12 & 15)];
        auto *out = reinterpret_cast<uint8_t *>(dst + (size_t)j * w);
        for (int64_t i = 0, sx = 0; i < w; i++, sx += dx) {
            const auto &k = weights[(size_t)(sx >> 12 & 15)];
            const size_t at = (size_t)(sx >> 16) * 4;
            for (int c = 0; c < 3; c++)
                out[4 * i + c] = (uint8_t)((k[0] * top[at + c] + k[1] * top[at + 4 + c] + k[2] * low[at + c] +
                                            k[3] * low[at + 4 + c]) >> 8);
        }
    });
}

namespace {

inline bool lit(uint32_t p)
{
    return (p & 255) + (p >> 8 & 255) + (p >> 16 & 255) > 15;
}

}  // namespace

void quenda_outline(uint32_t *o, const uint32_t *z)
{
    const int64_t w = x_res, h = y_res;
    const int64_t first = w + 1, last = (h - 1) * w - 2, banded = 4 * (h / 4);
    // Per pixel the outline comes first, then the zoomed layer's own lit
    // pixel over it; both read only the zoomed layer.
    rows_for(0, h, [=](int64_t y) {
        for (int64_t i = std::max(first, y * w), end = std::min(last + 1, (y + 1) * w); i < end; i++)
            if (lit(z[i - 1]) || lit(z[i + 1]) || lit(z[i - w]) || lit(z[i + w]))
                o[i] = 0;
        if (y < banded)
            for (int64_t i = y * w; i < (y + 1) * w; i++)
                if (lit(z[i]))
                    o[i] = z[i];
    });
}
