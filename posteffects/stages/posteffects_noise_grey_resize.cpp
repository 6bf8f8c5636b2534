// The Lanczos resize of a grey picture (b&w NOISE's noise area): the three
// colour bytes of every pixel are equal and the fourth is one value
// throughout, so one plane carries the picture. The sums, roundings and
// saturations per byte are the four-byte resampler's (posteffects_zoom.cpp),
// so the bytes are its bytes: the weights sum to exactly one, which keeps
// the constant fourth byte as it is. The passes have SSE2 forms and
// AVX-512 clones, the horizontal one and the plane's vertical one AVX2
// clones too (picked through gfx_isa_pick); the clones add the same
// products in 32 bits, so every level gives the same bytes.
// The noise's own rectangle is read as that plane: its rows of bytes are
// gathered from the noise texture, without a picture being made of them.
//
// Threads: any thread; rows run in parallel. Tables and line buffers are
// the calling thread's own.
#include "posteffects/posteffects_blend.h"
#include "posteffects/posteffects_resize.h"
#include "posteffects/stages/posteffects_noise_rows.h"

#include "core/rows.h"
#include "gfxlib/gfx_isa.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace {

constexpr int32_t lobes = posteffects_lanczos_lobes;
constexpr int32_t taps = posteffects_lanczos_taps;
constexpr int32_t mid_shift = posteffects_lanczos_mid_shift;
constexpr int32_t out_shift = posteffects_lanczos_out_shift;
// The AVX-512 pass loads 32 lanes from the first tap of a block of 16
// output pixels (the SSE2 pass, eight from each pixel's first tap).
constexpr int32_t line_slack = 32;
constexpr int32_t block = 16;
// The AVX2 pass's group of output pixels, and the bytes of a half's
// shuffle.
constexpr int32_t quad = 8, quad_lanes = 16;

struct grey_cache {
    int32_t src_w = -1, dst_w = -1, src_h = -1, dst_h = -1;
    std::vector<int32_t> x_first; // first tap's sample in the padded line
    std::vector<int16_t> x_weights; // per position the six weights and two zeros
    std::vector<int32_t> y_first;
    std::vector<int16_t> y_weights;
    std::vector<int16_t> lines; // one padded line per team thread
    std::vector<uint32_t> outs; // one output row per team thread, with no store
    std::vector<uint8_t> plane; // the rows of a plane scattered in the texture, gathered
    // Per block of 16 output pixels, for the AVX-512 pass: the line place
    // of its first pixel's first tap; 32 lanes, at 2i and 2i + 1 the
    // places of output pixel i's first two taps from there; three vectors
    // of 16 weight pairs (taps 0-1, 2-3, 4-5). Zero past the row's end.
    std::vector<int32_t> x_base;
    std::vector<int16_t> x_lanes;
    std::vector<int32_t> x_pairs;
    bool blocks_fit = false; // every block's taps within the 32 lanes it loads
    // Per group of 8 output pixels, for the AVX2 pass: the line places
    // the two halves of a register load eight lanes from (the first taps
    // of pixels 0 and 4), the byte shuffle that puts each pixel's first
    // pair of taps in its dword (the next pairs lie 4 and 8 bytes on), and
    // three vectors of 8 weight pairs. quad_fit[g] says whether each half's
    // four pixels take their taps from its eight lanes.
    std::vector<int32_t> quad_base;
    std::vector<uint8_t> quad_shuffle;
    std::vector<int32_t> quad_pairs;
    std::vector<uint8_t> quad_fit;
};

thread_local grey_cache grey_buffers;

// Weights 2p and 2p + 1 of `w` as one dword, the first in the low half,
// the int16 pair pmaddwd weighs a pair of taps by.
inline int32_t grey_weight_pair(const int16_t *w, int p)
{
    return (int32_t)((uint32_t)(uint16_t)w[2 * p] | (uint32_t)(uint16_t)w[2 * p + 1] << 16);
}

