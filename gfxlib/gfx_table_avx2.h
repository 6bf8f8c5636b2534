// 256-byte tables looked up at the AVX2 level. AVX2 has no two-register
// byte permute, so there are two ways, and which is faster depends on the
// processor more than on its maker: sixteen byte shuffles and seven blends
// for each 32 bytes (gfx_avx2_lookup_bytes), or vector gathers of eight
// from the table widened to 32-bit words (gfx_avx2_table_widen), one load
// a byte. Gathers are quick on recent Intel cores and slow on AMD's Zen 2
// and 3 and on Intel cores whose microcode guards them. The first kernel
// that asks measures both and the answer holds for the program's life.
//
// Threads: any. gfx_avx2_table_way is set once (or by tests) and read by
// any thread.
#pragma once

#include <atomic>
#include <cstdint>

enum { gfx_avx2_table_unmeasured, gfx_avx2_table_shuffles, gfx_avx2_table_gathers };
extern std::atomic<int> gfx_avx2_table_way;

// The faster way: gfx_avx2_table_shuffles or gfx_avx2_table_gathers,
// measured on the first call (a fraction of a millisecond). Call only
// where the processor has AVX2.
int gfx_avx2_table_way_now();

#if defined(__x86_64__)
#include <immintrin.h>

#define GFX_AVX2 __attribute__((target("avx2")))

// A table as its sixteen 16-byte pieces, each in both halves of a register.
struct gfx_avx2_table {
    __m256i piece[16];
};

GFX_AVX2 inline void gfx_avx2_table_load(gfx_avx2_table *out, const uint8_t *t)
{
    for (int h = 0; h < 16; h++)
        out->piece[h] = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i *>(t + 16 * h)));
}

// t[v] for each of the 32 bytes v of idx. vpshufb looks a byte up in one
// piece by its low four bits and gives zero where the index's top bit is
// set: with bit 4 of v as that top bit in one index and its opposite in
// the other, pieces 2k and 2k + 1 are looked up into one register by an
// or. Bits 5, 6 and 7 then pick among the eight pairs, a blend each
// (vpblendvb reads the top bit of each mask byte; a 16-bit shift by j puts
// bit 7 - j there). Fewer shuffle-port instructions than a chain of
// differences over the pieces: 16 lookups and 7 blends for 32 bytes.
[[gnu::always_inline]] GFX_AVX2 inline __m256i gfx_avx2_lookup_bytes(const gfx_avx2_table &t, __m256i idx)
{
    const __m256i top = _mm256_set1_epi8((char)0x80);
    const __m256i even = _mm256_or_si256(_mm256_and_si256(idx, _mm256_set1_epi8(15)),
                                         _mm256_and_si256(_mm256_slli_epi16(idx, 3), top));
    const __m256i odd = _mm256_xor_si256(even, top);
    __m256i pair[8];
    for (int k = 0; k < 8; k++)
        pair[k] = _mm256_or_si256(_mm256_shuffle_epi8(t.piece[2 * k], even),
                                  _mm256_shuffle_epi8(t.piece[2 * k + 1], odd));
    const __m256i bit5 = _mm256_slli_epi16(idx, 2), bit6 = _mm256_slli_epi16(idx, 1);
    __m256i quad[4];
    for (int k = 0; k < 4; k++)
        quad[k] = _mm256_blendv_epi8(pair[2 * k], pair[2 * k + 1], bit5);
    const __m256i low = _mm256_blendv_epi8(quad[0], quad[1], bit6);
    const __m256i high = _mm256_blendv_epi8(quad[2], quad[3], bit6);
    return _mm256_blendv_epi8(low, high, idx);
}

// The low byte of each pixel's 32-bit lane, spread over the four 16-bit
// lanes of that pixel's bytes as a byte unpack with zero lays them: the
// low unpack holds pixels 0 and 1 of each 128-bit half, the high one
// pixels 2 and 3. The lanes' high bytes are zero. For a factor a pixel
// beside its bytes widened to 16 bits.
[[gnu::always_inline]] GFX_AVX2 inline __m256i gfx_avx2_spread_low(__m256i lanes)
{
    constexpr char z = -128;
    return _mm256_shuffle_epi8(lanes, _mm256_setr_epi8(0, z, 0, z, 0, z, 0, z, 4, z, 4, z, 4, z, 4, z, 0, z, 0, z, 0,
                                                       z, 0, z, 4, z, 4, z, 4, z, 4, z));
}

[[gnu::always_inline]] GFX_AVX2 inline __m256i gfx_avx2_spread_high(__m256i lanes)
{
    constexpr char z = -128;
    return _mm256_shuffle_epi8(lanes, _mm256_setr_epi8(8, z, 8, z, 8, z, 8, z, 12, z, 12, z, 12, z, 12, z, 8, z, 8, z,
                                                       8, z, 8, z, 12, z, 12, z, 12, z, 12, z));
}

// The n bytes of t as 32-bit words shifted up by `shift` bits, for
// gathers (`wide` 32-byte aligned, n a multiple of 8).
GFX_AVX2 inline void gfx_avx2_table_widen(const uint8_t *t, int32_t *wide, int n, int shift)
{
    for (int i = 0; i < n; i += 8)
        _mm256_store_si256(
            reinterpret_cast<__m256i *>(wide + i),
            _mm256_slli_epi32(_mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(t + i))), shift));
}

// A table for each colour byte (blue, green, red), widened for gathers
// with each entry already moved to its byte's place in the pixel.
struct gfx_avx2_colour_tables {
    alignas(32) int32_t word[3][256];
};

GFX_AVX2 inline void gfx_avx2_colour_tables_widen(gfx_avx2_colour_tables *out, const uint8_t *blue,
                                                 const uint8_t *green, const uint8_t *red)
{
    const uint8_t *t[3] = {blue, green, red};
    for (int c = 0; c < 3; c++)
        gfx_avx2_table_widen(t[c], out->word[c], 256, 8 * c);
}

// The colour bytes of eight pixels, each through its table by a gather;
// the fourth bytes 0.
[[gnu::always_inline]] GFX_AVX2 inline __m256i gfx_avx2_gather_colours(const gfx_avx2_colour_tables &t, __m256i p)
{
    const __m256i byte = _mm256_set1_epi32(255);
    __m256i v = _mm256_i32gather_epi32(t.word[0], _mm256_and_si256(p, byte), 4);
    for (int c = 1; c < 3; c++)
        v = _mm256_or_si256(
            v, _mm256_i32gather_epi32(t.word[c], _mm256_and_si256(_mm256_srli_epi32(p, 8 * c), byte), 4));
    return v;
}
#endif
