// Perspective-correct textured triangles.
#include "gfxlib/gfx_raster.h"

#include "core/core_state.h"
#include "core/rows.h"
#include "gfxlib/gfx_draw.h"
#include "gfxlib/gfx_isa.h"
#include "gfxlib/gfx_picture.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

// Per render slot and thread, the address of every texture row of the
// last triangle: a row index becomes one load instead of a multiplication.
// Sized to the texture, refilled when a call brings another texture. Each
// thread has its own, so threads that share a frame's rows out may draw
// through one slot at once.
static thread_local std::vector<const uint32_t *> raster_rows[gfx_render_slots];
// The texture each table was filled for.
struct raster_rows_texture {
    const uint32_t *texels;
    int32_t w;
};
static thread_local raster_rows_texture raster_rows_of[gfx_render_slots];

// The values interpolated down an edge and across a span.
struct raster_values {
    double x, iz, uz, vz;
};

static raster_values raster_add(const raster_values &a, const raster_values &b, double times)
{
    return {a.x + b.x * times, a.iz + b.iz * times, a.uz + b.uz * times, a.vz + b.vz * times};
}

struct raster_edge {
    raster_values at;       // at the current row
    raster_values step;     // per row
};

static raster_edge raster_edge_make(const raster_values &upper, int32_t upper_y, const raster_values &lower,
                                    int32_t lower_y)
{
    raster_edge e{upper, {0, 0, 0, 0}};
    const double dy = (double)lower_y - (double)upper_y;
    if (dy != 0)
        e.step = {(lower.x - upper.x) / dy, (lower.iz - upper.iz) / dy, (lower.uz - upper.uz) / dy,
                  (lower.vz - upper.vz) / dy};
    return e;
}

struct raster_texture {
    const std::vector<const uint32_t *> &rows;
    int32_t w, h;
};

// Holds a texel coordinate to 0..limit (a whole number) before it becomes
// an index; not a number is 0. Without branches: max and min of doubles.
static inline int32_t raster_texel_at(double t, double limit)
{
    t = t > 0.0 ? t : 0.0;
    return (int32_t)(t < limit ? t : limit);
}

#if defined(__x86_64__)
// raster_texel_at for eight places. MAXPD hands back its second operand
// for a NaN, so a NaN is held to 0 here too. The zero-masked forms: the
// plain ones leave GCC warning of an unset pass-through register.
GFX_AVX512 static inline __m256i raster_texel8(__m512d t, __m512d limit)
{
    const __m512d held = _mm512_maskz_min_pd(0xFF, _mm512_maskz_max_pd(0xFF, t, _mm512_setzero_pd()), limit);
    return _mm512_maskz_cvttpd_epi32(0xFF, held);
}

// The next n pixels' values, stepped one after another as the plain loop
// steps them.
static inline void raster_step_block(double *ib, double *ub, double *vb, double &iz, double &uz, double &vz,
                                     const raster_values &step, int32_t n)
{
    for (int32_t k = 0; k < n; k++) {
        ib[k] = iz;
        ub[k] = uz;
        vb[k] = vz;
        iz += step.iz;
        uz += step.uz;
        vz += step.vz;
    }
}

// A long span whose depth changes, sixteen pixels a block: the values are
// stepped in order, then a block's divisions and holding to the texture
// run side by side (divide(ib, ub, vb, tx, ty) for the block's sixteen
// places; those past a short block's end divide 0 by 1). Each pixel gets
// the plain loop's bytes (a division is rounded alike however many run at
// once).
template <class Divide>
[[gnu::always_inline]] static inline void raster_span_blocks(uint32_t *out, int32_t count, const raster_values &v,
                                                             const raster_values &step,
                                                             const std::vector<const uint32_t *> &rows,
                                                             Divide divide)
{
    double iz = v.iz, uz = v.uz, vz = v.vz;
    alignas(64) double ib[2][16], ub[2][16], vb[2][16];
    alignas(64) int32_t tx[16], ty[16];
    raster_step_block(ib[0], ub[0], vb[0], iz, uz, vz, step, std::min(16, count));
    for (int32_t at = 0, b = 0; at < count; at += 16, b ^= 1) {
        const int32_t n = std::min(16, count - at);
        // The next block's values go in while this one is worked, so the
        // loads below never wait on the stores just made.
        if (at + 16 < count)
            raster_step_block(ib[b ^ 1], ub[b ^ 1], vb[b ^ 1], iz, uz, vz, step, std::min(16, count - at - 16));
        for (int32_t k = n; k < 16; k++)
            ib[b][k] = 1.0, ub[b][k] = vb[b][k] = 0.0;
        divide(ib[b], ub[b], vb[b], tx, ty);
        for (int32_t k = 0; k < n; k++)
            out[at + k] = rows[(size_t)ty[k]][tx[k]];
    }
}