void grey_build_x(grey_cache &c, int32_t src_w, int32_t dst_w)
{
    c.x_first.resize((size_t)dst_w);
    c.x_weights.assign((size_t)dst_w * 8, 0);
    for (int32_t x = 0; x < dst_w; x++) {
        int32_t j0;
        posteffects_lanczos_taps_at(x, src_w, dst_w, &j0, &c.x_weights[(size_t)x * 8]);
        c.x_first[x] = j0 + lobes;
    }
    const int32_t blocks = (dst_w + block - 1) / block;
    c.x_base.assign((size_t)blocks, 0);
    c.x_lanes.assign((size_t)blocks * 2 * block, 0);
    c.x_pairs.assign((size_t)blocks * 3 * block, 0);
    c.blocks_fit = true;
    for (int32_t b = 0; b < blocks; b++) {
        const int32_t base = c.x_first[(size_t)b * block];
        c.x_base[b] = base;
        for (int32_t i = 0; i < block && b * block + i < dst_w; i++) {
            const int32_t x = b * block + i, from = c.x_first[x] - base;
            if (from + taps > 2 * block)
                c.blocks_fit = false;
            c.x_lanes[(size_t)b * 2 * block + 2 * i] = (int16_t)from;
            c.x_lanes[(size_t)b * 2 * block + 2 * i + 1] = (int16_t)(from + 1);
            const int16_t *w = &c.x_weights[(size_t)x * 8];
            for (int p = 0; p < 3; p++)
                c.x_pairs[(size_t)b * 3 * block + p * block + i] = grey_weight_pair(w, p);
        }
    }
    const int32_t groups = dst_w / quad;
    c.quad_base.assign((size_t)groups * 2, 0);
    c.quad_shuffle.assign((size_t)groups * 2 * quad_lanes, 0);
    c.quad_pairs.assign((size_t)groups * 3 * quad, 0);
    c.quad_fit.assign((size_t)groups, 1);
    for (int32_t g = 0; g < groups; g++)
        for (int32_t half = 0; half < 2; half++) {
            const int32_t first = g * quad + half * quad / 2, base = c.x_first[first];
            c.quad_base[(size_t)g * 2 + half] = base;
            for (int32_t i = 0; i < quad / 2; i++) {
                const int32_t x = first + i, from = c.x_first[x] - base;
                // The last pair's high byte is lane 2 from + 11 of the 16.
                if (from < 0 || 2 * from + 11 > 15) {
                    c.quad_fit[g] = 0;
                    continue;
                }
                uint8_t *shuffle = &c.quad_shuffle[((size_t)g * 2 + half) * quad_lanes + 4 * i];
                for (int b = 0; b < 4; b++)
                    shuffle[b] = (uint8_t)(2 * from + b);
                const int16_t *w = &c.x_weights[(size_t)x * 8];
                for (int p = 0; p < 3; p++)
                    c.quad_pairs[(size_t)g * 3 * quad + p * quad + half * quad / 2 + i] = grey_weight_pair(w, p);
            }
        }
    c.src_w = src_w, c.dst_w = dst_w;
}

void grey_build_y(grey_cache &c, int32_t src_h, int32_t dst_h)
{
    posteffects_lanczos_rows(c.y_first, c.y_weights, src_h, dst_h);
    c.src_h = src_h, c.dst_h = dst_h;
}

// Pixels i..n-1 of the vertical pass, one at a time; each row's bytes
// `step` apart (4 in a picture, 1 in a plane).
void grey_vertical_tail(const uint8_t *const rows[taps], const int16_t *w, int16_t *out, int32_t i, int32_t n,
                        size_t step = 4)
{
    for (; i < n; i++) {
        int32_t s = 1 << (mid_shift - 1);
        for (int k = 0; k < taps; k++)
            s += w[k] * rows[k][(size_t)i * step];
        out[i] = (int16_t)(s >> mid_shift);
    }
}

// The int16 pairs of eight pixels for pmaddwd: row a's byte in the low
// half of each dword, row b's in the high; `step` 4 takes the first byte
// of each pixel of a picture, 1 each byte of a plane.
template <size_t step>
[[gnu::always_inline]] inline void grey_pairs(const uint8_t *a, const uint8_t *b, __m128i &p0, __m128i &p1)
{
    if constexpr (step == 4) {
        const __m128i low = _mm_set1_epi32(0xff);
        const __m128i a0 = _mm_loadu_si128((const __m128i *)a), a1 = _mm_loadu_si128((const __m128i *)(a + 16));
        const __m128i b0 = _mm_loadu_si128((const __m128i *)b), b1 = _mm_loadu_si128((const __m128i *)(b + 16));
        p0 = _mm_or_si128(_mm_and_si128(a0, low), _mm_slli_epi32(_mm_and_si128(b0, low), 16));
        p1 = _mm_or_si128(_mm_and_si128(a1, low), _mm_slli_epi32(_mm_and_si128(b1, low), 16));
    } else {
        const __m128i zero = _mm_setzero_si128();
        const __m128i ab = _mm_unpacklo_epi8(_mm_loadl_epi64((const __m128i *)a), _mm_loadl_epi64((const __m128i *)b));
        p0 = _mm_unpacklo_epi8(ab, zero), p1 = _mm_unpackhi_epi8(ab, zero);
    }
}

