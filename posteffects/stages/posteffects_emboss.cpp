// EMBOSS (relief lit through the slot's light map) and COUNTOUR
// (iso-brightness lines, by summed brightness or per colour).
//
// Threads: the thread rendering the set; rows run in parallel. The light
// map belongs to the render slot; only the set rendering in that slot
// rebuilds it.
#include "posteffects/stages/posteffects_stages.h"

#include "core/core_state.h"
#include "core/frame_pool.h"
#include "core/rows.h"
#include "core/source.h"
#include "gfxlib/gfx_blit.h"
#include "gfxlib/gfx_picture.h"
#include "posteffects/posteffects.h"
#include "posteffects/posteffects_blend.h"
#include "posteffects/posteffects_gen.h"
#include "posteffects/posteffects_outline.h"
#include "posteffects/stages/posteffects_emboss_rows.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstring>

namespace {

constexpr int32_t light_map_side = 512;

// The light curves by their knots (entry, value); straight between them.
// Dark stays 0 up to entry 52, bright reaches 255 at entry 241.
struct curve_knot {
    int16_t at, value;
};
const curve_knot emboss_dark_knots[] = {{0, 0},     {52, 0},    {64, 2},    {96, 16},   {128, 45},
                                        {160, 93},  {192, 153}, {224, 212}, {255, 255}, {-1, 0}};
const curve_knot emboss_bright_knots[] = {{0, 0},     {32, 46},   {64, 98},   {96, 157},  {128, 206},
                                          {160, 236}, {192, 249}, {224, 254}, {241, 255}, {255, 255}, {-1, 0}};

void curve_from_knots(const curve_knot *k, int32_t *curve)
{
    for (; k[1].at >= 0; k++)
        for (int32_t i = k[0].at; i <= k[1].at; i++)
            curve[i] = k[0].value + (k[1].value - k[0].value) * (i - k[0].at) / (k[1].at - k[0].at);
}

// The light picture through the level's curve into the map, shifted by the
// light position; bytes outside the picture's window keep what they held.
// A picture missing or not 256 x 256 gives only the part it has.
void emboss_build_light_map(uint8_t *map, int32_t level, int32_t ex, int32_t ey)
{
    int32_t curve[256], t[256];
    curve_from_knots(level < 64 ? emboss_dark_knots : emboss_bright_knots, curve);
    for (int32_t i = 0; i < 256; i++)
        t[i] = level < 64 ? i + (curve[i] - i) * (63 - level) / 63 : i + (curve[i] - i) * (level - 64) / 63;
    const auto *light = static_cast<const picture *>(frame_pool[pool_emboss_light]);
    if (!light || !light->pixels || (light->kind != gfx_kind_8bit && light->kind != gfx_kind_32bit))
        return;
    const int32_t rows = std::min(light->height, 256), cols = std::min(light->width, 256);
    for (int32_t r = 0; r < rows; r++) {
        uint8_t *out = map + (size_t)(128 + ey + r) * light_map_side + 128 + ex;
        for (int32_t j = 0; j < cols; j++) {
            const size_t at = (size_t)r * light->width + j;
            const uint32_t v = light->kind == gfx_kind_8bit
                                   ? light->pixels[at]
                                   : gfx_pixel_luma(reinterpret_cast<const uint32_t *>(light->pixels)[at]);
            out[j] = (uint8_t)std::clamp(t[v], 0, 255);
        }
    }
}

void frame_add_saturated(uint32_t *frame, const uint32_t *work, bool add)
{
    const size_t n = (size_t)x_res * y_res * 4;
    uint8_t *f = reinterpret_cast<uint8_t *>(frame);
    const uint8_t *w = reinterpret_cast<const uint8_t *>(work);
    rows_for(0, y_res, [&](int64_t y) {
        const size_t from = (size_t)y * x_res * 4, to = std::min(n, from + (size_t)x_res * 4);
        // The row in locals: a byte store may alias anything the loop
        // reads through the captures, which would keep it scalar.
        uint8_t *const out = f + from;
        const uint8_t *const in = w + from;
        const size_t count = to - from;
        if (add)
            for (size_t i = 0; i < count; i++)
                out[i] = (uint8_t)std::min(out[i] + in[i], 255);
        else
            for (size_t i = 0; i < count; i++)
                out[i] = (uint8_t)std::max(out[i] - in[i], 0);
    });
}

// The three ways the lines reach the frame: alone (swap), added, taken off.
void lines_combine(source_ctx *ctx, uint32_t *work, int32_t mode)
{
    if (mode == 0)
        posteffects_swap_work(ctx);
    else
        frame_add_saturated(static_cast<uint32_t *>(*ctx->frame), work, mode == 1);
}

// next[v]: the least threshold (a multiple of `step` from `step` on, up to
// `last`) at or above v, or last + 1 when none is. Neighbours lie on both
// sides of some threshold exactly when next[min] < max.
void threshold_table(int32_t step, int32_t last, int32_t *next, int32_t n)
{
    for (int32_t v = 0; v < n; v++) {
        const int32_t k = std::max(1, (v + step - 1) / step);
        next[v] = (int64_t)k * step <= last ? k * step : last + 1;
    }
}

// The pixels of the memory-order run from (1, 1) to (x_res - 2, y_res - 2)
// that lie in row y: every pixel of inner rows but the first row's first
// and the last row's last (the run wraps from a row's end to the next).
void run_of_row(int32_t y, int32_t *from, int32_t *to)
{
    *from = y == 1 ? 1 : 0;
    *to = y == y_res - 2 ? x_res - 2 : x_res - 1;
}

// Sixteen bytes of the per-colour contour: a byte is marked when its four
// neighbours straddle a threshold q k (k >= 1), that is when
// (max - 1) / q > (max(min, 1) - 1) / q; the quotients of bytes below 255
// come exact from a 16-bit multiply-high by 65536 / q + 1 (q = 1 is the
// byte itself). Fourth bytes are never marked.
void outline_16(const uint8_t *p, ptrdiff_t row, uint8_t *out, uint16_t m)
{
    auto load = [](const uint8_t *at) { return _mm_loadu_si128((const __m128i *)at); };
    const __m128i l = load(p - 4), r = load(p + 4), u = load(p - row), d = load(p + row);
    const __m128i one = _mm_set1_epi8(1), zero = _mm_setzero_si128();
    const __m128i lo = _mm_subs_epu8(_mm_min_epu8(_mm_min_epu8(l, r), _mm_min_epu8(u, d)), one);
    const __m128i hi = _mm_subs_epu8(_mm_max_epu8(_mm_max_epu8(l, r), _mm_max_epu8(u, d)), one);
    auto band = [m, zero](__m128i v, bool high) {
        const __m128i w = high ? _mm_unpackhi_epi8(v, zero) : _mm_unpacklo_epi8(v, zero);
        return m ? _mm_mulhi_epu16(w, _mm_set1_epi16((int16_t)m)) : w;
    };
    const __m128i mark_lo = _mm_cmpeq_epi16(band(lo, false), band(hi, false));
    const __m128i mark_hi = _mm_cmpeq_epi16(band(lo, true), band(hi, true));
    const __m128i same = _mm_packs_epi16(mark_lo, mark_hi);
    const __m128i colour = _mm_set1_epi32(0x00FFFFFF);
    _mm_storeu_si128((__m128i *)out, _mm_andnot_si128(same, _mm_and_si128(load(p), colour)));
}

// blue + green + red of four pixels, as floats.
inline __m128 colour_sums(const uint32_t *p)
{
    const __m128i v = _mm_and_si128(_mm_loadu_si128((const __m128i *)p), _mm_set1_epi32(0x00FFFFFF));
    const __m128i zero = _mm_setzero_si128(), ones = _mm_set1_epi16(1);
    const __m128 a = _mm_castsi128_ps(_mm_madd_epi16(_mm_unpacklo_epi8(v, zero), ones));
    const __m128 b = _mm_castsi128_ps(_mm_madd_epi16(_mm_unpackhi_epi8(v, zero), ones));
    const __m128i s = _mm_add_epi32(_mm_castps_si128(_mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0))),
                                    _mm_castps_si128(_mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1))));
    return _mm_cvtepi32_ps(s);
}

