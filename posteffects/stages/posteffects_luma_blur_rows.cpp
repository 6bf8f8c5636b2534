// LUMA BLUR's rows (see the header). The distance r = level a / 767 (a =
// 767 - S or S) is worked out in single precision in the clone: level a is
// a whole number below 2^18, so a + 0.5 and the product are exact but for
// the rounding of 1 / 767 and of the product, which moves (level a + 0.5)
// / 767 by less than 2^-14, while it stays at least 0.5 / 767 from every
// whole number; truncation gives the integer division's r.
//
// Threads: any (see the header).
#include "posteffects/stages/posteffects_luma_blur_rows.h"

#include "gfxlib/gfx_isa.h"

namespace {

// The eighths of a sample: each colour byte >> 3, the fourth byte dropped.
inline uint32_t eighths(uint32_t p)
{
    return p >> 3 & 0x001F1F1Fu;
}

// Columns j0 .. j1 - 1 of row i.
void luma_blur_pixels(const uint32_t *in, int32_t w, int32_t h, int32_t i, uint32_t *out,
                      posteffects_luma_blur_rule rule, int32_t j0, int32_t j1)
{
    const uint32_t *row = in + (size_t)i * w;
    for (int32_t j = j0; j < j1; j++) {
        const uint32_t p = row[j];
        const int32_t s = (int32_t)((p & 255) + (p >> 8 & 255) + (p >> 16 & 255));
        const int32_t r = rule.level * (rule.light ? 767 - s : s) / 767;
        const int32_t l = j - r < 0 ? j : j - r, rt = j + r >= w ? j : j + r;
        const int32_t u = i - r < 0 ? i : i - r, dn = i + r >= h ? i : i + r;
        const uint32_t *up = in + (size_t)u * w, *down = in + (size_t)dn * w;
        const uint32_t sum = eighths(row[l]) + eighths(row[rt]) + eighths(up[l]) + eighths(up[j]) + eighths(up[rt]) +
                             eighths(down[l]) + eighths(down[rt]) + eighths(down[j]);
        out[j] = (out[j] & 0xFF000000u) | sum;
    }
}

// The sum of eight eighths of byte `c` at distance r around (i, j) with the
// samples of the per-colour types: left, right, up, up-left twice, up-right,
// down, down-right; samples off the frame fall back to the pixel's own row
// or column.
uint32_t eighths_rgb(const uint32_t *f, int32_t w, int32_t h, int32_t i, int32_t j, int32_t r, int c)
{
    const int32_t l = j - r < 0 ? j : j - r, rt = j + r >= w ? j : j + r;
    const int32_t u = i - r < 0 ? i : i - r, dn = i + r >= h ? i : i + r;
    const int sh = 8 * c;
    auto e = [&](int32_t y, int32_t x) { return (f[(size_t)y * w + x] >> sh & 255) >> 3; };
    return e(i, l) + e(i, rt) + e(u, j) + 2 * e(u, l) + e(u, rt) + e(dn, j) + e(dn, rt);
}

// The per-colour distances: LUMA BLUR's by the byte itself, EMBOSS BLUR's
// by the gradient of the byte around it.
struct luma_rgb_distance {
    posteffects_luma_blur_rule rule;
    int32_t operator()(const uint32_t *in, int32_t w, size_t at, int c) const
    {
        const int32_t v = (int32_t)(in[at] >> (8 * c) & 255);
        return rule.level * (rule.light ? 255 - v : v) / 255;
    }
};

struct emboss_distance {
    int32_t level;
    int32_t operator()(const uint32_t *in, int32_t w, size_t at, int c) const
    {
        auto byte = [&](size_t p) { return (int32_t)(in[p] >> (8 * c) & 255); };
        auto d = [&](int32_t e) { return (e >= 0 ? level * e : level * (-e - 1)) / 255; };
        return (d(byte(at - 1) - byte(at + 1)) >> 1) + (d(byte(at - w) - byte(at + w)) >> 1);
    }
};

// Columns j0 .. j1 - 1 of row i by colour byte.
template <class Distance>
void rgb_pixels(const uint32_t *in, int32_t w, int32_t h, int32_t i, uint32_t *out, Distance distance, int32_t j0,
                int32_t j1)
{
    for (int32_t j = j0; j < j1; j++) {
        const size_t at = (size_t)i * w + j;
        uint32_t o = out[j] & 0xFF000000u;
        for (int c = 0; c < 3; c++)
            o |= eighths_rgb(in, w, h, i, j, distance(in, w, at, c), c) << (8 * c);
        out[j] = o;
    }
}

#if defined(__x86_64__)
// The places of a pixel's samples at distances r (eight pixels, columns
// jv, row i): l, rt, u, dn as the portable loops fall back, and the row
// offsets of u and dn.
struct blur_places {
    __m256i l, rt, uw, dw;
};

[[gnu::always_inline]] __attribute__((target("avx2"))) inline blur_places
blur_places_of(__m256i r, __m256i jv, __m256i iv, __m256i wv, __m256i last_column, __m256i last_row)
{
    auto below_zero_to = [](__m256i v, __m256i fallback) __attribute__((target("avx2"))) {
        return _mm256_castps_si256(
            _mm256_blendv_ps(_mm256_castsi256_ps(v), _mm256_castsi256_ps(fallback), _mm256_castsi256_ps(v)));
    };
    const __m256i jr = _mm256_add_epi32(jv, r), id = _mm256_add_epi32(iv, r);
    const __m256i u = below_zero_to(_mm256_sub_epi32(iv, r), iv);
    const __m256i dn = _mm256_blendv_epi8(id, iv, _mm256_cmpgt_epi32(id, last_row));
    return {below_zero_to(_mm256_sub_epi32(jv, r), jv), _mm256_blendv_epi8(jr, jv, _mm256_cmpgt_epi32(jr, last_column)),
            _mm256_mullo_epi32(u, wv), _mm256_mullo_epi32(dn, wv)};
}

// trunc((level a + 0.5) / full), `inverse` 1 / full (767 or 255), for
// whole numbers level a below 2^18: exact (see the top of the file).
[[gnu::always_inline]] __attribute__((target("avx2"))) inline __m256i scaled_down(__m256i a, __m256 level,
                                                                               __m256 inverse)
{
    return _mm256_cvttps_epi32(
        _mm256_mul_ps(_mm256_add_ps(_mm256_mul_ps(_mm256_cvtepi32_ps(a), level), _mm256_set1_ps(0.5f)), inverse));
}

// Eight pixels a step, count a multiple of eight: the places of the eight
// samples worked out in vector lanes and stored a stretch at a time, the
// samples then fetched one by one. (Vector gathers took a third longer on
// Zen 2 over a picture of the show, 15.6 against 11.8 ms a 1920 x 1080
// frame at level 32, and a measure over a small frame could not tell the
// two apart.)
__attribute__((target("avx2"))) void luma_blur_avx2(const uint32_t *in, int32_t w, int32_t h, int32_t i,
                                                    uint32_t *out, posteffects_luma_blur_rule rule, int32_t count)
{
    constexpr int32_t stretch = 256;
    const uint32_t *row = in + (size_t)i * w;
    const __m256i colours = _mm256_set1_epi32(0x00010101), pairs = _mm256_set1_epi16(1);
    const __m256i iv = _mm256_set1_epi32(i), wv = _mm256_set1_epi32(w), iw = _mm256_set1_epi32(i * w);
    const __m256i last_column = _mm256_set1_epi32(w - 1), last_row = _mm256_set1_epi32(h - 1);
    // a = flip - S or S - 0; r = trunc((level a + 0.5) / 767).
    const __m256 level = _mm256_set1_ps((float)rule.level), inverse = _mm256_set1_ps(1.0f / 767.0f);
    const __m256i flip = _mm256_set1_epi32(rule.light ? 767 : 0);
    __m256i jv = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i eight = _mm256_set1_epi32(8);
    alignas(32) int32_t at[8][stretch];
    for (int32_t x0 = 0; x0 < count; x0 += stretch) {
        const int32_t n = count - x0 < stretch ? count - x0 : stretch;
        for (int32_t k = 0; k < n; k += 8, jv = _mm256_add_epi32(jv, eight)) {
            const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(row + x0 + k));
            const __m256i s = _mm256_madd_epi16(_mm256_maddubs_epi16(p, colours), pairs);
            const __m256i r = scaled_down(_mm256_abs_epi32(_mm256_sub_epi32(flip, s)), level, inverse);
            const blur_places near = blur_places_of(r, jv, iv, wv, last_column, last_row);
            const __m256i places[8] = {_mm256_add_epi32(iw, near.l),     _mm256_add_epi32(iw, near.rt),
                                       _mm256_add_epi32(near.uw, near.l), _mm256_add_epi32(near.uw, jv),
                                       _mm256_add_epi32(near.uw, near.rt), _mm256_add_epi32(near.dw, near.l),
                                       _mm256_add_epi32(near.dw, near.rt), _mm256_add_epi32(near.dw, jv)};
            for (int q = 0; q < 8; q++)
                _mm256_store_si256(reinterpret_cast<__m256i *>(at[q] + k), places[q]);
        }
        for (int32_t k = 0; k < n; k++) {
            uint32_t sum = 0;
            for (int q = 0; q < 8; q++)
                sum += eighths(in[at[q][k]]);
            out[x0 + k] = (out[x0 + k] & 0xFF000000u) | sum;
        }
    }
}

