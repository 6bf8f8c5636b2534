// Lines, clipping and shapes drawn into frames.
#include "gfxlib/gfx_draw.h"

#include "core/core_state.h"
#include "gfxlib/gfx_tables.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <utility>

gfx_span_table gfx_span_tables[gfx_render_slots];

uint32_t gfx_pack_rgb(const uint8_t *rgb)
{
    return (uint32_t)rgb[0] << 16 | (uint32_t)rgb[1] << 8 | rgb[2];
}

// ---- clipping -------------------------------------------------------------

enum : int { clip_top = 1, clip_bottom = 2, clip_right = 4, clip_left = 8 };

static int clip_outcode(int32_t x, int32_t y)
{
    int code = 0;
    if (x < 0)
        code |= clip_left;
    else if (x >= x_res)
        code |= clip_right;
    if (y < 0)
        code |= clip_top;
    else if (y >= y_res)
        code |= clip_bottom;
    return code;
}

// Truncates toward zero into 0..max; a division by a zero delta (inf or NaN)
// lands on an edge instead of reaching an undefined conversion.
static int32_t clip_clamp(float v, int32_t max)
{
    if (!(v > 0.0f))
        return 0;
    if (v >= (float)max)
        return max;
    return (int32_t)v;
}

static void clip_move(int code, int32_t *x, int32_t *y, float dx, float dy)
{
    const int32_t xm = x_res - 1, ym = y_res - 1;
    if (code & clip_right) {
        *y = clip_clamp((float)*y + (((float)xm - (float)*x) / dx) * dy, ym);
        *x = xm;
    }
    if (code & clip_left) {
        *y = clip_clamp((float)*y + ((0.0f - (float)*x) / dx) * dy, ym);
        *x = 0;
    }
    if (code & clip_top) {
        *x = clip_clamp((float)*x + ((0.0f - (float)*y) / dy) * dx, xm);
        *y = 0;
    }
    if (code & clip_bottom) {
        *x = clip_clamp((float)*x + (((float)ym - (float)*y) / dy) * dx, xm);
        *y = ym;
    }
}

int gfx_clip_line(int32_t *x0, int32_t *y0, int32_t *x1, int32_t *y1)
{
    const float dx = (float)*x1 - (float)*x0;
    const float dy = (float)*y1 - (float)*y0;
    // Each pass moves the first end, then the second, deciding before each move.
    int32_t *xs[2] = {x0, x1}, *ys[2] = {y0, y1};
    for (int step = 0; step < 6; step++) {
        const int c0 = clip_outcode(*x0, *y0), c1 = clip_outcode(*x1, *y1);
        if (!(c0 | c1))
            return 0;
        if (c0 & c1)
            return -1;
        const int end = step & 1, code = end ? c1 : c0;
        if (code)
            clip_move(code, xs[end], ys[end], dx, dy);
    }
    return -1;
}

// ---- anti-aliased lines of pixel pairs -------------------------------------

static inline uint32_t blend_pair_pixel(uint32_t pixel, uint32_t colour, uint32_t keep, uint32_t take)
{
    uint32_t out = pixel & 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
        uint32_t c = (colour >> shift) & 0xFF, p = (pixel >> shift) & 0xFF;
        out |= (((c * take) >> 16) + ((p * keep) >> 16)) << shift;
    }
    return out;
}

// blend_pair_pixel on both pixels of a pair at once, in the 16-bit lanes
// of one register: (c x take) >> 16 is the high half of the product.
// `colour` holds the line's bytes widened to words, twice.
static inline void blend_pair_pixels(uint32_t *a, uint32_t *b, __m128i colour, uint32_t keep_a, uint32_t keep_b)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i pixels =
        _mm_unpacklo_epi8(_mm_unpacklo_epi32(_mm_cvtsi32_si128((int)*a), _mm_cvtsi32_si128((int)*b)), zero);
    const __m128i keep = _mm_unpacklo_epi64(_mm_set1_epi16((short)keep_a), _mm_set1_epi16((short)keep_b));
    const __m128i take = _mm_xor_si128(keep, _mm_set1_epi16(-1));
    const __m128i sum = _mm_add_epi16(_mm_mulhi_epu16(colour, take), _mm_mulhi_epu16(pixels, keep));
    const __m128i bytes = _mm_packus_epi16(sum, sum);
    *a = (*a & 0xFF000000u) | ((uint32_t)_mm_cvtsi128_si32(bytes) & 0x00FFFFFFu);
    *b = (*b & 0xFF000000u) | ((uint32_t)_mm_cvtsi128_si32(_mm_srli_si128(bytes, 4)) & 0x00FFFFFFu);
}

