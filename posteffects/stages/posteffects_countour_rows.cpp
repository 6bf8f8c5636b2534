// COUNTOUR's whole-frame loops. Rather than testing each threshold, each
// value is given its band: the number of thresholds below it,
// floor((max(v, 1) - 1) / step). Neighbours lie on both sides of some
// threshold exactly when their bands differ. The division is a multiply
// and a shift, exact over the values' range (noted at each), so the
// portable loops are plain selects the compiler turns into whole vectors
// (compiled for SSE2). The AVX2 loops are written by hand, 32 bytes a
// step, the brightness bands kept as bytes. The AVX-512 build is
// written by hand: it keeps to unmasked loads and stores on whole cache
// lines except at the ends of a run, since a load masked through a
// general register stalled the loads around it on the processors we
// measured (Zen 4), and a frame from calloc starts 16 bytes into a line.
//
// The loops say `GCC ivdep`, not `omp simd`: OpenMP fixes a simd loop's
// widest step where the loop is written, before it is inlined into a wider
// build, and so would hold the byte loops to sixteen bytes everywhere.
//
// Every pixel of the work frame is written once, the lines' and the rest,
// so it needs no clearing first.
//
// Threads: any thread of the team runs blocks of rows; each writes only its
// own rows of the work frame and keeps its bands on its own stack.
#include "posteffects/stages/posteffects_countour_rows.h"

#include "core/rows.h"
#include "gfxlib/gfx_isa.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

namespace {

// ---- by brightness ----

// The bands of the sums are worked out once per pixel, over strips of
// columns and a block of rows: each row's bands serve as the upper, the
// middle and the lower neighbours in turn. A strip is as wide as a usual
// frame, so the frame is read row after row in long runs the processor
// fetches ahead (narrow strips walked down the frame missed the cache on
// every row).
constexpr int32_t luma_strip = 2048;

// A block starts by working out the bands of the row above it and its own
// first row again: long blocks waste less, short ones share the rows out
// more evenly over a team. Four blocks a thread, 16 to 64 rows.
int32_t luma_block_rows(int32_t h)
{
    return std::clamp(h / (4 * rows_team_size()), 16, 64);
}

// floor(g / step) for g = max(sum, 1) - 1 <= 764, two ways:
// - in 32 bits, (g * magic) >> 24 with magic = 2^24 / step + 1, exact
//   there (it errs by less than 764 / 2^24, below 1 / step); g * magic
//   stays under 2^32 for every step from 3 on;
// - in 16 bits, for the AVX2 and AVX-512 loops: the high half of
//   g * word_magic, shifted right by word_shift, with word_magic =
//   2^K / step + 1 and K (16 + word_shift) the least from 16 on with
//   764 * step < 2^K: the quotient errs by less than 764 / 2^K, below
//   1 / step, and word_magic fits 16 bits (at most 2^16 / 3 + 1, or
//   2 * 764 where K passes 16).
struct luma_rule {
    uint32_t magic;
    uint16_t word_magic, word_shift;
};

luma_rule luma_rule_of(uint32_t step)
{
    uint32_t k = 16;
    while (764 * step >= (1u << k))
        k++;
    return {(1u << 24) / step + 1, (uint16_t)((1u << k) / step + 1), (uint16_t)(k - 16)};
}

// What a pixel p becomes, `kept` being p on a line and 0 elsewhere: the
// line alone, the frame plus the line (each byte doubled, at most 255), or
// the frame less the line (black on it).
enum countour_mode { countour_alone = 0, countour_added = 1, countour_taken = 2 };

template <int mode> [[gnu::always_inline]] inline uint32_t countour_combine(uint32_t p, uint32_t kept)
{
    if (mode == countour_alone)
        return kept;
    if (mode == countour_taken)
        return p ^ kept;
    // Byte by byte: the low seven bits' sum, the top bits added without
    // carry, and the bytes that carried out set to 255.
    const uint32_t sum = ((p & 0x7F7F7F7Fu) + (kept & 0x7F7F7F7Fu)) ^ ((p ^ kept) & 0x80808080u);
    const uint32_t carried = ((p & kept) | ((p | kept) & ~sum)) & 0x80808080u;
    return sum | (carried >> 7) * 0xFFu;
}

struct luma_plain {
    using band_t = uint32_t;

    static constexpr size_t ring_shift(size_t) { return 0; }

    template <class B>
    [[gnu::always_inline]] static void bands(const uint32_t *px, size_t count, const luma_rule &rule, B *band, size_t)
    {
#pragma GCC ivdep
        for (size_t i = 0; i < count; i++) {
            const uint32_t p = px[i];
            const uint32_t sum = (p & 255) + (p >> 8 & 255) + (p >> 16 & 255);
            band[i] = (B)(((sum - (sum != 0)) * rule.magic) >> 24);
        }
    }

    // A pixel is on a line unless its right, upper and lower neighbours
    // share a band. `mode` says what the line's pixels and the others
    // become (countour_mode); `out` may be `in`.
    template <int mode = countour_alone, class B>
    [[gnu::always_inline]] static void marks(const uint32_t *in, uint32_t *out, const B *up, const B *mid,
                                             const B *down, size_t count, size_t)
    {
#pragma GCC ivdep
        for (size_t i = 0; i < count; i++) {
            const uint32_t a = mid[i + 1];
            const uint32_t p = in[i], kept = (a == up[i]) & (a == down[i]) ? 0u : p;
            out[i] = countour_combine<mode>(p, kept);
        }
    }
};

#if defined(__x86_64__)
#define COUNTOUR_AVX2 __attribute__((target("avx2")))

// The same with AVX2, the bands as bytes and worked out in 16 bits as in
// luma_wide below: 32 pixels a step, the sum from two multiply-adds, four
// registers of sums packed into two, their bands into one; the last pixels
// of a run through luma_plain.
struct luma_avx2 {
    using band_t = uint8_t;

    static constexpr size_t ring_shift(size_t) { return 0; }

    // The sums of 8 pixels in their lanes.
    [[gnu::always_inline]] COUNTOUR_AVX2 static __m256i sums8(const uint32_t *px)
    {
        const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(px));
        return _mm256_madd_epi16(_mm256_maddubs_epi16(p, _mm256_set1_epi32(0x00010101)), _mm256_set1_epi16(1));
    }

