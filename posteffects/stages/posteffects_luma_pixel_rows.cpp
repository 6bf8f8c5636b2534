// LUMA PIXEL's rows (see the header). A block size b = level * a / full + 1
// (a the measured sum or byte, or full minus it) and the block corner
// b * floor(v / b) of a coordinate v are worked out in single precision,
// where they come out exact: (level * a + 0.5) / full and (v + 0.5) / b
// stay at least 0.5 / full and 0.5 / b from every whole number, more than
// the rounding of a few products moves them while v stays below the
// bounds noted at each loop.
//
// Threads: any (see the header).
#include "posteffects/stages/posteffects_luma_pixel_rows.h"

#include "gfxlib/gfx_isa.h"
#include "gfxlib/gfx_measure.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

namespace {

// Pixels worked out a stretch at a time: the places fit the first-level
// cache beside the pixels they point at.
constexpr int32_t luma_stretch = 512;

// What a block size is measured by: the masked bytes of the pixel summed,
// flipped (full - sum, as (sum ^ -1) + full + 1) for the light types, and
// scaled by level / full.
struct luma_measure {
    uint32_t m0, m1, m2;
    int32_t flip, offset;
    float level, scale;
};

// The place (pixel index in the frame) each of the n pixels of `in`, at
// columns x0.. of row y of a w-wide frame, is taken from. level * a is
// below 2^18, so its float product is exact whether or not the compiler
// fuses it with the add; the division is exact to half an ulp, so the
// corners hold for any frame side below 2^22.
void luma_places(const uint32_t *in, uint32_t *at, int32_t n, int32_t x0, int32_t y, int32_t w,
                 const luma_measure &k)
{
    const uint32_t m0 = k.m0, m1 = k.m1, m2 = k.m2;
    const int32_t flip = k.flip, offset = k.offset;
    const float level = k.level, scale = k.scale, fy = (float)y + 0.5f;
    for (int32_t i = 0; i < n; i++) {
        const uint32_t p = in[i];
        const int32_t a = ((int32_t)((p & m0) + (p >> 8 & m1) + (p >> 16 & m2)) ^ flip) + offset;
        const int32_t b = (int32_t)(((float)a * level + 0.5f) * scale) + 1;
        const float r = 1.0f / (float)b;
        const int32_t qy = (int32_t)(fy * r), qx = (int32_t)(((float)(x0 + i) + 0.5f) * r);
        at[i] = (uint32_t)(qy * w + qx) * (uint32_t)b;
    }
}

// The measure of colour byte `c` (0 blue, 1 green, 2 red; -1 the sum of
// all three) for the rule.
luma_measure luma_measure_of(posteffects_luma_pixel_rule rule, int c)
{
    const bool light = rule.type == 0 || rule.type == 2;
    const int32_t full = c < 0 ? 767 : 255;
    return {c < 1 ? 255u : 0u,    c < 0 || c == 1 ? 255u : 0u, c < 0 || c == 2 ? 255u : 0u,
            light ? -1 : 0,       light ? full + 1 : 0,        (float)rule.level,
            1.0f / (float)full};
}

// The n pixels of `o` from their places: whole pixels from at[0], or
// (per_byte) each colour byte from its own place, the fourth byte kept.
[[gnu::always_inline]] inline void luma_fetch(const uint32_t *frame, uint32_t *o, const uint32_t (*at)[luma_stretch],
                                              int32_t n, bool per_byte)
{
    int32_t i = 0;
    if (!per_byte) {
        // Two pixels a step: their places read as one word and the two
        // pixels written as one, a third of the loads (which hold the
        // loop) and half the stores taken off. The first of two in the
        // word's low half, as a little-endian processor has it.
        for (; std::endian::native == std::endian::little && i + 2 <= n; i += 2) {
            uint64_t two;
            memcpy(&two, &at[0][i], 8);
            const uint64_t v = (uint64_t)frame[(uint32_t)two] | (uint64_t)frame[two >> 32] << 32;
            memcpy(o + i, &v, 8);
        }
        for (; i < n; i++)
            o[i] = frame[at[0][i]];
        return;
    }
    for (; i < n; i++)
        o[i] = (o[i] & 0xFF000000u) | (frame[at[0][i]] & 0xFFu) | (frame[at[1][i]] & 0xFF00u) |
               (frame[at[2][i]] & 0xFF0000u);
}

// Columns x0 .. x0 + count - 1 of row y into `out` (that row), a stretch
// at a time through the places.
void luma_row_portable(const uint32_t *frame, size_t w, int32_t y, uint32_t *out, posteffects_luma_pixel_rule rule,
                       int32_t x0, int32_t count)
{
    const uint32_t *in = frame + (size_t)y * w;
    uint32_t at[3][luma_stretch];
    for (int32_t end = x0 + count; x0 < end; x0 += luma_stretch) {
        const int32_t n = std::min(luma_stretch, end - x0);
        for (int c = rule.type < 2 ? -1 : 0; c < (rule.type < 2 ? 0 : 3); c++)
            luma_places(in + x0, at[std::max(c, 0)], n, x0, y, (int32_t)w, luma_measure_of(rule, c));
        luma_fetch(frame, out + x0, at, n, rule.type >= 2);
    }
}

#if defined(__x86_64__)
// The clones work a row out in vector lanes and fetch the blocks' pixels
// with a vector gather, or store the places a stretch at a time and fetch
// them one by one as the portable loop does (posteffects_luma_pixel_fetch
// picks). Per lane, all in float:
//   b = trunc(m * slope + base), slope = +-level / full and base = 1 +
//     0.5 / full (dark) or level + 1 + 0.5 / full (light): the rounding of
//     the constants and the sum is below 2^-14, against the 0.5 / full
//     (level * a + 0.5) / full + 1 keeps from a whole number;
//   r ~ 1 / b from the processor's estimate;
//   place = b * (floor((y + 0.5) r) w + floor((x + 0.5) r)), exact while
//     it stays below 2^24.
// r within e of 1 / b moves (v + 0.5) / b by (v + 0.5) e / b, which stays
// below the 0.5 / b margin while v + 0.5 < 0.5 / e: AVX-512's estimate
// (e < 2^-14 with the product's rounding) holds for sides below 8128,
// AVX2's (1.5 * 2^-12) after one Newton step (e < 2^-21, its products
// fused or not) for sides below 2^20. Rows that pass a bound take the next
// loop down.
constexpr int32_t luma_avx512_side = 8128, luma_avx2_side = 1 << 20;
constexpr size_t luma_exact_place = (size_t)1 << 24;

struct luma_wide_rule {
    float slope, base;
};

luma_wide_rule luma_wide_rule_of(posteffects_luma_pixel_rule rule, int32_t full)
{
    const bool light = rule.type == 0 || rule.type == 2;
    const float level = (float)rule.level;
    return {light ? -level / (float)full : level / (float)full,
            (light ? level + 1.0f : 1.0f) + 0.5f / (float)full};
}

// ---- AVX-512: sixteen pixels a step ----

// The places of sixteen pixels' blocks, the measure m in float lanes, at
// column centres xh and the row centre yh of a frame wf wide.
[[gnu::always_inline]] GFX_AVX512 inline __m512i luma_places16(__m512 m, const luma_wide_rule &k, __m512 xh,
                                                                 __m512 yh, __m512 wf)
{
    constexpr int down = _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC;
    // (The zero-masked forms: GCC 12 warns of the plain ones' undefined
    // merge source.)
    const __m512 b =
        _mm512_maskz_roundscale_ps(0xFFFF, _mm512_fmadd_ps(m, _mm512_set1_ps(k.slope), _mm512_set1_ps(k.base)), down);
    const __m512 r = _mm512_maskz_rcp14_ps(0xFFFF, b);
    const __m512 qx = _mm512_maskz_roundscale_ps(0xFFFF, _mm512_mul_ps(xh, r), down);
    const __m512 qy = _mm512_maskz_roundscale_ps(0xFFFF, _mm512_mul_ps(yh, r), down);
    return _mm512_maskz_cvttps_epi32(0xFFFF, _mm512_mul_ps(_mm512_fmadd_ps(qy, wf, qx), b));
}

// As luma_row_portable from column 0, count a multiple of sixteen; the
// pixels by gather or one by one.
template <bool gather>
GFX_AVX512 void luma_row_avx512(const uint32_t *frame, size_t w, int32_t y, uint32_t *out,
                                posteffects_luma_pixel_rule rule, int32_t count)
{
    const uint32_t *in = frame + (size_t)y * w;
    const __m512 wf = _mm512_set1_ps((float)w), yh = _mm512_set1_ps((float)y + 0.5f);
    const __m512 step = _mm512_set1_ps(16.0f);
    __m512 xh = _mm512_add_ps(_mm512_set_ps(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0),
                              _mm512_set1_ps(0.5f));
    const __m512i none = _mm512_setzero_si512();
    const bool per_byte = rule.type >= 2;
    const luma_wide_rule k = luma_wide_rule_of(rule, per_byte ? 255 : 767);
    const __m512i colours = _mm512_set1_epi32(0x00010101), pairs = _mm512_set1_epi16(1);
    // Each colour byte moved into its lane's low byte (the other bytes
    // zero).
    const __m512i lane = _mm512_set4_epi32(12, 8, 4, 0);
    const __m512i low[3] = {_mm512_add_epi32(_mm512_set1_epi32((int)0x80808000u), lane),
                            _mm512_add_epi32(_mm512_set1_epi32((int)0x80808001u), lane),
                            _mm512_add_epi32(_mm512_set1_epi32((int)0x80808002u), lane)};
    alignas(64) uint32_t at[3][luma_stretch];
    for (int32_t x0 = 0; x0 < count; x0 += luma_stretch) {
        const int32_t n = std::min(luma_stretch, count - x0);
        for (int32_t i = 0; i < n; i += 16, xh = _mm512_add_ps(xh, step)) {
            const __m512i p = _mm512_loadu_si512(in + x0 + i);
            if (!per_byte) {
                const __m512i sum = _mm512_madd_epi16(_mm512_maddubs_epi16(p, colours), pairs);
                const __m512i places = luma_places16(_mm512_maskz_cvtepi32_ps(0xFFFF, sum), k, xh, yh, wf);
                if (gather)
                    _mm512_storeu_si512(out + x0 + i, _mm512_mask_i32gather_epi32(none, 0xFFFF, places, frame, 4));
                else
                    _mm512_store_si512(at[0] + i, places);
                continue;
            }
            __m512i o = none;
            for (int c = 0; c < 3; c++) {
                const __m512 v = _mm512_maskz_cvtepi32_ps(0xFFFF, _mm512_shuffle_epi8(p, low[c]));
                const __m512i places = luma_places16(v, k, xh, yh, wf);
                if (gather)
                    o = _mm512_mask_blend_epi8(0x1111111111111111ull << c, o,
                                               _mm512_mask_i32gather_epi32(none, 0xFFFF, places, frame, 4));
                else
                    _mm512_store_si512(at[c] + i, places);
            }
            // The fourth byte of `out` stays.
            if (gather)
                _mm512_mask_storeu_epi8(out + x0 + i, 0x7777777777777777ull, o);
        }
        if (!gather)
            luma_fetch(frame, out + x0, at, n, per_byte);
    }
}

// ---- AVX2 and FMA: eight pixels a step; one Newton step ----

[[gnu::always_inline]] __attribute__((target("avx2,fma"))) inline __m256i
luma_places8(__m256 m, const luma_wide_rule &k, __m256 xh, __m256 yh, __m256 wf)
{
    constexpr int down = _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC;
    const __m256 b = _mm256_round_ps(_mm256_fmadd_ps(m, _mm256_set1_ps(k.slope), _mm256_set1_ps(k.base)), down);
    const __m256 r0 = _mm256_rcp_ps(b);
    const __m256 r = _mm256_fmadd_ps(r0, _mm256_fnmadd_ps(b, r0, _mm256_set1_ps(1.0f)), r0);
    const __m256 qx = _mm256_round_ps(_mm256_mul_ps(xh, r), down);
    const __m256 qy = _mm256_round_ps(_mm256_mul_ps(yh, r), down);
    return _mm256_cvttps_epi32(_mm256_mul_ps(_mm256_fmadd_ps(qy, wf, qx), b));
}

// As luma_row_avx512, count a multiple of eight.
template <bool gather>
__attribute__((target("avx2,fma"))) void luma_row_avx2(const uint32_t *frame, size_t w, int32_t y, uint32_t *out,
                                                       posteffects_luma_pixel_rule rule, int32_t count)
{
    const uint32_t *in = frame + (size_t)y * w;
    const auto *base = reinterpret_cast<const int *>(frame);
    const __m256 wf = _mm256_set1_ps((float)w), yh = _mm256_set1_ps((float)y + 0.5f);
    const __m256 step = _mm256_set1_ps(8.0f);
    __m256 xh = _mm256_set_ps(7.5f, 6.5f, 5.5f, 4.5f, 3.5f, 2.5f, 1.5f, 0.5f);
    const bool per_byte = rule.type >= 2;
    const luma_wide_rule k = luma_wide_rule_of(rule, per_byte ? 255 : 767);
    const __m256i colours = _mm256_set1_epi32(0x00010101), pairs = _mm256_set1_epi16(1);
    const __m256i byte = _mm256_set1_epi32(255);
    alignas(32) uint32_t at[3][luma_stretch];
    for (int32_t x0 = 0; x0 < count; x0 += luma_stretch) {
        const int32_t n = std::min(luma_stretch, count - x0);
        for (int32_t i = 0; i < n; i += 8, xh = _mm256_add_ps(xh, step)) {
            const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(in + x0 + i));
            auto *o = reinterpret_cast<__m256i *>(out + x0 + i);
            if (!per_byte) {
                const __m256 sum = _mm256_cvtepi32_ps(_mm256_madd_epi16(_mm256_maddubs_epi16(p, colours), pairs));
                const __m256i places = luma_places8(sum, k, xh, yh, wf);
                if (gather)
                    _mm256_storeu_si256(o, _mm256_i32gather_epi32(base, places, 4));
                else
                    _mm256_store_si256(reinterpret_cast<__m256i *>(at[0] + i), places);
                continue;
            }
            // The fourth byte of `out` stays.
            __m256i r = gather ? _mm256_and_si256(_mm256_loadu_si256(o), _mm256_set1_epi32((int)0xFF000000u))
                               : _mm256_setzero_si256();
            for (int c = 0; c < 3; c++) {
                const __m256 v = _mm256_cvtepi32_ps(_mm256_and_si256(_mm256_srli_epi32(p, 8 * c), byte));
                const __m256i places = luma_places8(v, k, xh, yh, wf);
                if (gather)
                    r = _mm256_or_si256(r, _mm256_and_si256(_mm256_i32gather_epi32(base, places, 4),
                                                            _mm256_slli_epi32(byte, 8 * c)));
                else
                    _mm256_store_si256(reinterpret_cast<__m256i *>(at[c] + i), places);
            }
            if (gather)
                _mm256_storeu_si256(o, r);
        }
        if (!gather)
            luma_fetch(frame, out + x0, at, n, per_byte);
    }
}

