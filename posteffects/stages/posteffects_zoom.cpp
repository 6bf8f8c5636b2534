// The resampling zooms: the shared Lanczos resampler, ZOOM (nearest pixel
// through the slot's cached offset table, or Lanczos over a centred crop)
// and ZOOM OUT (a Lanczos-shrunk copy pasted once, in a row, a column or a
// grid).
//
// Threads: the thread rendering the set; rows run in parallel. The
// resampler's tables and line buffers are the calling thread's own.
#include "posteffects/posteffects_resize.h"

#include "core/core_state.h"
#include "core/frame_pool.h"
#include "core/rows.h"
#include "core/source.h"
#include "gfxlib/gfx_isa.h"
#include "posteffects/posteffects.h"
#include "posteffects/posteffects_gen.h"
#include "posteffects/posteffects_resources.h"
#include "posteffects/stages/posteffects_stages.h"
#include "posteffects/stages/posteffects_zoom_rows.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

namespace {

constexpr int32_t lanczos_lobes = posteffects_lanczos_lobes;
constexpr int32_t lanczos_taps = posteffects_lanczos_taps;
constexpr int32_t lanczos_one = posteffects_lanczos_one; // weights in 2.14 fixed point
constexpr int32_t lanczos_max_side = posteffects_lanczos_max_side;
// The vertical pass keeps 6 fraction bits: values stay inside int16 for
// the kernel's overshoot (at most about 1.27 x 255 x 64).
constexpr int32_t lanczos_mid_shift = posteffects_lanczos_mid_shift;
constexpr int32_t lanczos_out_shift = posteffects_lanczos_out_shift;

double lanczos_kernel(double t)
{
    t = std::fabs(t);
    if (t >= lanczos_lobes)
        return 0.0;
    if (t < 1e-12)
        return 1.0;
    const double a = M_PI * t, b = a / lanczos_lobes;
    return std::sin(a) / a * std::sin(b) / b;
}

} // namespace

// Weights summing to exactly lanczos_one keep a flat picture flat.
void posteffects_lanczos_taps_at(int32_t i, int32_t src_n, int32_t dst_n, int32_t *first, int16_t *w)
{
    const double centre = (i + 0.5) * src_n / dst_n - 0.5;
    const int32_t j0 = (int32_t)std::floor(centre) - (lanczos_lobes - 1);
    double wd[lanczos_taps], sum = 0.0;
    for (int k = 0; k < lanczos_taps; k++)
        sum += wd[k] = lanczos_kernel(centre - (j0 + k));
    int32_t total = 0, big = 0;
    for (int k = 0; k < lanczos_taps; k++) {
        w[k] = (int16_t)std::lround(wd[k] / sum * lanczos_one);
        total += w[k];
        if (w[k] > w[big])
            big = k;
    }
    w[big] = (int16_t)(w[big] + lanczos_one - total);
    *first = j0;
}

// (A new size every frame, as a zoom that moves, makes the taps' sines a
// frame's serial work unless they are spread over the team.)
void posteffects_lanczos_rows(std::vector<int32_t> &first, std::vector<int16_t> &weights, int32_t src_h, int32_t dst_h)
{
    first.resize((size_t)dst_h);
    weights.resize((size_t)dst_h * lanczos_taps);
    int32_t *const f = first.data();
    int16_t *const w = weights.data();
    rows_for(0, dst_h, [=](int64_t y) {
        posteffects_lanczos_taps_at((int32_t)y, src_h, dst_h, &f[y], &w[(size_t)y * lanczos_taps]);
    });
}

