// The vertical running-sum pass with the column sums in registers: a block
// of 32 pixels keeps its 128 byte sums in 16-bit lanes (a window of at most
// 255 bytes of 255 stays below 65,536) all the way down, and every mean is
// floor(s / d) by a 16-bit multiply and two shifts, exactly the portable
// loop's quotient.
//
// Threads: the caller's; column blocks run in parallel, each thread
// writing its own columns.
#include "posteffects/stages/posteffects_columns_wide.h"

#include "core/rows.h"
#include "gfxlib/gfx_isa.h"

#include <cstddef>

namespace {

// Four 32-byte registers or two 64-byte ones hold a block exactly, so both builds cover the same
// columns and return the same count.
constexpr int32_t block_pixels = 32;
constexpr int32_t block_bytes = block_pixels * 4;

#if defined(__x86_64__)
// One clone per register width: B byte registers make a block, their
// 2B halves widened to 16 bits are its sums.
#define COLUMNS_CLONE(NAME, TARGET, V, LOADU, STOREU, ZERO, SET1_32, UNPACKLO, UNPACKHI, ADD16, SUB16, MULHI,      \
                      SRL16, PACKUS, AND, OR)                                                                      \
    TARGET inline V NAME##_quotient(V v, V m, __m128i sh1, __m128i sh2)                                           \
    {                                                                                                             \
        const V t = MULHI(v, m);                                                                                  \
        return SRL16(ADD16(t, SRL16(SUB16(v, t), sh1)), sh2);                                                     \
    }                                                                                                             \
    TARGET void NAME(const uint8_t *in, uint8_t *out, size_t stride, int32_t h, int32_t d, posteffects_divisor q)      \
    {                                                                                                             \
        constexpr int32_t B = block_bytes / (int32_t)sizeof(V);                                                   \
        const V zero = ZERO(), m = SET1_32((int32_t)(q.m * 0x10001u));                                            \
        const V rgb = SET1_32(0x00FFFFFF), alpha = SET1_32((int32_t)0xFF000000u);                                 \
        const __m128i sh1 = _mm_cvtsi32_si128(q.sh1), sh2 = _mm_cvtsi32_si128(q.sh2);                             \
        V s[2 * B];                                                                                                \
        for (int32_t b = 0; b < 2 * B; b++)                                                                       \
            s[b] = zero;                                                                                          \
        for (int32_t y = 0; y < d; y++)                                                                           \
            for (int32_t b = 0; b < B; b++) {                                                                     \
                const V v = LOADU((const V *)(in + (size_t)y * stride + b * sizeof(V)));                          \
                s[2 * b] = ADD16(s[2 * b], UNPACKLO(v, zero));                                                    \
                s[2 * b + 1] = ADD16(s[2 * b + 1], UNPACKHI(v, zero));                                            \
            }                                                                                                     \
        for (int32_t i = 0; i <= h - d - 1; i++) {                                                                \
            uint8_t *o = out + (size_t)(d / 2 + i) * stride;                                                      \
            const uint8_t *top = in + (size_t)i * stride, *next = in + (size_t)(i + d) * stride;                  \
            for (int32_t b = 0; b < B; b++) {                                                                     \
                V *at = (V *)(o + b * sizeof(V));                                                                 \
                const V mean = PACKUS(NAME##_quotient(s[2 * b], m, sh1, sh2), NAME##_quotient(s[2 * b + 1], m, sh1, sh2));                                \
                STOREU(at, OR(AND(mean, rgb), AND(LOADU(at), alpha)));                                            \
                const V n = LOADU((const V *)(next + b * sizeof(V))), t = LOADU((const V *)(top + b * sizeof(V))); \
                s[2 * b] = SUB16(ADD16(s[2 * b], UNPACKLO(n, zero)), UNPACKLO(t, zero));                          \
                s[2 * b + 1] = SUB16(ADD16(s[2 * b + 1], UNPACKHI(n, zero)), UNPACKHI(t, zero));                  \
            }                                                                                                     \
        }                                                                                                         \
    }

// The unpacks split each 16-byte lane into low and high halves and the pack joins them within the
// same lanes, so bytes come back in column order with no permute. The pack never saturates, since
// a mean is at most 255. The fourth bytes are summed too, then masked out in favour of out's own.
// Each step stores the mean, then adds the row entering the window and subtracts the row leaving
// it. Rows of `in` are read again as they leave, after output rows further down were written, so
// `out` must be a separate frame.
COLUMNS_CLONE(columns_avx2, __attribute__((target("avx2"))), __m256i, _mm256_loadu_si256, _mm256_storeu_si256,
              _mm256_setzero_si256, _mm256_set1_epi32, _mm256_unpacklo_epi8, _mm256_unpackhi_epi8, _mm256_add_epi16,
              _mm256_sub_epi16, _mm256_mulhi_epu16, _mm256_srl_epi16, _mm256_packus_epi16, _mm256_and_si256,
              _mm256_or_si256)
COLUMNS_CLONE(columns_avx512, GFX_AVX512, __m512i, _mm512_loadu_si512, _mm512_storeu_si512, _mm512_setzero_si512,
              _mm512_set1_epi32, _mm512_unpacklo_epi8, _mm512_unpackhi_epi8, _mm512_add_epi16, _mm512_sub_epi16,
              _mm512_mulhi_epu16, _mm512_srl_epi16, _mm512_packus_epi16, _mm512_and_si512, _mm512_or_si512)
#undef COLUMNS_CLONE
#endif

} // namespace

