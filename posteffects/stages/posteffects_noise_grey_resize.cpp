// The Lanczos resize of a grey picture (b&w NOISE's noise area): the three
// colour bytes of every pixel are equal and the fourth is one value
// throughout, so one plane carries the picture. The sums, roundings and
// saturations per byte are the four-byte resampler's (posteffects_zoom.cpp),
// so the bytes are its bytes: the weights sum to exactly one, which keeps
// the constant fourth byte as it is.
//
// Threads: any thread; rows run in parallel. Tables and line buffers are
// the calling thread's own.
#include "posteffects/posteffects_resize.h"

#include "core/rows.h"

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
// One eight-lane load per output pixel reads two lanes past its six taps.
constexpr int32_t line_slack = 2;

struct grey_cache {
    int32_t src_w = -1, dst_w = -1, src_h = -1, dst_h = -1;
    std::vector<int32_t> x_first; // first tap's sample in the padded line
    std::vector<int16_t> x_weights; // per position the six weights and two zeros
    std::vector<int32_t> y_first;
    std::vector<int16_t> y_weights;
    std::vector<int16_t> lines; // one padded line per team thread
};

thread_local grey_cache grey_buffers;

void grey_build_x(grey_cache &c, int32_t src_w, int32_t dst_w)
{
    c.x_first.resize((size_t)dst_w);
    c.x_weights.assign((size_t)dst_w * 8, 0);
    for (int32_t x = 0; x < dst_w; x++) {
        int32_t j0;
        posteffects_lanczos_taps_at(x, src_w, dst_w, &j0, &c.x_weights[(size_t)x * 8]);
        c.x_first[x] = j0 + lobes;
    }
    c.src_w = src_w, c.dst_w = dst_w;
}

void grey_build_y(grey_cache &c, int32_t src_h, int32_t dst_h)
{
    posteffects_lanczos_rows(c.y_first, c.y_weights, src_h, dst_h);
    c.src_h = src_h, c.dst_h = dst_h;
}

// The first byte of n pixels down the six rows, weighted, with six
// fraction bits. Two rows' bytes sit in one dword as an int16 pair, so one
// pmaddwd weighs four pixels of both.
void grey_vertical(const uint8_t *const rows[taps], const int16_t *w, int16_t *out, int32_t n)
{
    const __m128i low = _mm_set1_epi32(0xff), half = _mm_set1_epi32(1 << (mid_shift - 1));
    __m128i wp[3];
    for (int p = 0; p < 3; p++)
        wp[p] = _mm_set1_epi32((int32_t)(uint16_t)w[2 * p] | (int32_t)((uint32_t)(uint16_t)w[2 * p + 1] << 16));
    int32_t i = 0;
    for (; i + 8 <= n; i += 8) {
        __m128i acc0 = half, acc1 = half;
        for (int p = 0; p < 3; p++) {
            const uint8_t *a = rows[2 * p] + (size_t)i * 4, *b = rows[2 * p + 1] + (size_t)i * 4;
            const __m128i a0 = _mm_loadu_si128((const __m128i *)a), a1 = _mm_loadu_si128((const __m128i *)(a + 16));
            const __m128i b0 = _mm_loadu_si128((const __m128i *)b), b1 = _mm_loadu_si128((const __m128i *)(b + 16));
            const __m128i p0 = _mm_or_si128(_mm_and_si128(a0, low), _mm_slli_epi32(_mm_and_si128(b0, low), 16));
            const __m128i p1 = _mm_or_si128(_mm_and_si128(a1, low), _mm_slli_epi32(_mm_and_si128(b1, low), 16));
            acc0 = _mm_add_epi32(acc0, _mm_madd_epi16(p0, wp[p]));
            acc1 = _mm_add_epi32(acc1, _mm_madd_epi16(p1, wp[p]));
        }
        acc0 = _mm_srai_epi32(acc0, mid_shift), acc1 = _mm_srai_epi32(acc1, mid_shift);
        _mm_storeu_si128((__m128i *)(out + i), _mm_packs_epi32(acc0, acc1));
    }
    for (; i < n; i++) {
        int32_t s = 1 << (mid_shift - 1);
        for (int k = 0; k < taps; k++)
            s += w[k] * rows[k][(size_t)i * 4];
        out[i] = (int16_t)(s >> mid_shift);
    }
}