// The by-colour types' eight samples (seven places, up-left twice) for
// each colour byte of eight pixels a step from column j0, count a multiple
// of eight; `distances(p, at, c)` gives byte c's distances, p the pixels
// loaded from `at`.
template <class Distances>
__attribute__((target("avx2"))) void rgb_blur_avx2(const uint32_t *in, int32_t w, int32_t h, int32_t i,
                                                   uint32_t *out, int32_t j0, int32_t count, Distances distances)
{
    constexpr int32_t stretch = 128;
    const __m256i iv = _mm256_set1_epi32(i), wv = _mm256_set1_epi32(w), iw = _mm256_set1_epi32(i * w);
    const __m256i last_column = _mm256_set1_epi32(w - 1), last_row = _mm256_set1_epi32(h - 1);
    __m256i jv = _mm256_add_epi32(_mm256_set1_epi32(j0), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
    const __m256i eight = _mm256_set1_epi32(8);
    alignas(32) int32_t at[3][7][stretch];
    for (int32_t x0 = 0; x0 < count; x0 += stretch) {
        const int32_t n = count - x0 < stretch ? count - x0 : stretch;
        for (int32_t k = 0; k < n; k += 8, jv = _mm256_add_epi32(jv, eight)) {
            const size_t from = (size_t)i * w + (size_t)(j0 + x0 + k);
            for (int c = 0; c < 3; c++) {
                const blur_places q =
                    blur_places_of(distances(from, c), jv, iv, wv, last_column, last_row);
                const __m256i places[7] = {_mm256_add_epi32(iw, q.l),    _mm256_add_epi32(iw, q.rt),
                                           _mm256_add_epi32(q.uw, jv),   _mm256_add_epi32(q.uw, q.l),
                                           _mm256_add_epi32(q.uw, q.rt), _mm256_add_epi32(q.dw, jv),
                                           _mm256_add_epi32(q.dw, q.rt)};
                for (int s = 0; s < 7; s++)
                    _mm256_store_si256(reinterpret_cast<__m256i *>(at[c][s] + k), places[s]);
            }
        }
        // Each colour's sum (at most 8 x 31) stays in its own byte.
        for (int32_t k = 0; k < n; k++) {
            uint32_t o = out[j0 + x0 + k] & 0xFF000000u;
            for (int c = 0; c < 3; c++) {
                const int32_t *a = &at[c][0][k];
                uint32_t sum = eighths(in[a[0]]) + eighths(in[a[stretch]]) + eighths(in[a[2 * stretch]]) +
                               2 * eighths(in[a[3 * stretch]]) + eighths(in[a[4 * stretch]]) +
                               eighths(in[a[5 * stretch]]) + eighths(in[a[6 * stretch]]);
                o |= sum & 0xFFu << (8 * c);
            }
            out[j0 + x0 + k] = o;
        }
    }
}

// LUMA BLUR by colour byte, from column 0.
__attribute__((target("avx2"))) void luma_rgb_avx2(const uint32_t *frame, int32_t w, int32_t h, int32_t i,
                                                   uint32_t *out, posteffects_luma_blur_rule rule, int32_t count)
{
    const __m256 level = _mm256_set1_ps((float)rule.level), inverse = _mm256_set1_ps(1.0f / 255.0f);
    const __m256i flip = _mm256_set1_epi32(rule.light ? 255 : 0), byte = _mm256_set1_epi32(255);
    rgb_blur_avx2(frame, w, h, i, out, 0, count, [=](size_t at, int c) __attribute__((target("avx2"))) {
        const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(frame + at));
        const __m256i v = _mm256_and_si256(_mm256_srli_epi32(p, 8 * c), byte);
        return scaled_down(_mm256_abs_epi32(_mm256_sub_epi32(flip, v)), level, inverse);
    });
}

