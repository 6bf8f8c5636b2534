// BLUR's rows: the portable loop sums every tap of every pixel; the wide
// rows read each distinct tap once, two taps at a time: their bytes are
// interleaved and one multiply-add of unsigned bytes by the taps' counts
// gives both taps' share of each byte in a 16-bit lane. Every sum is an
// exact integer (at most 32 taps of 255), so the order of the adds and
// the grouping by tap change no byte.
//
// Threads: any; nothing is kept between calls.
#include "posteffects/stages/posteffects_blur_rows.h"

#include "gfxlib/gfx_isa.h"

#include <algorithm>

void posteffects_blur_pair(posteffects_blur_taps &t)
{
    int32_t offs[32], counts[32], n = 0;
    for (int32_t i = 0; i < t.count; i++) {
        int32_t k = 0;
        while (k < n && offs[k] != t.offs[i])
            k++;
        if (k == n)
            offs[n] = t.offs[i], counts[n++] = 0;
        counts[k]++;
    }
    t.pairs = 0;
    for (int32_t k = 0; k < n; k += 2) {
        const bool odd = k + 1 == n;
        t.pair_a[t.pairs] = offs[k];
        t.pair_b[t.pairs] = odd ? offs[k] : offs[k + 1];
        t.pair_w[t.pairs++] = (uint16_t)(counts[k] | (odd ? 0 : counts[k + 1]) << 8);
    }
}

namespace {

void blur_row_portable(const uint32_t *r, uint32_t *o, int32_t x0, int32_t x1, const posteffects_blur_taps &t)
{
    for (int32_t x = x0; x < x1; x++) {
        uint32_t s0 = 0, s1 = 0, s2 = 0, s3 = 0;
        for (int i = 0; i < t.count; i++) {
            const uint32_t p = r[x + t.offs[i]];
            s0 += p & 255;
            s1 += p >> 8 & 255;
            s2 += p >> 16 & 255;
            s3 += p >> 24;
        }
        o[x] = std::min(s3 >> t.shift, 255u) << 24 | std::min(s2 >> t.shift, 255u) << 16 |
               std::min(s1 >> t.shift, 255u) << 8 | std::min(s0 >> t.shift, 255u);
    }
}

#if defined(__x86_64__)
// Sixteen pixels a step in two registers that share each pair's offsets
// and weights; the pixels the steps leave over go one at a time. The
// unsigned bytes of a pair's two taps alternate in each 16-bit lane, the
// counts (at most a few) are the signed bytes: no sum comes near the
// multiply-add's saturation at 32,767.
__attribute__((target("avx2"))) void blur_row_avx2(const uint32_t *r, uint32_t *o, int32_t x0, int32_t x1,
                                                   const posteffects_blur_taps &t)
{
    const __m128i shift = _mm_cvtsi32_si128(t.shift);
    int32_t x = x0;
    for (; x + 16 <= x1; x += 16) {
        __m256i lo[2], hi[2];
        lo[0] = lo[1] = hi[0] = hi[1] = _mm256_setzero_si256();
        for (int i = 0; i < t.pairs; i++) {
            const uint32_t *pa = r + x + t.pair_a[i], *pb = r + x + t.pair_b[i];
            const __m256i w = _mm256_set1_epi16((int16_t)t.pair_w[i]);
            for (int k = 0; k < 2; k++) {
                const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(pa + 8 * k));
                const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(pb + 8 * k));
                lo[k] = _mm256_add_epi16(lo[k], _mm256_maddubs_epi16(_mm256_unpacklo_epi8(a, b), w));
                hi[k] = _mm256_add_epi16(hi[k], _mm256_maddubs_epi16(_mm256_unpackhi_epi8(a, b), w));
            }
        }
        for (int k = 0; k < 2; k++)
            _mm256_storeu_si256(reinterpret_cast<__m256i *>(o + x + 8 * k),
                                _mm256_packus_epi16(_mm256_srl_epi16(lo[k], shift), _mm256_srl_epi16(hi[k], shift)));
    }
    blur_row_portable(r, o, x, x1, t);
}

// The AVX-512 sums of `lanes` (16 or 32) pixels from x on: two registers
// of 16 pixels a step share each pair's offsets and weights; a step under
// a pixel mask (masked lanes are neither read nor written) ends the row.
template <int lanes>
GFX_AVX512 inline void blur_step_avx512(const uint32_t *r, uint32_t *o, int32_t x, __mmask16 m,
                                        const posteffects_blur_taps &t, __m128i shift)
{
    constexpr int regs = lanes / 16;
    __m512i lo[regs], hi[regs];
    for (int k = 0; k < regs; k++)
        lo[k] = hi[k] = _mm512_setzero_si512();
    for (int i = 0; i < t.pairs; i++) {
        const uint32_t *pa = r + x + t.pair_a[i], *pb = r + x + t.pair_b[i];
        const __m512i w = _mm512_set1_epi16((int16_t)t.pair_w[i]);
        for (int k = 0; k < regs; k++) {
            const __m512i a = _mm512_maskz_loadu_epi32(m, pa + 16 * k), b = _mm512_maskz_loadu_epi32(m, pb + 16 * k);
            lo[k] = _mm512_add_epi16(lo[k], _mm512_maddubs_epi16(_mm512_unpacklo_epi8(a, b), w));
            hi[k] = _mm512_add_epi16(hi[k], _mm512_maddubs_epi16(_mm512_unpackhi_epi8(a, b), w));
        }
    }
    for (int k = 0; k < regs; k++)
        _mm512_mask_storeu_epi32(o + x + 16 * k, m,
                                 _mm512_packus_epi16(_mm512_srl_epi16(lo[k], shift), _mm512_srl_epi16(hi[k], shift)));
}

GFX_AVX512 void blur_row_avx512(const uint32_t *r, uint32_t *o, int32_t x0, int32_t x1,
                                const posteffects_blur_taps &t)
{
    const __m128i shift = _mm_cvtsi32_si128(t.shift);
    int32_t x = x0;
    for (; x + 32 <= x1; x += 32)
        blur_step_avx512<32>(r, o, x, (__mmask16)0xFFFF, t, shift);
    for (; x < x1; x += 16)
        blur_step_avx512<16>(r, o, x, gfx_pixels16((size_t)(x1 - x)), t, shift);
}
#endif

} // namespace

posteffects_blur_row_fn posteffects_blur_row_best()
{
#if defined(__x86_64__)
    return gfx_isa_pick<posteffects_blur_row_fn>(blur_row_portable, blur_row_avx2, blur_row_avx512);
#else
    return blur_row_portable;
#endif
}
