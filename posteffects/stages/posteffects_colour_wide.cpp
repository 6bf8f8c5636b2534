// The AVX-512 clones of the per-pixel colour loops, sixteen pixels a step
// with a masked last step, and the entry points that pick between them and
// the AVX2 clones (posteffects_colour_avx2.cpp). The tables are looked up with two-register byte
// permutes (gfxlib/gfx_isa.h); the scalings work in 16-bit lanes, where
// every product of two bytes fits, so each byte comes out as the portable
// loop's integer rule gives it.
//
// Threads: any (see the header).
#include "posteffects/stages/posteffects_colour_wide.h"

#include "gfxlib/gfx_isa.h"
#include "posteffects/stages/posteffects_colour_avx2.h"

#if defined(__x86_64__)
namespace {

// The colour bytes of sixteen pixels; the fourth byte of each is left out.
constexpr __mmask64 wide_colour = 0x7777777777777777ull;

// Runs `step` (sixteen pixels in, sixteen out) over the run in place.
template <class F> [[gnu::always_inline]] GFX_AVX512 inline void wide_run(uint32_t *px, size_t n, F step)
{
    size_t i = 0;
    for (; i + 16 <= n; i += 16)
        _mm512_storeu_si512(px + i, step(_mm512_loadu_si512(px + i)));
    if (i < n) {
        const __mmask16 m = gfx_pixels16(n - i);
        _mm512_mask_storeu_epi32(px + i, m, step(_mm512_maskz_loadu_epi32(m, px + i)));
    }
}

// gfx_pixel_luma of each pixel, in its 32-bit lane, as avx2_luma makes it
// (posteffects_colour_avx2.cpp): 28 b + 151 g and 76 r side by side in
// 16-bit halves, each shifted down by 8, added by one multiply-add.
[[gnu::always_inline]] GFX_AVX512 inline __m512i wide_luma(__m512i p)
{
    const __m512i even = _mm512_and_si512(p, _mm512_set1_epi32(0x00FF00FF)); // b, r
    const __m512i odd = _mm512_srli_epi16(p, 8);                              // g, a
    const __m512i sums = _mm512_add_epi16(_mm512_mullo_epi16(even, _mm512_set1_epi32(76 << 16 | 28)),
                                          _mm512_mullo_epi16(odd, _mm512_set1_epi32(151)));
    return _mm512_madd_epi16(_mm512_srli_epi16(sums, 8), _mm512_set1_epi16(1));
}

GFX_AVX512 void wide_table_bytes(uint32_t *px, size_t n, const uint8_t *t)
{
    __m512i table[4];
    gfx_table_load(table, t);
    wide_run(px, n, [&](__m512i p) GFX_AVX512 { return _mm512_mask_blend_epi8(wide_colour, p, gfx_lookup_bytes(table, p)); });
}

GFX_AVX512 void wide_levels(uint32_t *px, size_t n, uint32_t lr, uint32_t lg, uint32_t lb)
{
    // Per pixel: the even bytes (blue, red) and the odd bytes (green, the
    // fourth) as 16-bit lanes, each times its level.
    const __m512i even_levels = _mm512_set1_epi32((int)(lr << 16 | lb));
    const __m512i odd_levels = _mm512_set1_epi32((int)(255u << 16 | lg));
    const __m512i low = _mm512_set1_epi32(0x00FF00FF), high = _mm512_set1_epi32((int)0xFF00FF00u);
    wide_run(px, n, [&](__m512i p) GFX_AVX512 {
        const __m512i even = _mm512_mullo_epi16(_mm512_and_si512(p, low), even_levels);
        const __m512i odd = _mm512_mullo_epi16(_mm512_srli_epi16(p, 8), odd_levels);
        return _mm512_or_si512(_mm512_srli_epi16(even, 8), _mm512_and_si512(odd, high));
    });
}

GFX_AVX512 void wide_saturation(uint32_t *px, size_t n, int32_t s)
{
    // As posteffects_avx2_saturation, sixteen pixels a step (the swap,
    // the pack and the reorder work within each 16 bytes).
    const __m512i scale = _mm512_set1_epi16((short)s), low = _mm512_set1_epi32(0x00FF00FF);
    const __m512i even_weights = _mm512_set1_epi32(76 << 16 | 28), odd_weights = _mm512_set1_epi32(151);
    const __m512i swap = _mm512_set4_epi32(0x0D0C0F0E, 0x09080B0A, 0x05040706, 0x01000302);
    const __m512i order = _mm512_set4_epi32(0x0F070E06, 0x0D050C04, 0x0B030A02, 0x09010800);
    wide_run(px, n, [&](__m512i p) GFX_AVX512 {
        const __m512i even = _mm512_and_si512(p, low), odd = _mm512_srli_epi16(p, 8);
        const __m512i sums = _mm512_srli_epi16(
            _mm512_add_epi16(_mm512_mullo_epi16(even, even_weights), _mm512_mullo_epi16(odd, odd_weights)), 8);
        const __m512i y = _mm512_add_epi16(sums, _mm512_shuffle_epi8(sums, swap));
        auto pull = [&](__m512i v) GFX_AVX512 {
            return _mm512_add_epi16(y, _mm512_srai_epi16(_mm512_mullo_epi16(_mm512_sub_epi16(v, y), scale), 6));
        };
        return _mm512_shuffle_epi8(_mm512_packus_epi16(pull(even), pull(odd)), order);
    });
}

GFX_AVX512 void wide_gray(uint32_t *px, size_t n)
{
    // The luma is the low byte of its lane: spread it over the four.
    const __m512i spread = _mm512_set4_epi32(0x0C0C0C0C, 0x08080808, 0x04040404, 0);
    wide_run(px, n, [&](__m512i p) GFX_AVX512 { return _mm512_shuffle_epi8(wide_luma(p), spread); });
}

GFX_AVX512 void wide_nega(uint32_t *px, size_t n)
{
    const __m512i colour = _mm512_set1_epi32(0x00FFFFFF);
    wide_run(px, n, [&](__m512i p) GFX_AVX512 { return _mm512_xor_si512(p, colour); });
}

} // namespace
#else
// No wider clones here: never called, wide_when_allowed says no first.
namespace {
void wide_table_bytes(uint32_t *, size_t, const uint8_t *) {}
void wide_levels(uint32_t *, size_t, uint32_t, uint32_t, uint32_t) {}
void wide_saturation(uint32_t *, size_t, int32_t) {}
void wide_gray(uint32_t *, size_t) {}
void wide_nega(uint32_t *, size_t) {}
} // namespace
#endif

