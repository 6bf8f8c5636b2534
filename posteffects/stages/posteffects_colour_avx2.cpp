// The AVX2 clones of the per-pixel colour loops, eight pixels a step with
// a masked last step. AVX2 has no two-register byte permute, so the byte
// table is looked up by shuffles or gathers (gfxlib/gfx_table_avx2.h);
// the scalings work in 16-bit lanes as the AVX-512 clones do, where every
// product of two bytes fits, so each byte comes out as the portable loop's
// integer rule gives it.
//
// Threads: any (see the header).
#include "posteffects/stages/posteffects_colour_avx2.h"

#if defined(__x86_64__)
#include "gfxlib/gfx_table_avx2.h"
#include "gfxlib/gfx_tables.h"

#include <immintrin.h>

#define AVX2_TARGET __attribute__((target("avx2")))

namespace {

// Runs `step` (eight pixels in, eight out) over the run in place; the last
// few pixels are loaded and stored under a lane mask, the lanes past the
// run read as zero.
template <class F> [[gnu::always_inline]] AVX2_TARGET inline void avx2_run(uint32_t *px, size_t n, F step)
{
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        __m256i *at = reinterpret_cast<__m256i *>(px + i);
        _mm256_storeu_si256(at, step(_mm256_loadu_si256(at)));
    }
    if (i < n) {
        const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
        const __m256i m = _mm256_cmpgt_epi32(_mm256_set1_epi32((int)(n - i)), lane);
        int *at = reinterpret_cast<int *>(px + i);
        _mm256_maskstore_epi32(at, m, step(_mm256_maskload_epi32(at, m)));
    }
}

// gfx_pixel_luma of each pixel, in its 32-bit lane: ((28 b + 151 g) >> 8)
// + ((76 r) >> 8). Both sums fit 16 bits unsigned (45645 and 19380), so
// they are made side by side in the lane's two halves, shifted there, and
// added by one multiply-add. The halves come from one byte multiply-add of
// the pixel's bytes with 28, -105, 76 and 0 (151 is no signed byte): 28 b -
// 105 g and 76 r, none of them near the 16-bit bounds; the green byte,
// already 256 g in the low half, is added to make 151 g (the sum wraps to
// the unsigned value).
[[gnu::always_inline]] AVX2_TARGET inline __m256i avx2_luma(__m256i p)
{
    const __m256i weights = _mm256_set1_epi32(76 << 16 | (uint8_t)-105 << 8 | 28);
    const __m256i green = _mm256_and_si256(p, _mm256_set1_epi32(0x0000FF00));
    const __m256i sums = _mm256_add_epi16(_mm256_maddubs_epi16(p, weights), green);
    return _mm256_madd_epi16(_mm256_srli_epi16(sums, 8), _mm256_set1_epi16(1));
}

// gfx_pixel_luma of each pixel in all four of its bytes: the luma is the
// low byte of its lane, spread over the four.
[[gnu::always_inline]] AVX2_TARGET inline __m256i avx2_luma_bytes(__m256i p)
{
    const __m256i spread = _mm256_setr_epi8(0, 0, 0, 0, 4, 4, 4, 4, 8, 8, 8, 8, 12, 12, 12, 12, 0, 0, 0, 0, 4, 4, 4,
                                            4, 8, 8, 8, 8, 12, 12, 12, 12);
    return _mm256_shuffle_epi8(avx2_luma(p), spread);
}

} // namespace

AVX2_TARGET void posteffects_avx2_table_bytes(uint32_t *px, size_t n, const uint8_t *t)
{
    const __m256i fourth = _mm256_set1_epi32((int)0xFF000000u);
    if (gfx_avx2_table_way_now() == gfx_avx2_table_gathers) {
        gfx_avx2_colour_tables wide;
        gfx_avx2_colour_tables_widen(&wide, t, t, t);
        avx2_run(px, n, [&](__m256i p) AVX2_TARGET {
            return _mm256_or_si256(gfx_avx2_gather_colours(wide, p), _mm256_and_si256(p, fourth));
        });
        return;
    }
    gfx_avx2_table table;
    gfx_avx2_table_load(&table, t);
    avx2_run(px, n, [&](__m256i p) AVX2_TARGET {
        return _mm256_blendv_epi8(gfx_avx2_lookup_bytes(table, p), p, fourth);
    });
}