    COUNTOUR_AVX2 static void bands(const uint32_t *px, size_t count, const luma_rule &rule,
                                                           uint8_t *band, size_t)
    {
        const __m256i magic = _mm256_set1_epi16((short)rule.word_magic), one = _mm256_set1_epi16(1);
        const __m128i shift = _mm_cvtsi32_si128(rule.word_shift);
        auto bands16 = [&](__m256i sums) COUNTOUR_AVX2 {
            return _mm256_srl_epi16(_mm256_mulhi_epu16(_mm256_subs_epu16(sums, one), magic), shift);
        };
        // The packs work within 128-bit halves: this puts their 4-byte
        // groups back in pixel order.
        const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
        size_t i = 0;
        for (; i + 32 <= count; i += 32) {
            const __m256i w01 = bands16(_mm256_packus_epi32(sums8(px + i), sums8(px + i + 8)));
            const __m256i w23 = bands16(_mm256_packus_epi32(sums8(px + i + 16), sums8(px + i + 24)));
            _mm256_storeu_si256(reinterpret_cast<__m256i *>(band + i),
                                _mm256_permutevar8x32_epi32(_mm256_packus_epi16(w01, w23), order));
        }
        luma_plain::bands(px + i, count - i, rule, band + i, 0);
    }

    template <int mode = countour_alone>
    COUNTOUR_AVX2 static void marks(const uint32_t *in, uint32_t *out, const uint8_t *up, const uint8_t *mid,
                                    const uint8_t *down, size_t count, size_t)
    {
        auto bytes = [](const uint8_t *b) COUNTOUR_AVX2 {
            return _mm256_loadu_si256(reinterpret_cast<const __m256i *>(b));
        };
        size_t i = 0;
        for (; i + 32 <= count; i += 32) {
            const __m256i a = bytes(mid + i + 1);
            const __m256i same =
                _mm256_and_si256(_mm256_cmpeq_epi8(a, bytes(up + i)), _mm256_cmpeq_epi8(a, bytes(down + i)));
            const __m128i halves[2] = {_mm256_castsi256_si128(same), _mm256_extracti128_si256(same, 1)};
            for (int q = 0; q < 4; q++) {
                // Each pixel's byte widened to a whole-pixel mask.
                const __m128i part = q % 2 ? _mm_srli_si128(halves[q / 2], 8) : halves[q / 2];
                const __m256i black = _mm256_cvtepi8_epi32(part);
                const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(in + i + 8 * q));
                const __m256i kept = _mm256_andnot_si256(black, p);
                _mm256_storeu_si256(reinterpret_cast<__m256i *>(out + i + 8 * q),
                                    mode == countour_alone   ? kept
                                    : mode == countour_taken ? _mm256_and_si256(black, p)
                                                             : _mm256_adds_epu8(p, kept));
            }
        }
        luma_plain::marks<mode>(in + i, out + i, up + i, mid + i, down + i, count - i, 0);
    }
};

// The same with AVX-512, the bands as bytes (no band passes 254): a
// quarter of the ring's loads, and one compare marks 64 pixels. The sums
// come from two multiply-adds, are packed to 16 bits, and their bands are
// worked out 32 at a time (luma_rule); a run's head (up to the frame's
// first whole line) and last step are masked, the steps between are not.
struct luma_wide {
    using band_t = uint8_t;

    struct rule_lanes {
        __m512i magic;
        __m128i shift;
    };

    GFX_AVX512 static rule_lanes lanes(const luma_rule &rule)
    {
        return {_mm512_set1_epi16((short)rule.word_magic), _mm_cvtsi32_si128(rule.word_shift)};
    }

    // The sums of 16 pixels in their lanes.
    [[gnu::always_inline]] GFX_AVX512 static __m512i sums16(__m512i p)
    {
        return _mm512_madd_epi16(_mm512_maddubs_epi16(p, _mm512_set1_epi32(0x00010101)), _mm512_set1_epi16(1));
    }

    // The bands of 32 sums in 16-bit lanes.
    [[gnu::always_inline]] GFX_AVX512 static __m512i bands32(__m512i sums, const rule_lanes &k)
    {
        const __m512i g = _mm512_subs_epu16(sums, _mm512_set1_epi16(1));
        return _mm512_srl_epi16(_mm512_mulhi_epu16(g, k.magic), k.shift);
    }

    // The bands of 64 pixels in order.
    [[gnu::always_inline]] GFX_AVX512 static __m512i bands64(__m512i p0, __m512i p1, __m512i p2, __m512i p3,
                                                             const rule_lanes &k)
    {
        // The packs work within 128-bit lanes: lane j ends up with pixels
        // 4j.. of each register in turn, which the permute puts back in
        // order.
        const __m512i w01 = bands32(_mm512_packus_epi32(sums16(p0), sums16(p1)), k);
        const __m512i w23 = bands32(_mm512_packus_epi32(sums16(p2), sums16(p3)), k);
        // (The zero-masked forms here and below: GCC 12 warns of the plain
        // ones' undefined merge source.)
        const __m512i order = _mm512_setr_epi32(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15);
        return _mm512_maskz_permutexvar_epi32(0xFFFF, order, _mm512_packus_epi16(w01, w23));
    }

    // The bands of the `left` (at most 64) pixels from i, masked.
    GFX_AVX512 static void bands_part(const uint32_t *px, size_t i, size_t left, const rule_lanes &m, uint8_t *band)
    {
        __m512i p[4];
        for (size_t q = 0; q < 4; q++)
            p[q] = _mm512_maskz_loadu_epi32(left > 16 * q ? gfx_pixels16(left - 16 * q) : 0, px + i + 16 * q);
        _mm512_mask_storeu_epi8(band + i, left >= 64 ? ~0ull : (1ull << left) - 1, bands64(p[0], p[1], p[2], p[3], m));
    }

    // The first `head` pixels take a step of their own, so that the whole
    // steps after them read whole cache lines.
    GFX_AVX512 static void bands(const uint32_t *px, size_t count, const luma_rule &rule, uint8_t *band, size_t head)
    {
        const rule_lanes m = lanes(rule);
        size_t i = std::min(head, count);
        if (i)
            bands_part(px, 0, i, m, band);
        for (; i + 64 <= count; i += 64)
            _mm512_storeu_si512(band + i, bands64(_mm512_loadu_si512(px + i), _mm512_loadu_si512(px + i + 16),
                                                  _mm512_loadu_si512(px + i + 32), _mm512_loadu_si512(px + i + 48), m));
        if (i < count)
            bands_part(px, i, count - i, m, band);
    }

