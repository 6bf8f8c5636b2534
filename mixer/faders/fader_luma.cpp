// The luma-key modes: one input keyed into the other by brightness, with
// a soft edge as wide as the key level makes it. lumakey brings the bright
// parts of the right input in first, lumashade darkens the left input
// where the right one is bright, keyindark and keyinlite bring the right
// input in where the left one is dark or bright. Each has a luma variant
// (keyed on the sum of a pixel's colour bytes) and an rgb variant (each
// colour byte keyed on its own); the parameter text chooses.
//
// Threads: engine thread; the ramps of each kind (faders 1 and 2 share
// kind 1's) are rebuilt before every pass and only read by its four-part
// parallel loop.
#include "mixer/faders/fader_modes.h"
#include "mixer/faders/fader_lanes.h"
#include "mixer/faders/fader_ramps.h"

#include "core/core_state.h"
#include "gfxlib/gfx_isa.h"
#include "gfxlib/gfx_table_avx2.h"
#include "mixer/mixer.h"

#include <cstring>

// The lane vectors of fader_lanes.h never cross a call (everything that
// takes one is inlined); GCC still notes their ABI at each lambda.
#pragma GCC diagnostic ignored "-Wpsabi"

static fader_ramps fader_key_ramps[3];

enum fader_key_rule {
    fader_key_lumakey,
    fader_key_lumashade,
    fader_key_dark,
    fader_key_lite,
};

// The coltab row k of a pixel for the table variants, from the fine ramp.
// (lumakey's luma variant blends by the fine blend ramp in lanes.)
template <fader_key_rule rule>
static inline int32_t fader_key_luma_weight(const fader_ramps &rp, int32_t v6, uint32_t l, uint32_t r)
{
    auto sum = [](uint32_t p) { return (int32_t)((p & 255) + (p >> 8 & 255) + (p >> 16 & 255)); };
    if constexpr (rule == fader_key_lumashade)
        return rp.fine_table[v6 + sum(r)];
    else if constexpr (rule == fader_key_dark)
        return rp.fine_table[v6 + 767 - sum(l)];
    else
        return rp.fine_table[v6 + sum(l)];
}

template <fader_key_rule rule>
static void fader_key_luma_part(uint32_t *left, const uint32_t *right, int64_t begin, int64_t end, int32_t v,
                                const fader_ramps &rp, const uint8_t *t)
{
    const int32_t v6 = 6 * v;
    for (int64_t p = begin; p < end; p++) {
        const uint32_t l = left[p], r = right[p];
        const int32_t k = fader_key_luma_weight<rule>(rp, v6, l, r);
        left[p] = fader_table_blend<rule != fader_key_lumashade>(l, r, k, t);
    }
}

// The rgb variants: per colour byte, k from the coarse ramp; the fourth
// byte stays.
template <fader_key_rule rule>
static void fader_key_rgb_part(uint32_t *left, const uint32_t *right, int64_t begin, int64_t end, int32_t v,
                               const fader_ramps &rp, const uint8_t *t)
{
    const uint8_t *ramp = rp.coarse_table + 2 * v;
    for (int64_t p = begin; p < end; p++) {
        const uint32_t l = left[p], r = right[p];
        uint32_t out = l & 0xFF000000u;
        for (int shift = 0; shift < 24; shift += 8) {
            uint32_t lb = l >> shift & 255, rb = r >> shift & 255;
            int32_t k;
            if constexpr (rule == fader_key_lumakey || rule == fader_key_lumashade)
                k = ramp[rb];
            else if constexpr (rule == fader_key_dark)
                k = ramp[255 - lb];
            else
                k = ramp[lb];
            uint32_t b = t[(127 - k) * 256 + lb];
            if constexpr (rule != fader_key_lumashade)
                b += t[k * 256 + rb];
            out |= (b & 255) << shift;
        }
        left[p] = out;
    }
}