AVX2_TARGET void posteffects_avx2_levels(uint32_t *px, size_t n, uint32_t lr, uint32_t lg, uint32_t lb)
{
    // Per pixel: the even bytes (blue, red) and the odd bytes (green, the
    // fourth) as 16-bit lanes, each times its level.
    const __m256i even_levels = _mm256_set1_epi32((int)(lr << 16 | lb));
    const __m256i odd_levels = _mm256_set1_epi32((int)(255u << 16 | lg));
    const __m256i low = _mm256_set1_epi32(0x00FF00FF), high = _mm256_set1_epi32((int)0xFF00FF00u);
    avx2_run(px, n, [&](__m256i p) AVX2_TARGET {
        const __m256i even = _mm256_mullo_epi16(_mm256_and_si256(p, low), even_levels);
        const __m256i odd = _mm256_mullo_epi16(_mm256_srli_epi16(p, 8), odd_levels);
        return _mm256_or_si256(_mm256_srli_epi16(even, 8), _mm256_and_si256(odd, high));
    });
}

AVX2_TARGET void posteffects_avx2_posterize(uint32_t *px, size_t n, int32_t level)
{
    // v / level as the high half of v * ceil(65536 / level): exact for
    // every byte and level 2..255 (the rounding up adds less than 1 / 256).
    if (level < 2)
        return;
    const __m256i inverse = _mm256_set1_epi16((short)((65536 + level - 1) / level));
    const __m256i step = _mm256_set1_epi16((short)level);
    const __m256i low = _mm256_set1_epi32(0x00FF00FF), green = _mm256_set1_epi32(255);
    const __m256i fourth = _mm256_set1_epi32((int)0xFF000000u);
    avx2_run(px, n, [&](__m256i p) AVX2_TARGET {
        auto round_down = [&](__m256i v)
                              AVX2_TARGET { return _mm256_mullo_epi16(_mm256_mulhi_epu16(v, inverse), step); };
        const __m256i br = round_down(_mm256_and_si256(p, low));
        const __m256i g = round_down(_mm256_and_si256(_mm256_srli_epi32(p, 8), green));
        return _mm256_or_si256(_mm256_or_si256(br, _mm256_slli_epi32(g, 8)), _mm256_and_si256(p, fourth));
    });
}

AVX2_TARGET void posteffects_avx2_invert_toward(uint32_t *px, size_t n, int32_t w)
{
    // v (256 - w) + (255 - v) w = v (256 - 2w) + 255 w lies in 0..65280,
    // so its 16-bit wrapped form is exact even where 256 - 2w is negative.
    const __m256i scale = _mm256_set1_epi16((short)(256 - 2 * w)), offset = _mm256_set1_epi16((short)(255 * w));
    const __m256i low = _mm256_set1_epi32(0x00FF00FF), green = _mm256_set1_epi32(255);
    const __m256i fourth = _mm256_set1_epi32((int)0xFF000000u), green_out = _mm256_set1_epi32(0xFF00);
    avx2_run(px, n, [&](__m256i p) AVX2_TARGET {
        auto blend = [&](__m256i v) AVX2_TARGET { return _mm256_add_epi16(_mm256_mullo_epi16(v, scale), offset); };
        const __m256i br = _mm256_srli_epi16(blend(_mm256_and_si256(p, low)), 8);
        const __m256i g = _mm256_and_si256(blend(_mm256_and_si256(_mm256_srli_epi32(p, 8), green)), green_out);
        return _mm256_or_si256(_mm256_or_si256(br, g), _mm256_and_si256(p, fourth));
    });
}

AVX2_TARGET void posteffects_avx2_saturation(uint32_t *px, size_t n, int32_t s)
{
    // y + floor((v - y) s / 64) is floor((v s + y (64 - s)) / 64): each
    // byte v beside its pixel's luma y, one multiply-add of the pair with
    // the weights s and 64 - s (signed bytes, as 0 <= s <= 127), shifted.
    // The sum lies in -16065..32385, so the multiply-add never saturates;
    // the arithmetic shift floors as the scalar rule's does, and the
    // saturating pack clamps to 0..255. The unpacks and the pack work
    // within each 16 bytes alike, so the bytes come back in order.
    const __m256i weights = _mm256_set1_epi16((short)((64 - s) << 8 | s));
    avx2_run(px, n, [&](__m256i p) AVX2_TARGET {
        const __m256i y = avx2_luma_bytes(p);
        auto pull = [&](__m256i pairs) AVX2_TARGET {
            return _mm256_srai_epi16(_mm256_maddubs_epi16(pairs, weights), 6);
        };
        return _mm256_packus_epi16(pull(_mm256_unpacklo_epi8(p, y)), pull(_mm256_unpackhi_epi8(p, y)));
    });
}