    // The marks of the `left` (at most 64) pixels from i, masked.
    template <int mode>
    GFX_AVX512 static void marks_part(const uint32_t *in, uint32_t *out, const uint8_t *up, const uint8_t *mid,
                                      const uint8_t *down, size_t i, size_t left)
    {
        const __mmask64 k = left >= 64 ? ~0ull : (1ull << left) - 1;
        const __m512i a = _mm512_maskz_loadu_epi8(k, mid + i + 1);
        const __mmask64 line = _mm512_cmpneq_epi8_mask(a, _mm512_maskz_loadu_epi8(k, up + i)) |
                               _mm512_cmpneq_epi8_mask(a, _mm512_maskz_loadu_epi8(k, down + i));
        for (size_t q = 0; q * 16 < left; q++) {
            const __mmask16 kq = gfx_pixels16(left - q * 16);
            const __m512i p = _mm512_maskz_loadu_epi32(kq, in + i + 16 * q);
            _mm512_mask_storeu_epi32(out + i + 16 * q, kq, combine<mode>(p, (__mmask16)(line >> (16 * q))));
        }
    }

    // Sixteen pixels p as countour_combine makes them, `line` marking
    // those on a line. The mark is widened to a whole-pixel mask to combine
    // the pixels with: a mask used on a load, once taken apart through
    // general registers, stalls the loads around it.
    template <int mode> [[gnu::always_inline]] GFX_AVX512 static __m512i combine(__m512i p, __mmask16 line)
    {
        const __m512i keep = _mm512_maskz_mov_epi32(line, _mm512_set1_epi32(-1));
        if (mode == countour_alone)
            return _mm512_and_si512(p, keep);
        if (mode == countour_taken)
            return _mm512_maskz_andnot_epi32(0xFFFF, keep, p);
        return _mm512_adds_epu8(p, _mm512_and_si512(p, keep));
    }

    // 64 pixels a step (after the head): a pixel whose neighbours share a
    // band is black, or (by `mode`) kept, and a pixel on a line doubled or
    // black. `out` may be `in`.
    template <int mode = countour_alone>
    GFX_AVX512 static void marks(const uint32_t *in, uint32_t *out, const uint8_t *up, const uint8_t *mid,
                                 const uint8_t *down, size_t count, size_t head)
    {
        size_t i = std::min(head, count);
        if (i)
            marks_part<mode>(in, out, up, mid, down, 0, i);
        for (; i + 64 <= count; i += 64) {
            const __m512i a = _mm512_loadu_si512(mid + i + 1);
            const __mmask64 line = _mm512_cmpneq_epi8_mask(a, _mm512_loadu_si512(up + i)) |
                                   _mm512_cmpneq_epi8_mask(a, _mm512_loadu_si512(down + i));
            for (int q = 0; q < 4; q++)
                _mm512_storeu_si512(out + i + 16 * q,
                                    combine<mode>(_mm512_loadu_si512(in + i + 16 * q), (__mmask16)(line >> (16 * q))));
        }
        if (i < count)
            marks_part<mode>(in, out, up, mid, down, i, count - i);
    }

    // Ring rows start so that the steps after the head read whole lines.
    static size_t ring_shift(size_t head) { return (64 - head) % 64; }
};
#endif

// Rows ya..yb-1 (inner rows) of the frame w pixels wide and h high; the
// first `head` pixels of each strip take a step of their own (see
// luma_wide).
template <class K>
[[gnu::always_inline]] inline void luma_block(const uint32_t *frame, uint32_t *work, int32_t w, int32_t h,
                                              int32_t ya, int32_t yb, const luma_rule &rule, size_t head)
{
    alignas(64) typename K::band_t store[3][luma_strip + 128];
    typename K::band_t *bands[3];
    for (int k = 0; k < 3; k++)
        bands[k] = store[k] + K::ring_shift(head);
    for (int32_t x0 = 0; x0 < w; x0 += luma_strip) {
        const size_t count = (size_t)std::min(luma_strip, w - x0);
        // A row's bands reach one pixel past the strip (the right
        // neighbour, the next row's first at the row's end), except on the
        // last row, which is never the middle one.
        for (int32_t y = ya - 1; y <= ya; y++)
            K::bands(frame + (size_t)y * w + x0, count + 1, rule, bands[y % 3], head);
        for (int32_t y = ya; y < yb; y++) {
            K::bands(frame + (size_t)(y + 1) * w + x0, count + (y + 1 < h - 1 ? 1 : 0), rule, bands[(y + 1) % 3],
                     head);
            K::marks(frame + (size_t)y * w + x0, work + (size_t)y * w + x0, bands[(y - 1) % 3], bands[y % 3],
                     bands[(y + 1) % 3], count, head);
        }
    }
}

// ---- by brightness, in place ----

// The frame's rows are overwritten as they are done, so a block cannot
// work the bands of the rows on its edges out from the frame: the blocks
// beside it write them. Those come from `edges`, worked out from the whole
// frame before any block writes: edge k holds the bands of rows r - 1 and
// r, r the first row of block k (h - 1 past the last block). A row's bands
// are w + 1 long (the next row's first pixel is the last one's right
// neighbour), so the frame is at most this wide.
constexpr int32_t luma_in_place_widest = 4096;

// The blocks of rows an in-place job works in and its edge rows.
struct countour_blocks {
    uint32_t *frame;
    int32_t w, h, rows;
    int64_t blocks;
    uint8_t *edges = nullptr;  // edge 0's first row
    size_t edge_stride = 0;    // bytes from one edge row to the next

    countour_blocks(uint32_t *f, int32_t width, int32_t height)
        : frame(f), w(width), h(height), rows(luma_block_rows(height)), blocks((height + rows - 1) / rows)
    {
    }

    // The first row of block k (h - 1 past the last).
    int32_t first(int64_t k) const { return k >= blocks ? h - 1 : std::max((int32_t)(k * rows), 1); }

    // The edge rows, `stride` bytes apart from a whole cache line on, each
    // `into` bytes into its stride: the calling thread's store, which only
    // grows.
    void take_edges(size_t stride, size_t into)
    {
        static thread_local std::vector<uint8_t> store;
        const size_t bytes = (size_t)(2 * (blocks + 1)) * stride + 64;
        if (store.size() < bytes)
            store.resize(bytes);
        edge_stride = stride;
        edges = store.data() + (64 - (reinterpret_cast<uintptr_t>(store.data()) & 63)) % 64 + into;
    }
};