// The first byte of n pixels down the six rows (each byte, for a plane),
// weighted, with six fraction bits. Two rows' bytes sit in one dword as an
// int16 pair, so one pmaddwd weighs four pixels of both.
template <size_t step>
void grey_vertical_rows(const uint8_t *const rows[taps], const int16_t *w, int16_t *out, int32_t n)
{
    const __m128i half = _mm_set1_epi32(1 << (mid_shift - 1));
    __m128i wp[3];
    for (int p = 0; p < 3; p++)
        wp[p] = _mm_set1_epi32(grey_weight_pair(w, p));
    int32_t i = 0;
    for (; i + 8 <= n; i += 8) {
        __m128i acc0 = half, acc1 = half;
        for (int p = 0; p < 3; p++) {
            __m128i p0, p1;
            grey_pairs<step>(rows[2 * p] + (size_t)i * step, rows[2 * p + 1] + (size_t)i * step, p0, p1);
            acc0 = _mm_add_epi32(acc0, _mm_madd_epi16(p0, wp[p]));
            acc1 = _mm_add_epi32(acc1, _mm_madd_epi16(p1, wp[p]));
        }
        acc0 = _mm_srai_epi32(acc0, mid_shift), acc1 = _mm_srai_epi32(acc1, mid_shift);
        _mm_storeu_si128((__m128i *)(out + i), _mm_packs_epi32(acc0, acc1));
    }
    grey_vertical_tail(rows, w, out, i, n, step);
}

void grey_vertical(const uint8_t *const rows[taps], const int16_t *w, int16_t *out, int32_t n)
{
    grey_vertical_rows<4>(rows, w, out, n);
}

void grey_vertical_plane(const uint8_t *const rows[taps], const int16_t *w, int16_t *out, int32_t n)
{
    grey_vertical_rows<1>(rows, w, out, n);
}

// Saturated to int16 and then to a byte, as the four-byte resize does.
// Each of the four sums (with the rounding and shift still to come) made
// a grey pixel under `top`.
[[gnu::always_inline]] inline __m128i grey_pixels4(__m128i sums, __m128i top)
{
    const __m128i zero = _mm_setzero_si128();
    sums = _mm_srai_epi32(_mm_add_epi32(sums, _mm_set1_epi32(1 << (out_shift - 1))), out_shift);
    const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(sums, sums), zero);
    const __m128i g = _mm_unpacklo_epi16(_mm_unpacklo_epi8(bytes, zero), zero);
    return _mm_or_si128(_mm_or_si128(g, _mm_slli_epi32(g, 8)), _mm_or_si128(_mm_slli_epi32(g, 16), top));
}

// Output pixels x.. of the row into to[0..], four at a time: one pmaddwd
// each over its eight lanes (the last two weigh zero), the four sums
// gathered by transposing.
inline void grey_horizontal_from(const int16_t *line, const grey_cache &c, uint32_t *to, int32_t x, int32_t dst_w,
                                 uint32_t fourth)
{
    const __m128i top = _mm_set1_epi32((int32_t)fourth);
    auto taps_of = [&](int32_t at) {
        return _mm_madd_epi16(_mm_loadu_si128((const __m128i *)(line + c.x_first[at])),
                              _mm_loadu_si128((const __m128i *)&c.x_weights[(size_t)at * 8]));
    };
    for (; x + 4 <= dst_w; x += 4, to += 4) {
        const __m128i m0 = taps_of(x), m1 = taps_of(x + 1), m2 = taps_of(x + 2), m3 = taps_of(x + 3);
        const __m128i s01 = _mm_add_epi32(_mm_unpacklo_epi32(m0, m1), _mm_unpackhi_epi32(m0, m1));
        const __m128i s23 = _mm_add_epi32(_mm_unpacklo_epi32(m2, m3), _mm_unpackhi_epi32(m2, m3));
        const __m128i sums = _mm_add_epi32(_mm_unpacklo_epi64(s01, s23), _mm_unpackhi_epi64(s01, s23));
        _mm_storeu_si128((__m128i *)to, grey_pixels4(sums, top));
    }
    for (; x < dst_w; x++) {
        const __m128i m = taps_of(x);
        const __m128i s = _mm_add_epi32(m, _mm_srli_si128(m, 8));
        *to++ = (uint32_t)_mm_cvtsi128_si32(grey_pixels4(_mm_add_epi32(s, _mm_srli_si128(s, 4)), top));
    }
}

// The row's output pixels; with a frame row, it is then cross-faded toward
// the new row at `fade`.
void grey_horizontal(const int16_t *line, const grey_cache &c, uint32_t *out, int32_t dst_w, uint32_t fourth,
                     uint32_t *frame, int32_t fade)
{
    grey_horizontal_from(line, c, out, 0, dst_w, fourth);
    if (frame)
        posteffects_lerp_bytes(reinterpret_cast<uint8_t *>(frame), reinterpret_cast<const uint8_t *>(out),
                               (size_t)dst_w * 4, fade);
}