// The blocks' divisions eight at a time.
GFX_AVX512 static void raster_span_avx512(uint32_t *out, int32_t count, const raster_values &v,
                                          const raster_values &step, const std::vector<const uint32_t *> &rows,
                                          int32_t w, int32_t h)
{
    const __m512d wl = _mm512_set1_pd((double)(w - 1)), hl = _mm512_set1_pd((double)(h - 1));
    raster_span_blocks(out, count, v, step, rows,
                       [&](const double *ib, const double *ub, const double *vb, int32_t *tx, int32_t *ty)
                           GFX_AVX512 {
                               for (int q = 0; q < 16; q += 8) {
                                   const __m512d i = _mm512_load_pd(ib + q);
                                   _mm256_store_si256((__m256i *)(tx + q),
                                                      raster_texel8(_mm512_div_pd(_mm512_load_pd(ub + q), i), wl));
                                   _mm256_store_si256((__m256i *)(ty + q),
                                                      raster_texel8(_mm512_div_pd(_mm512_load_pd(vb + q), i), hl));
                               }
                           });
}

// raster_texel8 for four places (MAXPD's NaN rule as above).
__attribute__((target("avx2"))) static inline __m128i raster_texel4(__m256d t, __m256d limit)
{
    return _mm256_cvttpd_epi32(_mm256_min_pd(_mm256_max_pd(t, _mm256_setzero_pd()), limit));
}

// The blocks' divisions four at a time.
__attribute__((target("avx2"))) static void raster_span_avx2(uint32_t *out, int32_t count, const raster_values &v,
                                                            const raster_values &step,
                                                            const std::vector<const uint32_t *> &rows, int32_t w,
                                                            int32_t h)
{
    const __m256d wl = _mm256_set1_pd((double)(w - 1)), hl = _mm256_set1_pd((double)(h - 1));
    raster_span_blocks(out, count, v, step, rows,
                       [&](const double *ib, const double *ub, const double *vb, int32_t *tx, int32_t *ty)
                           __attribute__((target("avx2"))) {
                               for (int q = 0; q < 16; q += 4) {
                                   const __m256d i = _mm256_load_pd(ib + q);
                                   _mm_store_si128((__m128i *)(tx + q),
                                                   raster_texel4(_mm256_div_pd(_mm256_load_pd(ub + q), i), wl));
                                   _mm_store_si128((__m128i *)(ty + q),
                                                   raster_texel4(_mm256_div_pd(_mm256_load_pd(vb + q), i), hl));
                               }
                           });
}
#endif