struct luma_in_place_job : countour_blocks {
    luma_rule rule;
    size_t head;
};

// Row j (0: r - 1, 1: r) of edge k.
template <class K> inline typename K::band_t *luma_edge(const luma_in_place_job &job, int64_t k, int j)
{
    return reinterpret_cast<typename K::band_t *>(job.edges + (size_t)(2 * k + j) * job.edge_stride) +
           K::ring_shift(job.head);
}

// The bands of row y, w + 1 of them but on the last row.
template <class K>
[[gnu::always_inline]] inline void luma_row_bands(const luma_in_place_job &job, int32_t y, typename K::band_t *band)
{
    K::bands(job.frame + (size_t)y * job.w, (size_t)job.w + (y + 1 < job.h ? 1 : 0), job.rule, band, job.head);
}

// Edge k's two rows of bands, from the frame as it was.
template <class K> [[gnu::always_inline]] inline void luma_edge_fill(const luma_in_place_job &job, int64_t k)
{
    const int32_t r = job.first(k);
    luma_row_bands<K>(job, r - 1, luma_edge<K>(job, k, 0));
    luma_row_bands<K>(job, r, luma_edge<K>(job, k, 1));
}

// Block b's rows, written in place by `mode`. Its first row's and the row
// above it's bands are edge b's, its last row's and the row below it's
// edge b + 1's (the last row's reach the next block's first pixel); the
// rows between are worked out from the frame, each before a row above it
// is written.
template <class K, int mode>
[[gnu::always_inline]] inline void luma_block_in_place(const luma_in_place_job &job, int64_t b)
{
    const int32_t ya = job.first(b), yb = job.first(b + 1);
    if (ya >= yb)
        return;
    alignas(64) typename K::band_t store[3][luma_in_place_widest + 128];
    const typename K::band_t *up = luma_edge<K>(job, b, 0), *mid = luma_edge<K>(job, b, 1);
    for (int32_t y = ya; y < yb; y++) {
        const typename K::band_t *down;
        if (y + 1 == yb) {
            down = luma_edge<K>(job, b + 1, 1);
        } else if (y + 2 == yb) {
            down = luma_edge<K>(job, b + 1, 0);
        } else {
            typename K::band_t *band = store[(y + 1) % 3] + K::ring_shift(job.head);
            luma_row_bands<K>(job, y + 1, band);
            down = band;
        }
        uint32_t *row = job.frame + (size_t)y * job.w;
        K::template marks<mode>(row, row, up, mid, down, (size_t)job.w, job.head);
        up = mid;
        mid = down;
    }
}

// Block b of the job (`edges`: edge b's fill instead).
template <class K, int mode>
[[gnu::always_inline]] inline void luma_in_place_step(const luma_in_place_job &job, int64_t b, bool edges)
{
    if (edges)
        luma_edge_fill<K>(job, b);
    else
        luma_block_in_place<K, mode>(job, b);
}

// ---- per colour ----

// A byte's band two ways: by `top`, the largest value of each value's
// band, for the builds that look bytes up in registers (two values share a
// band exactly when the larger is not above the smaller's top); by `m` for
// the others, floor(x / q) for x =
// max(v, 1) - 1 <= 254 as the high half of x * m, m = 65536 / q + 1, exact
// there for every q from 2 on (it errs by less than 254 / 65536, below
// 1 / q); m is 0 for q = 1, where the band is x itself.
struct rgb_rule {
    uint16_t m;
    uint8_t top[256];
};

template <bool by_one>
[[gnu::always_inline]] inline uint16_t rgb_band(uint8_t v, uint16_t m)
{
    const uint16_t x = (uint16_t)(v - (v != 0));
    return by_one ? x : (uint16_t)(((uint32_t)x * m) >> 16);
}

// A row's `count` bytes (whole pixels) from `in` into `out` by `mode`
// (countour_mode), the upper and lower neighbours' bytes at `up` and
// `down`; in[-4..-1] and in[count..count+3] are the pixels beside the
// row (the previous row's last, the next row's first). `out` is not `in`.
template <bool by_one, int mode>
[[gnu::always_inline]] inline void rgb_run(const uint8_t *up, const uint8_t *in, const uint8_t *down, uint8_t *out,
                                           size_t count, uint16_t m)
{
#pragma GCC ivdep
    for (ptrdiff_t j = 0; j < (ptrdiff_t)count; j++) {
        const uint8_t l = in[j - 4], r = in[j + 4], u = up[j], d = down[j];
        const uint8_t lo = std::min(std::min(l, r), std::min(u, d)), hi = std::max(std::max(l, r), std::max(u, d));
        const uint8_t kept = rgb_band<by_one>(lo, m) != rgb_band<by_one>(hi, m);
        out[j] = (uint8_t)(in[j] & -kept);
    }
    // The fourth bytes are never lines, and the mode: a second pass over
    // the run just written (still in the nearest cache) keeps the loop
    // above free of a per-byte position test, which would hold it to
    // narrow vectors.
    uint32_t *px = reinterpret_cast<uint32_t *>(out);
    const uint32_t *source = reinterpret_cast<const uint32_t *>(in);
    for (size_t i = 0; i < count / 4; i++)
        px[i] = countour_combine<mode>(source[i], px[i] & 0x00FFFFFFu);
}

// ---- the builds ----

void luma_block_portable(const uint32_t *frame, uint32_t *work, int32_t w, int32_t h, int32_t ya, int32_t yb,
                         const luma_rule &rule, size_t head)
{
    luma_block<luma_plain>(frame, work, w, h, ya, yb, rule, head);
}

template <int mode>
void rgb_run_portable(const uint8_t *up, const uint8_t *in, const uint8_t *down, uint8_t *out, size_t count,
                      const rgb_rule &rule)
{
    if (rule.m)
        rgb_run<false, mode>(up, in, down, out, count, rule.m);
    else
        rgb_run<true, mode>(up, in, down, out, count, rule.m);
}

template <int mode> void luma_in_place_portable(const luma_in_place_job &job, int64_t b, bool edges)
{
    luma_in_place_step<luma_plain, mode>(job, b, edges);
}