// Four pixels of the brightness contour, the per-colour rule on sums of the
// right, upper and lower neighbours with step 3q: floor((v + 0.5) / 3q) in
// single floats is exact for sums up to 765 (it stays 1 / 1530 away from a
// whole number; the float error is far below that).
void contour_4(const uint32_t *p, int32_t row, uint32_t *out, __m128 inv_step)
{
    const __m128 a = colour_sums(p + 1), u = colour_sums(p - row), d = colour_sums(p + row);
    const __m128 one = _mm_set1_ps(1.0f), half = _mm_set1_ps(0.5f), zero = _mm_setzero_ps();
    const __m128 lo = _mm_max_ps(_mm_sub_ps(_mm_min_ps(_mm_min_ps(a, u), d), one), zero);
    const __m128 hi = _mm_max_ps(_mm_sub_ps(_mm_max_ps(_mm_max_ps(a, u), d), one), zero);
    auto band = [&](__m128 v) { return _mm_cvttps_epi32(_mm_mul_ps(_mm_add_ps(v, half), inv_step)); };
    const __m128i same = _mm_cmpeq_epi32(band(lo), band(hi));
    _mm_storeu_si128((__m128i *)out, _mm_andnot_si128(same, _mm_loadu_si128((const __m128i *)p)));
}

} // namespace