// `wide`: long spans whose depth changes go to the AVX-512 or AVX2 loop.
// Spans that never take it are drawn by the build without the call, which
// keeps the short spans' values in registers.
template <bool wide>
static void raster_span(uint32_t *row, const raster_values &l, const raster_values &r, const raster_texture &tex)
{
    if (!(r.x - l.x > 0.0) || !(r.x > 0.0) || !(l.x < (double)x_res))
        return;
    const double n = 1.0 - l.x + r.x;
    const raster_values step{0.0, (r.iz - l.iz) / n, (r.uz - l.uz) / n, (r.vz - l.vz) / n};
    int64_t first = (int64_t)l.x;       // truncated toward zero
    raster_values v = l;
    const int64_t end = std::min<int64_t>(x_res, first + (int64_t)n);
    if (first < 0) {
        v = raster_add(v, step, -l.x);
        first = 0;
    }
    if (first >= end)
        return;
    const double wl = (double)(tex.w - 1), hl = (double)(tex.h - 1);
    if (v.iz == 1.0 && step.iz == 0.0) {
        // Every depth 1 (flat tiles, stretched pictures): the divisions
        // by 1 give the values themselves.
        double uz = v.uz, vz = v.vz;
        for (int64_t x = first; x < end; x++) {
            row[x] = tex.rows[(size_t)raster_texel_at(vz, hl)][raster_texel_at(uz, wl)];
            uz += step.uz;
            vz += step.vz;
        }
        return;
    }
#if defined(__x86_64__)
    if (wide && end - first >= 64) {
        (gfx_isa() >= gfx_isa_avx512 ? raster_span_avx512 : raster_span_avx2)(row + first, (int32_t)(end - first), v,
                                                                              step, tex.rows, tex.w, tex.h);
        return;
    }
#endif
    double iz = v.iz, uz = v.uz, vz = v.vz;
    for (int64_t x = first; x < end; x++) {
        row[x] = tex.rows[(size_t)raster_texel_at(vz / iz, hl)][raster_texel_at(uz / iz, wl)];
        iz += step.iz;
        uz += step.uz;
        vz += step.vz;
    }
}

// The frame rows a call draws: [begin, end).
struct raster_band {
    int64_t begin, end;
};

// Draws rows y_from .. y_to - 1 between two edges, advancing both by one row
// before each row is drawn; rows above the frame are passed in one step.
// Only the rows of `band` are drawn, the edges advanced over the others as
// if they were, so every row gets the values it gets in a call that draws
// them all. False once the band's end is passed (nothing below it is drawn).
template <bool wide>
static bool raster_part(uint32_t *frame, int32_t y_from, int32_t y_to, raster_edge &a, raster_edge &b,
                        const raster_texture &tex, const raster_band &band)
{
    int64_t y = y_from;
    if (y < 0) {
        const int64_t skip = std::min<int64_t>(0, y_to) - y;
        a.at = raster_add(a.at, a.step, (double)skip);
        b.at = raster_add(b.at, b.step, (double)skip);
        y += skip;
    }
    for (; y < y_to && y < y_res; y++) {
        if (y >= band.end)
            return false;
        a.at = raster_add(a.at, a.step, 1.0);
        b.at = raster_add(b.at, b.step, 1.0);
        if (y < band.begin)
            continue;
        const bool a_left = a.at.x < b.at.x;
        raster_span<wide>(frame + (size_t)y * (size_t)x_res, a_left ? a.at : b.at, a_left ? b.at : a.at, tex);
    }
    return true;
}

// A triangle of at least this many pixels on the frame draws its rows over
// the row loops' threads.
static constexpr int64_t raster_large = 1 << 15;