#if defined(__x86_64__)
COUNTOUR_AVX2 void luma_block_avx2(const uint32_t *frame, uint32_t *work, int32_t w, int32_t h, int32_t ya,
                                   int32_t yb, const luma_rule &rule, size_t head)
{
    luma_block<luma_avx2>(frame, work, w, h, ya, yb, rule, head);
}

template <int mode> COUNTOUR_AVX2 void luma_in_place_avx2(const luma_in_place_job &job, int64_t b, bool edges)
{
    luma_in_place_step<luma_avx2, mode>(job, b, edges);
}

// rgb_run with AVX2, 32 bytes a step: the bands in 16-bit lanes, their
// matches packed back to bytes, the fourth bytes cleared in the same step
// by a mask; the last bytes of the run (whole pixels) through rgb_run.
template <bool by_one, int mode>
COUNTOUR_AVX2 void rgb_run_avx2_steps(const uint8_t *up, const uint8_t *in, const uint8_t *down, uint8_t *out,
                                      size_t count, uint16_t m)
{
    const __m256i one = _mm256_set1_epi8(1), zero = _mm256_setzero_si256(), mv = _mm256_set1_epi16((short)m);
    const __m256i colour = _mm256_set1_epi32(0x00FFFFFF);
    auto at = [](const uint8_t *p) COUNTOUR_AVX2 { return _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p)); };
    auto band = [&](__m256i x) COUNTOUR_AVX2 { return by_one ? x : _mm256_mulhi_epu16(x, mv); };
    size_t j = 0;
    for (; j + 32 <= count; j += 32) {
        const __m256i p = at(in + j), l = at(in + j - 4), r = at(in + j + 4), u = at(up + j), d = at(down + j);
        // max(v, 1) - 1 of the smallest and the largest neighbour.
        const __m256i lo = _mm256_subs_epu8(_mm256_min_epu8(_mm256_min_epu8(l, r), _mm256_min_epu8(u, d)), one);
        const __m256i hi = _mm256_subs_epu8(_mm256_max_epu8(_mm256_max_epu8(l, r), _mm256_max_epu8(u, d)), one);
        __m256i same;
        if (by_one)
            same = _mm256_cmpeq_epi8(lo, hi);
        else
            same = _mm256_packs_epi16(
                _mm256_cmpeq_epi16(band(_mm256_unpacklo_epi8(lo, zero)), band(_mm256_unpacklo_epi8(hi, zero))),
                _mm256_cmpeq_epi16(band(_mm256_unpackhi_epi8(lo, zero)), band(_mm256_unpackhi_epi8(hi, zero))));
        const __m256i kept = _mm256_and_si256(_mm256_andnot_si256(same, p), colour);
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(out + j),
                            mode == countour_alone   ? kept
                            : mode == countour_taken ? _mm256_xor_si256(p, kept)
                                                     : _mm256_adds_epu8(p, kept));
    }
    if (j < count)
        rgb_run<by_one, mode>(up + j, in + j, down + j, out + j, count - j, m);
}

template <int mode>
COUNTOUR_AVX2 void rgb_run_avx2(const uint8_t *up, const uint8_t *in, const uint8_t *down, uint8_t *out,
                                size_t count, const rgb_rule &rule)
{
    if (rule.m)
        rgb_run_avx2_steps<false, mode>(up, in, down, out, count, rule.m);
    else
        rgb_run_avx2_steps<true, mode>(up, in, down, out, count, rule.m);
}

GFX_AVX512 void luma_block_avx512(const uint32_t *frame, uint32_t *work, int32_t w, int32_t h, int32_t ya,
                                  int32_t yb, const luma_rule &rule, size_t head)
{
    luma_block<luma_wide>(frame, work, w, h, ya, yb, rule, head);
}

template <int mode> GFX_AVX512 void luma_in_place_avx512(const luma_in_place_job &job, int64_t b, bool edges)
{
    luma_in_place_step<luma_wide, mode>(job, b, edges);
}

// Sixty-four bytes a step: a byte is kept when the largest of its
// neighbours lies above the top of the smallest one's band (`top`, looked
// up in registers). Whole steps load and store without masks (masked loads
// stall on some processors); the last one is masked, and the fourth bytes
// are left out by the mask.
GFX_AVX512 inline __mmask64 rgb_kept64(__mmask64 k, const __m512i top[4], __m512i l, __m512i r, __m512i u,
                                       __m512i d)
{
    const __m512i lo = _mm512_min_epu8(_mm512_min_epu8(l, r), _mm512_min_epu8(u, d));
    const __m512i hi = _mm512_max_epu8(_mm512_max_epu8(l, r), _mm512_max_epu8(u, d));
    return _mm512_mask_cmpgt_epu8_mask(k & 0x7777777777777777ull, hi, gfx_lookup_bytes(top, lo));
}

// The bytes lo..hi-1 of a step of 64 (clipped to the step).
GFX_AVX512 inline __mmask64 rgb_span(ptrdiff_t lo, ptrdiff_t hi)
{
    lo = std::max<ptrdiff_t>(lo, 0), hi = std::min<ptrdiff_t>(hi, 64);
    return lo >= hi ? 0 : (hi - lo == 64 ? ~0ull : ((1ull << (hi - lo)) - 1) << lo);
}

// The step at `at` of a run of n bytes and the pixel on each side: the
// previous row's last, the next row's first.
GFX_AVX512 inline __m512i rgb_wide(const uint8_t *in, ptrdiff_t at, ptrdiff_t n)
{
    return _mm512_maskz_loadu_epi8(rgb_span(-4 - at, n + 4 - at), in + at);
}

