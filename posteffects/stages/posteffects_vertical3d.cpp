// VERTICAL 3D: every pixel raised by its brightness (or each colour byte
// by its own value) like a height field seen from the front, as solid
// columns, as wire rows, or upside down with fading lines.
//
// Threads: the thread rendering the set; it writes the render slot's work
// frame and cursors. Column bands run in parallel.
#include "posteffects/stages/posteffects_stages.h"

#include "core/core_state.h"
#include "core/frame_pool.h"
#include "core/rows.h"
#include "core/source.h"
#include "gfxlib/gfx_isa.h"
#include "gfxlib/gfx_table_avx2.h"
#include "gfxlib/gfx_tables.h"
#include "posteffects/posteffects.h"
#include "posteffects/posteffects_gen.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

// Columns go in bands of this many: a band's rows share cache lines, so
// walking a band row by row reads and writes whole lines, not a pixel each.
static constexpr int32_t posteffects_v3d_band = 16;

// The column bands of a frame w pixels wide, the last one maybe narrower.
static int32_t posteffects_v3d_bands(int32_t w)
{
    return (w + posteffects_v3d_band - 1) / posteffects_v3d_band;
}

// Per render slot: the drawing cursors of a column group (three per column
// for the colour types), sized once per frame width.
static std::vector<int32_t> posteffects_v3d_cursors[5];

// The tops of a band's source rows (posteffects_v3d_lines_band), one run
// per team thread; grown to the largest frame and team seen. Only the
// thread rendering a set draws VERTICAL 3D at a time, so the calling
// thread's own.
static thread_local std::vector<int32_t> posteffects_v3d_tops;

// The heights of a set's size: by brightness sum (luma types) and by
// colour byte (colour types), looked up instead of divided per pixel.
struct posteffects_v3d_heights {
    int32_t luma[766];
    int32_t colour[256];

    explicit posteffects_v3d_heights(int32_t z)
    {
        for (int32_t b = 0; b < 766; b++)
            luma[b] = z * (b / 3) / 255;
        for (int32_t v = 0; v < 256; v++)
            colour[v] = z * v / 255;
    }
    int32_t of(uint32_t p) const { return luma[(p & 255) + (p >> 8 & 255) + (p >> 16 & 255)]; }
};

// Types 0 and 1: every column drawn from the bottom with a cursor (one per
// colour byte for type 1) that only climbs, so nearer rows hide farther.
// The cursor rests on the first row not yet drawn: resting on the last
// drawn row would let the next pixel overwrite it, and a frame with no
// height would come out one row lower.
//
// Columns x0 .. x1 - 1 one at a time, their cursors started afresh: the
// band at the frame's right edge, narrower than a whole band.
static void posteffects_v3d_lines_columns(uint32_t *work, const uint32_t *frame, const posteffects_v3d_heights &hz,
                                          bool rgb, int32_t *cursors, int32_t x0, int32_t x1)
{
    const int32_t w = x_res, h = y_res, lanes = rgb ? 3 : 1;
    auto *bytes = reinterpret_cast<uint8_t *>(work);
    std::fill(cursors + (size_t)x0 * lanes, cursors + (size_t)x1 * lanes, h - 1);
    for (int32_t r = h - 1; r >= 0; r--)
        for (int32_t x = x0; x < x1; x++) {
            const uint32_t p = frame[(size_t)r * w + x];
            int32_t *cur = cursors + (size_t)x * lanes;
            if (!rgb) {
                const int32_t t = std::max(r - hz.of(p), 0);
                for (int32_t y = cur[0]; y >= t; y--)
                    work[(size_t)y * w + x] = p;
                cur[0] = std::min(cur[0], t - 1);
                continue;
            }
            for (int32_t c = 0; c < 3; c++) {
                const uint8_t v = (uint8_t)(p >> (8 * c));
                const int32_t t = std::max(r - hz.colour[v], 0);
                for (int32_t y = cur[c]; y >= t; y--)
                    bytes[((size_t)y * w + x) * 4 + c] = v;
                cur[c] = std::min(cur[c], t - 1);
            }
        }
}