#if defined(__x86_64__)
// As grey_vertical_plane, sixteen bytes a step: each row's bytes paired
// with the next row's and widened to words, one pmaddwd for eight pixels
// of both rows, and the two halves' sums packed back in order.
__attribute__((target("avx2"))) void grey_vertical_plane_avx2(const uint8_t *const rows[taps], const int16_t *w,
                                                             int16_t *out, int32_t n)
{
    const __m256i half = _mm256_set1_epi32(1 << (mid_shift - 1));
    __m256i wp[3];
    for (int p = 0; p < 3; p++)
        wp[p] = _mm256_set1_epi32(grey_weight_pair(w, p));
    int32_t i = 0;
    for (; i + 16 <= n; i += 16) {
        __m256i lo = half, hi = half;
        for (int p = 0; p < 3; p++) {
            const __m128i a = _mm_loadu_si128((const __m128i *)(rows[2 * p] + i));
            const __m128i b = _mm_loadu_si128((const __m128i *)(rows[2 * p + 1] + i));
            lo = _mm256_add_epi32(lo, _mm256_madd_epi16(_mm256_cvtepu8_epi16(_mm_unpacklo_epi8(a, b)), wp[p]));
            hi = _mm256_add_epi32(hi, _mm256_madd_epi16(_mm256_cvtepu8_epi16(_mm_unpackhi_epi8(a, b)), wp[p]));
        }
        const __m256i words =
            _mm256_packs_epi32(_mm256_srai_epi32(lo, mid_shift), _mm256_srai_epi32(hi, mid_shift));
        _mm256_storeu_si256((__m256i *)(out + i), _mm256_permute4x64_epi64(words, 0xD8));
    }
    grey_vertical_tail(rows, w, out, i, n, 1);
}

// Eight pixels of the frame faded toward grey g (one per dword), as
// posteffects_lerp_bytes does: (v (256 - w) + t w) >> 8 in 16 bits, which
// never passes 255 * 256. t w is the same for a pixel's three colour
// bytes, so it is worked out once a pixel (gw, g w in each dword's low
// word) and spread over the bytes' words by a shuffle; the fourth byte's
// f w is one constant (fw, in the fourth byte's words). The frame's halves
// are unpacked and packed back within each 128-bit lane.
[[gnu::always_inline]] __attribute__((target("avx2"))) inline __m256i grey_fade8(__m256i v, __m256i gw, __m256i fw,
                                                                                 __m256i wv)
{
    const __m256i lo_words = _mm256_setr_epi8(0, 1, 0, 1, 0, 1, -1, -1, 4, 5, 4, 5, 4, 5, -1, -1, 0, 1, 0, 1, 0, 1,
                                              -1, -1, 4, 5, 4, 5, 4, 5, -1, -1);
    const __m256i hi_words = _mm256_setr_epi8(8, 9, 8, 9, 8, 9, -1, -1, 12, 13, 12, 13, 12, 13, -1, -1, 8, 9, 8, 9,
                                              8, 9, -1, -1, 12, 13, 12, 13, 12, 13, -1, -1);
    const __m256i zero = _mm256_setzero_si256();
    const __m256i lo = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(v, zero), wv),
                                        _mm256_or_si256(_mm256_shuffle_epi8(gw, lo_words), fw));
    const __m256i hi = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(v, zero), wv),
                                        _mm256_or_si256(_mm256_shuffle_epi8(gw, hi_words), fw));
    return _mm256_packus_epi16(_mm256_srli_epi16(lo, 8), _mm256_srli_epi16(hi, 8));
}