namespace {

// Tables and line buffers of one calling thread; rebuilt only when the
// sizes change, grown only when a larger frame comes.
struct lanczos_cache {
    int32_t src_w = -1, dst_w = -1, src_h = -1, dst_h = -1;
    std::vector<int32_t> x_first; // first tap's pixel in the padded line
    std::vector<int16_t> x_weights; // weight pairs in blocks of four positions (lanczos_build_x)
    std::vector<int32_t> y_first;
    std::vector<int16_t> y_weights;
    std::vector<int16_t> lines; // one padded line per team thread
};

thread_local lanczos_cache lanczos_buffers;

// A block's weights: three tap pairs of four positions of 8 int16.
constexpr size_t lanczos_block_weights = 3 * 4 * 8;

// Where position x's first weights (tap pair 0) start in x_weights; pair
// p is 32 int16 further.
inline size_t lanczos_weights_at(int32_t x)
{
    return (size_t)((uint32_t)x >> 2) * lanczos_block_weights + (size_t)((uint32_t)x & 3) * 8;
}

// Four destination pixels a block: per tap pair p (taps 2p and 2p + 1) the
// four pixels' weight pairs, each repeated for the four bytes, side by side
// (the block's p-th 64 bytes), so that the wide pass reads one vector per
// pair. The table runs to whole blocks; the pixels past dst_w weigh
// nothing and read the last pixel's taps.
void lanczos_build_x(lanczos_cache &c, int32_t src_w, int32_t dst_w)
{
    const int32_t blocks = (dst_w + 3) / 4;
    c.x_first.resize((size_t)blocks * 4);
    c.x_weights.assign((size_t)blocks * lanczos_block_weights, 0);
    int32_t *const first = c.x_first.data();
    int16_t *const weights = c.x_weights.data();
    rows_for(0, blocks * 4, [=](int64_t i) {
        const auto x = (int32_t)i;
        int16_t w[lanczos_taps];
        int32_t j0;
        posteffects_lanczos_taps_at(std::min(x, dst_w - 1), src_w, dst_w, &j0, w);
        first[x] = j0 + lanczos_lobes;
        if (x >= dst_w)
            return;
        int16_t *out = weights + lanczos_weights_at(x);
        for (int p = 0; p < 3; p++)
            for (int b = 0; b < 4; b++)
                out[p * 32 + b * 2] = w[2 * p], out[p * 32 + b * 2 + 1] = w[2 * p + 1];
    });
    c.src_w = src_w, c.dst_w = dst_w;
}

void lanczos_build_y(lanczos_cache &c, int32_t src_h, int32_t dst_h)
{
    posteffects_lanczos_rows(c.y_first, c.y_weights, src_h, dst_h);
    c.src_h = src_h, c.dst_h = dst_h;
}

// The weights of rows 2p and 2p + 1 side by side in each 32-bit lane.
inline int32_t lanczos_pair(const int16_t *w, int p)
{
    return (int32_t)(uint16_t)w[2 * p] | (int32_t)((uint32_t)(uint16_t)w[2 * p + 1] << 16);
}

#if defined(__x86_64__)
// lanczos_vertical's steps with AVX-512, 64 bytes a step; returns the
// bytes done. The unpacks and packs work within each 16 bytes as the
// 16-byte steps do, and the two packs' halves go back in byte order.
GFX_AVX512 int32_t lanczos_vertical_avx512(const uint8_t *const rows[lanczos_taps], const int16_t *w, int16_t *out,
                                           int32_t n)
{
    const __m512i zero = _mm512_setzero_si512(), half = _mm512_set1_epi32(1 << (lanczos_mid_shift - 1));
    const __m512i first = _mm512_setr_epi64(0, 1, 8, 9, 2, 3, 10, 11);
    const __m512i second = _mm512_setr_epi64(4, 5, 12, 13, 6, 7, 14, 15);
    __m512i wp[3];
    for (int p = 0; p < 3; p++)
        wp[p] = _mm512_set1_epi32(lanczos_pair(w, p));
    int32_t i = 0;
    for (; i + 64 <= n; i += 64) {
        __m512i acc0 = half, acc1 = half, acc2 = half, acc3 = half;
        for (int p = 0; p < 3; p++) {
            const __m512i a = _mm512_loadu_si512(rows[2 * p] + i);
            const __m512i b = _mm512_loadu_si512(rows[2 * p + 1] + i);
            const __m512i alo = _mm512_unpacklo_epi8(a, zero), ahi = _mm512_unpackhi_epi8(a, zero);
            const __m512i blo = _mm512_unpacklo_epi8(b, zero), bhi = _mm512_unpackhi_epi8(b, zero);
            acc0 = _mm512_add_epi32(acc0, _mm512_madd_epi16(_mm512_unpacklo_epi16(alo, blo), wp[p]));
            acc1 = _mm512_add_epi32(acc1, _mm512_madd_epi16(_mm512_unpackhi_epi16(alo, blo), wp[p]));
            acc2 = _mm512_add_epi32(acc2, _mm512_madd_epi16(_mm512_unpacklo_epi16(ahi, bhi), wp[p]));
            acc3 = _mm512_add_epi32(acc3, _mm512_madd_epi16(_mm512_unpackhi_epi16(ahi, bhi), wp[p]));
        }
        // (The zero-masked shifts: g++ 12 warns of the plain ones' undefined
        // merge source.)
        const __mmask16 all = 0xFFFF;
        acc0 = _mm512_maskz_srai_epi32(all, acc0, lanczos_mid_shift);
        acc1 = _mm512_maskz_srai_epi32(all, acc1, lanczos_mid_shift);
        acc2 = _mm512_maskz_srai_epi32(all, acc2, lanczos_mid_shift);
        acc3 = _mm512_maskz_srai_epi32(all, acc3, lanczos_mid_shift);
        // Each 16 bytes: bytes 0..7 in the first pack, 8..15 in the second.
        const __m512i low = _mm512_packs_epi32(acc0, acc1), high = _mm512_packs_epi32(acc2, acc3);
        _mm512_storeu_si512(out + i, _mm512_permutex2var_epi64(low, first, high));
        _mm512_storeu_si512(out + i + 32, _mm512_permutex2var_epi64(low, second, high));
    }
    return i;
}

// The same steps with AVX2, 32 bytes a step.
__attribute__((target("avx2"))) int32_t lanczos_vertical_avx2(const uint8_t *const rows[lanczos_taps],
                                                              const int16_t *w, int16_t *out, int32_t n)
{
    const __m256i zero = _mm256_setzero_si256(), half = _mm256_set1_epi32(1 << (lanczos_mid_shift - 1));
    __m256i wp[3];
    for (int p = 0; p < 3; p++)
        wp[p] = _mm256_set1_epi32(lanczos_pair(w, p));
    int32_t i = 0;
    for (; i + 32 <= n; i += 32) {
        __m256i acc0 = half, acc1 = half, acc2 = half, acc3 = half;
        for (int p = 0; p < 3; p++) {
            const __m256i a = _mm256_loadu_si256((const __m256i *)(rows[2 * p] + i));
            const __m256i b = _mm256_loadu_si256((const __m256i *)(rows[2 * p + 1] + i));
            const __m256i alo = _mm256_unpacklo_epi8(a, zero), ahi = _mm256_unpackhi_epi8(a, zero);
            const __m256i blo = _mm256_unpacklo_epi8(b, zero), bhi = _mm256_unpackhi_epi8(b, zero);
            acc0 = _mm256_add_epi32(acc0, _mm256_madd_epi16(_mm256_unpacklo_epi16(alo, blo), wp[p]));
            acc1 = _mm256_add_epi32(acc1, _mm256_madd_epi16(_mm256_unpackhi_epi16(alo, blo), wp[p]));
            acc2 = _mm256_add_epi32(acc2, _mm256_madd_epi16(_mm256_unpacklo_epi16(ahi, bhi), wp[p]));
            acc3 = _mm256_add_epi32(acc3, _mm256_madd_epi16(_mm256_unpackhi_epi16(ahi, bhi), wp[p]));
        }
        acc0 = _mm256_srai_epi32(acc0, lanczos_mid_shift), acc1 = _mm256_srai_epi32(acc1, lanczos_mid_shift);
        acc2 = _mm256_srai_epi32(acc2, lanczos_mid_shift), acc3 = _mm256_srai_epi32(acc3, lanczos_mid_shift);
        // Each 16 bytes: bytes 0..7 in the first pack, 8..15 in the second.
        const __m256i low = _mm256_packs_epi32(acc0, acc1), high = _mm256_packs_epi32(acc2, acc3);
        _mm256_storeu_si256((__m256i *)(out + i), _mm256_permute2x128_si256(low, high, 0x20));
        _mm256_storeu_si256((__m256i *)(out + i + 16), _mm256_permute2x128_si256(low, high, 0x31));
    }
    return i;
}
#endif

// One source-width line of the six weighted rows, n bytes, in int16 with
// six fraction bits. Two rows at a time through pmaddwd.
void lanczos_vertical(const uint8_t *const rows[lanczos_taps], const int16_t *w, int16_t *out, int32_t n)
{
    const __m128i zero = _mm_setzero_si128(), half = _mm_set1_epi32(1 << (lanczos_mid_shift - 1));
    __m128i wp[3];
    for (int p = 0; p < 3; p++)
        wp[p] = _mm_set1_epi32(lanczos_pair(w, p));
    int32_t i = 0;
#if defined(__x86_64__)
    if (gfx_isa() >= gfx_isa_avx512)
        i = lanczos_vertical_avx512(rows, w, out, n);
    else if (gfx_isa() >= gfx_isa_avx2)
        i = lanczos_vertical_avx2(rows, w, out, n);
#endif
    for (; i + 16 <= n; i += 16) {
        __m128i acc0 = half, acc1 = half, acc2 = half, acc3 = half;
        for (int p = 0; p < 3; p++) {
            const __m128i a = _mm_loadu_si128((const __m128i *)(rows[2 * p] + i));
            const __m128i b = _mm_loadu_si128((const __m128i *)(rows[2 * p + 1] + i));
            const __m128i alo = _mm_unpacklo_epi8(a, zero), ahi = _mm_unpackhi_epi8(a, zero);
            const __m128i blo = _mm_unpacklo_epi8(b, zero), bhi = _mm_unpackhi_epi8(b, zero);
            acc0 = _mm_add_epi32(acc0, _mm_madd_epi16(_mm_unpacklo_epi16(alo, blo), wp[p]));
            acc1 = _mm_add_epi32(acc1, _mm_madd_epi16(_mm_unpackhi_epi16(alo, blo), wp[p]));
            acc2 = _mm_add_epi32(acc2, _mm_madd_epi16(_mm_unpacklo_epi16(ahi, bhi), wp[p]));
            acc3 = _mm_add_epi32(acc3, _mm_madd_epi16(_mm_unpackhi_epi16(ahi, bhi), wp[p]));
        }
        acc0 = _mm_srai_epi32(acc0, lanczos_mid_shift), acc1 = _mm_srai_epi32(acc1, lanczos_mid_shift);
        acc2 = _mm_srai_epi32(acc2, lanczos_mid_shift), acc3 = _mm_srai_epi32(acc3, lanczos_mid_shift);
        _mm_storeu_si128((__m128i *)(out + i), _mm_packs_epi32(acc0, acc1));
        _mm_storeu_si128((__m128i *)(out + i + 8), _mm_packs_epi32(acc2, acc3));
    }
    for (; i < n; i++) {
        int32_t s = 1 << (lanczos_mid_shift - 1);
        for (int k = 0; k < lanczos_taps; k++)
            s += w[k] * rows[k][i];
        out[i] = (int16_t)(s >> lanczos_mid_shift);
    }
}

#if defined(__x86_64__)
// lanczos_horizontal's pixels with AVX-512, four a step (one per 16-byte
// lane: each lane's tap pair is broadcast from the line into it); returns
// the pixels done. Clamping to 0..255 before the narrowing gives the
// 16-byte steps' two saturating packs.
GFX_AVX512 int32_t lanczos_horizontal_avx512(const int16_t *line, const lanczos_cache &c, uint32_t *out,
                                             int32_t dst_w)
{
    const __m512i round = _mm512_set1_epi32(1 << (lanczos_out_shift - 1)), zero = _mm512_setzero_si512();
    // (The zero-masked forms throughout: g++ 12 warns of the plain ones'
    // undefined merge source.)
    const __mmask16 all = 0xFFFF;
    int32_t x = 0;
    for (; x + 4 <= dst_w; x += 4) {
        const int16_t *p0 = line + (size_t)c.x_first[x] * 4, *p1 = line + (size_t)c.x_first[x + 1] * 4;
        const int16_t *p2 = line + (size_t)c.x_first[x + 2] * 4, *p3 = line + (size_t)c.x_first[x + 3] * 4;
        const int16_t *w = &c.x_weights[lanczos_weights_at(x)];
        __m512i acc = round;
        for (int p = 0; p < 3; p++) {
            __m512i v = _mm512_maskz_broadcast_i32x4(all, _mm_loadu_si128((const __m128i *)(p0 + p * 8)));
            v = _mm512_mask_broadcast_i32x4(v, 0x00F0, _mm_loadu_si128((const __m128i *)(p1 + p * 8)));
            v = _mm512_mask_broadcast_i32x4(v, 0x0F00, _mm_loadu_si128((const __m128i *)(p2 + p * 8)));
            v = _mm512_mask_broadcast_i32x4(v, 0xF000, _mm_loadu_si128((const __m128i *)(p3 + p * 8)));
            // Within each lane: the two pixels' values of each byte side by side.
            const __m512i pairs = _mm512_unpacklo_epi16(v, _mm512_bsrli_epi128(v, 8));
            acc = _mm512_add_epi32(acc, _mm512_madd_epi16(pairs, _mm512_loadu_si512(w + p * 32)));
        }
        acc = _mm512_maskz_max_epi32(all, _mm512_maskz_srai_epi32(all, acc, lanczos_out_shift), zero);
        _mm_storeu_si128((__m128i *)(out + x), _mm512_maskz_cvtusepi32_epi8(all, acc));
    }
    return x;
}

// The same with AVX2, two pixels a step (one per 16-byte lane).
__attribute__((target("avx2"))) int32_t lanczos_horizontal_avx2(const int16_t *line, const lanczos_cache &c,
                                                                uint32_t *out, int32_t dst_w)
{
    const __m256i round = _mm256_set1_epi32(1 << (lanczos_out_shift - 1));
    int32_t x = 0;
    for (; x + 2 <= dst_w; x += 2) {
        const int16_t *p0 = line + (size_t)c.x_first[x] * 4, *p1 = line + (size_t)c.x_first[x + 1] * 4;
        const int16_t *w = &c.x_weights[lanczos_weights_at(x)];
        __m256i acc = round;
        for (int p = 0; p < 3; p++) {
            const __m256i v = _mm256_inserti128_si256(
                _mm256_castsi128_si256(_mm_loadu_si128((const __m128i *)(p0 + p * 8))),
                _mm_loadu_si128((const __m128i *)(p1 + p * 8)), 1);
            const __m256i pairs = _mm256_unpacklo_epi16(v, _mm256_bsrli_epi128(v, 8));
            acc = _mm256_add_epi32(acc, _mm256_madd_epi16(pairs, _mm256_loadu_si256((const __m256i *)(w + p * 32))));
        }
        acc = _mm256_srai_epi32(acc, lanczos_out_shift);
        // Each lane's pixel in its first four bytes; the second lane's moved
        // down beside the first.
        const __m256i packed = _mm256_packus_epi16(_mm256_packs_epi32(acc, acc), _mm256_setzero_si256());
        const __m256i both = _mm256_permutevar8x32_epi32(packed, _mm256_setr_epi32(0, 4, 0, 0, 0, 0, 0, 0));
        _mm_storel_epi64((__m128i *)(out + x), _mm256_castsi256_si128(both));
    }
    return x;
}
#endif

// One destination row from a padded line (three replicated pixels each
// side): per pixel three pmaddwd over pixel pairs, all four bytes at once.
void lanczos_horizontal(const int16_t *line, const lanczos_cache &c, uint32_t *out, int32_t dst_w)
{
    const __m128i round = _mm_set1_epi32(1 << (lanczos_out_shift - 1));
    auto pairs = [](__m128i v) { return _mm_unpacklo_epi16(v, _mm_srli_si128(v, 8)); };
    int32_t x = 0;
#if defined(__x86_64__)
    if (gfx_isa() >= gfx_isa_avx512)
        x = lanczos_horizontal_avx512(line, c, out, dst_w);
    else if (gfx_isa() >= gfx_isa_avx2)
        x = lanczos_horizontal_avx2(line, c, out, dst_w);
#endif
    for (; x < dst_w; x++) {
        const int16_t *p = line + (size_t)c.x_first[x] * 4;
        const __m128i *w = (const __m128i *)&c.x_weights[lanczos_weights_at(x)];
        __m128i acc = _mm_add_epi32(round, _mm_madd_epi16(pairs(_mm_loadu_si128((const __m128i *)p)), _mm_loadu_si128(w)));
        acc = _mm_add_epi32(acc, _mm_madd_epi16(pairs(_mm_loadu_si128((const __m128i *)(p + 8))), _mm_loadu_si128(w + 4)));
        acc = _mm_add_epi32(acc, _mm_madd_epi16(pairs(_mm_loadu_si128((const __m128i *)(p + 16))), _mm_loadu_si128(w + 8)));
        acc = _mm_srai_epi32(acc, lanczos_out_shift);
        const __m128i packed = _mm_packus_epi16(_mm_packs_epi32(acc, acc), _mm_setzero_si128());
        out[x] = (uint32_t)_mm_cvtsi128_si32(packed);
    }
}

} // namespace