// For n = 5, l is 3, m is 65536 * 3 / 5 + 1 = 39322, and the shifts are 1 and 2. A sum of 1000
// gives t = 600, then 600 + (400 >> 1) = 800, and 800 >> 2 = 200. n must be at least 1, as it
// divides below.
posteffects_divisor posteffects_divisor_of(int32_t n)
{
    int32_t l = 0;
    // Stops at the first power of two not below n, so 2^l - n is less than n and the multiplier
    // fits 16 bits for the windows used here.
    while ((1 << l) < n)
        l++;
    // For a power of two m is 1, so t is 0 for every 16-bit sum and the shifts alone divide. For n
    // = 1 both shifts must be 0, which hands the sum back unchanged.
    return {(uint16_t)(((uint32_t{1} << 16) * (uint32_t)((1 << l) - n)) / (uint32_t)n + 1), l < 1 ? l : 1,
            l > 1 ? l - 1 : 0};
}

// A width of 100 gives three blocks and returns 96, leaving four columns. A return of 0 means
// `out` was not touched.
int32_t posteffects_columns_wide(const uint32_t *in, uint32_t *out, int32_t w, int32_t h, int32_t d)
{
#if defined(__x86_64__)
    const int32_t isa = gfx_isa();
    const int32_t blocks = w / block_pixels;
    // The first sums read d rows and each step reads the row d below its top one, hence d < h. At
    // d = 255 a sum reaches 65,025, and 65,280 while the entering row is added before the leaving
    // one is taken off, still within 16 bits.
    if (isa < gfx_isa_avx2 || d < 1 || d > 255 || d >= h || blocks < 1)
        return 0;
    auto *run = isa >= gfx_isa_avx512 ? columns_avx512 : columns_avx2;
    const posteffects_divisor q = posteffects_divisor_of(d);
    // The stride is the whole frame row, since a block steps down the frame within its own
    // 128-byte column.
    const size_t stride = (size_t)w * 4;
    const auto *src = reinterpret_cast<const uint8_t *>(in);
    auto *dst = reinterpret_cast<uint8_t *>(out);
    // Each block builds its sums from the top row by itself, so blocks can run in any order. The
    // fourth bytes it reads back from `out` lie in its own columns, so no other block writes them.
    rows_for(0, blocks, [&](int64_t b) { run(src + b * block_bytes, dst + b * block_bytes, stride, h, d, q); });
    return blocks * block_pixels;
#else
    (void)in, (void)out, (void)w, (void)h, (void)d;
    return 0;
#endif
}