// As grey_horizontal, eight output pixels a step. Where each half's four
// pixels take their taps from eight lanes (an upscale by 1.5 or more, and
// most groups of one by less), each half of a register loads those lanes
// and three byte shuffles put every pixel's pairs of taps in its dword,
// one pmaddwd a pair. Elsewhere two pixels' eight taps go in the halves of
// one register (their weights side by side), one pmaddwd for both, and
// three rounds of pairwise adds leave pixels 0, 2, 4, 6 in the low half
// and 1, 3, 5, 7 in the high, put in order by one permute. The 32-bit sums
// are the same either way. Clamping to 0..255 is what packssdw and then
// packuswb give; a byte shuffle spreads the grey over three bytes under
// the fourth. A frame row is faded toward the new pixels while they are in
// registers; with no `out` (the frame alone wanted) the pixels themselves
// are not stored.
__attribute__((target("avx2"))) void grey_horizontal_avx2(const int16_t *line, const grey_cache &c, uint32_t *out,
                                                         int32_t dst_w, uint32_t fourth, uint32_t *frame,
                                                         int32_t fade)
{
    const __m256i round = _mm256_set1_epi32(1 << (out_shift - 1)), zero = _mm256_setzero_si256();
    const __m256i most = _mm256_set1_epi32(255), top = _mm256_set1_epi32((int32_t)fourth);
    const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    const __m256i spread = _mm256_setr_epi8(0, 0, 0, -1, 4, 4, 4, -1, 8, 8, 8, -1, 12, 12, 12, -1, 0, 0, 0, -1, 4, 4,
                                            4, -1, 8, 8, 8, -1, 12, 12, 12, -1);
    const int32_t w = std::max(fade, 0);
    const __m256i wt = _mm256_set1_epi16((int16_t)w), wv = _mm256_set1_epi16((int16_t)(256 - w));
    const __m256i fw = _mm256_set1_epi64x((int64_t)((uint64_t)((fourth >> 24) * (uint32_t)w) << 48));
    auto pair_of = [&](int32_t x) __attribute__((target("avx2"))) {
        const __m256i taps = _mm256_inserti128_si256(
            _mm256_castsi128_si256(_mm_loadu_si128((const __m128i *)(line + c.x_first[x]))),
            _mm_loadu_si128((const __m128i *)(line + c.x_first[x + 1])), 1);
        return _mm256_madd_epi16(taps, _mm256_loadu_si256((const __m256i *)&c.x_weights[(size_t)x * 8]));
    };
    const __m256i four = _mm256_set1_epi8(4), eight = _mm256_set1_epi8(8);
    int32_t x = 0;
    for (int32_t q = 0; x + 8 <= dst_w; x += 8, q++) {
        __m256i s;
        if (c.quad_fit[q]) {
            // Each half's four pixels from the eight lanes it loads.
            const int32_t *base = &c.quad_base[(size_t)q * 2];
            const __m256i v = _mm256_inserti128_si256(
                _mm256_castsi128_si256(_mm_loadu_si128((const __m128i *)(line + base[0]))),
                _mm_loadu_si128((const __m128i *)(line + base[1])), 1);
            const __m256i at = _mm256_loadu_si256((const __m256i *)&c.quad_shuffle[(size_t)q * 2 * quad_lanes]);
            const auto *wp = (const __m256i *)&c.quad_pairs[(size_t)q * 3 * quad];
            s = _mm256_madd_epi16(_mm256_shuffle_epi8(v, at), _mm256_loadu_si256(wp));
            s = _mm256_add_epi32(s, _mm256_madd_epi16(_mm256_shuffle_epi8(v, _mm256_add_epi8(at, four)),
                                                      _mm256_loadu_si256(wp + 1)));
            s = _mm256_add_epi32(s, _mm256_madd_epi16(_mm256_shuffle_epi8(v, _mm256_add_epi8(at, eight)),
                                                      _mm256_loadu_si256(wp + 2)));
        } else {
            const __m256i evens = _mm256_hadd_epi32(pair_of(x), pair_of(x + 2));
            const __m256i odds = _mm256_hadd_epi32(pair_of(x + 4), pair_of(x + 6));
            s = _mm256_permutevar8x32_epi32(_mm256_hadd_epi32(evens, odds), order);
        }
        s = _mm256_srai_epi32(_mm256_add_epi32(s, round), out_shift);
        const __m256i g = _mm256_min_epi32(_mm256_max_epi32(s, zero), most);
        if (out)
            _mm256_storeu_si256((__m256i *)(out + x), _mm256_or_si256(_mm256_shuffle_epi8(g, spread), top));
        if (frame) {
            // g * fade stays below 2^16, so the low word holds it.
            auto *f = (__m256i *)(frame + x);
            _mm256_storeu_si256(f, grey_fade8(_mm256_loadu_si256(f), _mm256_mullo_epi16(g, wt), fw, wv));
        }
    }
    if (x == dst_w)
        return;
    // The last pixels short of a step.
    uint32_t tail[8];
    uint32_t *to = out ? out + x : tail;
    grey_horizontal_from(line, c, to, x, dst_w, fourth);
    if (frame)
        posteffects_lerp_bytes(reinterpret_cast<uint8_t *>(frame + x), reinterpret_cast<const uint8_t *>(to),
                               (size_t)(dst_w - x) * 4, fade);
}

// All sixteen lanes: the zero-masked forms of the shifts, clamps and
// narrowing below, because GCC 12's plain forms warn about the undefined
// register they pass through.
constexpr __mmask16 all16 = 0xFFFF;