// The steps fall on whole cache lines of `in` (a frame need not start on
// one): the left and right neighbours come from the row's own steps,
// shifted by a pixel, rather than from loads across two lines.
template <int mode>
GFX_AVX512 void rgb_run_avx512(const uint8_t *up, const uint8_t *in, const uint8_t *down, uint8_t *out,
                               size_t count, const rgb_rule &rule)
{
    __m512i top[4];
    gfx_table_load(top, rule.top);
    const ptrdiff_t n = (ptrdiff_t)count, first = -(ptrdiff_t)(reinterpret_cast<uintptr_t>(in) & 63);
    // The row's pixels and the one on each side: the previous row's last,
    // the next row's first.
    __m512i prev = rgb_wide(in, first - 64, n), cur = rgb_wide(in, first, n);
    for (ptrdiff_t at = first; at < n; at += 64) {
        const __mmask64 k = rgb_span(-at, n - at);
        __m512i next, u, d;
        if (k == ~0ull && at + 128 <= n + 4) {
            next = _mm512_loadu_si512(in + at + 64);
            u = _mm512_loadu_si512(up + at), d = _mm512_loadu_si512(down + at);
        } else {
            next = rgb_wide(in, at + 64, n);
            u = _mm512_maskz_loadu_epi8(k, up + at), d = _mm512_maskz_loadu_epi8(k, down + at);
        }
        const __m512i l = _mm512_maskz_alignr_epi32(0xFFFF, cur, prev, 15);
        const __m512i r = _mm512_maskz_alignr_epi32(0xFFFF, next, cur, 1);
        const __m512i lines = _mm512_maskz_mov_epi8(rgb_kept64(k, top, l, r, u, d), cur);
        const __m512i result = mode == countour_alone   ? lines
                               : mode == countour_taken ? _mm512_xor_si512(cur, lines)
                                                        : _mm512_adds_epu8(cur, lines);
        if (k == ~0ull)
            _mm512_storeu_si512(out + at, result);
        else
            _mm512_mask_storeu_epi8(out + at, k, result);
        prev = cur, cur = next;
    }
}
#endif

// Rows 0 and h - 1 and the two pixels the run leaves out, (0, 1) and
// (w - 1, h - 2), hold no lines: black, or with `frame` (the lines added
// or taken off) the frame's pixels.
void countour_outside(uint32_t *work, const uint32_t *frame, int32_t w, int32_t h, int32_t y)
{
    const size_t at = (size_t)y * w;
    auto take = [&](size_t from, size_t count) {
        if (frame)
            std::memcpy(work + from, frame + from, count * 4);
        else
            std::memset(work + from, 0, count * 4);
    };
    if (y == 0 || y == h - 1)
        take(at, (size_t)w);
    if (y == 1)
        take(at, 1);
    if (y == h - 2)
        take(at + w - 1, 1);
}

// The pixels before the frame's first whole cache line: where the width
// is a multiple of 16, every row's.
size_t countour_head(const uint32_t *frame)
{
    return (64 - (reinterpret_cast<uintptr_t>(frame) & 63)) % 64 / 4;
}

// An in-place job's two passes over the team: the edges (blocks + 1 of
// them) from the frame as it was, then the blocks; then what the run
// leaves out by `mode`: the two pixels it does not reach as they were
// (black in the lines' frame), and the first and last rows black in the
// lines' frame.
template <class Step> void countour_in_place_passes(const countour_blocks &job, int32_t mode, Step step)
{
    uint32_t *const frame = job.frame;
    const int32_t w = job.w, h = job.h;
    const int64_t blocks = job.blocks;
    uint32_t *left_out[2] = {frame + w, frame + (size_t)(h - 2) * w + w - 1};
    const uint32_t kept[2] = {*left_out[0], *left_out[1]};
    rows_for_dynamic(0, blocks + 1, 1, [&](int64_t k) { step(k, true); });
    rows_for_dynamic(0, blocks, 1, [&](int64_t b) { step(b, false); });
    for (int k = 0; k < 2; k++)
        *left_out[k] = mode == countour_alone ? 0 : kept[k];
    if (mode == countour_alone) {
        std::memset(frame, 0, (size_t)w * 4);
        std::memset(frame + (size_t)(h - 1) * w, 0, (size_t)w * 4);
    }
}

} // namespace

#if !defined(__x86_64__)
#define luma_in_place_avx2 luma_in_place_portable
#define luma_in_place_avx512 luma_in_place_portable
#define luma_block_avx2 luma_block_portable
#define luma_block_avx512 luma_block_portable
#define rgb_run_avx2 rgb_run_portable
#define rgb_run_avx512 rgb_run_portable
#endif

void posteffects_countour_luma(const uint32_t *frame, uint32_t *work, int32_t w, int32_t h, int32_t q)
{
    const luma_rule rule = luma_rule_of(3 * (uint32_t)std::clamp(q, 1, 255));
    const auto block = gfx_isa_pick(luma_block_portable, luma_block_avx2, luma_block_avx512);
    const int32_t rows = luma_block_rows(h);
    const size_t head = countour_head(frame);
    const int64_t blocks = (h + rows - 1) / rows;
    rows_for_dynamic(0, blocks, 1, [&](int64_t b) {
        const int32_t y0 = (int32_t)b * rows, y1 = std::min(y0 + rows, h);
        const int32_t ya = std::max(y0, 1), yb = std::min(y1, h - 1);
        if (ya < yb)
            block(frame, work, w, h, ya, yb, rule, head);
        for (int32_t y = y0; y < y1; y++)
            countour_outside(work, nullptr, w, h, y);
    });
}

bool posteffects_countour_luma_in_place(uint32_t *frame, int32_t w, int32_t h, int32_t q, int32_t mode)
{
    if (w < 3 || h < 3 || w > luma_in_place_widest || mode < 0 || mode > 2)
        return false;
    using step_fn = void (*)(const luma_in_place_job &, int64_t, bool);
    static constexpr step_fn portable[3] = {luma_in_place_portable<0>, luma_in_place_portable<1>,
                                            luma_in_place_portable<2>};
    static constexpr step_fn avx2[3] = {luma_in_place_avx2<0>, luma_in_place_avx2<1>, luma_in_place_avx2<2>};
    static constexpr step_fn avx512[3] = {luma_in_place_avx512<0>, luma_in_place_avx512<1>,
                                          luma_in_place_avx512<2>};
    const step_fn step = gfx_isa_pick(portable[mode], avx2[mode], avx512[mode]);
    luma_in_place_job job{countour_blocks(frame, w, h), luma_rule_of(3 * (uint32_t)std::clamp(q, 1, 255)),
                          countour_head(frame)};
    // Rows of bands as wide as the portable build's (four bytes a band),
    // past the shift that lines them up, on whole cache lines.
    job.take_edges(((size_t)w * 4 + 4 + 63 + 256) / 64 * 64, 0);
    countour_in_place_passes(job, mode, [&](int64_t b, bool edges) { step(job, b, edges); });
    return true;
}