static int64_t floor_div(int64_t a, int64_t b)  // b > 0
{
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

// The pairs of a line across the rows (x-major) whose pixels can touch rows
// row_first .. row_end - 1: pair i's rows are minor and minor + 1, minor =
// (b0 << 16 + slope x i) >> 16 exactly, which moves one way along the
// line. Narrows [start, last] (on the grid first + k x step) to them; false
// when none is left.
static bool line_pairs_on_rows(int32_t b0, int64_t slope, int32_t row_first, int32_t row_end, int32_t first,
                               int32_t step, int32_t &start, int32_t &last)
{
    // Pair i is wanted while b0 << 16 + slope x i lies in [lo, hi).
    const int64_t base = (int64_t)b0 << 16, lo = ((int64_t)row_first - 1) * 65536, hi = (int64_t)row_end * 65536;
    if (slope == 0)
        return base >= lo && base < hi;
    int64_t i_min, i_max;
    if (slope > 0) {
        i_min = -floor_div(base - lo, slope);          // ceil((lo - base) / slope)
        i_max = -floor_div(base - hi, slope) - 1;      // ceil((hi - base) / slope) - 1
    } else {
        i_max = floor_div(base - lo, -slope);
        i_min = floor_div(base - hi, -slope) + 1;
    }
    if (i_min > start)
        start = (int32_t)std::min<int64_t>(first + (i_min - first + step - 1) / step * step, (int64_t)INT32_MAX);
    if (i_max < last)
        last = (int32_t)std::max<int64_t>(i_max, -1);
    return start <= last;
}

// Draws pairs at major offsets first, first + step, ... up to the major
// delta; the minor position starts at p and moves by slope per drawn pair.
// Only pixels on frame rows [row_first, row_end) are written.
static void line_pairs(uint32_t *frame, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                       const uint8_t *rgb, uint8_t opacity, int32_t first, int32_t step,
                       int32_t row_first = 0, int32_t row_end = INT32_MAX)
{
    if (!frame || x_res < 2 || y_res < 2)
        return;
    const uint32_t colour = gfx_pack_rgb(rgb);
    if (gfx_clip_line(&x0, &y0, &x1, &y1) != 0)
        return;
    // Both pixels of a pair must lie inside the frame.
    x0 = std::min(x0, x_res - 2);
    x1 = std::min(x1, x_res - 2);
    y0 = std::min(y0, y_res - 2);
    y1 = std::min(y1, y_res - 2);
    const bool x_major = std::abs(x1 - x0) > std::abs(y1 - y0);
    int32_t a0 = x_major ? x0 : y0, a1 = x_major ? x1 : y1;    // major
    int32_t b0 = x_major ? y0 : x0, b1 = x_major ? y1 : x1;    // minor
    if (a1 < a0) {
        std::swap(a0, a1);
        std::swap(b0, b1);
    }
    const int32_t d = a1 - a0;
    const int64_t slope = d ? (((int64_t)b1 << 16) - ((int64_t)b0 << 16)) / d : 0;
    const int64_t advance = slope * step;
    // A pair down a column sits on the row of its major offset: the pairs
    // before the rows wanted are stepped over at once (the minor position
    // of pair i is b0 + slope x i, exactly, however it is reached).
    int32_t start = first, last = d;
    const bool all_rows = row_first <= 0 && row_end >= y_res;
    if (!x_major && a0 + start < row_first)
        start += (int32_t)(((int64_t)row_first - a0 - start + step - 1) / step) * step;
    if (x_major && !all_rows && !line_pairs_on_rows(b0, slope, row_first, row_end, first, step, start, last))
        return;
    int64_t p = ((int64_t)b0 << 16) + slope * start;
    const uint32_t t = 255u - opacity;
    const __m128i colour_words = _mm_unpacklo_epi8(_mm_set1_epi32((int)colour), _mm_setzero_si128());
    const size_t stride = (size_t)x_res;
    for (int32_t i = start; i <= last; i += step, p += advance) {
        const uint32_t f = (uint32_t)(p & 0xFFFF), g = 65535u - f;
        const uint32_t keep1 = f + ((t * g) >> 8), keep2 = g + ((t * f) >> 8);
        const int32_t major = a0 + i, minor = (int32_t)(p >> 16);
        uint32_t *first_px, *second_px;
        // The rows of the pair's two pixels.
        int32_t row1, row2;
        if (x_major) {
            first_px = frame + (size_t)minor * stride + major;
            second_px = first_px + stride;
            row1 = minor, row2 = minor + 1;
        } else {
            if (major >= row_end)
                break;
            first_px = frame + (size_t)major * stride + minor;
            second_px = first_px + 1;
            row1 = row2 = major;
        }
        const bool first_in = all_rows || (row1 >= row_first && row1 < row_end);
        const bool second_in = all_rows || (row2 >= row_first && row2 < row_end);
        if (first_in && second_in) {
            blend_pair_pixels(first_px, second_px, colour_words, keep1, keep2);
            continue;
        }
        if (first_in)
            *first_px = blend_pair_pixel(*first_px, colour, keep1, 65535u - keep1);
        if (second_in)
            *second_px = blend_pair_pixel(*second_px, colour, keep2, 65535u - keep2);
    }
}

void gfx_line_aa(uint32_t *frame, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                 const uint8_t *rgb, uint8_t opacity, uint8_t skip)
{
    line_pairs(frame, x0, y0, x1, y1, rgb, opacity, skip ? 1 : 0, 1);
}

void gfx_line_aa_rows(uint32_t *frame, int32_t x0, int32_t y0, int32_t x1, int32_t y1, const uint8_t *rgb,
                      uint8_t opacity, uint8_t skip, int32_t row_first, int32_t row_end)
{
    line_pairs(frame, x0, y0, x1, y1, rgb, opacity, skip ? 1 : 0, 1, row_first, row_end);
}

void gfx_line_aa_step(uint32_t *frame, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                      int32_t step, const uint8_t *rgb, uint8_t opacity)
{
    line_pairs(frame, x0, y0, x1, y1, rgb, opacity, 0, step < 1 ? 1 : step);
}

void gfx_line_aa_step_rows(uint32_t *frame, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t step,
                           const uint8_t *rgb, uint8_t opacity, int32_t row_first, int32_t row_end)
{
    line_pairs(frame, x0, y0, x1, y1, rgb, opacity, 0, step < 1 ? 1 : step, row_first, row_end);
}

// ---- thick line -------------------------------------------------------------

// Traces a segment one pixel at a time along its major axis with a 16.16
// minor position that starts half a pixel in, calling plot(x, y) for every
// point (|major delta| + 1 of them).
template <typename Plot>
static void trace_edge(int64_t x0, int64_t y0, int64_t x1, int64_t y1, Plot plot)
{
    const int64_t dx = x1 - x0, dy = y1 - y0;
    const bool x_major = std::llabs(dx) > std::llabs(dy);
    const int64_t major_delta = x_major ? dx : dy, minor_delta = x_major ? dy : dx;
    const int64_t n = std::llabs(major_delta);
    const int64_t major_step = major_delta < 0 ? -1 : 1;
    int64_t slope = n ? (std::llabs(minor_delta) << 16) / n : 0;
    if (minor_delta < 0)
        slope = -slope;
    int64_t major = x_major ? x0 : y0;
    int64_t minor = ((x_major ? y0 : x0) << 16) + 0x8000;
    for (int64_t i = 0; i <= n; i++, major += major_step, minor += slope) {
        if (x_major)
            plot(major, minor >> 16);
        else
            plot(minor >> 16, major);
    }
}

// trace_edge's points on rows first .. end - 1 (plot still sees the
// others of an x-major edge): a y-major edge's step i lies on row
// y0 +- i, and its x, minor + i * slope, is the sum the walk makes.
template <class Plot>
static void trace_edge_rows(int64_t x0, int64_t y0, int64_t x1, int64_t y1, int64_t first, int64_t end, Plot plot)
{
    const int64_t dx = x1 - x0, dy = y1 - y0;
    if (std::llabs(dx) > std::llabs(dy)) {
        trace_edge(x0, y0, x1, y1, plot);
        return;
    }
    const int64_t n = std::llabs(dy), step = dy < 0 ? -1 : 1;
    int64_t slope = n ? (std::llabs(dx) << 16) / n : 0;
    if (dx < 0)
        slope = -slope;
    const int64_t lo = step > 0 ? first - y0 : y0 - (end - 1), hi = step > 0 ? end - 1 - y0 : y0 - first;
    for (int64_t i = std::max<int64_t>(lo, 0); i <= std::min(hi, n); i++)
        plot(((x0 << 16) + 0x8000 + slope * i) >> 16, y0 + step * i);
}

// Half-width of the search span around a row's leftmost centre pixel.
static int32_t wide_span_reach(float dx, float dy, float r)
{
    if (dx == 0.0f)
        return (int32_t)(1.0f + r);
    if (dy == 0.0f)
        return -1;
    double ratio = std::fabs(dy) > std::fabs(dx) ? (double)dy / dx : (double)dx / dy;
    double f = std::fabs(std::trunc(1.5 * (double)r * ratio));
    if (std::fabs(dx) > std::fabs(dy)) {
        // A shallow row holds a run of |dx/dy| centre pixels to the right of
        // its leftmost one; the reach must cover the whole run plus the
        // stroke, or thin shallow lines come out dashed.
        double run = std::fabs((double)dx / dy);
        double need = std::ceil(run + (double)r * std::sqrt(1.0 + run * run)) + 1.0;
        f = std::max(f, need);
    }
    return (int32_t)std::min(f, 1.0e9);
}

// A segment far longer than any frame is cut to the frame (widened by the
// span reach) before its centre line is traced, so that a wild coordinate
// costs a few thousand steps instead of billions. Shorter ones are traced
// from their own ends.
static void wide_trace_bounds(int64_t *x0, int64_t *y0, int64_t *x1, int64_t *y1, int32_t reach)
{
    const double dx = (double)(*x1 - *x0), dy = (double)(*y1 - *y0);
    if (std::max(std::fabs(dx), std::fabs(dy)) <= 65536.0)
        return;
    const double m = (double)reach + 2.0;
    double t0 = 0.0, t1 = 1.0;
    // Liang-Barsky against the widened frame.
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {(double)*x0 + m, (double)(x_res - 1) + m - (double)*x0, (double)*y0 + m,
                         (double)(y_res - 1) + m - (double)*y0};
    for (int i = 0; i < 4; i++) {
        if (p[i] == 0.0) {
            if (q[i] < 0.0)
                t1 = -1.0;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0.0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
    }
    if (t0 > t1) {
        *x1 = *x0;      // misses the frame: a single point, far outside
        *y1 = *y0;
        return;
    }
    const int64_t sx = *x0, sy = *y0;
    *x0 = sx + (int64_t)std::llround(dx * t0);
    *y0 = sy + (int64_t)std::llround(dy * t0);
    *x1 = sx + (int64_t)std::llround(dx * t1);
    *y1 = sy + (int64_t)std::llround(dy * t1);
}

// Distance of the point (px, py), relative to the first end, from the segment
// of delta (dx, dy): to the nearer end when the projection falls outside the
// segment (a zero-length segment measures from its second end), else across
// it. The cross product keeps points on the segment at exactly 0.
static double wide_distance(double px, double py, double dx, double dy, double len2)
{
    const double along = px * dx + py * dy;
    if (len2 == 0.0 || along >= len2)
        return std::hypot(px - dx, py - dy);
    if (along <= 0.0)
        return std::hypot(px, py);
    return std::fabs(px * dy - py * dx) / std::sqrt(len2);
}

void gfx_line_wide(uint32_t *frame, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                   float width, const uint8_t *rgb, uint8_t opacity)
{
    if (!frame || x_res <= 0 || y_res <= 0 || !std::isfinite(width))
        return;
    const float dx = (float)x1 - (float)x0, dy = (float)y1 - (float)y0;
    const double len2 = (double)dx * dx + (double)dy * dy;
    const float r = width - 0.5f;
    const int32_t f = wide_span_reach(dx, dy, r);

    auto clamp_to = [](float v, int32_t max) -> int32_t {
        if (!(v > 0.0f))
            return 0;
        return v >= (float)max ? max : (int32_t)v;
    };
    const int32_t left = clamp_to(std::floor(std::min((float)x0, (float)x1) - r), x_res - 1);
    const int32_t right = clamp_to(std::ceil(std::max((float)x0, (float)x1) + r), x_res - 1);
    const int32_t top = clamp_to(std::floor(std::min((float)y0, (float)y1) - r), y_res - 1);
    const int32_t bottom = clamp_to(std::ceil(std::max((float)y0, (float)y1) + r), y_res - 1);
    if (left > right || top > bottom)
        return;

    // One entry per frame row: the leftmost centre-line pixel of that row.
    // Only the box's rows are read, so only they are reset and recorded:
    // a short line costs its own rows, not the frame's height.
    thread_local std::vector<int32_t> row_left;
    if (row_left.size() < (size_t)y_res)
        row_left.resize((size_t)y_res);
    std::fill(row_left.begin() + top, row_left.begin() + bottom + 1, gfx_span_empty_min);
    if (f > 0) {
        int64_t tx0 = x0, ty0 = y0, tx1 = x1, ty1 = y1;
        wide_trace_bounds(&tx0, &ty0, &tx1, &ty1, f);
        trace_edge(tx0, ty0, tx1, ty1, [&](int64_t x, int64_t y) {
            if (y >= top && y <= bottom && x < row_left[(size_t)y])
                row_left[(size_t)y] = (int32_t)x;
        });
    }

    const uint32_t colour = gfx_pack_rgb(rgb);
    for (int32_t y = top; y <= bottom; y++) {
        int32_t from = left, to = right;
        const int32_t k = row_left[(size_t)y];
        if (k != gfx_span_empty_min) {
            from = (int32_t)std::max<int64_t>((int64_t)k - f, left);
            to = (int32_t)std::min<int64_t>((int64_t)k + f, right);
        }
        uint32_t *row = frame + (size_t)y * (size_t)x_res;
        for (int32_t x = from; x <= to; x++) {
            const double dist = wide_distance(x - (double)x0, y - (double)y0, dx, dy, len2);
            const double n = std::clamp(0.5 - (dist - (double)r), 0.0, 1.0);
            if (n <= 0.0)
                continue;
            const uint32_t o = (uint32_t)std::floor(n * opacity) & 255u;
            uint32_t px = row[x], out = px & 0xFF000000u;
            for (int shift = 0; shift < 24; shift += 8) {
                uint32_t c = (colour >> shift) & 0xFF, p = (px >> shift) & 0xFF;
                out |= (((c * o) >> 8) + ((p * (255u - o)) >> 8)) << shift;
            }
            row[x] = out;
        }
    }
}

// ---- ring -------------------------------------------------------------------

void gfx_ring(uint32_t *frame, int32_t cx, int32_t cy, int32_t radius, const uint8_t *rgb,
              uint8_t level)
{
    if (!frame || radius < 0)
        return;
    // A ring that misses the frame, or encloses all of it, draws nothing;
    // skipping it keeps a huge radius from stepping for seconds.
    const double ncx = std::clamp<double>(cx, 0, x_res - 1), ncy = std::clamp<double>(cy, 0, y_res - 1);
    const double near2 = (ncx - cx) * (ncx - cx) + (ncy - cy) * (ncy - cy);
    const double fx = std::max<double>(std::fabs((double)cx), std::fabs((double)cx - (x_res - 1)));
    const double fy = std::max<double>(std::fabs((double)cy), std::fabs((double)cy - (y_res - 1)));
    const double rr = (double)radius;
    if (near2 > (rr + 1) * (rr + 1) || fx * fx + fy * fy < (rr - 1) * (rr - 1))
        return;
    // Past this radius the midpoint walk would take seconds for an arc that
    // is a straight line on any frame; such a ring is not drawn.
    if (radius > gfx_ring_radius_max)
        return;

    const uint32_t keep = 255u - level;
    uint32_t add[3];
    for (int i = 0; i < 3; i++)
        add[i] = ((uint32_t)rgb[2 - i] * level) >> 8;    // blue, green, red
    auto blend = [&](int64_t x, int64_t y) {
        if (x < 0 || y < 0 || x >= x_res || y >= y_res)
            return;
        uint32_t &px = frame[(size_t)y * (size_t)x_res + (size_t)x];
        uint32_t out = px & 0xFF000000u;
        for (int i = 0; i < 3; i++)
            out |= ((((px >> (8 * i)) & 0xFF) * keep >> 8) + add[i]) << (8 * i);
        px = out;
    };
    int64_t x = 0, y = radius, d = 1 - (int64_t)radius;
    while (x <= y) {
        blend(cx + x, cy + y);
        blend(cx - x, cy + y);
        blend(cx + x, cy - y);
        blend(cx - x, cy - y);
        blend(cx + y, cy + x);
        blend(cx - y, cy + x);
        blend(cx + y, cy - x);
        blend(cx - y, cy - x);
        if (d >= 0) {
            d += 2 - 2 * y;
            y--;
        }
        d += 2 * x + 3;
        x++;
    }
}

// ---- flat triangle ------------------------------------------------------------

// Brings the slot's tables to the empty state for every row: a new frame
// height refills them whole, otherwise only the rows the last triangle
// wrote are put back.
static void span_reset(gfx_span_table &span)
{
    if (span.min_x.size() != (size_t)y_res || span.max_x.size() != (size_t)y_res) {
        span.min_x.assign((size_t)y_res, gfx_span_empty_min);
        span.max_x.assign((size_t)y_res, gfx_span_empty_max);
    } else if (span.first_row <= span.last_row) {
        const size_t from = (size_t)std::max(span.first_row, 0);
        const size_t to = std::min((size_t)span.last_row + 1, (size_t)y_res);
        std::fill(span.min_x.begin() + (ptrdiff_t)from, span.min_x.begin() + (ptrdiff_t)to, gfx_span_empty_min);
        std::fill(span.max_x.begin() + (ptrdiff_t)from, span.max_x.begin() + (ptrdiff_t)to, gfx_span_empty_max);
    }
    span.first_row = 0;
    span.last_row = -1;
}

// Every corner of the triangle there and within `reach` frame sizes.
static bool corners_within(const gfx_triangle *tri, int32_t reach)
{
    for (const gfx_vertex *v : tri->v)
        if (!v || v->sx < -(int64_t)reach * x_res || v->sx >= (int64_t)reach * x_res ||
            v->sy < -(int64_t)reach * y_res || v->sy >= (int64_t)reach * y_res)
            return false;
    return true;
}

// Frame rows top .. bottom filled with the colour over their spans (row
// y's at min_x[y - at], max_x[y - at]), each cut to the frame.
static void fill_spans(uint32_t *frame, uint32_t colour, const int32_t *min_x, const int32_t *max_x, int32_t at,
                       int32_t top, int32_t bottom)
{
    for (int32_t y = top; y <= bottom; y++) {
        int32_t lo = min_x[(size_t)(y - at)], hi = max_x[(size_t)(y - at)];
        if (lo == gfx_span_empty_min || hi == gfx_span_empty_max || hi < lo || hi < 0 || lo >= x_res)
            continue;
        lo = std::max(lo, 0);
        hi = std::min(hi, x_res - 1);
        uint32_t *row = frame + (size_t)y * (size_t)x_res;
        for (int32_t x = lo; x <= hi; x++)
            row[x] = colour;
    }
}

bool gfx_triangle_spans(int slot, const gfx_triangle *tri, int32_t reach)
{
    if (!tri || slot < 0 || slot >= gfx_render_slots || x_res <= 0 || y_res <= 0)
        return false;
    gfx_span_table &span = gfx_span_tables[slot];
    span_reset(span);
    if (!corners_within(tri, reach))
        return false;
    int32_t first = y_res, last = -1;
    auto plot = [&](int64_t x, int64_t y) {
        if (y < 0 || y >= y_res)
            return;
        int32_t &lo = span.min_x[(size_t)y], &hi = span.max_x[(size_t)y];
        if (x < lo)
            lo = (int32_t)x;
        if (x > hi)
            hi = (int32_t)x;
        first = std::min(first, (int32_t)y);
        last = std::max(last, (int32_t)y);
    };
    static const int edges[3][2] = {{0, 1}, {0, 2}, {1, 2}};
    for (const auto &e : edges)
        trace_edge(tri->v[e[0]]->sx, tri->v[e[0]]->sy, tri->v[e[1]]->sx, tri->v[e[1]]->sy, plot);
    span.first_row = first;
    span.last_row = last;
    return true;
}

void gfx_fill_triangle(uint32_t *frame, int slot, const gfx_triangle *tri, const uint8_t *rgb)
{
    if (!frame || !gfx_triangle_spans(slot, tri, 4))
        return;
    const gfx_span_table &span = gfx_span_tables[slot];
    fill_spans(frame, gfx_pack_rgb(rgb), span.min_x.data(), span.max_x.data(), 0, span.first_row, span.last_row);
}

bool gfx_triangle_spans_rows(gfx_band_spans &spans, const gfx_triangle *tri, int32_t reach, int32_t first,
                             int32_t end)
{
    first = std::max(first, 0);
    end = std::min(end, y_res);
    if (!tri || first >= end || x_res <= 0)
        return false;
    const size_t rows = (size_t)(end - first);
    if (spans.min_x.size() < rows || spans.first != first) {
        spans.min_x.assign(std::max(rows, spans.min_x.size()), gfx_span_empty_min);
        spans.max_x.assign(spans.min_x.size(), gfx_span_empty_max);
        spans.first = first;
    } else if (spans.top <= spans.bottom) {
        std::fill(spans.min_x.begin() + (spans.top - first), spans.min_x.begin() + (spans.bottom - first + 1),
                  gfx_span_empty_min);
        std::fill(spans.max_x.begin() + (spans.top - first), spans.max_x.begin() + (spans.bottom - first + 1),
                  gfx_span_empty_max);
    }
    spans.top = 0;
    spans.bottom = -1;
    if (!corners_within(tri, reach))
        return false;
    int32_t top = end, bottom = first - 1;
    auto plot = [&](int64_t x, int64_t y) {
        if (y < first || y >= end)
            return;
        int32_t &lo = spans.min_x[(size_t)(y - first)], &hi = spans.max_x[(size_t)(y - first)];
        if (x < lo)
            lo = (int32_t)x;
        if (x > hi)
            hi = (int32_t)x;
        top = std::min(top, (int32_t)y);
        bottom = std::max(bottom, (int32_t)y);
    };
    static const int edges[3][2] = {{0, 1}, {0, 2}, {1, 2}};
    for (const auto &e : edges)
        trace_edge_rows(tri->v[e[0]]->sx, tri->v[e[0]]->sy, tri->v[e[1]]->sx, tri->v[e[1]]->sy, first, end, plot);
    spans.top = top;
    spans.bottom = bottom;
    return true;
}

void gfx_fill_triangle_rows(uint32_t *frame, const gfx_triangle *tri, const uint8_t *rgb, int32_t first,
                            int32_t end)
{
    static thread_local gfx_band_spans own;
    gfx_band_spans &spans = own;
    if (frame && gfx_triangle_spans_rows(spans, tri, 4, first, end))
        fill_spans(frame, gfx_pack_rgb(rgb), spans.min_x.data(), spans.max_x.data(), spans.first, spans.top,
                   spans.bottom);
}

// ---- rectangle outline ----------------------------------------------------------

static void rect_edge(uint32_t *frame, int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t colour)
{
    if (gfx_clip_line(&x0, &y0, &x1, &y1) != 0)
        return;
    const bool x_major = std::abs(x1 - x0) > std::abs(y1 - y0);
    int32_t a0 = x_major ? x0 : y0, a1 = x_major ? x1 : y1;
    int32_t b0 = x_major ? y0 : x0, b1 = x_major ? y1 : x1;
    if (a1 < a0) {
        std::swap(a0, a1);
        std::swap(b0, b1);
    }
    const int32_t d = a1 - a0;
    const int64_t slope = d ? (((int64_t)b1 - b0) << 16) / d : 0;
    int64_t minor = (int64_t)b0 << 16;
    // Rows of x-major edges come from the row offset table while it matches
    // the frame (it is made at the 3D start-up); otherwise they multiply.
    const bool table = gfx_row_offsets.size() >= (size_t)y_res && gfx_row_offsets.size() > 1 &&
                       gfx_row_offsets[1] == x_res;
    for (int32_t major = a0; major <= a1; major++, minor += slope) {
        const int64_t m = minor >> 16;
        if (x_major)
            frame[(table ? (size_t)gfx_row_offsets[(size_t)m] : (size_t)m * (size_t)x_res) + (size_t)major] = colour;
        else
            frame[(size_t)major * (size_t)x_res + (size_t)m] = colour;
    }
}

void gfx_rect(uint32_t *frame, int32_t x0, int32_t y0, int32_t x1, int32_t y1, const uint8_t *rgb)
{
    if (!frame || x_res <= 0 || y_res <= 0)
        return;
    const uint32_t colour = gfx_pack_rgb(rgb);
    rect_edge(frame, x0, y0, x1, y0, colour);
    rect_edge(frame, x1, y0, x1, y1, colour);
    rect_edge(frame, x1, y1, x0, y1, colour);
    rect_edge(frame, x0, y1, x0, y0, colour);
}
