// Pattern stages: DITHER redraws the frame in two colours through a
// threshold matrix; FONT redraws it as characters of a bitmap glyph set,
// one cell per character.
//
// Threads: the thread rendering the set; rows (or rows of cells) run in
// parallel over the OpenMP team. Each render slot has its own matrix
// copy, touched only by the thread rendering that slot.
#include "posteffects/stages/posteffects_stages.h"

#include "core/core_state.h"
#include "core/crand.h"
#include "core/rows.h"
#include "core/source.h"
#include "posteffects/posteffects.h"
#include "posteffects/posteffects_colour.h"
#include "posteffects/posteffects_gen.h"
#include "posteffects/posteffects_look.h"
#include "posteffects/posteffects_resources.h"
#include "posteffects/posteffects_rows.h"
#include "posteffects/stages/posteffects_dither_rows.h"

#include <algorithm>
#include <cstring>

// ---- DITHER ----

const uint8_t posteffects_dither_bayer4[16] = {
    0, 128, 32, 160, 192, 64, 224, 96, 48, 176, 16, 144, 240, 112, 208, 80,
};

const uint8_t posteffects_dither_cluster4[16] = {
    16, 128, 64, 0, 80, 192, 240, 176, 144, 208, 224, 112, 32, 96, 160, 48,
};

const uint8_t posteffects_dither_dot8[64] = {
    255, 235, 214, 197, 191, 197, 214, 235, 235, 203, 171, 146, 137, 146, 171, 203,
    214, 171, 128, 94,  82,  94,  128, 171, 197, 146, 94,  52,  33,  52,  94,  146,
    191, 137, 82,  33,  0,   33,  82,  137, 197, 146, 94,  52,  33,  52,  94,  146,
    214, 171, 128, 94,  82,  94,  128, 171, 235, 203, 171, 146, 137, 146, 171, 203,
};

// A dot like the 8 x 8 one: 0 at row 8, column 8, rising with the distance
// from there to 255 at the corner. Rows 0 and 8 (and columns 0 and 8) are
// the fixed ones; the rest follow the same rise, interpolated over the
// distance.
const uint8_t posteffects_dither_dot16[256] = {
    255, 244, 228, 219, 210, 202, 195, 191, 189, 191, 195, 202, 210, 219, 228, 244,
    244, 226, 215, 203, 191, 180, 172, 167, 165, 167, 172, 180, 191, 203, 215, 226,
    228, 215, 201, 184, 170, 157, 146, 140, 137, 140, 146, 157, 170, 184, 201, 215,
    219, 203, 184, 167, 149, 133, 121, 113, 111, 113, 121, 133, 149, 167, 184, 203,
    210, 191, 170, 149, 128, 110, 97,  87,  84,  87,  97,  110, 128, 149, 170, 191,
    202, 180, 157, 133, 110, 90,  73,  61,  57,  61,  73,  90,  110, 133, 157, 180,
    195, 172, 146, 121, 97,  73,  53,  39,  34,  39,  53,  73,  97,  121, 146, 172,
    191, 167, 140, 113, 87,  61,  39,  22,  14,  22,  39,  61,  87,  113, 140, 167,
    189, 165, 137, 111, 84,  57,  34,  14,  0,   14,  34,  57,  84,  110, 138, 165,
    191, 167, 140, 113, 87,  61,  39,  22,  14,  22,  39,  61,  87,  113, 140, 167,
    195, 172, 146, 121, 97,  73,  53,  39,  34,  39,  53,  73,  97,  121, 146, 172,
    202, 180, 157, 133, 110, 90,  73,  61,  57,  61,  73,  90,  110, 133, 157, 180,
    210, 191, 170, 149, 128, 110, 97,  87,  84,  87,  97,  110, 128, 149, 170, 191,
    219, 203, 184, 167, 149, 133, 121, 113, 110, 113, 121, 133, 149, 167, 184, 203,
    228, 215, 201, 184, 170, 157, 146, 140, 138, 140, 146, 157, 170, 184, 201, 215,
    244, 226, 215, 203, 191, 180, 172, 167, 165, 167, 172, 180, 191, 203, 215, 226,
};

// The random 16 x 16 matrix: 1..255 each put into a free cell drawn from
// the thread's generator; one cell stays 0. The generator reaches every
// cell, but after many misses the free cells are taken in order so the
// loop is bounded whatever the generator does.
static void posteffects_dither_random(uint8_t out[256])
{
    memset(out, 0, 256);
    for (int32_t v = 1; v <= 255; v++) {
        int32_t tries = 0, pos = crand() % 256;
        while (out[pos] != 0 && ++tries < 65536)
            pos = crand() % 256;
        if (out[pos] != 0)
            pos = (int32_t)(std::find(out, out + 256, 0) - out);
        out[pos] = (uint8_t)v;
    }
}

int32_t posteffects_dither_matrix(int32_t type, int32_t level, uint8_t out[256])
{
    int32_t n = 0;
    switch (type) {
    case 0: n = 4, memcpy(out, posteffects_dither_bayer4, 16); break;
    case 1: n = 4, memcpy(out, posteffects_dither_cluster4, 16); break;
    case 2: n = 8, memcpy(out, posteffects_dither_dot8, 64); break;
    case 3: n = 16, memcpy(out, posteffects_dither_dot16, 256); break;
    case 4: n = 16, posteffects_dither_random(out); break;
    default: return 0;
    }
    const int32_t u = std::clamp(level, 0, 128);
    for (int32_t i = 0; i < n * n; i++)
        out[i] = (uint8_t)(128 + ((int32_t)out[i] - 128) * (128 - u) / 128);
    return n;
}