#if defined(__x86_64__)
// lumakey's luma blend with AVX-512, sixteen pixels a step: the sums of the
// colour bytes by two multiply-adds, the weights by a byte lookup in
// `by_third` (the ramp at every third entry: the fine ramp holds each
// weight three times, so the weight of sum s is by_third[s / 3], s / 3
// taken as s * 21846 >> 16, exact up to 765) instead of a gather, which
// costs this loop four times over, and fader_lanes_blend's rule on the
// even and the odd bytes of 16-bit lanes where they lie, each pixel's
// weight in both halves of its two lanes: no widening shuffles.
GFX_AVX512 static void fader_lumakey_part_avx512(uint32_t *left, const uint32_t *right, int64_t begin, int64_t end,
                                                 const uint8_t *by_third)
{
    const __m512i colour = _mm512_set1_epi32(0x00FFFFFF), ones8 = _mm512_set1_epi8(1);
    const __m512i ones16 = _mm512_set1_epi16(1), low = _mm512_set1_epi16(0x00FF), byte = _mm512_set1_epi32(255);
    const __m512i third = _mm512_set1_epi32(21846);
    __m512i table[4];
    gfx_table_load(table, by_third);
    for (int64_t p = begin; p < end; p += 16) {
        const __mmask16 m = gfx_pixels16((size_t)(end - p));
        const __m512i r = _mm512_maskz_loadu_epi32(m, right + p), l = _mm512_maskz_loadu_epi32(m, left + p);
        const __m512i sums = _mm512_madd_epi16(_mm512_maddubs_epi16(_mm512_and_si512(r, colour), ones8), ones16);
        __m512i w = _mm512_and_si512(gfx_lookup_bytes(table, _mm512_mulhi_epu16(sums, third)), byte);
        w = _mm512_or_si512(w, _mm512_maskz_slli_epi32(0xFFFF, w, 16));
        const __m512i l_even = _mm512_and_si512(l, low), l_odd = _mm512_srli_epi16(l, 8);
        const __m512i r_even = _mm512_and_si512(r, low), r_odd = _mm512_srli_epi16(r, 8);
        const __m512i even =
            _mm512_add_epi16(l_even, _mm512_srli_epi16(_mm512_mullo_epi16(_mm512_sub_epi16(r_even, l_even), w), 8));
        const __m512i odd =
            _mm512_add_epi16(l_odd, _mm512_srli_epi16(_mm512_mullo_epi16(_mm512_sub_epi16(r_odd, l_odd), w), 8));
        _mm512_mask_storeu_epi32(left + p, m, _mm512_or_si512(_mm512_and_si512(even, low), _mm512_slli_epi16(odd, 8)));
    }
}