void posteffects_stage_emboss(source_ctx *ctx)
{
    posteffect_set *set = static_cast<posteffect_set *>(ctx->params);
    uint32_t *work = posteffects_work_frame(ctx);
    uint32_t *frame = static_cast<uint32_t *>(*ctx->frame);
    const int32_t w = x_res, h = y_res;
    if (ctx->slot > 3 || !work || w < 3 || h < 3)
        return;
    auto *map = static_cast<uint8_t *>(frame_pool[pool_emboss_map + ctx->slot]);
    if (!map)
        return;
    const int32_t lv = std::clamp(set->emboss_level, 0, 127);
    const int32_t ex = std::clamp(set->emboss_x, -32, 32), ey = std::clamp(set->emboss_y, -32, 32);
    if (lv != set->emboss_cache_level || ex != set->emboss_cache_x || ey != set->emboss_cache_y) {
        set->emboss_cache_level = lv, set->emboss_cache_x = ex, set->emboss_cache_y = ey;
        emboss_build_light_map(map, lv, ex, ey);
    }
    // Only the horizontal difference lights: row 255 of the map, centred.
    const uint8_t *lit = map + 255 * light_map_side + 255;
    rows_for(0, h, [&](int64_t y) {
        uint8_t *out = reinterpret_cast<uint8_t *>(work + (size_t)y * w);
        std::memset(out, 0, (size_t)w * 4);
        if (y == 0 || y == h - 1)
            return;
        const uint8_t *in = reinterpret_cast<const uint8_t *>(frame + (size_t)y * w);
        const int32_t end = (w - 1) * 4;
        for (int32_t i = posteffects_emboss_row_wide(in, out, 4, end, lit); i < end; i++)
            if ((i & 3) != 3)
                out[i] = lit[in[i - 4] - in[i + 4]];
    });
    if (set->emboss_type == 1 || set->emboss_type == 2)
        frame_add_saturated(frame, work, set->emboss_type == 1);
    else
        posteffects_lerp_frame(frame, work, lv * 255 / 127);
    std::memcpy(frame + 1, frame + w + 1, (size_t)(w - 2) * 4);
    std::memcpy(frame + (size_t)(h - 1) * w + 1, frame + (size_t)(h - 2) * w + 1, (size_t)(w - 2) * 4);
    rows_for(0, h, [&](int64_t y) {
        uint32_t *row = frame + (size_t)y * w;
        row[0] = row[1];
        row[w - 1] = row[w - 2];
    });
}