// A row of the clone `wide` picks, fetching one by one or by gather.
void luma_row_clone(bool wide, bool gather, const uint32_t *frame, size_t w, int32_t y, uint32_t *out,
                    posteffects_luma_pixel_rule rule, int32_t count)
{
    if (wide)
        (gather ? luma_row_avx512<true> : luma_row_avx512<false>)(frame, w, y, out, rule, count);
    else
        (gather ? luma_row_avx2<true> : luma_row_avx2<false>)(frame, w, y, out, rule, count);
}

// The faster fetch for the clone `wide`, over the last rows of a 128 x 72
// frame of scattered bytes whose blocks reach up to 65 rows back (light,
// level 64).
int luma_fetch_measured(bool wide)
{
    constexpr int32_t w = 128, h = 72;
    std::vector<uint32_t> frame((size_t)w * h), out((size_t)w);
    uint32_t seed = 777;
    for (uint32_t &p : frame)
        p = seed = seed * 1103515245u + 12345u;
    auto rows = [&](bool gather) {
        for (int32_t y = h - 8; y < h; y++)
            luma_row_clone(wide, gather, frame.data(), w, y, out.data(), {64, 0}, w);
    };
    return gfx_second_faster([&] { rows(false); }, [&] { rows(true); }) ? posteffects_luma_pixel_gathers
                                                                         : posteffects_luma_pixel_loads;
}
#endif

} // namespace