// The vertical pass sixteen pixels at a time (as grey_vertical_rows);
// vpmovsdw saturates to int16 as packssdw does.
template <size_t step>
GFX_AVX512 inline void grey_vertical_rows_avx512(const uint8_t *const rows[taps], const int16_t *w, int16_t *out,
                                                 int32_t n)
{
    const __m512i low = _mm512_set1_epi32(0x00FF00FF), half = _mm512_set1_epi32(1 << (mid_shift - 1));
    __m512i wp[3];
    for (int p = 0; p < 3; p++)
        wp[p] = _mm512_set1_epi32(grey_weight_pair(w, p));
    int32_t i = 0;
    if constexpr (step == 1) {
        // A plane 32 bytes at a time: each row's bytes widened to words
        // (32 lanes), the two rows' words interleaved into pairs within
        // each 128-bit lane, and the two halves' sums packed back in order.
        for (; i + 32 <= n; i += 32) {
            __m512i lo = half, hi = half;
            for (int p = 0; p < 3; p++) {
                const __m512i a = _mm512_cvtepu8_epi16(_mm256_loadu_si256((const __m256i *)(rows[2 * p] + i)));
                const __m512i b = _mm512_cvtepu8_epi16(_mm256_loadu_si256((const __m256i *)(rows[2 * p + 1] + i)));
                lo = _mm512_add_epi32(lo, _mm512_madd_epi16(_mm512_unpacklo_epi16(a, b), wp[p]));
                hi = _mm512_add_epi32(hi, _mm512_madd_epi16(_mm512_unpackhi_epi16(a, b), wp[p]));
            }
            _mm512_storeu_si512(out + i, _mm512_packs_epi32(_mm512_maskz_srai_epi32(all16, lo, mid_shift),
                                                            _mm512_maskz_srai_epi32(all16, hi, mid_shift)));
        }
    }
    for (; i + 16 <= n; i += 16) {
        __m512i acc = half;
        for (int p = 0; p < 3; p++) {
            const uint8_t *a = rows[2 * p] + (size_t)i * step, *b = rows[2 * p + 1] + (size_t)i * step;
            __m512i pair;
            if constexpr (step == 4) {
                // a's first byte in the low half of each dword, b's in the high.
                pair = _mm512_and_si512(
                    _mm512_mask_blend_epi16(0xAAAAAAAAu, _mm512_loadu_si512(a), _mm512_bslli_epi128(_mm512_loadu_si512(b), 2)),
                    low);
            } else {
                const __m128i av = _mm_loadu_si128((const __m128i *)a), bv = _mm_loadu_si128((const __m128i *)b);
                pair = _mm512_cvtepu8_epi16(_mm256_set_m128i(_mm_unpackhi_epi8(av, bv), _mm_unpacklo_epi8(av, bv)));
            }
            acc = _mm512_add_epi32(acc, _mm512_madd_epi16(pair, wp[p]));
        }
        _mm256_storeu_si256((__m256i *)(out + i), _mm512_maskz_cvtsepi32_epi16(all16, _mm512_maskz_srai_epi32(all16, acc, mid_shift)));
    }
    grey_vertical_tail(rows, w, out, i, n, step);
}

GFX_AVX512 void grey_vertical_avx512(const uint8_t *const rows[taps], const int16_t *w, int16_t *out, int32_t n)
{
    grey_vertical_rows_avx512<4>(rows, w, out, n);
}

GFX_AVX512 void grey_vertical_plane_avx512(const uint8_t *const rows[taps], const int16_t *w, int16_t *out, int32_t n)
{
    grey_vertical_rows_avx512<1>(rows, w, out, n);
}

// Sixteen pixels of the frame faded toward grey g (one per dword, each
// g * w already in its low word, gw) and the fourth byte's f * w (fw), as
// posteffects_lerp_bytes does: (v * wv + t * w) >> 8 in 16 bits. t * w
// is the same for a pixel's three colour bytes, so it is worked out once
// a pixel and spread over the bytes' words by a permute; the frame's
// halves are unpacked and packed back within each 128-bit lane.
GFX_AVX512 inline __m512i grey_fade16(__m512i v, __m512i gw, __m512i fw, __m512i wv, __m512i lo_words,
                                      __m512i hi_words)
{
    constexpr __mmask32 colours = 0x77777777u;
    const __m512i zero = _mm512_setzero_si512();
    const __m512i lo = _mm512_add_epi16(_mm512_mullo_epi16(_mm512_unpacklo_epi8(v, zero), wv),
                                        _mm512_mask_permutexvar_epi16(fw, colours, lo_words, gw));
    const __m512i hi = _mm512_add_epi16(_mm512_mullo_epi16(_mm512_unpackhi_epi8(v, zero), wv),
                                        _mm512_mask_permutexvar_epi16(fw, colours, hi_words, gw));
    return _mm512_packus_epi16(_mm512_maskz_srli_epi16(~0u, lo, 8), _mm512_maskz_srli_epi16(~0u, hi, 8));
}

// The word of gw each 16-bit lane of the frame's low (half 0) or high
// (half 1) unpacked bytes takes: lane k of 128 bits holds pixels 4k..4k+3,
// its low half the bytes of 4k and 4k + 1, its high half of 4k + 2 and
// 4k + 3; pixel p's g * w is word 2p.
GFX_AVX512 inline __m512i grey_fade_words(int half)
{
    alignas(64) uint16_t words[32];
    for (int j = 0; j < 32; j++) {
        const int lane = j / 8, pixel = 4 * lane + 2 * half + (j % 8) / 4;
        words[j] = (uint16_t)(2 * pixel);
    }
    return _mm512_load_si512(words);
}

