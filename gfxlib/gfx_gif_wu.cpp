// Wu's colour quantiser. The statistics of the 33 x 33 x 33 cells (plane 0
// of each axis stays empty) are made cumulative, so that the sum of any box
// costs eight table reads; boxes are split greedily, always the one of
// largest variance, at the cut that maximises the parts' summed squared
// means.
#include "gfxlib/gfx_gif_wu.h"

#include "core/log.h"
#include "core/rows.h"

#include <cstring>
#include <memory>
#include <new>
#include <type_traits>
#include <vector>

namespace {

constexpr int wu_side = 33;
constexpr int wu_cells = wu_side * wu_side * wu_side;
constexpr int wu_colours = 256;

enum wu_axis { wu_red, wu_green, wu_blue };

// Lower bounds exclusive, upper bounds inclusive.
struct wu_box {
    int32_t r0, r1, g0, g1, b0, b1;
    int32_t vol;
};

struct wu_work {
    int32_t wt[wu_cells], mr[wu_cells], mg[wu_cells], mb[wu_cells];
    float m2[wu_cells];
    uint8_t tag[wu_cells];
    wu_box boxes[wu_colours];
    float variance[wu_colours];
    std::vector<uint16_t> cells;    // each pixel's cell, kept between the passes
};

constexpr int cell(int r, int g, int b)
{
    return r * wu_side * wu_side + g * wu_side + b;
}

// The sum of a cumulative table over a box (integer tables summed in 64
// bits: the terms on the way may pass the 32-bit range).
template <typename T, typename S = std::conditional_t<std::is_integral_v<T>, int64_t, T>>
S wu_volume(const wu_box &c, const T *m)
{
    return (S)m[cell(c.r1, c.g1, c.b1)] - m[cell(c.r1, c.g1, c.b0)] - m[cell(c.r1, c.g0, c.b1)] +
           m[cell(c.r1, c.g0, c.b0)] - m[cell(c.r0, c.g1, c.b1)] + m[cell(c.r0, c.g1, c.b0)] +
           m[cell(c.r0, c.g0, c.b1)] - m[cell(c.r0, c.g0, c.b0)];
}

}  // namespace

// Histogram to cumulative moments: each cell then holds the sum over all
// cells with r' <= r, g' <= g, b' <= b.
static void gfx_wu_cumulate(wu_work &w)
{
    int32_t area[wu_side], area_r[wu_side], area_g[wu_side], area_b[wu_side];
    float area2[wu_side];
    for (int r = 1; r < wu_side; r++) {
        for (int i = 0; i < wu_side; i++) {
            area[i] = area_r[i] = area_g[i] = area_b[i] = 0;
            area2[i] = 0.0f;
        }
        for (int g = 1; g < wu_side; g++) {
            int32_t line = 0, line_r = 0, line_g = 0, line_b = 0;
            float line2 = 0.0f;
            for (int b = 1; b < wu_side; b++) {
                int i1 = cell(r, g, b), i0 = cell(r - 1, g, b);
                line += w.wt[i1];
                line_r += w.mr[i1];
                line_g += w.mg[i1];
                line_b += w.mb[i1];
                line2 += w.m2[i1];
                area[b] += line;
                area_r[b] += line_r;
                area_g[b] += line_g;
                area_b[b] += line_b;
                area2[b] += line2;
                w.wt[i1] = w.wt[i0] + area[b];
                w.mr[i1] = w.mr[i0] + area_r[b];
                w.mg[i1] = w.mg[i0] + area_g[b];
                w.mb[i1] = w.mb[i0] + area_b[b];
                w.m2[i1] = w.m2[i0] + area2[b];
            }
        }
    }
}