std::atomic<int> posteffects_luma_pixel_fetch{posteffects_luma_pixel_unmeasured};

void posteffects_luma_pixel_row(const uint32_t *frame, size_t w, int32_t y, uint32_t *out,
                                posteffects_luma_pixel_rule rule)
{
    int32_t done = 0;
#if defined(__x86_64__)
    const int32_t isa = gfx_isa();
    const int32_t side = std::max((int32_t)std::min(w, (size_t)INT32_MAX), y + 1);
    if (isa >= gfx_isa_avx2 && (size_t)(y + 1) * w <= luma_exact_place && side < luma_avx2_side) {
        const bool wide = isa >= gfx_isa_avx512 && side < luma_avx512_side;
        int fetch = posteffects_luma_pixel_fetch.load(std::memory_order_relaxed);
        if (fetch == posteffects_luma_pixel_unmeasured) {
            // Rows that come here together each measure; any answer will do.
            fetch = luma_fetch_measured(wide);
            posteffects_luma_pixel_fetch.store(fetch, std::memory_order_relaxed);
        }
        done = (int32_t)w / (wide ? 16 : 8) * (wide ? 16 : 8);
        luma_row_clone(wide, fetch == posteffects_luma_pixel_gathers, frame, w, y, out, rule, done);
    }
#endif
    // The last pixels short of a vector step, and every pixel of a row
    // the clones do not take.
    if (done < (int32_t)w)
        luma_row_portable(frame, w, y, out, rule, done, (int32_t)w - done);
}