// The same with AVX2, each weight looked up in `by_third` by shuffles or
// by a gather, as gfx_avx2_table_way_now() measured faster. With shuffles,
// 32 pixels a step while a whole step fits: their four registers of
// indices are packed into one register of bytes, looked up once and
// unpacked again (the packs and unpacks work within each 16 bytes, so
// each weight comes back to its pixel's lane, in both halves); then, and
// with gathers, eight a step. Returns the first pixel left.
GFX_AVX2 static int64_t fader_lumakey_part_avx2(uint32_t *left, const uint32_t *right, int64_t begin, int64_t end,
                                                const uint8_t *by_third)
{
    const __m256i colour = _mm256_set1_epi32(0x00FFFFFF), ones8 = _mm256_set1_epi8(1);
    const __m256i ones16 = _mm256_set1_epi16(1), low = _mm256_set1_epi16(0x00FF), byte = _mm256_set1_epi32(255);
    const __m256i third = _mm256_set1_epi32(21846);
    const bool gathers = gfx_avx2_table_way_now() == gfx_avx2_table_gathers;
    gfx_avx2_table table;
    alignas(32) int32_t wide[256];
    if (gathers)
        gfx_avx2_table_widen(by_third, wide, 256, 0);
    else
        gfx_avx2_table_load(&table, by_third);
    // sum / 3 of each pixel of `r`, in its lane.
    auto index = [&](__m256i r) GFX_AVX2 {
        const __m256i sums = _mm256_madd_epi16(_mm256_maddubs_epi16(_mm256_and_si256(r, colour), ones8), ones16);
        return _mm256_mulhi_epu16(sums, third);
    };
    // The eight pixels from `at` blended by their weights w (each in both
    // halves of its lane).
    auto blend = [&](int64_t at, __m256i r, __m256i w) GFX_AVX2 {
        const __m256i l = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(left + at));
        const __m256i l_even = _mm256_and_si256(l, low), l_odd = _mm256_srli_epi16(l, 8);
        const __m256i r_even = _mm256_and_si256(r, low), r_odd = _mm256_srli_epi16(r, 8);
        const __m256i even =
            _mm256_add_epi16(l_even, _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_sub_epi16(r_even, l_even), w), 8));
        const __m256i odd =
            _mm256_add_epi16(l_odd, _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_sub_epi16(r_odd, l_odd), w), 8));
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(left + at),
                            _mm256_or_si256(_mm256_and_si256(even, low), _mm256_slli_epi16(odd, 8)));
    };
    int64_t p = begin;
    if (!gathers)
        for (; p + 32 <= end; p += 32) {
            __m256i r[4];
            for (int k = 0; k < 4; k++)
                r[k] = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(right + p + 8 * k));
            const __m256i q = _mm256_packus_epi16(_mm256_packus_epi32(index(r[0]), index(r[1])),
                                                  _mm256_packus_epi32(index(r[2]), index(r[3])));
            const __m256i w = gfx_avx2_lookup_bytes(table, q);
            const __m256i w01 = _mm256_unpacklo_epi8(w, _mm256_setzero_si256());
            const __m256i w23 = _mm256_unpackhi_epi8(w, _mm256_setzero_si256());
            blend(p, r[0], _mm256_unpacklo_epi16(w01, w01));
            blend(p + 8, r[1], _mm256_unpackhi_epi16(w01, w01));
            blend(p + 16, r[2], _mm256_unpacklo_epi16(w23, w23));
            blend(p + 24, r[3], _mm256_unpackhi_epi16(w23, w23));
        }
    for (; p + 8 <= end; p += 8) {
        const __m256i r = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(right + p));
        const __m256i q = index(r);
        __m256i w = gathers ? _mm256_i32gather_epi32(wide, q, 4)
                            : _mm256_and_si256(gfx_avx2_lookup_bytes(table, q), byte);
        blend(p, r, _mm256_or_si256(w, _mm256_slli_epi32(w, 16)));
    }
    return p;
}
#endif

// One pass of one variant: the short cuts at 0 and 255, else the ramps of
// the kind, both hooks and the four-part loop over quarters of the rows.
template <fader_key_rule rule, bool rgb>
static void fader_key_pass(const fader_ctx *ctx)
{
    uint32_t *left;
    const uint32_t *right;
    if (!fader_fetch(ctx->value, &left, &right))
        return;
    const auto *t = static_cast<const uint8_t *>(frame_pool[pool_coltab]);
    if (!t && (rgb || rule != fader_key_lumakey))
        return;
    fader_ramps &rp = fader_key_ramps[ctx->kind == 2 ? 2 : 1];
    fader_ramps_build(rp, mixer_state.fader[0].key_level);
    const int32_t v = ctx->value;
    if constexpr (rule == fader_key_lumakey && !rgb) {
        const uint8_t *ramp = rp.fine_blend + 6 * v;
        const auto weight = [=](int64_t p) __attribute__((always_inline)) {
            const uint32_t px = right[p];
            return ramp[(px & 255) + (px >> 8 & 255) + (px >> 16 & 255)];
        };
#if defined(__x86_64__)
        // Every third entry from 6v on, up to sum 765: inside the ramp for
        // every fader value.
        const int32_t isa = gfx_isa();
        if (isa >= gfx_isa_avx2 && v >= 0 && 6 * v + 768 <= fader_ramp_fine_size) {
            uint8_t by_third[256];
            for (int32_t q = 0; q < 256; q++)
                by_third[q] = ramp[3 * q];
            fader_four_parts((int64_t)x_res * y_res, [&](int64_t begin, int64_t end) {
                if (isa >= gfx_isa_avx512)
                    fader_lumakey_part_avx512(left, right, begin, end, by_third);
                else
                    fader_lanes_weighted_span(left, right, fader_lumakey_part_avx2(left, right, begin, end, by_third),
                                              end, weight);
            });
            return;
        }
#endif
        fader_lanes_weighted(left, right, (int64_t)x_res * y_res, weight);
    } else {
        fader_four_parts((int64_t)x_res * y_res, [&](int64_t begin, int64_t end) {
            if constexpr (rgb)
                fader_key_rgb_part<rule>(left, right, begin, end, v, rp, t);
            else
                fader_key_luma_part<rule>(left, right, begin, end, v, rp, t);
        });
    }
}

