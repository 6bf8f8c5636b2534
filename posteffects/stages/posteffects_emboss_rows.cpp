// EMBOSS's lit row with AVX-512 byte permutes: the difference of two bytes
// is one of two byte lookups, the table's non-negative half at a - b where
// a >= b, its negative half at b - a elsewhere (both saturated
// subtractions), 64 bytes a step. The tables load once per row.
//
// Threads: any; nothing is kept between calls.
#include "posteffects/stages/posteffects_emboss_rows.h"

#include "gfxlib/gfx_isa.h"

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
#endif

} // namespace

int32_t posteffects_emboss_row_wide(const uint8_t *in, uint8_t *out, int32_t from, int32_t to, const uint8_t *lit)
{
#if defined(__x86_64__)
    if (to > from && gfx_isa() >= gfx_isa_avx512)
        return emboss_row_avx512(in, out, from, to, lit);
#endif
    (void)in, (void)out, (void)lit;
    return from;
}