bool posteffects_lanczos_refused(const void *src, int32_t w, int32_t h, int32_t stride)
{
    return !src || w <= 0 || h <= 0 || w > lanczos_max_side || h > lanczos_max_side || stride % 4 != 0 ||
           stride / 4 < w;
}

void posteffects_resize_lanczos(const uint32_t *src, int32_t src_w, int32_t src_h, int32_t src_stride, uint32_t *dst,
                                int32_t dst_w, int32_t dst_h, int32_t dst_stride)
{
    posteffects_resize_lanczos_checked(src, src_w, src_h, src_stride, dst, dst_w, dst_h, dst_stride);
}

bool posteffects_resize_lanczos_checked(const uint32_t *src, int32_t src_w, int32_t src_h, int32_t src_stride,
                                        uint32_t *dst, int32_t dst_w, int32_t dst_h, int32_t dst_stride)
{
    if (posteffects_lanczos_refused(src, src_w, src_h, src_stride) ||
        posteffects_lanczos_refused(dst, dst_w, dst_h, dst_stride))
        return false;
    lanczos_cache &c = lanczos_buffers;
    const int32_t team = std::max(1, rows_team_size());
    const size_t line_len = posteffects_line_stride((size_t)(src_w + 2 * lanczos_lobes) * 4);
    try {
        if (c.src_w != src_w || c.dst_w != dst_w)
            lanczos_build_x(c, src_w, dst_w);
        if (c.src_h != src_h || c.dst_h != dst_h)
            lanczos_build_y(c, src_h, dst_h);
        if (c.lines.size() < line_len * team)
            c.lines.resize(line_len * team);
    } catch (const std::bad_alloc &) {
        c.src_w = c.src_h = -1; // the tables may be half built
        return false;
    }
    const uint8_t *base = reinterpret_cast<const uint8_t *>(src);
    uint8_t *dst_base = reinterpret_cast<uint8_t *>(dst);
    rows_for(0, dst_h, [&](int64_t y) {
        int16_t *line = &c.lines[line_len * (size_t)rows_thread_num()];
        const uint8_t *rows[lanczos_taps];
        for (int k = 0; k < lanczos_taps; k++)
            rows[k] = base + (size_t)std::clamp(c.y_first[y] + k, 0, src_h - 1) * (size_t)src_stride;
        int16_t *body = line + lanczos_lobes * 4;
        lanczos_vertical(rows, &c.y_weights[(size_t)y * lanczos_taps], body, src_w * 4);
        for (int k = 0; k < lanczos_lobes; k++) {
            std::memcpy(line + k * 4, body, 8);
            std::memcpy(body + (size_t)(src_w + k) * 4, body + (size_t)(src_w - 1) * 4, 8);
        }
        lanczos_horizontal(line, c, reinterpret_cast<uint32_t *>(dst_base + (size_t)y * (size_t)dst_stride), dst_w);
    });
    return true;
}

