// The AVX2 clones of the per-pixel colour loops, eight pixels a step with
// a masked last step. AVX2 has no two-register byte permute, so the byte
// table is looked up sixteen bytes at a time with vpshufb (see
// avx2_lookup_bytes); the scalings work in 16-bit lanes as the AVX-512
// clones do, where every product of two bytes fits, so each byte comes out
// as the portable loop's integer rule gives it.
//
// Threads: any (see the header).
#include "posteffects/stages/posteffects_colour_avx2.h"

#if defined(__x86_64__)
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
// + ((76 r) >> 8), the products summed in 32 bits as the scalar rule does.
[[gnu::always_inline]] AVX2_TARGET inline __m256i avx2_luma(__m256i p)
{
    const __m256i low = _mm256_set1_epi32(0x00FF00FF);
    const __m256i even = _mm256_and_si256(p, low);                        // b, r
    const __m256i odd = _mm256_and_si256(_mm256_srli_epi16(p, 8), low); // g, a
    const __m256i bg = _mm256_add_epi32(_mm256_madd_epi16(even, _mm256_set1_epi32(28)),
                                        _mm256_madd_epi16(odd, _mm256_set1_epi32(151)));
    const __m256i r = _mm256_madd_epi16(even, _mm256_set1_epi32(76 << 16));
    return _mm256_add_epi32(_mm256_srli_epi32(bg, 8), _mm256_srli_epi32(r, 8));
}

// A 256-byte table as sixteen 16-byte pieces d[0..15], each in both
// halves of a register, prepared for avx2_lookup_bytes. vpshufb looks a
// byte x up in a piece by its low four bits and gives zero when its top
// bit is set. Within one half of the table, a byte of top nibble h stepped
// down by 16 per piece has its top bit clear for pieces 0..h of the half
// only, so the pieces are kept as differences whose exclusive-or over
// such a run is table piece h: d[h] = T[h] ^ T[h-1] (d[0], d[8] whole).
struct avx2_table {
    __m256i d[16];
};

AVX2_TARGET void avx2_table_load(avx2_table *out, const uint8_t *t)
{
    for (int h = 0; h < 16; h++) {
        const __m128i piece = _mm_loadu_si128(reinterpret_cast<const __m128i *>(t + 16 * h));
        const __m128i d = h % 8 == 0 ? piece
                                     : _mm_xor_si128(piece, _mm_loadu_si128(reinterpret_cast<const __m128i *>(t + 16 * (h - 1))));
        out->d[h] = _mm256_broadcastsi128_si256(d);
    }
}

// Half `first` (0 or 8) of the table looked up for bytes x of that half
// (their top bit taken off); bytes of the other half give junk.
[[gnu::always_inline]] AVX2_TARGET inline __m256i avx2_lookup_half(const avx2_table &t, int first, __m256i x)
{
    const __m256i sixteen = _mm256_set1_epi8(16);
    __m256i r = _mm256_shuffle_epi8(t.d[first], x);
    for (int h = 1; h < 8; h++) {
        x = _mm256_sub_epi8(x, sixteen);
        r = _mm256_xor_si256(r, _mm256_shuffle_epi8(t.d[first + h], x));
    }
    return r;
}

// t[v] for each of the 32 bytes v of idx: each half of the table looked
// up, the top bit of v picking the half.
[[gnu::always_inline]] AVX2_TARGET inline __m256i avx2_lookup_bytes(const avx2_table &t, __m256i idx)
{
    const __m256i lo = avx2_lookup_half(t, 0, idx);
    const __m256i hi = avx2_lookup_half(t, 8, _mm256_xor_si256(idx, _mm256_set1_epi8((char)0x80)));
    return _mm256_blendv_epi8(lo, hi, idx);
}

} // namespace

AVX2_TARGET void posteffects_avx2_table_bytes(uint32_t *px, size_t n, const uint8_t *t)
{
    avx2_table table;
    avx2_table_load(&table, t);
    const __m256i fourth = _mm256_set1_epi32((int)0xFF000000u);
    avx2_run(px, n, [&](__m256i p) AVX2_TARGET {
        return _mm256_blendv_epi8(avx2_lookup_bytes(table, p), p, fourth);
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

AVX2_TARGET void posteffects_avx2_saturation(uint32_t *px, size_t n, int32_t s)
{
    const __m256i scale = _mm256_set1_epi16((short)s), zero = _mm256_setzero_si256();
    const __m256i top = _mm256_set1_epi16(255), low = _mm256_set1_epi32(0x00FF00FF);
    avx2_run(px, n, [&](__m256i p) AVX2_TARGET {
        // The luma in both 16-bit halves of the lane; (v - y) * s fits in
        // 16 bits (255 * 127), and its arithmetic shift floors as the
        // scalar rule's does.
        const __m256i y = avx2_luma(p);
        const __m256i yy = _mm256_or_si256(y, _mm256_slli_epi32(y, 16));
        auto pull = [&](__m256i v) AVX2_TARGET {
            const __m256i d = _mm256_srai_epi16(_mm256_mullo_epi16(_mm256_sub_epi16(v, yy), scale), 6);
            return _mm256_min_epi16(_mm256_max_epi16(_mm256_add_epi16(yy, d), zero), top);
        };
        const __m256i even = pull(_mm256_and_si256(p, low)), odd = pull(_mm256_srli_epi16(p, 8));
        return _mm256_or_si256(even, _mm256_slli_epi16(odd, 8));
    });
}

AVX2_TARGET void posteffects_avx2_gray(uint32_t *px, size_t n)
{
    // The luma is the low byte of its lane: spread it over the four.
    const __m256i spread = _mm256_setr_epi8(0, 0, 0, 0, 4, 4, 4, 4, 8, 8, 8, 8, 12, 12, 12, 12, 0, 0, 0, 0, 4, 4, 4,
                                            4, 8, 8, 8, 8, 12, 12, 12, 12);
    avx2_run(px, n, [&](__m256i p) AVX2_TARGET { return _mm256_shuffle_epi8(avx2_luma(p), spread); });
}
#else
// No AVX2 here: never called, the caller asks gfx_isa() first.
void posteffects_avx2_table_bytes(uint32_t *, size_t, const uint8_t *) {}
void posteffects_avx2_levels(uint32_t *, size_t, uint32_t, uint32_t, uint32_t) {}
void posteffects_avx2_saturation(uint32_t *, size_t, int32_t) {}
void posteffects_avx2_gray(uint32_t *, size_t) {}
#endif