// Sixteen output pixels a step: their taps lie within the 32 lanes loaded
// at the block's base, so three word permutes put each pixel's tap pairs
// in its dword for pmaddwd. Clamping to 0..255 is what packssdw and then
// packuswb give; a byte permute spreads the grey over three bytes under
// the fourth. A frame row is faded toward the new pixels in registers;
// with no `out` (the frame alone wanted) the pixels themselves are not
// made.
GFX_AVX512 void grey_horizontal_avx512(const int16_t *line, const grey_cache &c, uint32_t *out, int32_t dst_w,
                                       uint32_t fourth, uint32_t *frame, int32_t fade)
{
    const __m512i wt = _mm512_set1_epi16((int16_t)fade), wv = _mm512_set1_epi16((int16_t)(256 - fade));
    const __m512i fw = _mm512_set1_epi16((int16_t)((fourth >> 24) * (uint32_t)std::max(fade, 0)));
    const __m512i lo_words = grey_fade_words(0), hi_words = grey_fade_words(1);
    const __m512i round = _mm512_set1_epi32(1 << (out_shift - 1)), zero = _mm512_setzero_si512();
    const __m512i most = _mm512_set1_epi32(255), top = _mm512_set1_epi32((int32_t)fourth);
    const __m512i two = _mm512_set1_epi16(2), four = _mm512_set1_epi16(4);
    alignas(64) uint8_t spread_bytes[64];
    for (int i = 0; i < 64; i++)
        spread_bytes[i] = (uint8_t)(i & ~3);
    const __m512i spread = _mm512_load_si512(spread_bytes);
    for (int32_t b = 0, x = 0; x < dst_w; b++, x += block) {
        const __m512i v = _mm512_loadu_si512(line + c.x_base[b]);
        const __m512i at = _mm512_loadu_si512(&c.x_lanes[(size_t)b * 2 * block]);
        const int32_t *wp = &c.x_pairs[(size_t)b * 3 * block];
        __m512i s = _mm512_add_epi32(round, _mm512_madd_epi16(_mm512_permutexvar_epi16(at, v), _mm512_loadu_si512(wp)));
        s = _mm512_add_epi32(s, _mm512_madd_epi16(_mm512_permutexvar_epi16(_mm512_add_epi16(at, two), v),
                                                  _mm512_loadu_si512(wp + block)));
        s = _mm512_add_epi32(s, _mm512_madd_epi16(_mm512_permutexvar_epi16(_mm512_add_epi16(at, four), v),
                                                  _mm512_loadu_si512(wp + 2 * block)));
        s = _mm512_maskz_srai_epi32(all16, s, out_shift);
        const __m512i g = _mm512_maskz_min_epi32(all16, _mm512_maskz_max_epi32(all16, s, zero), most);
        const __mmask16 in_row = gfx_pixels16((size_t)(dst_w - x));
        if (out)
            _mm512_mask_storeu_epi32(out + x, in_row, _mm512_mask_permutexvar_epi8(top, 0x7777777777777777ull, spread, g));
        if (frame) {
            // g * fade stays below 2^16, so the low word holds it.
            const __m512i gw = _mm512_mullo_epi16(g, wt);
            _mm_prefetch(reinterpret_cast<const char *>(frame + x) + 2048, _MM_HINT_T0);
            _mm512_mask_storeu_epi32(
                frame + x, in_row,
                grey_fade16(_mm512_maskz_loadu_epi32(in_row, frame + x), gw, fw, wv, lo_words, hi_words));
        }
    }
}
#else
#define grey_vertical_avx512 grey_vertical
#define grey_vertical_plane_avx2 grey_vertical_plane
#define grey_vertical_plane_avx512 grey_vertical_plane
#endif

} // namespace