// ---- ZOOM and ZOOM OUT ----

namespace {

posteffect_set *set_of(source_ctx *ctx)
{
    return static_cast<posteffect_set *>(ctx->params);
}

// The largest margin the zooms cut or leave: a, or x_res / 2 - 5 when a
// comes within 5 pixels of the half width.
int32_t zoom_margin(int32_t a)
{
    return a + 5 < x_res / 2 ? a : x_res / 2 - 5;
}

// The rows of a w-wide copy of the frame's shape, never more than the
// frame holds.
int32_t zoom_rows_for(int32_t w)
{
    return std::min(posteffects_shape_rows(x_res, y_res, w), y_res);
}

// Nearest pixel through the slot's table of byte offsets (rebuilt only for
// a new size), into the work frame.
bool zoom_nearest(source_ctx *ctx, posteffect_set *set, int32_t a, uint32_t *work)
{
    if (ctx->slot > 3 || !frame_pool[pool_zoom_map + ctx->slot])
        return false;
    if (a != set->zoom_cache) {
        posteffects_zoom_map(ctx->slot, a);
        set->zoom_cache = a;
    }
    const int32_t *map = static_cast<const int32_t *>(frame_pool[pool_zoom_map + ctx->slot]);
    const uint8_t *frame = static_cast<const uint8_t *>(*ctx->frame);
    rows_for(0, y_res, [&](int64_t y) {
        const size_t row = (size_t)y * (size_t)x_res;
        posteffects_zoom_row(frame, map + row, map, work + row, x_res);
    });
    return true;
}

// The centred crop of width x_res - 2d (d the margin) resampled over the
// whole work frame. A refused resize leaves the work frame stale: false.
bool zoom_smooth(source_ctx *ctx, posteffect_set *set, int32_t a, uint32_t *work)
{
    const int32_t d = zoom_margin(a);
    set->zoom_cache = -1;
    if (d < 0)
        return false;
    const int32_t w = x_res - 2 * d, top = (int32_t)((int64_t)d * y_res / x_res);
    const int32_t h = std::min(zoom_rows_for(w), y_res - top);
    const uint32_t *crop = static_cast<const uint32_t *>(*ctx->frame) + (size_t)top * x_res + d;
    return posteffects_resize_lanczos_checked(crop, w, h, x_res * 4, work, x_res, y_res, x_res * 4);
}

// First start of copies w apart that reaches into 0.. : at or below 0.
int32_t tile_first(int32_t at, int32_t w)
{
    int32_t first = at % w;
    return first > 0 ? first - w : first;
}

// The small image (w x h, packed) pasted into the frame at (px, py): once,
// or repeated across and/or down; every copy clipped to the frame.
void zoom_out_paste(uint32_t *frame, const uint32_t *small, int32_t w, int32_t h, int32_t px, int32_t py,
                    bool across, bool down)
{
    const int32_t x0 = across ? tile_first(px, w) : px, y0 = down ? tile_first(py, h) : py;
    rows_for(0, y_res, [&](int64_t y) {
        if (y < y0 || (!down && y >= y0 + h))
            return;
        const uint32_t *src = small + (size_t)((y - y0) % h) * w;
        uint32_t *out = frame + (size_t)y * x_res;
        for (int32_t x = x0; x < x_res; x += w) {
            const int32_t from = std::max(x, 0), to = std::min(x + w, x_res);
            if (from < to)
                std::memcpy(out + from, src + (from - x), (size_t)(to - from) * 4);
            if (!across)
                break;
        }
    });
}

uint32_t zoom_out_background(const posteffect_set *set)
{
    auto pack = [](int32_t r, int32_t g, int32_t b) {
        return (uint32_t)std::clamp(r, 0, 255) << 16 | (uint32_t)std::clamp(g, 0, 255) << 8 |
               (uint32_t)std::clamp(b, 0, 255);
    };
    switch (set->zoom_out_bgcol_type) {
    case 1: return pack(set->low_red, set->low_green, set->low_blue);
    case 2: return pack(set->grad_low_red, set->grad_low_green, set->grad_low_blue);
    case 3: return pack(set->grad_high_red, set->grad_high_green, set->grad_high_blue);
    default: return pack(set->high_red, set->high_green, set->high_blue);
    }
}

} // namespace