// Runs `wide` where AVX-512 is allowed, else `avx2` where AVX2 is; false
// (nothing done) elsewhere.
template <class W, class A> static bool wide_when_allowed(W wide, A avx2)
{
#if defined(__x86_64__)
    const int32_t isa = gfx_isa();
    if (isa >= gfx_isa_avx512) {
        wide();
        return true;
    }
    if (isa >= gfx_isa_avx2) {
        avx2();
        return true;
    }
#else
    (void)wide;
    (void)avx2;
#endif
    return false;
}

bool posteffects_wide_table_bytes(uint32_t *px, size_t n, const uint8_t *t)
{
    return wide_when_allowed([&] { wide_table_bytes(px, n, t); }, [&] { posteffects_avx2_table_bytes(px, n, t); });
}

bool posteffects_wide_posterize(uint32_t *px, size_t n, int32_t level, const uint8_t *t)
{
    return wide_when_allowed([&] { wide_table_bytes(px, n, t); }, [&] { posteffects_avx2_posterize(px, n, level); });
}

bool posteffects_wide_invert_toward(uint32_t *px, size_t n, int32_t w, const uint8_t *t)
{
    return wide_when_allowed([&] { wide_table_bytes(px, n, t); }, [&] { posteffects_avx2_invert_toward(px, n, w); });
}

bool posteffects_wide_levels(uint32_t *px, size_t n, uint32_t lr, uint32_t lg, uint32_t lb)
{
    return wide_when_allowed([&] { wide_levels(px, n, lr, lg, lb); },
                             [&] { posteffects_avx2_levels(px, n, lr, lg, lb); });
}

bool posteffects_wide_saturation(uint32_t *px, size_t n, int32_t s)
{
    return wide_when_allowed([&] { wide_saturation(px, n, s); }, [&] { posteffects_avx2_saturation(px, n, s); });
}

bool posteffects_wide_gray(uint32_t *px, size_t n)
{
    return wide_when_allowed([&] { wide_gray(px, n); }, [&] { posteffects_avx2_gray(px, n); });
}

bool posteffects_wide_nega(uint32_t *px, size_t n)
{
    return wide_when_allowed([&] { wide_nega(px, n); }, [&] { posteffects_avx2_nega(px, n); });
}