// A whole band of columns at once, the same drawing seen from the rows it
// writes: row y of a column (or colour byte) takes source row R(y), the
// lowest source row whose top reaches y (its top is at or above y), since
// the rows under R(y) stop short of y and R(y)'s own run then covers it.
// R(y) only climbs as y climbs: going up the band's rows, each lane steps
// its source row up while that row's top lies above y. The tops of the
// band's source rows are worked out first (`tops`, the calling thread's
// own); each row's step is a pass over the lanes repeated until no lane
// moves, so the loops run a vector of lanes at a time with no branch per
// column.
template <int32_t C>
[[gnu::always_inline]] inline void posteffects_v3d_lines_band(uint32_t *work, const uint32_t *frame,
                                                             const posteffects_v3d_heights &hz, int32_t x0,
                                                             int32_t *tops)
{
    constexpr int32_t L = posteffects_v3d_band;
    const int32_t w = x_res, h = y_res;
    for (int32_t r = 0; r < h; r++) {
        const uint32_t *src = frame + (size_t)r * w + x0;
        for (int32_t c = 0; c < C; c++) {
            int32_t *t = tops + ((size_t)r * C + c) * L;
#pragma omp simd
            for (int32_t l = 0; l < L; l++)
                t[l] = std::max(r - (C == 1 ? hz.of(src[l]) : hz.colour[src[l] >> (8 * c) & 255]), 0);
        }
    }
    int32_t at[C][L];
    for (int32_t c = 0; c < C; c++)
        for (int32_t l = 0; l < L; l++)
            at[c][l] = h - 1;
    for (int32_t y = h - 1; y >= 0; y--) {
        for (int32_t c = 0; c < C; c++) {
            // (32-bit places: the wider builds gather sixteen at once.)
            const int32_t *t = tops + (size_t)c * L;
            int32_t *a = at[c];
            for (;;) {
                int32_t moved = 0;
#pragma omp simd reduction(| : moved)
                for (int32_t l = 0; l < L; l++) {
                    const int32_t up = t[a[l] * (C * L) + l] > y;
                    a[l] -= up;
                    moved |= up;
                }
                if (!moved)
                    break;
            }
        }
        uint32_t *row = work + (size_t)y * w + x0;
#pragma omp simd
        for (int32_t l = 0; l < L; l++) {
            if (C == 1) {
                row[l] = frame[(size_t)at[0][l] * w + x0 + l];
            } else {
                uint32_t p = row[l] & 0xFF000000u;
                for (int32_t c = 0; c < C; c++)
                    p |= frame[(size_t)at[c][l] * w + x0 + l] & 0xFFu << (8 * c);
                row[l] = p;
            }
        }
    }
}

// False, with nothing drawn, when there is no memory for the tops.
static bool posteffects_v3d_lines(uint32_t *work, const uint32_t *frame, const posteffects_v3d_heights &hz, bool rgb,
                                  int32_t *cursors)
{
    const int32_t w = x_res, h = y_res, lanes = rgb ? 3 : 1;
    // The tops of a band's source rows, per team thread.
    const size_t tops_len = (size_t)h * lanes * posteffects_v3d_band;
    const int32_t team = std::max(1, rows_team_size());
    try {
        if (posteffects_v3d_tops.size() < tops_len * team)
            posteffects_v3d_tops.resize(tops_len * team);
    } catch (const std::bad_alloc &) {
        return false;
    }
    int32_t *tops_all = posteffects_v3d_tops.data();
    rows_for(0, posteffects_v3d_bands(w), [&](int64_t band) {
        const int32_t x0 = (int32_t)band * posteffects_v3d_band, x1 = std::min(w, x0 + posteffects_v3d_band);
        int32_t *tops = tops_all + tops_len * (size_t)rows_thread_num();
        if (x1 - x0 < posteffects_v3d_band)
            posteffects_v3d_lines_columns(work, frame, hz, rgb, cursors, x0, x1);
        else if (rgb)
            gfx_isa_run([&hz](uint32_t *out, const uint32_t *in, int32_t x, int32_t *t) {
                posteffects_v3d_lines_band<3>(out, in, hz, x, t);
            }, work, frame, x0, tops);
        else
            gfx_isa_run([&hz](uint32_t *out, const uint32_t *in, int32_t x, int32_t *t) {
                posteffects_v3d_lines_band<1>(out, in, hz, x, t);
            }, work, frame, x0, tops);
    });
    return true;
}