// The part of a box's sum on one face: `lower` gives the terms at the
// axis's lower bound (with their signs), otherwise the terms at `pos`.
static int64_t gfx_wu_face_sum(const wu_box &c, wu_axis axis, bool lower, int pos, const int32_t *m)
{
    int64_t sum = 0;
    switch (axis) {
    case wu_red:
        if (lower)
            pos = c.r0;
        sum = (int64_t)m[cell(pos, c.g1, c.b1)] - m[cell(pos, c.g1, c.b0)] - m[cell(pos, c.g0, c.b1)] +
              m[cell(pos, c.g0, c.b0)];
        break;
    case wu_green:
        if (lower)
            pos = c.g0;
        sum = (int64_t)m[cell(c.r1, pos, c.b1)] - m[cell(c.r1, pos, c.b0)] - m[cell(c.r0, pos, c.b1)] +
              m[cell(c.r0, pos, c.b0)];
        break;
    case wu_blue:
        if (lower)
            pos = c.b0;
        sum = (int64_t)m[cell(c.r1, c.g1, pos)] - m[cell(c.r1, c.g0, pos)] - m[cell(c.r0, c.g1, pos)] +
              m[cell(c.r0, c.g0, pos)];
        break;
    }
    return lower ? -sum : sum;
}

// (R^2 + G^2 + B^2) / W in single precision; the squares are formed in
// floating point, where 32-bit integers would overflow.
static float wu_score(int64_t r, int64_t g, int64_t b, int64_t weight)
{
    float fr = (float)r, fg = (float)g, fb = (float)b;
    return (fr * fr + fg * fg + fb * fb) / (float)weight;
}

// The best cut of a box along one axis: the first position of highest
// score, or -1 when no position leaves weight on both sides.
static float gfx_wu_best_cut(const wu_work &w, const wu_box &c, wu_axis axis, int first, int last, int *cut,
                             const int64_t whole[4])
{
    const int32_t *tables[4] = {w.mr, w.mg, w.mb, w.wt};
    int64_t base[4];
    for (int k = 0; k < 4; k++)
        base[k] = gfx_wu_face_sum(c, axis, true, 0, tables[k]);
    float best = 0.0f;
    *cut = -1;
    for (int i = first; i < last; i++) {
        int64_t half[4];
        for (int k = 0; k < 4; k++)
            half[k] = base[k] + gfx_wu_face_sum(c, axis, false, i, tables[k]);
        if (half[3] == 0 || whole[3] - half[3] == 0)
            continue;
        float score = wu_score(half[0], half[1], half[2], half[3]);
        score += wu_score(whole[0] - half[0], whole[1] - half[1], whole[2] - half[2], whole[3] - half[3]);
        if (score > best) {
            best = score;
            *cut = i;
        }
    }
    return best;
}

static int32_t wu_box_volume(const wu_box &c)
{
    return (c.r1 - c.r0) * (c.g1 - c.g0) * (c.b1 - c.b0);
}

// Cuts box a in two; b takes the upper part. False when no cut is possible.
static bool gfx_wu_split_box(const wu_work &w, wu_box &a, wu_box &b)
{
    const int64_t whole[4] = {wu_volume(a, w.mr), wu_volume(a, w.mg), wu_volume(a, w.mb), wu_volume(a, w.wt)};
    int cut_r, cut_g, cut_b;
    float max_r = gfx_wu_best_cut(w, a, wu_red, a.r0 + 1, a.r1, &cut_r, whole);
    float max_g = gfx_wu_best_cut(w, a, wu_green, a.g0 + 1, a.g1, &cut_g, whole);
    float max_b = gfx_wu_best_cut(w, a, wu_blue, a.b0 + 1, a.b1, &cut_b, whole);
    b.r1 = a.r1;
    b.g1 = a.g1;
    b.b1 = a.b1;
    if (max_r >= max_g && max_r >= max_b) {
        if (cut_r < 0)
            return false;
        b.r0 = a.r1 = cut_r;
        b.g0 = a.g0;
        b.b0 = a.b0;
    } else if (max_g >= max_r && max_g >= max_b) {
        b.g0 = a.g1 = cut_g;
        b.r0 = a.r0;
        b.b0 = a.b0;
    } else {
        b.b0 = a.b1 = cut_b;
        b.r0 = a.r0;
        b.g0 = a.g0;
    }
    a.vol = wu_box_volume(a);
    b.vol = wu_box_volume(b);
    return true;
}

// The box's summed squares less its squared sums over its weight.
static float gfx_wu_variance(const wu_work &w, const wu_box &c)
{
    int64_t weight = wu_volume(c, w.wt);
    if (weight <= 0)
        return 0.0f;
    float dr = (float)wu_volume(c, w.mr), dg = (float)wu_volume(c, w.mg), db = (float)wu_volume(c, w.mb);
    float xx = wu_volume(c, w.m2);
    return xx - (dr * dr + dg * dg + db * db) / (float)weight;
}