static uint32_t posteffects_pattern_colour(int32_t r, int32_t g, int32_t b)
{
    return (uint32_t)std::clamp(r, 0, 255) << 16 | (uint32_t)std::clamp(g, 0, 255) << 8 |
           (uint32_t)std::clamp(b, 0, 255);
}

// Per render slot: the working copy of the matrix, rewritten every frame.
static uint8_t posteffects_dither_slot_matrix[5][256];

void posteffects_stage_dither(source_ctx *ctx)
{
    posteffect_set *set = static_cast<posteffect_set *>(ctx->params);
    auto *frame = static_cast<uint32_t *>(*ctx->frame);
    if (!frame || ctx->slot > 4)
        return;
    posteffects_fade_back_copy(ctx, set->dither_xfade_mode);
    const int32_t level = posteffects_gen_level(set, set->dither_level, set->dither_level_gen, 0, 128, ctx->slot);
    uint8_t *m = posteffects_dither_slot_matrix[ctx->slot];
    const int32_t n = posteffects_dither_matrix(set->dither_type, level, m);
    if (n == 0)
        return;
    const uint32_t high = posteffects_pattern_colour(set->high_red, set->high_green, set->high_blue);
    const uint32_t low = posteffects_pattern_colour(set->low_red, set->low_green, set->low_blue);
    const int32_t mix = set->dither_mix;
    if (mix == 0 || mix == 1) {
        const auto row_loop = mix == 0 ? posteffects_dither_row_luma : posteffects_dither_row_rgb;
        posteffects_for_rows([=](int32_t y, size_t begin, size_t end) {
            // The sides are powers of two: a mask finds the row's entries.
            row_loop(frame + begin, end - begin, m + (y & (n - 1)) * n, n, high, low);
        });
    }
    posteffects_fade_back_blend(ctx, set->dither_xfade_mode);
}

// ---- FONT ----

// One cell: averages over its w x h pixels, then every pixel from the
// glyph bits. `shift` divides the sums by the cell's pixel count.
static void posteffects_font_cell(uint32_t *cell, size_t stride, const posteffects_font &f, int32_t shift,
                                  bool rgb)
{
    const int32_t w = f.width, h = f.height, row_bytes = w / 8;
    uint32_t sum[3] = {0, 0, 0};
    for (int32_t i = 0; i < h; i++)
        for (int32_t j = 0; j < w; j++) {
            const uint32_t p = cell[(size_t)i * stride + j];
            sum[0] += p & 255;
            sum[1] += p >> 8 & 255;
            sum[2] += p >> 16 & 255;
        }
    const uint32_t a[3] = {sum[0] >> shift, sum[1] >> shift, sum[2] >> shift};
    const size_t glyph_bytes = (size_t)row_bytes * h;
    auto glyph_of = [&](uint32_t v) -> const uint8_t * {
        const uint32_t g = f.brightness[v];
        // A map entry past the set (never built so) draws an empty glyph.
        return (int32_t)g < f.glyph_count ? f.glyphs.data() + g * glyph_bytes : nullptr;
    };
    auto bit = [&](const uint8_t *glyph, int32_t i, int32_t j) {
        return glyph && (glyph[i * row_bytes + j / 8] >> (7 - j % 8) & 1);
    };
    if (!rgb) {
        const uint8_t *glyph = glyph_of((a[0] + a[1] + a[2]) / 3);
        const uint32_t colour = a[2] << 16 | a[1] << 8 | a[0];
        for (int32_t i = 0; i < h; i++)
            for (int32_t j = 0; j < w; j++)
                cell[(size_t)i * stride + j] = bit(glyph, i, j) ? colour : 0;
        return;
    }
    const uint8_t *glyphs[3] = {glyph_of(a[0]), glyph_of(a[1]), glyph_of(a[2])};
    for (int32_t i = 0; i < h; i++)
        for (int32_t j = 0; j < w; j++) {
            uint32_t &p = cell[(size_t)i * stride + j];
            uint32_t out = p & 0xFF000000u;
            for (int c = 0; c < 3; c++)
                if (bit(glyphs[c], i, j))
                    out |= a[c] << (8 * c);
            p = out;
        }
}

void posteffects_stage_font(source_ctx *ctx)
{
    const posteffect_set *set = static_cast<const posteffect_set *>(ctx->params);
    auto *frame = static_cast<uint32_t *>(*ctx->frame);
    // No glyph set loaded, or a face past the loaded ones: nothing to draw
    // with.
    if (!frame || set->font_face >= posteffects_font_count || set->font_mix > 1)
        return;
    const posteffects_font &f = posteffects_fonts[set->font_face];
    int32_t shift = 0;
    if (f.width == 8 && f.height == 8)
        shift = 6;
    else if (f.width == 8 && f.height == 16)
        shift = 7;
    else if (f.width == 16 && f.height == 16)
        shift = 8;
    else
        return;
    const size_t stride = (size_t)x_res;
    const int32_t cols = x_res / f.width, rows = y_res / f.height;
    const bool rgb = set->font_mix == 1;
    rows_for(0, rows, [&](int64_t r) {
        for (int32_t c = 0; c < cols; c++)
            posteffects_font_cell(frame + (size_t)r * f.height * stride + (size_t)c * f.width, stride, f, shift, rgb);
    });
}