namespace {

rgb_rule rgb_rule_of(int32_t q)
{
    const int32_t step = std::clamp(q, 1, 255);
    rgb_rule rule;
    rule.m = step == 1 ? 0 : (uint16_t)(65536 / step + 1);
    // The top of each value's band: the largest value in it.
    for (int32_t v = 0; v < 256; v++)
        rule.top[v] = (uint8_t)std::min(255, ((std::max(v, 1) - 1) / step + 1) * step);
    return rule;
}

using rgb_run_fn = void (*)(const uint8_t *, const uint8_t *, const uint8_t *, uint8_t *, size_t, const rgb_rule &);

// The build's run for `mode` (0..2).
rgb_run_fn rgb_run_for(int32_t mode)
{
    static constexpr rgb_run_fn runs[3][3] = {{rgb_run_portable<0>, rgb_run_portable<1>, rgb_run_portable<2>},
                                              {rgb_run_avx2<0>, rgb_run_avx2<1>, rgb_run_avx2<2>},
                                              {rgb_run_avx512<0>, rgb_run_avx512<1>, rgb_run_avx512<2>}};
    return gfx_isa_pick(runs[0][mode], runs[1][mode], runs[2][mode]);
}

// ---- per colour, in place ----
//
// A colour byte is kept when the bands of its four neighbours' bytes are
// not all one (the band is monotonic, so the band of the smallest and of
// the largest neighbour differ exactly then). Each row's bytes are turned
// into bands once, a row of band bytes with the pixel before and after it
// in memory order, and the lines are marked from three such rows, each
// byte read only where it is written: the frame is worked in place, in
// blocks of rows with edge rows of bands from the frame as it was, as the
// brightness lines are.

// The bands of n bytes (rgb_band) into `band`.
struct rgb_bands_plain {
    static void bands(const uint8_t *in, size_t n, uint16_t m, uint8_t *band)
    {
        if (m)
            for (size_t i = 0; i < n; i++)
                band[i] = (uint8_t)rgb_band<false>(in[i], m);
        else
            for (size_t i = 0; i < n; i++)
                band[i] = (uint8_t)rgb_band<true>(in[i], m);
    }

    // The w pixels of `row` by `mode`, the row's bands at `mid` (with the
    // pixel before and after), the rows above and below at `up`, `down`.
    template <int mode>
    static void marks(uint32_t *row, const uint8_t *up, const uint8_t *mid, const uint8_t *down, size_t w)
    {
        for (size_t i = 0; i < w; i++) {
            uint32_t kept = 0;
            for (size_t c = 0; c < 3; c++) {
                const size_t j = 4 * i + c;
                const uint8_t a = mid[j - 4];
                if (a != mid[j + 4] || a != up[j] || a != down[j])
                    kept |= row[i] & 0xFFu << (8 * c);
            }
            row[i] = countour_combine<mode>(row[i], kept);
        }
    }

    // The bands of the next row (`next`, with the pixel before and after
    // it) into `band`, then the marks of `row` with them as the row below.
    template <int mode>
    static void bands_and_marks(uint32_t *row, const uint8_t *up, const uint8_t *mid, const uint8_t *next,
                                uint8_t *band, size_t w, uint16_t m)
    {
        bands(next - 4, 4 * w + 8, m, band - 4);
        marks<mode>(row, up, mid, band, w);
    }
};

#if defined(__x86_64__)
// The same with AVX2, 32 bytes a step: the bands from two 16-bit
// multiplies (even and odd bytes), the marks from three byte compares.
struct rgb_bands_avx2 {
    // The bands of 32 bytes.
    [[gnu::always_inline]] COUNTOUR_AVX2 static __m256i bands32(__m256i v, __m256i mv, bool by_one)
    {
        const __m256i x = _mm256_subs_epu8(v, _mm256_set1_epi8(1));
        if (by_one)
            return x;
        const __m256i even = _mm256_mulhi_epu16(_mm256_and_si256(x, _mm256_set1_epi16(0x00FF)), mv);
        const __m256i odd = _mm256_mulhi_epu16(_mm256_srli_epi16(x, 8), mv);
        return _mm256_or_si256(even, _mm256_slli_epi16(odd, 8));
    }

    COUNTOUR_AVX2 static void bands(const uint8_t *in, size_t n, uint16_t m, uint8_t *band)
    {
        const __m256i mv = _mm256_set1_epi16((short)m);
        size_t i = 0;
        for (; i + 32 <= n; i += 32)
            _mm256_storeu_si256(reinterpret_cast<__m256i *>(band + i),
                                bands32(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(in + i)), mv, !m));
        rgb_bands_plain::bands(in + i, n - i, m, band + i);
    }

    template <int mode>
    COUNTOUR_AVX2 static void marks(uint32_t *row, const uint8_t *up, const uint8_t *mid, const uint8_t *down,
                                    size_t w)
    {
        uint8_t *bytes = reinterpret_cast<uint8_t *>(row);
        const size_t n = 4 * w;
        size_t j = 0;
        for (; j + 32 <= n; j += 32)
            mark32<mode>(bytes + j, up + j, mid + j, at(down + j));
        rgb_bands_plain::marks<mode>(row + j / 4, up + j, mid + j, down + j, w - j / 4);
    }

    // Both in one walk: the next row's bands made 32 bytes at a time and
    // used at once as the row below (the pixel before the next row, the
    // row's own last pixel, turned first, before the walk writes it).
    template <int mode>
    COUNTOUR_AVX2 static void bands_and_marks(uint32_t *row, const uint8_t *up, const uint8_t *mid,
                                              const uint8_t *next, uint8_t *band, size_t w, uint16_t m)
    {
        const __m256i mv = _mm256_set1_epi16((short)m);
        rgb_bands_plain::bands(next - 4, 4, m, band - 4);
        uint8_t *bytes = reinterpret_cast<uint8_t *>(row);
        const size_t n = 4 * w;
        size_t j = 0;
        for (; j + 32 <= n; j += 32) {
            const __m256i d = bands32(at(next + j), mv, !m);
            _mm256_storeu_si256(reinterpret_cast<__m256i *>(band + j), d);
            mark32<mode>(bytes + j, up + j, mid + j, d);
        }
        rgb_bands_plain::bands(next + j, n + 4 - j, m, band + j);
        rgb_bands_plain::marks<mode>(row + j / 4, up + j, mid + j, band + j, w - j / 4);
    }

private:
    [[gnu::always_inline]] COUNTOUR_AVX2 static __m256i at(const uint8_t *p)
    {
        return _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p));
    }

    // 32 bytes of the row at `bytes` by `mode`, the bands below in `d`.
    template <int mode>
    [[gnu::always_inline]] COUNTOUR_AVX2 static void mark32(uint8_t *bytes, const uint8_t *up, const uint8_t *mid,
                                                            __m256i d)
    {
        const __m256i p = at(bytes), a = at(mid - 4);
        const __m256i same = _mm256_and_si256(_mm256_cmpeq_epi8(a, at(mid + 4)),
                                              _mm256_and_si256(_mm256_cmpeq_epi8(a, at(up)), _mm256_cmpeq_epi8(a, d)));
        const __m256i kept = _mm256_and_si256(_mm256_andnot_si256(same, p), _mm256_set1_epi32(0x00FFFFFF));
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(bytes), mode == countour_alone   ? kept
                                                                : mode == countour_taken ? _mm256_xor_si256(p, kept)
                                                                                         : _mm256_adds_epu8(p, kept));
    }
};
#endif