// EMBOSS BLUR from column 1.
__attribute__((target("avx2"))) void emboss_avx2(const uint32_t *frame, int32_t w, int32_t h, int32_t i,
                                                 uint32_t *out, int32_t level, int32_t count)
{
    const __m256 lv = _mm256_set1_ps((float)level), inverse = _mm256_set1_ps(1.0f / 255.0f);
    const __m256i byte = _mm256_set1_epi32(255);
    // D of a difference e: e itself, or -e - 1 (all bits flipped) below
    // zero, scaled down; halved.
    auto d = [=](__m256i e) __attribute__((target("avx2"))) {
        return _mm256_srli_epi32(scaled_down(_mm256_xor_si256(e, _mm256_srai_epi32(e, 31)), lv, inverse), 1);
    };
    rgb_blur_avx2(frame, w, h, i, out, 1, count, [=](size_t at, int c) __attribute__((target("avx2"))) {
        auto bytes = [&](size_t p) __attribute__((target("avx2"))) {
            return _mm256_and_si256(
                _mm256_srli_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(frame + p)), 8 * c), byte);
        };
        return _mm256_add_epi32(d(_mm256_sub_epi32(bytes(at - 1), bytes(at + 1))),
                                d(_mm256_sub_epi32(bytes(at - w), bytes(at + w))));
    });
}
#endif

}  // namespace

