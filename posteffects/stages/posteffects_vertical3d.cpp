// VERTICAL 3D: every pixel raised by its brightness (or each colour byte
// by its own value) like a height field seen from the front, as solid
// columns, as wire rows, or upside down with fading lines.
//
// Threads: the thread rendering the set; it writes the render slot's work
// frame, cursors and heights. Column bands and blocks of rows run in
// parallel.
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

// Per render slot: the drawing cursors of type 1's column groups in bands
// (three per column), sized once per frame width.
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
    int32_t z; // the tallest height of either kind

    explicit posteffects_v3d_heights(int32_t size) : z(size)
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
// height would come out one row lower. Two ways draw it: the window below
// (posteffects_v3d_lines_window), and for type 1's tallest heights the
// bands here.
//
// Type 1, columns x0 .. x1 - 1 one at a time, their cursors started
// afresh: the band at the frame's right edge, narrower than a whole band.
static void posteffects_v3d_lines_columns(uint32_t *work, const uint32_t *frame, const posteffects_v3d_heights &hz,
                                          int32_t *cursors, int32_t x0, int32_t x1)
{
    const int32_t w = x_res, h = y_res;
    auto *bytes = reinterpret_cast<uint8_t *>(work);
    std::fill(cursors + (size_t)x0 * 3, cursors + (size_t)x1 * 3, h - 1);
    for (int32_t r = h - 1; r >= 0; r--)
        for (int32_t x = x0; x < x1; x++) {
            const uint32_t p = frame[(size_t)r * w + x];
            int32_t *cur = cursors + (size_t)x * 3;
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
// writes: row y of a colour byte's column takes source row R(y), the
// lowest source row whose top reaches y (its top is at or above y), since
// the rows under R(y) stop short of y and R(y)'s own run then covers it.
// R(y) only climbs as y climbs: going up the band's rows, each lane steps
// its source row up while that row's top lies above y. The tops of the
// band's source rows are worked out first (`tops`, the calling thread's
// own); each row's step is a pass over the lanes repeated until no lane
// moves, so the loops run a vector of lanes at a time with no branch per
// column.
[[gnu::always_inline]] inline void posteffects_v3d_lines_band(uint32_t *work, const uint32_t *frame,
                                                             const posteffects_v3d_heights &hz, int32_t x0,
                                                             int32_t *tops)
{
    constexpr int32_t L = posteffects_v3d_band, C = 3;
    const int32_t w = x_res, h = y_res;
    for (int32_t r = 0; r < h; r++) {
        const uint32_t *src = frame + (size_t)r * w + x0;
        for (int32_t c = 0; c < C; c++) {
            int32_t *t = tops + ((size_t)r * C + c) * L;
#pragma omp simd
            for (int32_t l = 0; l < L; l++)
                t[l] = std::max(r - hz.colour[src[l] >> (8 * c) & 255], 0);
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
            uint32_t p = row[l] & 0xFF000000u;
            for (int32_t c = 0; c < C; c++)
                p |= frame[(size_t)at[c][l] * w + x0 + l] & 0xFFu << (8 * c);
            row[l] = p;
        }
    }
}

// Types 0 and 1 seen from the rows they write: source row r's top r - H
// reaches row y exactly when H >= r - y, so row y of a column (or colour
// byte) takes the lowest row y + k whose height is at least k, and as no
// height passes z that row lies within y .. y + z. Going through k = 1 ..
// z over whole rows, a byte per lane, with no branch and no gather, each
// lane keeps the last k whose height reaches it: for the luma types a byte
// per pixel, the pixels then fetched from their rows; for the colour types
// the colour byte itself, blended in. The passes grow with z, and the
// colour types' blends take eight pixels a register where the luma types'
// heights take 32, so the colour types walk the bands instead for the
// tallest sizes (posteffects_v3d_window_most).
//
// Heights are stored with their top bit flipped, so that one signed
// compare asks H >= k (as H > k - 1). z v / 255 is the high bits of v
// times z 0x8081, and S / 3 of S times 0xAAAB, exact for every byte, sum
// and size (all were checked).

// The heights of a row's n pixels `src` into `out`: a byte a pixel for
// the luma types; for the colour types four, each colour byte's own and
// the fourth byte's 0 (which no k of 1 or more takes).
[[gnu::always_inline]] inline void posteffects_v3d_window_heights(uint8_t *out, const uint32_t *src, int32_t n,
                                                                 uint32_t z, bool rgb)
{
    const uint32_t zm = z * 0x8081u;
    if (rgb) {
        auto *words = reinterpret_cast<uint32_t *>(out);
#pragma omp simd
        for (int32_t i = 0; i < n; i++) {
            const uint32_t p = src[i];
            words[i] = (((p & 255) * zm) >> 23 | (((p >> 8 & 255) * zm) >> 23) << 8 |
                        (((p >> 16 & 255) * zm) >> 23) << 16) ^
                       0x80808080u;
        }
        return;
    }
#pragma omp simd
    for (int32_t i = 0; i < n; i++) {
        const uint32_t p = src[i];
        const uint32_t s = (p & 255) + (p >> 8 & 255) + (p >> 16 & 255);
        out[i] = (uint8_t)((((s * 0xAAABu) >> 17) * zm >> 23) ^ 0x80u);
    }
}

// What the portable loops and the wide ones share: the frames, pixels x0
// on, and the heights of rows row0 on from pixel x0 on, `stride` bytes a
// row.
struct posteffects_v3d_window {
    uint32_t *work;
    const uint32_t *frame;
    const uint8_t *heights;
    int32_t stride, row0, w, h, x0, z;
};

// The luma types: each pixel's k into `ks` (bytes m .. n - 1 of the row),
// then every pixel from its row.
static void posteffects_v3d_window_luma(const posteffects_v3d_window &a, int32_t y, uint8_t *ks, int32_t m,
                                        int32_t n)
{
    for (int32_t k = 1, last = std::min(a.z, a.h - 1 - y); k <= last; k++) {
        const uint8_t *t = a.heights + (size_t)(y + k - a.row0) * a.stride;
        const auto kb = (uint8_t)k;
#pragma omp simd
        for (int32_t i = m; i < n; i++) {
            const auto reach = (uint8_t)-(int32_t)((uint8_t)(t[i] ^ 0x80) >= kb);
            ks[i] = (uint8_t)((kb & reach) | (ks[i] & ~reach));
        }
    }
}

static void posteffects_v3d_window_fetch(const posteffects_v3d_window &a, int32_t y, const uint8_t *ks, int32_t n)
{
    const size_t w = (size_t)a.w;
    uint32_t *row = a.work + y * w + a.x0;
    const uint32_t *src = a.frame + y * w + a.x0;
    for (int32_t i = 0; i < n; i++)
        row[i] = src[ks[i] * w + i];
}

// The colour types: row y's bytes blended from each row y + k in turn
// (pixels m .. n - 1), the work frame's fourth byte kept.
static void posteffects_v3d_window_rgb(const posteffects_v3d_window &a, int32_t y, int32_t m, int32_t n)
{
    uint32_t *row = a.work + (size_t)y * a.w + a.x0;
    const uint32_t *src = a.frame + (size_t)y * a.w + a.x0;
#pragma omp simd
    for (int32_t i = m; i < n; i++)
        row[i] = (src[i] & 0x00FFFFFFu) | (row[i] & 0xFF000000u);
    auto *o = reinterpret_cast<uint8_t *>(row);
    for (int32_t k = 1, last = std::min(a.z, a.h - 1 - y); k <= last; k++) {
        const auto *s = reinterpret_cast<const uint8_t *>(src + (size_t)k * a.w);
        const uint8_t *t = a.heights + (size_t)(y + k - a.row0) * a.stride;
        const auto kb = (uint8_t)k;
#pragma omp simd
        for (int32_t i = 4 * m; i < 4 * n; i++) {
            const auto reach = (uint8_t)-(int32_t)((uint8_t)(t[i] ^ 0x80) >= kb);
            o[i] = (uint8_t)((s[i] & reach) | (o[i] & ~reach));
        }
    }
}

#if defined(__x86_64__)
// As the loops above at AVX2, a register of lanes through every k before
// it is stored, four registers side by side so that their blends do not
// wait on each other; returns the pixels done (a multiple of 32).
__attribute__((target("avx2"))) static int32_t posteffects_v3d_window_luma_avx2(const posteffects_v3d_window &a,
                                                                              int32_t y, uint8_t *ks, int32_t n)
{
    constexpr int32_t V = 4;
    const int32_t last = std::min(a.z, a.h - 1 - y), done = n / (32 * V) * (32 * V);
    for (int32_t i = 0; i < done; i += 32 * V) {
        __m256i k_of[V];
        for (int v = 0; v < V; v++)
            k_of[v] = _mm256_setzero_si256();
        const uint8_t *t = a.heights + (size_t)(y - a.row0) * a.stride + i;
        __m256i kv = _mm256_setzero_si256(), below = _mm256_set1_epi8((char)0x80); // k, and k - 1 flipped
        for (int32_t k = 1; k <= last; k++) {
            t += a.stride;
            kv = _mm256_add_epi8(kv, _mm256_set1_epi8(1));
            for (int v = 0; v < V; v++) {
                const __m256i h = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(t + 32 * v));
                k_of[v] = _mm256_blendv_epi8(k_of[v], kv, _mm256_cmpgt_epi8(h, below));
            }
            below = _mm256_add_epi8(below, _mm256_set1_epi8(1));
        }
        for (int v = 0; v < V; v++)
            _mm256_storeu_si256(reinterpret_cast<__m256i *>(ks + i + 32 * v), k_of[v]);
    }
    return done;
}

__attribute__((target("avx2"))) static int32_t posteffects_v3d_window_rgb_avx2(const posteffects_v3d_window &a,
                                                                             int32_t y, int32_t n)
{
    constexpr int32_t V = 4;
    const int32_t last = std::min(a.z, a.h - 1 - y), done = n / (8 * V) * (8 * V);
    const __m256i keep = _mm256_set1_epi32((int)0xFF000000u);
    auto load = [](const void *p) __attribute__((target("avx2"))) {
        return _mm256_loadu_si256(static_cast<const __m256i *>(p));
    };
    for (int32_t i = 0; i < done; i += 8 * V) {
        uint32_t *at = a.work + (size_t)y * a.w + a.x0 + i;
        const uint32_t *src = a.frame + (size_t)y * a.w + a.x0 + i;
        const uint8_t *t = a.heights + (size_t)(y - a.row0) * a.stride + 4 * i;
        __m256i o[V];
        for (int v = 0; v < V; v++)
            o[v] = _mm256_blendv_epi8(load(src + 8 * v), load(at + 8 * v), keep);
        __m256i below = _mm256_set1_epi8((char)0x80);
        for (int32_t k = 1; k <= last; k++) {
            src += a.w;
            t += a.stride;
            for (int v = 0; v < V; v++)
                o[v] = _mm256_blendv_epi8(o[v], load(src + 8 * v), _mm256_cmpgt_epi8(load(t + 32 * v), below));
            below = _mm256_add_epi8(below, _mm256_set1_epi8(1));
        }
        for (int v = 0; v < V; v++)
            _mm256_storeu_si256(reinterpret_cast<__m256i *>(at + 8 * v), o[v]);
    }
    return done;
}
#endif

// Pixels across a span: a row's z + 1 source rows and their heights stay
// in the second-level cache.
static constexpr int32_t posteffects_v3d_window_span = 128;

// The colour types take the window's way up to this size.
static constexpr int32_t posteffects_v3d_window_most = 176;

// Per render slot: the heights of the frame's rows, grown to the largest
// frame seen.
static std::vector<uint8_t> posteffects_v3d_window_planes[5];

// Per team thread: the heights of a block's rows and the z rows below it,
// a span wide.
static thread_local std::vector<uint8_t> posteffects_v3d_window_store;

// The window's rows y0 .. y1 - 1, pixels x0 .. x0 + n - 1, from the
// heights in `a`.
static void posteffects_v3d_window_block(const posteffects_v3d_window &a, bool rgb, int32_t y0, int32_t y1, int32_t n)
{
#if defined(__x86_64__)
    const bool wide = gfx_isa() >= gfx_isa_avx2;
#else
    const bool wide = false;
#endif
    uint8_t ks[posteffects_v3d_window_span]; // the luma types' k of a row's pixels
    for (int32_t y = y0; y < y1; y++) {
        int32_t done = 0;
        if (rgb) {
#if defined(__x86_64__)
            if (wide)
                done = posteffects_v3d_window_rgb_avx2(a, y, n);
#endif
            posteffects_v3d_window_rgb(a, y, done, n);
            continue;
        }
#if defined(__x86_64__)
        if (wide)
            done = posteffects_v3d_window_luma_avx2(a, y, ks, n);
#endif
        std::fill(ks + done, ks + n, 0);
        posteffects_v3d_window_luma(a, y, ks, done, n);
        posteffects_v3d_window_fetch(a, y, ks, n);
    }
}

// False, with nothing drawn, when there is no memory for the heights.
static bool posteffects_v3d_lines_window(uint32_t *work, const uint32_t *frame, const posteffects_v3d_heights &hz,
                                         bool rgb, std::vector<uint8_t> &plane)
{
    const int32_t w = x_res, h = y_res, z = hz.z, team = std::max(1, rows_team_size()), px = rgb ? 4 : 1;
    // Some four blocks of rows a thread. A block reads the heights of z
    // rows past its own: where z is short beside the blocks, each block
    // works its rows' heights out a span at a time, just before it reads
    // them, and the z rows past it again; where z is tall (many threads,
    // short blocks), every row's heights are worked out once into a plane
    // for the whole frame first, and read from there, the frame's rows
    // fetched a second time.
    const int32_t block = std::clamp((h + 4 * team - 1) / (4 * team), 16, 256);
    const bool own = z <= block;
    // A row of heights a cache line longer than its pixels': rows a power
    // of two apart would share a few sets of the first-level cache.
    const int32_t stride = (own ? posteffects_v3d_window_span : w) * px + 64;
    const size_t own_len = (size_t)(block + z) * stride;
    try {
        if (own && posteffects_v3d_window_store.size() < own_len * team)
            posteffects_v3d_window_store.resize(own_len * team);
        if (!own && plane.size() < (size_t)h * stride)
            plane.resize((size_t)h * stride);
    } catch (const std::bad_alloc &) {
        return false;
    }
    auto fill = [&](uint8_t *to, int32_t r, int32_t x0, int32_t n) {
        gfx_isa_run([&](uint8_t *t, const uint32_t *in) { posteffects_v3d_window_heights(t, in, n, (uint32_t)z, rgb); },
                    to, frame + (size_t)r * w + x0);
    };
    // (The calling thread's store, shared out to the team.)
    uint8_t *const stores = posteffects_v3d_window_store.data(), *const heights = plane.data();
    if (!own)
        rows_for(0, h, [&](int64_t r) { fill(heights + (size_t)r * stride, (int32_t)r, 0, w); });
    rows_for(0, (h + block - 1) / block, [&](int64_t b) {
        const int32_t y0 = (int32_t)b * block, y1 = std::min(h, y0 + block), y_end = std::min(h, y1 + z);
        uint8_t *store = own ? stores + own_len * (size_t)rows_thread_num() : nullptr;
        for (int32_t x0 = 0; x0 < w; x0 += posteffects_v3d_window_span) {
            const int32_t n = std::min(posteffects_v3d_window_span, w - x0);
            if (own) {
                for (int32_t r = y0; r < y_end; r++)
                    fill(store + (size_t)(r - y0) * stride, r, x0, n);
            }
            const posteffects_v3d_window a{
                work, frame, own ? store : heights + (size_t)x0 * px, stride, own ? y0 : 0, w, h, x0, z};
            posteffects_v3d_window_block(a, rgb, y0, y1, n);
        }
    });
    return true;
}

// Type 1 in bands; false, with nothing drawn, when there is no memory for
// the tops.
static bool posteffects_v3d_lines(uint32_t *work, const uint32_t *frame, const posteffects_v3d_heights &hz,
                                  int32_t *cursors)
{
    const int32_t w = x_res, h = y_res;
    // The tops of a band's source rows, per team thread.
    const size_t tops_len = (size_t)h * 3 * posteffects_v3d_band;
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
            posteffects_v3d_lines_columns(work, frame, hz, cursors, x0, x1);
        else
            gfx_isa_run([&hz](uint32_t *out, const uint32_t *in, int32_t x, int32_t *t) {
                posteffects_v3d_lines_band(out, in, hz, x, t);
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
        bool drawn;
        if (type == 1 && heights.z > posteffects_v3d_window_most) {
            std::vector<int32_t> &cursors = posteffects_v3d_cursors[ctx->slot];
            if (cursors.size() < (size_t)x_res * 3)
                cursors.resize((size_t)x_res * 3);
            drawn = posteffects_v3d_lines(work, frame, heights, cursors.data());
        } else {
            drawn = posteffects_v3d_lines_window(work, frame, heights, type == 1,
                                                 posteffects_v3d_window_planes[ctx->slot]);
        }
        if (!drawn)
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