// Four destination pixels at a time: one pmaddwd each over its eight
// lanes (the last two weigh zero), the four sums gathered by transposing.
void grey_horizontal(const int16_t *line, const grey_cache &c, uint32_t *out, int32_t dst_w, uint32_t fourth)
{
    const __m128i round = _mm_set1_epi32(1 << (out_shift - 1)), zero = _mm_setzero_si128();
    const __m128i top = _mm_set1_epi32((int32_t)fourth);
    auto taps_of = [&](int32_t x) {
        return _mm_madd_epi16(_mm_loadu_si128((const __m128i *)(line + c.x_first[x])),
                              _mm_loadu_si128((const __m128i *)&c.x_weights[(size_t)x * 8]));
    };
    // Saturated to int16 and then to a byte, as the four-byte resize does.
    auto grey = [&](__m128i sums) {
        sums = _mm_srai_epi32(_mm_add_epi32(sums, round), out_shift);
        const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(sums, sums), zero);
        const __m128i g = _mm_unpacklo_epi16(_mm_unpacklo_epi8(bytes, zero), zero);
        return _mm_or_si128(_mm_or_si128(g, _mm_slli_epi32(g, 8)), _mm_or_si128(_mm_slli_epi32(g, 16), top));
    };
    int32_t x = 0;
    for (; x + 4 <= dst_w; x += 4) {
        const __m128i m0 = taps_of(x), m1 = taps_of(x + 1), m2 = taps_of(x + 2), m3 = taps_of(x + 3);
        const __m128i s01 = _mm_add_epi32(_mm_unpacklo_epi32(m0, m1), _mm_unpackhi_epi32(m0, m1));
        const __m128i s23 = _mm_add_epi32(_mm_unpacklo_epi32(m2, m3), _mm_unpackhi_epi32(m2, m3));
        const __m128i sums = _mm_add_epi32(_mm_unpacklo_epi64(s01, s23), _mm_unpackhi_epi64(s01, s23));
        _mm_storeu_si128((__m128i *)(out + x), grey(sums));
    }
    for (; x < dst_w; x++) {
        const __m128i m = taps_of(x);
        const __m128i s = _mm_add_epi32(m, _mm_srli_si128(m, 8));
        out[x] = (uint32_t)_mm_cvtsi128_si32(grey(_mm_add_epi32(s, _mm_srli_si128(s, 4))));
    }
}

} // namespace

bool posteffects_resize_lanczos_grey(const uint32_t *src, int32_t src_w, int32_t src_h, int32_t src_stride,
                                     uint32_t *dst, int32_t dst_w, int32_t dst_h, int32_t dst_stride)
{
    if (posteffects_lanczos_refused(src, src_w, src_h, src_stride) ||
        posteffects_lanczos_refused(dst, dst_w, dst_h, dst_stride))
        return false;
    grey_cache &c = grey_buffers;
    const int32_t team = std::max(1, rows_team_size());
    const size_t line_len = (size_t)(src_w + 2 * lobes + line_slack);
    try {
        if (c.src_w != src_w || c.dst_w != dst_w)
            grey_build_x(c, src_w, dst_w);
        if (c.src_h != src_h || c.dst_h != dst_h)
            grey_build_y(c, src_h, dst_h);
        if (c.lines.size() < line_len * team)
            c.lines.resize(line_len * team);
    } catch (const std::bad_alloc &) {
        c.src_w = c.src_h = -1; // the tables may be half built
        return false;
    }
    const uint32_t fourth = src[0] & 0xff000000u;
    const uint8_t *base = reinterpret_cast<const uint8_t *>(src);
    uint8_t *dst_base = reinterpret_cast<uint8_t *>(dst);
    rows_for(0, dst_h, [&](int64_t y) {
        int16_t *line = &c.lines[line_len * (size_t)rows_thread_num()];
        const uint8_t *rows[taps];
        for (int k = 0; k < taps; k++)
            rows[k] = base + (size_t)std::clamp(c.y_first[y] + k, 0, src_h - 1) * (size_t)src_stride;
        int16_t *body = line + lobes;
        grey_vertical(rows, &c.y_weights[(size_t)y * taps], body, src_w);
        for (int k = 0; k < lobes; k++)
            line[k] = body[0], body[src_w + k] = body[src_w - 1];
        grey_horizontal(line, c, reinterpret_cast<uint32_t *>(dst_base + (size_t)y * (size_t)dst_stride), dst_w,
                        fourth);
    });
    return true;
}