namespace {

// Columns from .. to - 1 of a row: the clone's part (`clone(count)`, a
// multiple of eight from `from`) where the processor has AVX2 and every
// place of the frame is a 32-bit number, then `rest(done, to)` one by one.
template <class Clone, class Rest>
void clone_then_rest(int32_t w, int32_t h, int32_t from, int32_t to, Clone clone, Rest rest)
{
    int32_t done = from;
#if defined(__x86_64__)
    if (gfx_isa() >= gfx_isa_avx2 && (int64_t)w * h < ((int64_t)1 << 31)) {
        const int32_t count = (to - from) / 8 * 8;
        clone(count);
        done = from + count;
    }
#else
    (void)w, (void)h, (void)clone;
#endif
    rest(done, to);
}

}  // namespace

void posteffects_luma_blur_row(const uint32_t *frame, int32_t w, int32_t h, int32_t i, uint32_t *out,
                               posteffects_luma_blur_rule rule)
{
    clone_then_rest(
        w, h, 0, w,
        [&](int32_t count) {
#if defined(__x86_64__)
            luma_blur_avx2(frame, w, h, i, out, rule, count);
#endif
        },
        [&](int32_t j0, int32_t j1) { luma_blur_pixels(frame, w, h, i, out, rule, j0, j1); });
}

void posteffects_luma_blur_rgb_row(const uint32_t *frame, int32_t w, int32_t h, int32_t i, uint32_t *out,
                                   posteffects_luma_blur_rule rule)
{
    clone_then_rest(
        w, h, 0, w,
        [&](int32_t count) {
#if defined(__x86_64__)
            luma_rgb_avx2(frame, w, h, i, out, rule, count);
#endif
        },
        [&](int32_t j0, int32_t j1) { rgb_pixels(frame, w, h, i, out, luma_rgb_distance{rule}, j0, j1); });
}

void posteffects_emboss_blur_row(const uint32_t *frame, int32_t w, int32_t h, int32_t i, uint32_t *out,
                                 int32_t level)
{
    clone_then_rest(
        w, h, 1, w - 1,
        [&](int32_t count) {
#if defined(__x86_64__)
            emboss_avx2(frame, w, h, i, out, level, count);
#endif
        },
        [&](int32_t j0, int32_t j1) { rgb_pixels(frame, w, h, i, out, emboss_distance{level}, j0, j1); });
}
