// SHARPEN's rows 32 and 64 bytes a step. In 16-bit lanes v = 16 c - s
// (within -2040 .. 4080) rounds to k = v >> 3 plus one where the
// remainder r = v & 7 passes 4, or is 4 with k odd: exactly where
// r + (k & 1) + 3 reaches 8, so the carry is that sum shifted down by 3,
// with no compares. The same bytes as the SSE2 row.
//
// Threads: any; nothing is kept between calls.
#include "posteffects/stages/posteffects_sharpen_rows.h"

#include "gfxlib/gfx_isa.h"

namespace {

#if defined(__x86_64__)
// Each step keeps eight-neighbour sums in 16-bit lanes, which hold them because 8 * 255 is 2040.
// The arithmetic shift floors, so v = -4 gives k = -1 and r = 4, the carry is (4 + 1 + 3) >> 3 = 1
// and the result is 0. Likewise 84 gives 10 and 92 gives 12, both ties going to even. Unpack and
// pack both work within 128-bit lanes, so the bytes return to their own places, and the pack
// clamps to 0..255. The out row must not be one of the input rows, because the next step reads the
// 4 bytes before i again.
#define SHARPEN_CLONE(NAME, TARGET, V, LOADU, STOREU, ZERO, SET1_16, UNPACKLO, UNPACKHI, ADD16, SUB16, SLLI16, SRAI16, \
                      SRLI16, AND, PACKUS)                                                                           \
    TARGET inline V NAME##_eighths(V c, V s)                                                                         \
    {                                                                                                                \
        const V v = SUB16(SLLI16(c, 4), s);                                                                          \
        const V k = SRAI16(v, 3), r = AND(v, SET1_16(7));                                                            \
        return ADD16(k, SRLI16(ADD16(ADD16(r, AND(k, SET1_16(1))), SET1_16(3)), 3));                                 \
    }                                                                                                                \
    TARGET int32_t NAME(const uint8_t *up, const uint8_t *mid, const uint8_t *down, uint8_t *out, int32_t from,      \
                        int32_t to)                                                                                  \
    {                                                                                                                \
        constexpr int32_t width = (int32_t)sizeof(V);                                                                \
        const V zero = ZERO();                                                                                       \
        int32_t i = from;                                                                                            \
        for (; i + width <= to; i += width) {                                                                        \
            const uint8_t *around[8] = {up + i - 4,  up + i,       up + i + 4,  mid + i - 4,                          \
                                        mid + i + 4, down + i - 4, down + i,    down + i + 4};                        \
            V lo = zero, hi = zero;                                                                                  \
            for (const uint8_t *p : around) {                                                                        \
                const V a = LOADU((const V *)p);                                                                     \
                lo = ADD16(lo, UNPACKLO(a, zero));                                                                   \
                hi = ADD16(hi, UNPACKHI(a, zero));                                                                   \
            }                                                                                                        \
            const V c = LOADU((const V *)(mid + i));                                                                 \
            STOREU((V *)(out + i), PACKUS(NAME##_eighths(UNPACKLO(c, zero), lo), NAME##_eighths(UNPACKHI(c, zero), hi))); \
        }                                                                                                            \
        return i;                                                                                                    \
    }

// The target attribute lets these two bodies use wide instructions while the rest of the file is
// built for the baseline processor, so neither may be called before the processor has been
// checked. The 512-bit byte and word operations belong to AVX-512BW, which the GFX_AVX512 target
// therefore has to cover.
SHARPEN_CLONE(sharpen_avx2, __attribute__((target("avx2"))), __m256i, _mm256_loadu_si256, _mm256_storeu_si256,
              _mm256_setzero_si256, _mm256_set1_epi16, _mm256_unpacklo_epi8, _mm256_unpackhi_epi8, _mm256_add_epi16,
              _mm256_sub_epi16, _mm256_slli_epi16, _mm256_srai_epi16, _mm256_srli_epi16, _mm256_and_si256,
              _mm256_packus_epi16)
SHARPEN_CLONE(sharpen_avx512, GFX_AVX512, __m512i, _mm512_loadu_si512, _mm512_storeu_si512, _mm512_setzero_si512,
              _mm512_set1_epi16, _mm512_unpacklo_epi8, _mm512_unpackhi_epi8, _mm512_add_epi16, _mm512_sub_epi16,
              _mm512_slli_epi16, _mm512_srai_epi16, _mm512_srli_epi16, _mm512_and_si512, _mm512_packus_epi16)
#undef SHARPEN_CLONE
#endif

} // namespace

// Only whole registers are processed, and the result tells the caller where to resume. With from =
// 4 and to = 100, AVX2 steps at 4, 36 and 68 and returns 100. AVX-512 does one step and returns
// 68, since 68 + 64 passes 100, and those last 32 bytes go to the caller, not to the AVX2 clone.
int32_t posteffects_sharpen_row_wide(const uint8_t *up, const uint8_t *mid, const uint8_t *down, uint8_t *out,
                                     int32_t from, int32_t to)
{
#if defined(__x86_64__)
    // The comparisons below treat the level as ordered, wider sets ranking higher, so the widest
    // has to be tested first.
    const int32_t isa = gfx_isa();
    if (isa >= gfx_isa_avx512)
        return sharpen_avx512(up, mid, down, out, from, to);
    // A range shorter than 32 bytes comes back from here as from, with nothing written.
    if (isa >= gfx_isa_avx2)
        return sharpen_avx2(up, mid, down, out, from, to);
#endif
    (void)up, (void)mid, (void)down, (void)out, (void)to;
    // Nothing has been written on this path, so the caller has the entire range to do. The casts
    // above only quiet unused-parameter warnings in builds without the x86 branch.
    return from;
}