// Types 2 and 3: every fourth row as single raised pixels on black.
static void posteffects_v3d_wires(uint32_t *work, const uint32_t *frame, const posteffects_v3d_heights &hz, bool rgb)
{
    const int32_t w = x_res, h = y_res;
    memset(work, 0, (size_t)w * h * 4);
    auto *bytes = reinterpret_cast<uint8_t *>(work);
    rows_for(0, posteffects_v3d_bands(w), [&](int64_t band) {
        const int32_t x0 = (int32_t)band * posteffects_v3d_band, x1 = std::min(w, x0 + posteffects_v3d_band);
        for (int32_t r = 0; r < h; r += 4)
            for (int32_t x = x0; x < x1; x++) {
                const uint32_t p = frame[(size_t)r * w + x];
                if (!rgb) {
                    const int32_t t = r - 1 - hz.of(p);
                    if (t >= 0)
                        work[(size_t)t * w + x] = p;
                    continue;
                }
                for (int32_t c = 0; c < 3; c++) {
                    const uint8_t v = (uint8_t)(p >> (8 * c));
                    const int32_t t = r - 1 - hz.colour[v];
                    if (t >= 0)
                        bytes[((size_t)t * w + x) * 4 + c] = v;
                }
            }
    });
}

// Type 4, columns x0 .. x1 - 1 of the work frame one by one.
static void posteffects_v3d_alfa_columns(uint32_t *work, const uint32_t *frame, const posteffects_v3d_heights &hz,
                                         const uint8_t *t, int32_t x0, int32_t x1)
{
    const int32_t w = x_res, h = y_res;
    for (int32_t j = 0; j < h; j++)
        for (int32_t x = x0; x < x1; x++) {
            const uint32_t p = frame[(size_t)(h - 1 - j) * w + x];
            const int32_t hs = hz.of(p), step = 127 / (hs + 1);
            const uint8_t b0 = (uint8_t)p, b1 = (uint8_t)(p >> 8), b2 = (uint8_t)(p >> 16);
            for (int32_t k = 0; k <= hs + 1 && j - k >= 0; k++) {
                uint32_t &o = work[(size_t)(j - k) * w + x];
                const uint8_t *a = t + (127 - k * step) * 256, *b = t + k * step * 256;
                o = (o & 0xFF000000u) | (uint32_t)std::min(255, a[b0] + b[o & 255]) |
                    (uint32_t)std::min(255, a[b1] + b[o >> 8 & 255]) << 8 |
                    (uint32_t)std::min(255, a[b2] + b[o >> 16 & 255]) << 16;
            }
        }
}

#if defined(__x86_64__)
// Type 4 at AVX2 where rows 0..127 of the table are the data file's rule
// T[m][v] = (v m + 63) / 127: eight columns x0 .. x0 + 8 groups - 1 a
// step, each k over the eight columns' row j - k at once, the lanes past
// their own line keeping their pixel. v m + 63 stays below 2^15 and its
// division by 127 is the high half of its product with 33027 (2^22 / 127
// rounded up) shifted by 6 more: the rounding up adds under 1 / 127 over
// that range (every v and m were checked). The colours then add and
// saturate as the table's bytes do.
__attribute__((target("avx2"))) static void posteffects_v3d_alfa_avx2(uint32_t *work, const uint32_t *frame,
                                                                     const posteffects_v3d_heights &hz, int32_t x0,
                                                                     int32_t groups)
{
    const int32_t w = x_res, h = y_res;
    const __m256i zero = _mm256_setzero_si256(), round = _mm256_set1_epi16(63), inverse = _mm256_set1_epi16(33027);
    const __m256i full = _mm256_set1_epi16(127), colour = _mm256_set1_epi32(0x00FFFFFF);
    auto rule = [&](__m256i v, __m256i m) __attribute__((target("avx2"))) {
        return _mm256_srli_epi16(_mm256_mulhi_epu16(_mm256_add_epi16(_mm256_mullo_epi16(v, m), round), inverse), 6);
    };
    for (int32_t j = 0; j < h; j++)
        for (int32_t g = 0; g < groups; g++) {
            const int32_t x = x0 + 8 * g;
            const uint32_t *src = frame + (size_t)(h - 1 - j) * w + x;
            alignas(32) int32_t heights[8], steps[8];
            int32_t reach = 0;
            for (int l = 0; l < 8; l++) {
                heights[l] = hz.of(src[l]);
                steps[l] = 127 / (heights[l] + 1);
                reach = std::max(reach, heights[l] + 1);
            }
            const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(src));
            const __m256i lines = _mm256_add_epi32(_mm256_load_si256(reinterpret_cast<const __m256i *>(heights)),
                                                   _mm256_set1_epi32(1));
            const __m256i step = _mm256_load_si256(reinterpret_cast<const __m256i *>(steps));
            const __m256i step_low = gfx_avx2_spread_low(step);
            const __m256i step_high = gfx_avx2_spread_high(step);
            const __m256i p_low = _mm256_unpacklo_epi8(p, zero), p_high = _mm256_unpackhi_epi8(p, zero);
            for (int32_t k = 0, last = std::min(reach, j); k <= last; k++) {
                auto *at = reinterpret_cast<__m256i *>(work + (size_t)(j - k) * w + x);
                const __m256i o = _mm256_loadu_si256(at);
                const __m256i kv = _mm256_set1_epi16((short)k);
                const __m256i m_low = _mm256_mullo_epi16(kv, step_low), m_high = _mm256_mullo_epi16(kv, step_high);
                const __m256i low = _mm256_add_epi16(rule(p_low, _mm256_sub_epi16(full, m_low)),
                                                     rule(_mm256_unpacklo_epi8(o, zero), m_low));
                const __m256i high = _mm256_add_epi16(rule(p_high, _mm256_sub_epi16(full, m_high)),
                                                      rule(_mm256_unpackhi_epi8(o, zero), m_high));
                // The colour bytes of the lanes whose line reaches row j - k.
                const __m256i drawn =
                    _mm256_and_si256(_mm256_cmpgt_epi32(lines, _mm256_set1_epi32(k - 1)), colour);
                _mm256_storeu_si256(at, _mm256_blendv_epi8(o, _mm256_packus_epi16(low, high), drawn));
            }
        }
}
#endif