void posteffects_outline_rgb(void **frame_ref, int32_t slot, int32_t step, int32_t mode)
{
    if (!frame_ref || !*frame_ref || slot < 0 || slot > 4 || x_res < 3 || y_res < 3)
        return;
    uint32_t *work = static_cast<uint32_t *>(frame_pool[pool_scratch + slot]);
    if (!work)
        return;
    const int32_t q = std::clamp(step, 1, 255);
    int32_t next[256];
    threshold_table(q, 255, next, 256);
    const uint16_t m = q == 1 ? 0 : (uint16_t)(65536 / q + 1);
    const uint8_t *frame = static_cast<const uint8_t *>(*frame_ref);
    frame_clear(work);
    const ptrdiff_t row = (ptrdiff_t)x_res * 4;
    rows_for(1, y_res - 1, [&](int64_t y) {
        int32_t from, to;
        run_of_row((int32_t)y, &from, &to);
        uint8_t *out = reinterpret_cast<uint8_t *>(work);
        size_t i = ((size_t)y * x_res + from) * 4;
        const size_t end = ((size_t)y * x_res + to + 1) * 4;
        for (; i + 16 <= end; i += 16)
            outline_16(frame + i, row, out + i, m);
        for (; i < end; i++) {
            if ((i & 3) == 3)
                continue;
            const uint8_t l = frame[i - 4], r = frame[i + 4], u = frame[i - row], d = frame[i + row];
            const int32_t lo = std::min(std::min(l, r), std::min(u, d)), hi = std::max(std::max(l, r), std::max(u, d));
            if (next[lo] < hi)
                out[i] = frame[i];
        }
    });
    source_ctx ctx{};
    ctx.slot = (uint8_t)slot;
    ctx.frame = frame_ref;
    lines_combine(&ctx, work, mode);
}

void posteffects_stage_countour(source_ctx *ctx)
{
    posteffect_set *set = static_cast<posteffect_set *>(ctx->params);
    const int32_t q = posteffects_gen_level(set, set->countour_step, set->countour_step_gen, 16, 255, ctx->slot);
    const int32_t variant = set->countour_type / 3, mode = set->countour_type % 3;
    if (variant == 1) {
        posteffects_outline_rgb(ctx->frame, ctx->slot, q, mode);
        return;
    }
    uint32_t *work = posteffects_work_frame(ctx);
    if (variant != 0 || !work || x_res < 3 || y_res < 3)
        return;
    int32_t next[766];
    threshold_table(3 * q, 767, next, 766);
    const uint32_t *frame = static_cast<const uint32_t *>(*ctx->frame);
    auto sum = [](uint32_t p) { return (int32_t)((p & 255) + (p >> 8 & 255) + (p >> 16 & 255)); };
    const __m128 inv_step = _mm_set1_ps(1.0f / (float)(3 * q));
    frame_clear(work);
    rows_for(1, y_res - 1, [&](int64_t y) {
        int32_t from, to;
        run_of_row((int32_t)y, &from, &to);
        size_t p = (size_t)y * x_res + from;
        const size_t end = (size_t)y * x_res + to + 1;
        for (; p + 4 <= end; p += 4)
            contour_4(frame + p, x_res, work + p, inv_step);
        for (; p < end; p++) {
            const int32_t a = sum(frame[p + 1]), u = sum(frame[p - x_res]), d = sum(frame[p + x_res]);
            if (next[std::min(std::min(a, u), d)] < std::max(std::max(a, u), d))
                work[p] = frame[p];
        }
    });
    lines_combine(ctx, work, mode);
}