AVX2_TARGET void posteffects_avx2_gray(uint32_t *px, size_t n)
{
    avx2_run(px, n, [](__m256i p) AVX2_TARGET { return avx2_luma_bytes(p); });
}

AVX2_TARGET void posteffects_avx2_nega(uint32_t *px, size_t n)
{
    const __m256i colour = _mm256_set1_epi32(0x00FFFFFF);
    avx2_run(px, n, [&](__m256i p) AVX2_TARGET { return _mm256_xor_si256(p, colour); });
}

namespace {

// The shuffle that puts, in every pixel, byte which[c] at byte c (the
// fourth byte stays).
AVX2_TARGET __m256i avx2_hue_pick(int32_t b, int32_t g, int32_t r)
{
    alignas(32) int8_t s[32];
    for (int i = 0; i < 32; i += 4) {
        s[i] = (int8_t)((i & 15) + b);
        s[i + 1] = (int8_t)((i & 15) + g);
        s[i + 2] = (int8_t)((i & 15) + r);
        s[i + 3] = (int8_t)((i & 15) + 3);
    }
    return _mm256_load_si256(reinterpret_cast<const __m256i *>(s));
}

// With T[k][v] = (v k + 63) / 127, T[127 - k][v] = v - T[k][v]: the two
// numerators sum to 127 v + 126 and their remainders to 126. So one
// product a byte gives both rows: out = (x - T[k][x]) + T[k][y], x and y
// the bytes the third pairs (as hue_a_byte and hue_b_byte in
// posteffects_colour.cpp). T[k][v] is one rounding multiply of v
// (gfx_coltab_rule_factor, which says why it is exact).
template <int third> AVX2_TARGET void avx2_hue_rule(uint32_t *px, size_t n, int32_t k)
{
    const __m256i c = _mm256_set1_epi16(gfx_coltab_rule_factor(k));
    const __m256i zero = _mm256_setzero_si256();
    const __m256i fourth = _mm256_set1_epi32((int)0xFF000000u);
    const __m256i pick_x = third == 1 ? avx2_hue_pick(2, 0, 1) : avx2_hue_pick(1, 2, 0);
    const __m256i pick_y = third == 0 ? avx2_hue_pick(2, 0, 1) : avx2_hue_pick(1, 2, 0);
    avx2_run(px, n, [&](__m256i p) AVX2_TARGET {
        const __m256i y = _mm256_packus_epi16(_mm256_mulhrs_epi16(_mm256_unpacklo_epi8(p, zero), c),
                                              _mm256_mulhrs_epi16(_mm256_unpackhi_epi8(p, zero), c));
        __m256i a = _mm256_sub_epi8(p, y), b = y;
        if (third != 0)
            a = _mm256_shuffle_epi8(a, pick_x);
        if (third != 2)
            b = _mm256_shuffle_epi8(b, pick_y);
        return _mm256_blendv_epi8(_mm256_add_epi8(a, b), p, fourth);
    });
}

} // namespace

void posteffects_avx2_hue_rule(uint32_t *px, size_t n, int32_t k, int32_t third)
{
    if (third == 0)
        avx2_hue_rule<0>(px, n, k);
    else if (third == 1)
        avx2_hue_rule<1>(px, n, k);
    else
        avx2_hue_rule<2>(px, n, k);
}
#else
// No AVX2 here: never called, the caller asks gfx_isa() first.
void posteffects_avx2_table_bytes(uint32_t *, size_t, const uint8_t *) {}
void posteffects_avx2_levels(uint32_t *, size_t, uint32_t, uint32_t, uint32_t) {}
void posteffects_avx2_posterize(uint32_t *, size_t, int32_t) {}
void posteffects_avx2_invert_toward(uint32_t *, size_t, int32_t) {}
void posteffects_avx2_saturation(uint32_t *, size_t, int32_t) {}
void posteffects_avx2_gray(uint32_t *, size_t) {}
void posteffects_avx2_nega(uint32_t *, size_t) {}
void posteffects_avx2_hue_rule(uint32_t *, size_t, int32_t, int32_t) {}
#endif