// The triangle over frame rows [first, end) of it; `parallel` lets a large
// one share its rows out over the row loops' threads.
static void raster_triangle(uint32_t *frame, int slot, const gfx_triangle *tri, const uint32_t *texels, int32_t w,
                            int32_t h, int64_t first, int64_t end, bool parallel)
{
    if (!frame || !tri || !texels || w <= 0 || h <= 0 || slot < 0 || slot >= gfx_render_slots ||
        x_res <= 0 || y_res <= 0)
        return;
    const gfx_vertex *in[3] = {tri->v[0], tri->v[1], tri->v[2]};
    for (const gfx_vertex *v : in)
        if (!v || !(v->depth > 0.0f) || !std::isfinite(v->depth) || !std::isfinite(v->u) ||
            !std::isfinite(v->v))
            return;

    std::vector<const uint32_t *> &rows = raster_rows[slot];
    raster_rows_texture &last = raster_rows_of[slot];
    // Meshes and tilings draw many triangles of one texture in a row: the
    // table is refilled only when the texture changes.
    if (last.texels != texels || last.w != w || rows.size() != (size_t)h) {
        rows.resize((size_t)h);
        for (int32_t y = 0; y < h; y++)
            rows[(size_t)y] = texels + (size_t)y * (size_t)w;
        last = {texels, w};
    }
    const raster_texture tex{rows, w, h};

    raster_values val[3];
    int32_t sy[3];
    for (int k = 0; k < 3; k++) {
        const gfx_vertex &v = *in[k];
        const double iz = 1.0 / (double)v.depth;
        val[k] = {(double)v.sx, iz, (double)(v.u * (float)(w - 1)) * iz, (double)(v.v * (float)(h - 1)) * iz};
        sy[k] = v.sy;
    }
    int order[3] = {0, 1, 2};
    auto sort_pair = [&](int i, int j) {
        if (sy[order[j]] < sy[order[i]])
            std::swap(order[i], order[j]);
    };
    sort_pair(0, 1);
    sort_pair(1, 2);
    sort_pair(0, 1);
    const int top = order[0], mid = order[1], bot = order[2];

    // Triangles whose depth changes across them take the wide spans where
    // the processor has them (AVX2 or AVX-512).
    bool wide = false;
#if defined(__x86_64__)
    wide = !(val[0].iz == val[1].iz && val[1].iz == val[2].iz) && gfx_isa() >= gfx_isa_avx2;
#endif
    const auto part = wide ? raster_part<true> : raster_part<false>;
    const auto draw = [&](const raster_band &band) {
        raster_edge long_edge = raster_edge_make(val[top], sy[top], val[bot], sy[bot]);
        raster_edge upper = raster_edge_make(val[top], sy[top], val[mid], sy[mid]);
        if (!part(frame, sy[top], sy[mid], upper, long_edge, tex, band))
            return;
        raster_edge lower = raster_edge_make(val[mid], sy[mid], val[bot], sy[bot]);
        part(frame, sy[mid], sy[bot], lower, long_edge, tex, band);
    };
    // The rows the triangle may draw on the frame, and its area there (at
    // most its rows times the frame's width).
    const int64_t row_first = std::max<int64_t>({0, sy[top], first}),
                  row_end = std::min<int64_t>({y_res, sy[bot], end});
    if (row_first >= row_end)
        return;
    const double area = 0.5 * std::fabs((val[1].x - val[0].x) * ((double)sy[2] - (double)sy[0]) -
                                        (val[2].x - val[0].x) * ((double)sy[1] - (double)sy[0]));
    const double drawn = std::min(area, (double)(row_end - row_first) * (double)x_res);
    const int team = rows_team_size();
    if (!parallel || row_end - row_first < 32 || drawn < (double)raster_large || team <= 1) {
        draw({row_first, row_end});
        return;
    }
    // Each band of rows walks the edges from the top as the whole triangle
    // does, so a row's values do not depend on how the rows are shared out;
    // a few bands a thread keep that walk short.
    const int64_t band_rows = std::max<int64_t>(8, (row_end - row_first + 4 * team - 1) / (4 * team));
    rows_for(0, (row_end - row_first + band_rows - 1) / band_rows, [&](int64_t k) {
        const int64_t begin = row_first + k * band_rows;
        draw({begin, std::min(row_end, begin + band_rows)});
    });
}

void gfx_textured_triangle_texels(uint32_t *frame, int slot, const gfx_triangle *tri,
                                  const uint32_t *texels, int32_t w, int32_t h)
{
    raster_triangle(frame, slot, tri, texels, w, h, 0, INT64_MAX, true);
}

void gfx_textured_triangle_texels_rows(uint32_t *frame, int slot, const gfx_triangle *tri, const uint32_t *texels,
                                       int32_t w, int32_t h, int32_t first, int32_t end)
{
    raster_triangle(frame, slot, tri, texels, w, h, first, end, false);
}

void gfx_textured_triangle_rows(uint32_t *frame, int slot, const gfx_triangle *tri, int32_t first, int32_t end)
{
    if (!tri || !tri->texture)
        return;
    const picture &tex = *tri->texture;
    if (tex.kind != gfx_kind_32bit || !tex.pixels)
        return;
    raster_triangle(frame, slot, tri, reinterpret_cast<const uint32_t *>(tex.pixels), tex.width, tex.height, first,
                    end, false);
}

void gfx_textured_triangle(uint32_t *frame, int slot, const gfx_triangle *tri)
{
    if (!tri || !tri->texture)
        return;
    const picture &tex = *tri->texture;
    if (tex.kind != gfx_kind_32bit || !tex.pixels)
        return;
    gfx_textured_triangle_texels(frame, slot, tri, reinterpret_cast<const uint32_t *>(tex.pixels), tex.width,
                                 tex.height);
}