// Type 4: upside down, each source row rising as a line that fades into
// what the column already holds.
static void posteffects_v3d_alfa(uint32_t *work, const uint32_t *frame, const posteffects_v3d_heights &hz,
                                 const uint8_t *t)
{
    const int32_t w = x_res, h = y_res;
    memset(work, 0, (size_t)w * h * 4);
#if defined(__x86_64__)
    const bool wide = gfx_isa() >= gfx_isa_avx2 && memcmp(t, gfx_coltab_rule_rows(), 128 * 256) == 0;
#else
    const bool wide = false;
#endif
    rows_for(0, posteffects_v3d_bands(w), [&](int64_t band) {
        const int32_t x0 = (int32_t)band * posteffects_v3d_band, x1 = std::min(w, x0 + posteffects_v3d_band);
        int32_t done = x0;
#if defined(__x86_64__)
        if (wide) {
            posteffects_v3d_alfa_avx2(work, frame, hz, x0, (x1 - x0) / 8);
            done = x0 + (x1 - x0) / 8 * 8;
        }
#endif
        posteffects_v3d_alfa_columns(work, frame, hz, t, done, x1);
    });
}

void posteffects_stage_vertical3d(source_ctx *ctx)
{
    posteffect_set *set = static_cast<posteffect_set *>(ctx->params);
    const int32_t z =
        posteffects_gen_level(set, set->vertical3d_size, set->vertical3d_size_gen, 0, 255, ctx->slot);
    uint32_t *frame = static_cast<uint32_t *>(*ctx->frame), *work = posteffects_work_frame(ctx);
    const int32_t type = set->vertical3d_type;
    if (z <= 0 || !frame || !work || type > 4)
        return;
    const posteffects_v3d_heights heights(z);
    switch (type) {
    case 0:
    case 1: {
        std::vector<int32_t> &cursors = posteffects_v3d_cursors[ctx->slot];
        if (cursors.size() < (size_t)x_res * 3)
            cursors.resize((size_t)x_res * 3);
        if (!posteffects_v3d_lines(work, frame, heights, type == 1, cursors.data()))
            return;
        break;
    }
    case 2:
    case 3:
        posteffects_v3d_wires(work, frame, heights, type == 3);
        break;
    default: {
        const auto *t = static_cast<const uint8_t *>(frame_pool[pool_coltab]);
        if (!t)
            return;
        posteffects_v3d_alfa(work, frame, heights, t);
        break;
    }
    }
    posteffects_swap_work(ctx);
}