// Each thread's working tables, made on its first call and kept.
static wu_work *wu_work_for_thread()
{
    thread_local std::unique_ptr<wu_work> work;
    if (!work)
        work.reset(new (std::nothrow) wu_work);
    return work.get();
}

static void wu_histogram(wu_work &w, const uint32_t *pixels, int64_t count)
{
    memset(w.wt, 0, sizeof w.wt);
    memset(w.mr, 0, sizeof w.mr);
    memset(w.mg, 0, sizeof w.mg);
    memset(w.mb, 0, sizeof w.mb);
    memset(w.m2, 0, sizeof w.m2);
    uint16_t *cells = w.cells.data();
    for (int64_t i = 0; i < count; i++) {
        const uint32_t p = pixels[i];
        const int32_t r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
        const int c = cell((r >> 3) + 1, (g >> 3) + 1, (b >> 3) + 1);
        cells[i] = (uint16_t)c;
        w.wt[c]++;
        w.mr[c] += r;
        w.mg[c] += g;
        w.mb[c] += b;
        w.m2[c] += (float)(r * r + g * g + b * b);
    }
}

// Splits until 256 boxes or until no box has any variance left; returns the
// number of boxes.
static int wu_partition(wu_work &w)
{
    wu_box *box = w.boxes;
    float *vv = w.variance;
    memset(vv, 0, sizeof w.variance);
    box[0] = {0, wu_side - 1, 0, wu_side - 1, 0, wu_side - 1, 0};
    box[0].vol = wu_box_volume(box[0]);
    int next = 0;
    for (int i = 1; i < wu_colours; i++) {
        if (gfx_wu_split_box(w, box[next], box[i])) {
            vv[next] = box[next].vol > 1 ? gfx_wu_variance(w, box[next]) : 0.0f;
            vv[i] = box[i].vol > 1 ? gfx_wu_variance(w, box[i]) : 0.0f;
        } else {
            vv[next] = 0.0f;
            i--;
        }
        next = 0;
        float best = vv[0];
        for (int k = 1; k <= i; k++) {
            if (vv[k] > best) {
                best = vv[k];
                next = k;
            }
        }
        if (best <= 0.0f)
            return i + 1;
    }
    return wu_colours;
}

void gfx_wu_quantize(const uint32_t *pixels, int64_t count, uint8_t *indices, uint8_t *table)
{
    if (count < 0 || count > gfx_wu_max_pixels) {
        engine_log("Gif quantizer: %lld pixels are too many", (long long)count);
        return;
    }
    wu_work *w = wu_work_for_thread();
    bool room = w != nullptr;
    if (room && w->cells.size() < (size_t)count) {
        try {
            w->cells.resize((size_t)count);
        } catch (const std::bad_alloc &) {
            room = false;
        }
    }
    if (!room) {
        engine_log("Gif quantizer: out of memory");
        return;
    }
    wu_histogram(*w, pixels, count);
    engine_log("Histogram done");
    gfx_wu_cumulate(*w);
    engine_log("Moments done");

    const int boxes = wu_partition(*w);
    for (int k = 0; k < wu_colours; k++) {
        uint8_t *e = table + k * 4;
        e[0] = 255;
        e[1] = e[2] = e[3] = 0;
        if (k >= boxes)
            continue;
        const wu_box &c = w->boxes[k];
        int64_t weight = wu_volume(c, w->wt);
        if (weight > 0) {
            e[1] = (uint8_t)(wu_volume(c, w->mr) / weight);
            e[2] = (uint8_t)(wu_volume(c, w->mg) / weight);
            e[3] = (uint8_t)(wu_volume(c, w->mb) / weight);
        }
        for (int r = c.r0 + 1; r <= c.r1; r++)
            for (int g = c.g0 + 1; g <= c.g1; g++)
                for (int b = c.b0 + 1; b <= c.b1; b++)
                    w->tag[cell(r, g, b)] = (uint8_t)k;
    }
    const uint16_t *cells = w->cells.data();
    const uint8_t *tag = w->tag;
    rows_for(0, count, [&](int64_t i) { indices[i] = tag[cells[i]]; }, count > 65536);
}
