// The weighted blend of mapalfa and mapalfarot, one loop per instruction
// set. The weight of a pixel comes from a 256-byte table indexed by its
// map byte: a lookup per pixel that the portable loop does one pixel at a
// time. The wider loops look up a whole vector of weights at once (a
// gather of dwords under AVX2, byte permutes under AVX-512) and work the
// colour bytes in place as the even and odd halves of 16-bit lanes, so
// nothing is widened or packed.
//
// Threads: called from the four-part split of the fader team; each call
// writes only pixels begin..end - 1 of left.
#include "mixer/faders/fader_lanes.h"
#include "mixer/faders/fader_modes.h"

#include "gfxlib/gfx_isa.h"

// The lane vectors are wider than an SSE register in the AVX2 and AVX-512
// loops; every function using them is inlined, so none passes one by value
// (GCC's ABI note).
#pragma GCC diagnostic ignored "-Wpsabi"

namespace {

void map_blend_portable(uint32_t *left, const uint32_t *right, const uint8_t *map, const uint8_t *weight,
                        int64_t begin, int64_t end)
{
    fader_lanes_weighted_span(left, right, begin, end,
                              [=](int64_t p) __attribute__((always_inline)) { return weight[map[p]]; });
}

#if defined(__x86_64__)
// Rule 1 on the even and the odd bytes of 16-bit lanes, with the pixel's
// weight w in both halves of its dword: the differences wrap in 16 bits
// and the products keep their low 16 bits, as in the portable loop. The
// byte to add sits in bits 8..15 of each product: shifted down for the
// even byte, in place for the odd one; the sum is taken byte by byte, so
// only each low byte is kept. A macro, not a function: clang checks the vector arguments of a call
// against the callee's own instruction set before inlining, and the lanes
// are as wide as the calling clone's registers.
#define MAP_BLEND_LANES(V, B, l, r, w)                                                                              \
    ((V)((B)(l) + (B)(((((r) & 0xFF) - ((l) & 0xFF)) * (w) >> 8) | ((((r) >> 8) - ((l) >> 8)) * (w) & 0xFF00))))

typedef uint16_t map_u16x16 __attribute__((vector_size(32)));
typedef uint16_t map_u16x32 __attribute__((vector_size(64)));
typedef uint8_t map_u8x32 __attribute__((vector_size(32)));
typedef uint8_t map_u8x64 __attribute__((vector_size(64)));

__attribute__((target("avx2"))) void map_blend_avx2(uint32_t *left, const uint32_t *right, const uint8_t *map,
                                                    const uint8_t *weight, int64_t begin, int64_t end)
{
    // The weight of each map value in both halves of a dword, for the
    // gather (1 KB on the stack; a slice of the frame is far larger).
    alignas(32) int32_t pair[256];
    for (int m = 0; m < 256; m++)
        pair[m] = weight[m] * 0x00010001;
    int64_t p = begin;
    for (; p + 8 <= end; p += 8) {
        const __m256i idx = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(map + p)));
        const __m256i w = _mm256_i32gather_epi32(pair, idx, 4);
        const __m256i l = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(left + p));
        const __m256i r = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(right + p));
        const map_u16x16 out = MAP_BLEND_LANES(map_u16x16, map_u8x32, (map_u16x16)l, (map_u16x16)r, (map_u16x16)w);
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(left + p), (__m256i)out);
    }
    map_blend_portable(left, right, map, weight, p, end);
}

// 64 pixels a step: one lookup gives their 64 weights, and a byte permute
// spreads each group of sixteen to bytes 0 and 2 of its pixels' dwords
// (zero at 1 and 3). Whole steps load and store without masks; the last
// step masks off what lies past end.
GFX_AVX512 void map_blend_avx512(uint32_t *left, const uint32_t *right, const uint8_t *map, const uint8_t *weight,
                                 int64_t begin, int64_t end)
{
    __m512i t[4];
    gfx_table_load(t, weight);
    alignas(64) uint8_t spread_bytes[64];
    for (int j = 0; j < 64; j++)
        spread_bytes[j] = (uint8_t)(j / 4);
    const __m512i spread = _mm512_load_si512(spread_bytes), sixteen = _mm512_set1_epi8(16);
    const __mmask64 halves = 0x5555555555555555ull;
    int64_t p = begin;
    for (; p + 64 <= end; p += 64) {
        const __m512i w64 = gfx_lookup_bytes(t, _mm512_loadu_si512(map + p));
        __m512i pick = spread;
        for (int g = 0; g < 64; g += 16, pick = _mm512_add_epi8(pick, sixteen)) {
            const __m512i w = _mm512_maskz_permutexvar_epi8(halves, pick, w64);
            const __m512i l = _mm512_loadu_si512(left + p + g), r = _mm512_loadu_si512(right + p + g);
            const map_u16x32 out = MAP_BLEND_LANES(map_u16x32, map_u8x64, (map_u16x32)l, (map_u16x32)r, (map_u16x32)w);
            _mm512_storeu_si512(left + p + g, (__m512i)out);
        }
    }
    if (p < end) {
        const int64_t n = end - p;
        const __m512i w64 = gfx_lookup_bytes(t, _mm512_maskz_loadu_epi8((1ull << n) - 1, map + p));
        __m512i pick = spread;
        for (int64_t g = 0; g < n; g += 16, pick = _mm512_add_epi8(pick, sixteen)) {
            const __mmask16 m = gfx_pixels16((size_t)(n - g));
            const __m512i w = _mm512_maskz_permutexvar_epi8(halves, pick, w64);
            const __m512i l = _mm512_maskz_loadu_epi32(m, left + p + g), r = _mm512_maskz_loadu_epi32(m, right + p + g);
            const map_u16x32 out = MAP_BLEND_LANES(map_u16x32, map_u8x64, (map_u16x32)l, (map_u16x32)r, (map_u16x32)w);
            _mm512_mask_storeu_epi32(left + p + g, m, (__m512i)out);
        }
    }
}
#else
#define map_blend_avx2 map_blend_portable
#define map_blend_avx512 map_blend_portable
#endif

} // namespace

void fader_map_blend_span(uint32_t *left, const uint32_t *right, const uint8_t *map, const uint8_t *weight,
                          int64_t begin, int64_t end)
{
    gfx_isa_pick(map_blend_portable, map_blend_avx2, map_blend_avx512)(left, right, map, weight, begin, end);
}
