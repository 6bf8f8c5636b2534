// LUMA BLUR's rows (see the header). The distance r = level a / 767 (a =
// 767 - S or S) is worked out in single precision in the clone: level a is
// a whole number below 2^18, so a + 0.5 and the product are exact but for
// the rounding of 1 / 767 and of the product, which moves (level a + 0.5)
// / 767 by less than 2^-14, while it stays at least 0.5 / 767 from every
// whole number; truncation gives the integer division's r.
//
// Threads: any (see the header).
#include "posteffects/stages/posteffects_luma_blur_rows.h"

#include "gfxlib/gfx_isa.h"

namespace {

// The eighths of a sample: each colour byte >> 3, the fourth byte dropped.
inline uint32_t eighths(uint32_t p)
{
    return p >> 3 & 0x001F1F1Fu;
}

// Columns j0 .. j1 - 1 of row i.
void luma_blur_pixels(const uint32_t *in, int32_t w, int32_t h, int32_t i, uint32_t *out,
                      posteffects_luma_blur_rule rule, int32_t j0, int32_t j1)
{
    const uint32_t *row = in + (size_t)i * w;
    for (int32_t j = j0; j < j1; j++) {
        const uint32_t p = row[j];
        const int32_t s = (int32_t)((p & 255) + (p >> 8 & 255) + (p >> 16 & 255));
        const int32_t r = rule.level * (rule.light ? 767 - s : s) / 767;
        const int32_t l = j - r < 0 ? j : j - r, rt = j + r >= w ? j : j + r;
        const int32_t u = i - r < 0 ? i : i - r, dn = i + r >= h ? i : i + r;
        const uint32_t *up = in + (size_t)u * w, *down = in + (size_t)dn * w;
        const uint32_t sum = eighths(row[l]) + eighths(row[rt]) + eighths(up[l]) + eighths(up[j]) + eighths(up[rt]) +
                             eighths(down[l]) + eighths(down[rt]) + eighths(down[j]);
        out[j] = (out[j] & 0xFF000000u) | sum;
    }
}

#if defined(__x86_64__)
// Eight pixels a step, count a multiple of eight: the places of the eight
// samples worked out in vector lanes and stored a stretch at a time, the
// samples then fetched one by one. (Vector gathers took a third longer on
// Zen 2 over a picture of the show, 15.6 against 11.8 ms a 1920 x 1080
// frame at level 32, and a measure over a small frame could not tell the
// two apart.)
__attribute__((target("avx2"))) void luma_blur_avx2(const uint32_t *in, int32_t w, int32_t h, int32_t i,
                                                    uint32_t *out, posteffects_luma_blur_rule rule, int32_t count)
{
    constexpr int32_t stretch = 256;
    const uint32_t *row = in + (size_t)i * w;
    const __m256i colours = _mm256_set1_epi32(0x00010101), pairs = _mm256_set1_epi16(1);
    const __m256i iv = _mm256_set1_epi32(i), wv = _mm256_set1_epi32(w), iw = _mm256_set1_epi32(i * w);
    const __m256i last_column = _mm256_set1_epi32(w - 1), last_row = _mm256_set1_epi32(h - 1);
    // a = flip - S or S - 0; r = trunc((level a + 0.5) / 767).
    const __m256 level = _mm256_set1_ps((float)rule.level), inverse = _mm256_set1_ps(1.0f / 767.0f);
    const __m256 half = _mm256_set1_ps(0.5f);
    const __m256i flip = _mm256_set1_epi32(rule.light ? 767 : 0);
    __m256i jv = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i eight = _mm256_set1_epi32(8);
    alignas(32) int32_t at[8][stretch];
    for (int32_t x0 = 0; x0 < count; x0 += stretch) {
        const int32_t n = count - x0 < stretch ? count - x0 : stretch;
        for (int32_t k = 0; k < n; k += 8, jv = _mm256_add_epi32(jv, eight)) {
            const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(row + x0 + k));
            const __m256i s = _mm256_madd_epi16(_mm256_maddubs_epi16(p, colours), pairs);
            const __m256i a = _mm256_abs_epi32(_mm256_sub_epi32(flip, s));
            const __m256i r = _mm256_cvttps_epi32(
                _mm256_mul_ps(_mm256_add_ps(_mm256_mul_ps(_mm256_cvtepi32_ps(a), level), half), inverse));
            // A sample off the frame falls back to the pixel's own column
            // or row: blendv picks by the sign of j - r and i - r.
            const __m256i jl = _mm256_sub_epi32(jv, r), jr = _mm256_add_epi32(jv, r);
            const __m256i l = _mm256_castps_si256(
                _mm256_blendv_ps(_mm256_castsi256_ps(jl), _mm256_castsi256_ps(jv), _mm256_castsi256_ps(jl)));
            const __m256i rt = _mm256_blendv_epi8(jr, jv, _mm256_cmpgt_epi32(jr, last_column));
            const __m256i iu = _mm256_sub_epi32(iv, r), id = _mm256_add_epi32(iv, r);
            const __m256i u = _mm256_castps_si256(
                _mm256_blendv_ps(_mm256_castsi256_ps(iu), _mm256_castsi256_ps(iv), _mm256_castsi256_ps(iu)));
            const __m256i dn = _mm256_blendv_epi8(id, iv, _mm256_cmpgt_epi32(id, last_row));
            const __m256i uw = _mm256_mullo_epi32(u, wv), dw = _mm256_mullo_epi32(dn, wv);
            const __m256i places[8] = {
                _mm256_add_epi32(iw, l),  _mm256_add_epi32(iw, rt), _mm256_add_epi32(uw, l),  _mm256_add_epi32(uw, jv),
                _mm256_add_epi32(uw, rt), _mm256_add_epi32(dw, l),  _mm256_add_epi32(dw, rt), _mm256_add_epi32(dw, jv)};
            for (int q = 0; q < 8; q++)
                _mm256_store_si256(reinterpret_cast<__m256i *>(at[q] + k), places[q]);
        }
        for (int32_t k = 0; k < n; k++) {
            uint32_t sum = 0;
            for (int q = 0; q < 8; q++)
                sum += eighths(in[at[q][k]]);
            out[x0 + k] = (out[x0 + k] & 0xFF000000u) | sum;
        }
    }
}
#endif

}  // namespace

void posteffects_luma_blur_row(const uint32_t *frame, int32_t w, int32_t h, int32_t i, uint32_t *out,
                               posteffects_luma_blur_rule rule)
{
    int32_t done = 0;
#if defined(__x86_64__)
    // The places are 32-bit.
    if (gfx_isa() >= gfx_isa_avx2 && (int64_t)w * h < ((int64_t)1 << 31)) {
        done = w / 8 * 8;
        luma_blur_avx2(frame, w, h, i, out, rule, done);
    }
#endif
    luma_blur_pixels(frame, w, h, i, out, rule, done, w);
}