namespace {

// The resize itself, source row j at row_of(j), its bytes `step` apart.
// With no dst each new row goes into a row of the thread's own, for the
// frame's cross-fade only. The sizes have been checked.
template <typename RowOf>
bool grey_scale(RowOf row_of, size_t step, int32_t src_w, int32_t src_h, uint32_t fourth, uint32_t *dst,
                int32_t dst_w, int32_t dst_h, int32_t dst_stride, uint32_t *frame, int32_t fade)
{
    grey_cache &c = grey_buffers;
    const int32_t team = std::max(1, rows_team_size());
    const size_t line_len = posteffects_line_stride((size_t)(src_w + 2 * lobes + line_slack));
    try {
        if (c.src_w != src_w || c.dst_w != dst_w)
            grey_build_x(c, src_w, dst_w);
        if (c.src_h != src_h || c.dst_h != dst_h)
            grey_build_y(c, src_h, dst_h);
        if (c.lines.size() < line_len * team)
            c.lines.resize(line_len * team);
        if (!dst && c.outs.size() < (size_t)dst_w * team)
            c.outs.resize((size_t)dst_w * team);
    } catch (const std::bad_alloc &) {
        c.src_w = c.src_h = -1; // the tables may be half built
        return false;
    }
    const auto vertical = step == 1 ? gfx_isa_pick(grey_vertical_plane, grey_vertical_plane_avx2,
                                                   grey_vertical_plane_avx512)
                                    : gfx_isa_pick(grey_vertical, grey_vertical, grey_vertical_avx512);
#if defined(__x86_64__)
    const auto horizontal = gfx_isa_pick(grey_horizontal, grey_horizontal_avx2,
                                         c.blocks_fit ? grey_horizontal_avx512 : grey_horizontal_avx2);
#else
    const auto horizontal = grey_horizontal;
#endif
    uint8_t *dst_base = reinterpret_cast<uint8_t *>(dst);
    uint8_t *frame_base = reinterpret_cast<uint8_t *>(frame);
    const bool fading = frame && fade >= 0;
    const bool rowless = fading && horizontal != grey_horizontal;
    rows_for(0, dst_h, [&](int64_t y) {
        const size_t thread = (size_t)rows_thread_num();
        int16_t *line = &c.lines[line_len * thread];
        const uint8_t *rows[taps];
        for (int k = 0; k < taps; k++)
            rows[k] = row_of(std::clamp(c.y_first[y] + k, 0, src_h - 1));
        int16_t *body = line + lobes;
        vertical(rows, &c.y_weights[(size_t)y * taps], body, src_w);
        for (int k = 0; k < lobes; k++)
            line[k] = body[0], body[src_w + k] = body[src_w - 1];
        // The new row is still in cache: the frame fades toward it now.
        // With no store the AVX2 and AVX-512 passes fade without making
        // the row; the SSE2 pass fades from the row it made.
        uint32_t *out = dst_base ? reinterpret_cast<uint32_t *>(dst_base + (size_t)y * (size_t)dst_stride)
                        : rowless ? nullptr
                                  : &c.outs[(size_t)dst_w * thread];
        horizontal(line, c, out, dst_w, fourth,
                   fading ? reinterpret_cast<uint32_t *>(frame_base + (size_t)y * (size_t)dst_stride) : nullptr, fade);
    });
    return true;
}

} // namespace

bool posteffects_resize_lanczos_grey(const uint32_t *src, int32_t src_w, int32_t src_h, int32_t src_stride,
                                     uint32_t *dst, int32_t dst_w, int32_t dst_h, int32_t dst_stride)
{
    return posteffects_noise_grey_scale(src, src_w, src_h, src_stride, dst, dst_w, dst_h, dst_stride);
}

bool posteffects_noise_grey_scale(const uint32_t *src, int32_t src_w, int32_t src_h, int32_t src_stride, uint32_t *dst,
                                  int32_t dst_w, int32_t dst_h, int32_t dst_stride, uint32_t *frame, int32_t fade)
{
    if (posteffects_lanczos_refused(src, src_w, src_h, src_stride) ||
        posteffects_lanczos_refused(dst, dst_w, dst_h, dst_stride))
        return false;
    const uint8_t *base = reinterpret_cast<const uint8_t *>(src);
    return grey_scale([&](int32_t j) { return base + (size_t)j * (size_t)src_stride; }, 4, src_w, src_h,
                      src[0] & 0xff000000u, dst, dst_w, dst_h, dst_stride, frame, fade);
}

bool posteffects_noise_grey_plane_scale(const uint8_t *plane, const int32_t *row_offsets, int32_t src_w,
                                        int32_t src_h, uint32_t *dst, int32_t dst_w, int32_t dst_h,
                                        int32_t dst_stride, uint32_t *frame, int32_t fade)
{
    // The plane's sizes are held to the picture's limits: a grey picture
    // of the same rows would be refused alike. With no store the frame
    // takes its place.
    if (!dst && fade < 0)
        return false;
    if (!row_offsets || posteffects_lanczos_refused(plane, src_w, src_h, 4 * src_w) ||
        posteffects_lanczos_refused(dst ? dst : frame, dst_w, dst_h, dst_stride))
        return false;
    // The rows, scattered over the texture, are first gathered into one
    // plane of the calling thread's, rows in parallel: the resize reads
    // each row for six output rows, on whichever threads have those, and
    // the gathered plane serves them from the caches (on eight threads the
    // stage took a quarter less time so; on one the same).
    grey_cache &c = grey_buffers;
    try {
        if (c.plane.size() < (size_t)src_w * src_h)
            c.plane.resize((size_t)src_w * src_h);
    } catch (const std::bad_alloc &) {
        return false;
    }
    uint8_t *rows = c.plane.data();
    const size_t w = (size_t)src_w;
    rows_for(0, src_h, [&](int64_t j) { memcpy(rows + (size_t)j * w, plane + row_offsets[j], w); });
    return grey_scale([&](int32_t j) { return static_cast<const uint8_t *>(rows) + (size_t)j * w; }, 1, src_w, src_h,
                      0u, dst, dst_w, dst_h, dst_stride, frame, fade);
}