static bool fader_text_is(const char *param, const char *word)
{
    return strcmp(param, word) == 0;
}

// lumakey, keyindark, keyinlite: "luma" or empty the luma variant, "rgb"
// the rgb variant, any other text nothing at all (no input is fetched).
template <fader_key_rule rule>
static void fader_key_render(const fader_ctx *ctx)
{
    if (fader_text_is(ctx->param, "luma") || ctx->param[0] == 0)
        fader_key_pass<rule, false>(ctx);
    else if (fader_text_is(ctx->param, "rgb"))
        fader_key_pass<rule, true>(ctx);
}

// Messages 1 and 3 of every luma-keyed mode. The level keys (lumakey and
// lumashade only) set fader 1's key level whichever fader's mode gets
// them and leave the text alone; Z and X choose the variant.
void fader_luma_message(uint8_t code, fader_ctx *ctx, bool level_keys)
{
    if (code == fader_msg_selected) {
        strcpy(ctx->param, "luma");
        return;
    }
    if (code != fader_msg_input)
        return;
    static const char keys[] = "ASDFGHJKL";
    static const int32_t levels[] = {0, 16, 32, 48, 64, 80, 96, 112, 127};
    uint8_t key = fader_ctrl_key(ctx);
    if (key == 'Z')
        strcpy(ctx->param, "luma");
    else if (key == 'X')
        strcpy(ctx->param, "rgb");
    else if (const char *at = key && level_keys ? strchr(keys, key) : nullptr)
        mixer_state.fader[0].key_level = levels[at - keys];
}

void fader_lumakey(uint8_t code, fader_ctx *ctx)
{
    if (code == fader_msg_render)
        fader_key_render<fader_key_lumakey>(ctx);
    else
        fader_luma_message(code, ctx, true);
}

void fader_keyindark(uint8_t code, fader_ctx *ctx)
{
    if (code == fader_msg_render)
        fader_key_render<fader_key_dark>(ctx);
    else
        fader_luma_message(code, ctx, false);
}

void fader_keyinlite(uint8_t code, fader_ctx *ctx)
{
    if (code == fader_msg_render)
        fader_key_render<fader_key_lite>(ctx);
    else
        fader_luma_message(code, ctx, false);
}

// By the calling fader's mix switch: off, the luma variant always and the
// rgb one too for "rgb"; on, both for "luma" or empty, else rgb alone.
void fader_lumashade(uint8_t code, fader_ctx *ctx)
{
    if (code != fader_msg_render) {
        fader_luma_message(code, ctx, true);
        return;
    }
    const bool luma_text = fader_text_is(ctx->param, "luma") || ctx->param[0] == 0;
    const bool luma = !mixer_state.fader[0].mix || luma_text;
    const bool rgb = mixer_state.fader[0].mix || fader_text_is(ctx->param, "rgb");
    if (luma)
        fader_key_pass<fader_key_lumashade, false>(ctx);
    if (rgb)
        fader_key_pass<fader_key_lumashade, true>(ctx);
}