void posteffects_stage_zoom(source_ctx *ctx)
{
    posteffect_set *set = set_of(ctx);
    const int32_t a = posteffects_gen_level(set, set->zoom_size, set->zoom_size_gen, 0, 640, ctx->slot);
    uint32_t *work = posteffects_work_frame(ctx);
    if (a == 0 || !work || x_res <= 0 || y_res <= 0)
        return;
    // A resize that wrote nothing would show the stale work frame: the
    // frame stays instead.
    if (set->zoom_aa ? zoom_smooth(ctx, set, a, work) : zoom_nearest(ctx, set, a, work))
        posteffects_swap_work(ctx);
}

void posteffects_stage_zoom_out(source_ctx *ctx)
{
    posteffect_set *set = set_of(ctx);
    const int32_t a = posteffects_gen_level(set, set->zoom_out_size, set->zoom_out_size_gen, 0, x_res / 2, ctx->slot);
    uint32_t *work = posteffects_work_frame(ctx);
    uint32_t *frame = static_cast<uint32_t *>(*ctx->frame);
    if (a == 0 || !work || x_res <= 0 || y_res <= 0 || zoom_margin(a) < 0)
        return;
    const int32_t w = x_res - 2 * zoom_margin(a), h = zoom_rows_for(w);
    // The work frame would paste stale pixels when the resize refuses.
    if (!posteffects_resize_lanczos_checked(frame, x_res, y_res, x_res * 4, work, w, h, w * 4))
        return;
    int32_t px = (x_res - w) / 2 + set->zoom_out_pos_x, py = (y_res - h) / 2 + set->zoom_out_pos_y;
    posteffects_pos_gen(set->zoom_out_pos_gen, px, py, set, -9999, 9999, -9999, 9999, ctx->slot);
    if (set->zoom_out_bgcol)
        std::fill(frame, frame + (size_t)x_res * y_res, zoom_out_background(set));
    const uint8_t type = set->zoom_out_tile ? set->zoom_out_tile_type : 255;
    zoom_out_paste(frame, work, w, h, px, py, type == 0 || type == 1, type == 0 || type == 2);
}