// Edge rows of bands with the pixel before each 4 bytes back.
struct rgb_in_place_job : countour_blocks {
    uint16_t m;
};

// A row of bands: 4 w bytes and the pixel before and after.
constexpr size_t rgb_band_row_bytes = 4 * (size_t)luma_in_place_widest + 64;

// Row j (0: r - 1, 1: r) of edge k.
uint8_t *rgb_edge(const rgb_in_place_job &job, int64_t k, int j)
{
    return job.edges + (size_t)(2 * k + j) * job.edge_stride;
}

// The bands of row y with the pixel before and after it (0 past the
// frame) into `band` (at the row's first byte).
template <class K>
[[gnu::always_inline]] inline void rgb_row_bands(const rgb_in_place_job &job, int32_t y, uint8_t *band)
{
    const uint8_t *frame = reinterpret_cast<const uint8_t *>(job.frame);
    const size_t row = 4 * (size_t)job.w, at = (size_t)y * row;
    const bool before = y > 0, after = y + 1 < job.h;
    K::bands(frame + at - (before ? 4 : 0), row + (before ? 4 : 0) + (after ? 4 : 0), job.m, band - (before ? 4 : 0));
    if (!before)
        std::memset(band - 4, 0, 4);
    if (!after)
        std::memset(band + row, 0, 4);
}

template <class K, int mode> void rgb_in_place_step(const rgb_in_place_job &job, int64_t b, bool edges)
{
    if (edges) {
        const int32_t r = job.first(b);
        rgb_row_bands<K>(job, r - 1, rgb_edge(job, b, 0));
        rgb_row_bands<K>(job, r, rgb_edge(job, b, 1));
        return;
    }
    // Block b's rows: its first row's and the row above it's bands are edge
    // b's, its last row's and the row below it's edge b + 1's (the first
    // row's reach the previous block's last pixel, the last row's the next
    // block's first); the rows between are worked out from the frame in
    // the walk that writes the row above them, their pixel before (that
    // row's last) first.
    const int32_t ya = job.first(b), yb = job.first(b + 1);
    alignas(64) uint8_t store[3][rgb_band_row_bytes];
    const uint8_t *up = rgb_edge(job, b, 0), *mid = rgb_edge(job, b, 1);
    for (int32_t y = ya; y < yb; y++) {
        const uint8_t *down;
        if (y + 1 == yb) {
            down = rgb_edge(job, b + 1, 1);
        } else if (y + 2 == yb) {
            down = rgb_edge(job, b + 1, 0);
        } else {
            // Rows y + 1 and y + 2 are this block's and inside the frame.
            uint8_t *band = store[(y + 1) % 3] + 32;
            uint32_t *row = job.frame + (size_t)y * job.w;
            K::template bands_and_marks<mode>(row, up, mid, reinterpret_cast<const uint8_t *>(row + job.w), band,
                                              (size_t)job.w, job.m);
            up = mid;
            mid = band;
            continue;
        }
        K::template marks<mode>(job.frame + (size_t)y * job.w, up, mid, down, (size_t)job.w);
        up = mid;
        mid = down;
    }
}

} // namespace

void posteffects_countour_rgb(const uint32_t *frame, uint32_t *work, int32_t w, int32_t h, int32_t q, int32_t mode)
{
    const rgb_rule rule = rgb_rule_of(q);
    mode = std::clamp(mode, 0, 2);
    const rgb_run_fn run = rgb_run_for(mode);
    const uint8_t *in = reinterpret_cast<const uint8_t *>(frame);
    uint8_t *out = reinterpret_cast<uint8_t *>(work);
    const size_t row = (size_t)w * 4;
    rows_for_dynamic(0, h, 8, [&](int64_t y) {
        const size_t at = (size_t)y * row;
        if (y > 0 && y < h - 1)
            run(in + at - row, in + at, in + at + row, out + at, row, rule);
        countour_outside(work, mode == countour_alone ? nullptr : frame, w, h, (int32_t)y);
    });
}

bool posteffects_countour_rgb_in_place(uint32_t *frame, int32_t w, int32_t h, int32_t q, int32_t mode)
{
    // The AVX-512 build keeps the work frame's way: its run takes 64 bytes
    // a step, and this way has not been timed against it.
    if (w < 3 || h < 3 || w > luma_in_place_widest || mode < 0 || mode > 2 || gfx_isa() >= gfx_isa_avx512)
        return false;
    using step_fn = void (*)(const rgb_in_place_job &, int64_t, bool);
    static constexpr step_fn portable[3] = {rgb_in_place_step<rgb_bands_plain, 0>,
                                            rgb_in_place_step<rgb_bands_plain, 1>,
                                            rgb_in_place_step<rgb_bands_plain, 2>};
#if defined(__x86_64__)
    static constexpr step_fn avx2[3] = {rgb_in_place_step<rgb_bands_avx2, 0>, rgb_in_place_step<rgb_bands_avx2, 1>,
                                        rgb_in_place_step<rgb_bands_avx2, 2>};
    const step_fn step = gfx_isa() >= gfx_isa_avx2 ? avx2[mode] : portable[mode];
#else
    const step_fn step = portable[mode];
#endif
    rgb_in_place_job job{countour_blocks(frame, w, h), rgb_rule_of(q).m};
    // Each edge row 32 bytes into its cache lines (the pixel before it).
    job.take_edges(((size_t)w * 4 + 64 + 63) / 64 * 64, 32);
    countour_in_place_passes(job, mode, [&](int64_t b, bool edges) { step(job, b, edges); });
    return true;
}
