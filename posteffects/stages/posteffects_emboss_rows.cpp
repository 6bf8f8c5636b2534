// EMBOSS's lit row with AVX-512 byte permutes: the difference of two bytes
// is one of two byte lookups, the table's non-negative half at a - b where
// a >= b, its negative half at b - a elsewhere (both saturated
// subtractions), 64 bytes a step. The tables load once per row. AVX2 looks
// the same up by byte shuffles or by gathers (gfxlib/gfx_table_avx2.h).
//
// Threads: any; nothing is kept between calls.
#include "posteffects/stages/posteffects_emboss_rows.h"

#include "gfxlib/gfx_isa.h"
#include "gfxlib/gfx_table_avx2.h"

namespace {

#if defined(__x86_64__)
GFX_AVX512 int32_t emboss_row_avx512(const uint8_t *in, uint8_t *out, int32_t from, int32_t to, const uint8_t *lit)
{
    // up[k] = lit[k], down[k] = lit[-k] (down[0] is never picked).
    alignas(64) uint8_t down[256];
    for (int32_t k = 0; k < 256; k++)
        down[k] = lit[-k];
    __m512i up_t[4], down_t[4];
    gfx_table_load(up_t, lit);
    gfx_table_load(down_t, down);
    const __m512i colour = _mm512_set1_epi32(0x00FFFFFF);
    for (int32_t i = from; i < to; i += 64) {
        const __mmask64 m = to - i >= 64 ? ~(__mmask64)0 : (((__mmask64)1 << (to - i)) - 1);
        const __m512i a = _mm512_maskz_loadu_epi8(m, in + i - 4), b = _mm512_maskz_loadu_epi8(m, in + i + 4);
        const __m512i ahead = gfx_lookup_bytes(up_t, _mm512_subs_epu8(a, b));
        const __m512i behind = gfx_lookup_bytes(down_t, _mm512_subs_epu8(b, a));
        const __m512i v = _mm512_mask_blend_epi8(_mm512_cmpge_epu8_mask(a, b), behind, ahead);
        _mm512_mask_storeu_epi8(out + i, m, _mm512_and_si512(v, colour));
    }
    return to;
}

// The same with AVX2, 32 bytes a step while a whole step fits: by the
// two tables' byte shuffles, or by gathers from the whole table widened
// to words at the difference itself, as gfx_avx2_table_way_now() measured
// faster. Returns the first byte it left.
GFX_AVX2 int32_t emboss_row_avx2(const uint8_t *in, uint8_t *out, int32_t from, int32_t to, const uint8_t *lit)
{
    const __m256i colour = _mm256_set1_epi32(0x00FFFFFF);
    int32_t i = from;
    auto load = [](const uint8_t *at) GFX_AVX2 { return _mm256_loadu_si256(reinterpret_cast<const __m256i *>(at)); };
    if (gfx_avx2_table_way_now() == gfx_avx2_table_gathers) {
        // wide[255 + d] = lit[d], d -255 .. 255.
        alignas(32) int32_t wide[512];
        gfx_avx2_table_widen(lit - 255, wide, 504, 0);
        for (int32_t k = 504; k < 511; k++)
            wide[k] = lit[k - 255];
        const int32_t *centre = wide + 255;
        const __m256i byte = _mm256_set1_epi32(255);
        for (; i + 32 <= to; i += 32) {
            const __m256i a = load(in + i - 4), b = load(in + i + 4);
            __m256i v = _mm256_setzero_si256();
            for (int c = 0; c < 3; c++) {
                const __m256i d = _mm256_sub_epi32(_mm256_and_si256(_mm256_srli_epi32(a, 8 * c), byte),
                                                   _mm256_and_si256(_mm256_srli_epi32(b, 8 * c), byte));
                v = _mm256_or_si256(v, _mm256_slli_epi32(_mm256_i32gather_epi32(centre, d, 4), 8 * c));
            }
            _mm256_storeu_si256(reinterpret_cast<__m256i *>(out + i), v);
        }
        return i;
    }
    // up[k] = lit[k], down[k] = lit[-k] (down[0] is never picked).
    alignas(32) uint8_t down[256];
    for (int32_t k = 0; k < 256; k++)
        down[k] = lit[-k];
    gfx_avx2_table up_t, down_t;
    gfx_avx2_table_load(&up_t, lit);
    gfx_avx2_table_load(&down_t, down);
    for (; i + 32 <= to; i += 32) {
        const __m256i a = load(in + i - 4), b = load(in + i + 4);
        const __m256i ahead = gfx_avx2_lookup_bytes(up_t, _mm256_subs_epu8(a, b));
        const __m256i behind = gfx_avx2_lookup_bytes(down_t, _mm256_subs_epu8(b, a));
        const __m256i a_at_least_b = _mm256_cmpeq_epi8(_mm256_max_epu8(a, b), a);
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(out + i),
                            _mm256_and_si256(_mm256_blendv_epi8(behind, ahead, a_at_least_b), colour));
    }
    return i;
}
#endif

} // namespace

int32_t posteffects_emboss_row_wide(const uint8_t *in, uint8_t *out, int32_t from, int32_t to, const uint8_t *lit)
{
#if defined(__x86_64__)
    const int32_t isa = to > from ? gfx_isa() : gfx_isa_portable;
    if (isa >= gfx_isa_avx512)
        return emboss_row_avx512(in, out, from, to, lit);
    if (isa >= gfx_isa_avx2)
        return emboss_row_avx2(in, out, from, to, lit);
#endif
    (void)in, (void)out, (void)lit;
    return from;
}
