// Geneviz's scene composer: the painted box of the lattice stretched over
// the frame, the rectangles as halftones of the field with their blinking
// pairs, the full blocks that pulse and then cut the drawing apart, the
// links as white bars with a node scene and an orange outline at every
// linked node, the runners as pulsing dots and the two cursors. How much
// is drawn grows with the narrative stage.
//
// Threads: renders only, under geneviz_render_lock. The disc row bitmap
// belongs to the calling thread; the rectangles, the links and the node
// scenes are drawn in bands of rows over its team.
#include "sources/generative/geneviz.h"

#include "core/core_state.h"
#include "core/crand.h"
#include "core/engine_clock.h"
#include "core/rows.h"
#include "gfxlib/gfx_draw.h"
#include "gfxlib/gfx_isa.h"
#include "gfxlib/gfx_table_avx2.h"
#include "gfxlib/gfx_tables.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

geneviz_state_record &S = geneviz_state;

constexpr uint8_t white[3] = {255, 255, 255}, black[3] = {0, 0, 0}, signal_red[3] = {255, 32, 32};
constexpr uint8_t orange[3] = {255, 192, 32};

// Where the painted box lands on the frame.
struct scene_view {
    int32_t cell_w, cell_h, half_w, half_h, span_w, span_h;
    int32_t px(int32_t col) const
    {
        return S.paint_w < 2 ? span_w / 2 : (int32_t)((int64_t)(col - S.paint_x) * span_w / (S.paint_w - 1));
    }
    int32_t py(int32_t row) const
    {
        return S.paint_h < 2 ? span_h / 2 : (int32_t)((int64_t)(row - S.paint_y) * span_h / (S.paint_h - 1));
    }
    int32_t cx(int32_t col) const { return half_w + px(col); }
    int32_t cy(int32_t row) const { return half_h + py(row); }
};

scene_view view_now()
{
    scene_view v;
    v.cell_w = S.paint_w ? x_res / S.paint_w : x_res;
    v.cell_h = S.paint_h ? y_res / S.paint_h : y_res;
    v.half_w = v.cell_w / 2, v.half_h = v.cell_h / 2;
    v.span_w = x_res - v.cell_w, v.span_h = y_res - v.cell_h;
    return v;
}

// The rows the calling thread's rectangles may touch: the whole frame,
// or its band while the rectangles are drawn in bands (rects_in_bands).
thread_local rows_band rect_rows{0, INT32_MAX};

// draw() once for every band of rows over the team, each time with the
// calling thread's rectangles clipped to its band: the rectangles are
// blended in order within every band, so the frame is what one walk
// leaves.
template <class Draw> void rects_in_bands(Draw draw)
{
    rows_for_bands(y_res, [&](int32_t first, int32_t end) {
        rect_rows = {first, end};
        draw();
        rect_rows = {0, INT32_MAX};
    });
}

// Rectangle corners in any order, clipped to the frame and the thread's
// band; false when nothing is left.
bool clip_rect(int32_t &x0, int32_t &y0, int32_t &x1, int32_t &y1)
{
    if (x0 > x1)
        std::swap(x0, x1);
    if (y0 > y1)
        std::swap(y0, y1);
    x0 = std::max(x0, 0), y0 = std::max({y0, 0, rect_rows.first});
    x1 = std::min(x1, x_res - 1), y1 = std::min({y1, y_res - 1, rect_rows.end - 1});
    return x0 <= x1 && y0 <= y1;
}

// Type colour of one rectangle type: the base mixed toward the palette
// pixel by the sound value, then desaturated by the narrative.
void type_colour(int type, uint8_t rgb[3])
{
    static constexpr uint8_t base[4][3] = {{127, 64, 0}, {127, 0, 0}, {95, 127, 32}, {128, 128, 128}};
    static constexpr int32_t at[4][2] = {{128, 128}, {768, 128}, {128, 768}, {768, 768}};
    const int32_t m[4] = {S.snd1, S.snd2, S.snd1_mod, S.snd2_mod};
    uint8_t pal[3];
    geneviz_palette_rgb(at[type][0], at[type][1], pal);
    for (int c = 0; c < 3; c++)
        rgb[c] = (uint8_t)(pal[c] + (base[type][c] - pal[c]) * m[type] / 127);
    geneviz_desaturate(rgb, S.narativ);
}

void rectangles(uint32_t *frame, const scene_view &v, const uint8_t (&colours)[4][3], int32_t clock)
{
    const int32_t period = 2 * S.speed + 700;
    for (int32_t i = 0; i < S.rect_count; i++) {
        const geneviz_rect &r = geneviz_rects[i];
        const uint8_t *rgb = colours[r.type & 3];
        geneviz_shade_overlay(frame, v.cx(r.x), v.cy(r.y), v.cx(r.x + r.w), v.cy(r.y + r.h), rgb);
        const int64_t phase = ((int64_t)clock + 77 * i) % period;
        if (r.pair == 1 && phase < period / 2)
            geneviz_blend_rect(frame, v.cx(r.x), v.cy(r.y), v.cx(r.x + r.pair_w), v.cy(r.y + r.pair_h), rgb, 96);
    }
}

// A dying block cuts the lattice outward from itself for five seconds,
// then takes its own row and column away.
void block_dying(geneviz_block4 &b, int32_t clock)
{
    const int64_t t = (int64_t)clock - b.death_time;
    if (t < 5000) {
        const int32_t c1 = (int32_t)(b.x + (S.paint_x - b.x - 1) * t / 5000);
        const int32_t c2 = (int32_t)(b.x + 1 + (S.paint_x + S.paint_w - b.x) * t / 5000);
        const int32_t r1 = (int32_t)(b.y + (S.paint_y - b.y - 1) * t / 5000);
        const int32_t r2 = (int32_t)(b.y + 1 + (S.paint_y + S.paint_h - b.y) * t / 5000);
        for (int32_t c : {c1, c2})
            geneviz_node_clear(c, b.y), geneviz_node_clear(c, b.y + 1);
        for (int32_t r : {r1, r2})
            geneviz_node_clear(b.x, r), geneviz_node_clear(b.x + 1, r);
        return;
    }
    for (int pass = 0; pass < 2; pass++) {
        geneviz_remove_row_if_empty(b.y);
        geneviz_remove_column_if_empty(b.x);
    }
    b.dying = 0;
}

// A full block's blend, worked out before the blocks are drawn.
struct block_blend {
    int32_t x0, y0, x1, y1, k;
};

void full_blocks(uint32_t *frame, const scene_view &v, int32_t clock)
{
    // The blocks' lives move on (and the generator is drawn) one block
    // after another here; their blends, large rectangles, are then drawn
    // in bands of rows over the team, in the same order.
    block_blend blends[geneviz_block_max];
    int32_t count = 0;
    for (int32_t j = 0; j < S.block_count && j < geneviz_block_max; j++) {
        geneviz_block4 &b = geneviz_blocks[j];
        if (b.dying) {
            block_dying(b, clock);
            continue;
        }
        csrand((uint32_t)(22 * j + 3214));
        int64_t P = 3500 - S.speed * 3000 / 127, L = 10000 - S.speed * 6000 / 127;
        if (S.chaos != 0) {
            P -= 2 * (crand() % S.chaos);
            L -= 2 * (crand() % S.chaos);
        }
        P = std::max<int64_t>(P, 1);
        const int64_t phase = ((77 * (int64_t)j + clock) % P + P) % P;
        const int64_t age = (int64_t)clock - b.time_ctl;
        if (age > L) {
            b.dying = 1;
            b.death_time = clock;
            continue;
        }
        int64_t X0 = v.px(b.x), Y0 = v.py(b.y), X1 = v.px(b.x + b.w), Y1 = v.py(b.y + b.h);
        int32_t k;
        if (phase < P / 2) {
            const int64_t d = (Y1 - Y0 + 1) * (127 - S.narativ) / 256;
            if (L != 0) {
                X0 -= age * X0 / L;
                X1 += (x_res - X1 - 1) * age / L;
            }
            Y0 += d, Y1 -= d;
            k = (int32_t)((phase * 255 / 500) % 256) / 2;
        } else {
            const int64_t d = (X1 - X0 + 1) * (127 - S.narativ) / 256;
            if (L != 0) {
                Y0 -= Y0 * age / L;
                Y1 += (y_res - Y1 - 1) * age / L;
            }
            X0 += d, X1 -= d;
            k = (uint8_t)((phase - P / 2) / 500 - 1) / 2;
        }
        blends[count++] = {(int32_t)X0, (int32_t)Y0, (int32_t)X1, (int32_t)Y1, k};
    }
    if (count == 0)
        return;
    rects_in_bands([&] {
        for (int32_t i = 0; i < count; i++)
            geneviz_blend_rect(frame, blends[i].x0, blends[i].y0, blends[i].x1, blends[i].y1, signal_red,
                               blends[i].k);
    });
}

// The node scene of a linked node and its orange outline sized by the
// mask, as steps.
void switch_steps(geneviz_steps &steps, int32_t x, int32_t y, int32_t cell_w, int32_t cell_h, uint8_t mask,
                  bool at_cell)
{
    geneviz_scene_record(steps, x - cell_w / 2, y - cell_h / 2, cell_w, cell_h, mask, at_cell);
    const int32_t hw = mask * (cell_w / 2) / 15, hh = mask * (cell_h / 2) / 15;
    const uint32_t c = gfx_pack_rgb(orange);
    steps.push_back({geneviz_step::line, false, 0, 0, x - hw, y - hh, x + hw, y - hh, c});
    steps.push_back({geneviz_step::line, false, 0, 0, x + hw, y - hh, x + hw, y + hh, c});
    steps.push_back({geneviz_step::line, false, 0, 0, x + hw, y + hh, x - hw, y + hh, c});
    steps.push_back({geneviz_step::line, false, 0, 0, x - hw, y + hh, x - hw, y - hh, c});
}

// The links as white bars and every linked node's scene: recorded in node
// order on this thread (the scenes' random draws with it), then drawn in
// bands of rows over the team, each scene's canvas pixels at their frame
// places so the bands' canvas rows are their own. A team of one draws
// them in one walk with every scene at the canvas's top-left, where the
// small canvas stays in the caches from one scene to the next.
void links(uint32_t *frame, const scene_view &v)
{
    static constexpr int32_t dx[4] = {0, 1, 0, -1}, dy[4] = {-1, 0, 1, 0};
    thread_local geneviz_steps steps;
    steps.clear();
    const bool bands = rows_team_size() > 1;
    for (int32_t r = S.paint_y; r < S.paint_y + S.paint_h; r++)
        for (int32_t c = S.paint_x; c < S.paint_x + S.paint_w; c++) {
            const geneviz_node *n = geneviz_node_at(c, r);
            if (!n)
                continue;
            const int32_t X = v.cx(c), Y = v.cy(r);
            uint8_t mask = 0;
            for (int k = 0; k < 4; k++)
                if (geneviz_has_link(*n, k)) {
                    mask |= (uint8_t)(1 << k);
                    steps.push_back({geneviz_step::rect, false, 0, 0, X - 1, Y - 1, v.cx(c + dx[k]) + 1,
                                     v.cy(r + dy[k]) + 1, 0xFFFFFF});
                }
            if (mask && S.narativ >= 10)
                switch_steps(steps, X, Y, v.cell_w, v.cell_h, mask, bands);
        }
    if (steps.empty())
        return;
    if (!bands) {
        geneviz_steps_draw(steps, frame, geneviz_canvas, 0, INT32_MAX);
        return;
    }
    // The band's threads name their own thread_local lists: hand them this one.
    const geneviz_steps &list = steps;
    uint32_t *canvas = geneviz_canvas;
    rows_for_bands(y_res, [&](int32_t first, int32_t end) { geneviz_steps_draw(list, frame, canvas, first, end); });
}

void runners(uint32_t *frame, const scene_view &v, int32_t clock)
{
    static constexpr int32_t dx[4] = {0, 1, 0, -1}, dy[4] = {-1, 0, 1, 0};
    for (int32_t j = 0; j < S.runner_count; j++) {
        const geneviz_runner &r = geneviz_runners[j];
        const int32_t s = (int32_t)((((int64_t)clock + 231 * j) / 32) % 32 + 32) % 32;
        const int64_t moved = (int64_t)clock - r.time_ctl, period = std::max(r.period, 1);
        const int32_t x0 = v.cx(r.x), y0 = v.cy(r.y);
        const int32_t x = (int32_t)(x0 + (v.cx(r.x + dx[r.dir & 3]) - x0) * moved / period);
        const int32_t y = (int32_t)(y0 + (v.cy(r.y + dy[r.dir & 3]) - y0) * moved / period);
        geneviz_fill_disc(frame, x, y, std::min(s, 8), signal_red);
        if (s >= 25)
            geneviz_fill_disc(frame, x, y, std::min(s - 24, 8), black);
    }
}

void cursors(uint32_t *frame, const scene_view &v)
{
    const bool empty = S.paint_w == 0 || S.paint_h == 0;
    const int32_t mx = v.half_w + v.span_w / 2, my = v.half_h + v.span_h / 2;
    const int32_t ex = empty ? mx : v.cx(S.eraser_x), ey = empty ? my : v.cy(S.eraser_y);
    geneviz_fill_disc(frame, ex, ey, 18, black);
    gfx_ring(frame, ex, ey, 18, white, 255);
    geneviz_fill_disc(frame, empty ? mx : v.cx(S.pen_x), empty ? my : v.cy(S.pen_y), 12, white);
}

}  // namespace

void geneviz_fill_rect(uint32_t *frame, int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t colour)
{
    geneviz_fill_rect_at(frame, 0, 0, x0, y0, x1, y1, colour, 0, INT32_MAX);
}

void geneviz_fill_rect_at(uint32_t *target, int32_t ox, int32_t oy, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                          uint32_t colour, int32_t first, int32_t end)
{
    if (!clip_rect(x0, y0, x1, y1))
        return;
    const int64_t ax = std::max<int64_t>((int64_t)ox + x0, 0), bx = std::min<int64_t>((int64_t)ox + x1, x_res - 1);
    const int64_t ay = std::max<int64_t>({(int64_t)oy + y0, 0, first});
    const int64_t by = std::min<int64_t>({(int64_t)oy + y1, y_res - 1, (int64_t)end - 1});
    for (int64_t y = ay; ax <= bx && y <= by; y++)
        std::fill(target + (size_t)y * x_res + ax, target + (size_t)y * x_res + bx + 1, colour);
}

void geneviz_desaturate(uint8_t rgb[3], int32_t n)
{
    const int32_t g = (rgb[0] + rgb[1] + rgb[2]) / 3;
    for (int c = 0; c < 3; c++)
        rgb[c] = (uint8_t)(g + n * (rgb[c] - g) / 127);
}

#if defined(__x86_64__)
namespace {

// The blend's rows with AVX-512, sixteen pixels a step: every byte through
// the scale row in registers, the fourth byte kept, the colour added as
// one 32-bit sum as the portable loop adds it.
GFX_AVX512 void blend_rows_avx512(uint32_t *frame, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                                  const uint8_t *Q, uint32_t add)
{
    __m512i q[4];
    gfx_table_load(q, Q);
    const __m512i alpha = _mm512_set1_epi32((int32_t)0xFF000000u), colour = _mm512_set1_epi32(0x00FFFFFF),
                  sum = _mm512_set1_epi32((int32_t)add);
    const size_t n = (size_t)(x1 - x0 + 1);
    for (int32_t y = y0; y <= y1; y++) {
        uint32_t *p = frame + (size_t)y * x_res + x0;
        for (size_t i = 0; i < n; i += 16) {
            const __mmask16 m = gfx_pixels16(n - i);
            const __m512i d = _mm512_maskz_loadu_epi32(m, p + i);
            const __m512i scaled = _mm512_and_si512(gfx_lookup_bytes(q, d), colour);
            const __m512i v = _mm512_or_si512(_mm512_and_si512(d, alpha), _mm512_add_epi32(scaled, sum));
            _mm512_mask_storeu_epi32(p + i, m, v);
        }
    }
}

// The same with AVX2, eight pixels a step while a whole step fits, the
// scale row looked up by shuffles or by gathers as gfx_avx2_table_way_now()
// measured faster. Returns the first column it left in each row.
GFX_AVX2 int32_t blend_rows_avx2(uint32_t *frame, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                                 const uint8_t *Q, uint32_t add)
{
    const __m256i alpha = _mm256_set1_epi32((int32_t)0xFF000000u), colour = _mm256_set1_epi32(0x00FFFFFF),
                  sum = _mm256_set1_epi32((int32_t)add);
    const bool gathers = gfx_avx2_table_way_now() == gfx_avx2_table_gathers;
    gfx_avx2_table q;
    gfx_avx2_colour_tables wide;
    if (gathers)
        gfx_avx2_colour_tables_widen(&wide, Q, Q, Q);
    else
        gfx_avx2_table_load(&q, Q);
    const int32_t end = x0 + (x1 - x0 + 1) / 8 * 8;
    for (int32_t y = y0; y <= y1; y++)
        for (int32_t x = x0; x < end; x += 8) {
            auto *p = reinterpret_cast<__m256i *>(frame + (size_t)y * x_res + x);
            const __m256i d = _mm256_loadu_si256(p);
            const __m256i scaled = gathers ? gfx_avx2_gather_colours(wide, d)
                                           : _mm256_and_si256(gfx_avx2_lookup_bytes(q, d), colour);
            _mm256_storeu_si256(p, _mm256_or_si256(_mm256_and_si256(d, alpha), _mm256_add_epi32(scaled, sum)));
        }
    return end;
}

// As blend_rows_avx2 where the scale row is the data file's rule row j:
// each byte is one rounding multiply (gfx_coltab_rule_factor), no table.
GFX_AVX2 int32_t blend_rows_rule_avx2(uint32_t *frame, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t j,
                                      uint32_t add)
{
    const __m256i alpha = _mm256_set1_epi32((int32_t)0xFF000000u), colour = _mm256_set1_epi32(0x00FFFFFF),
                  sum = _mm256_set1_epi32((int32_t)add), zero = _mm256_setzero_si256();
    const __m256i c = _mm256_set1_epi16(gfx_coltab_rule_factor(j));
    const int32_t end = x0 + (x1 - x0 + 1) / 8 * 8;
    for (int32_t y = y0; y <= y1; y++)
        for (int32_t x = x0; x < end; x += 8) {
            auto *p = reinterpret_cast<__m256i *>(frame + (size_t)y * x_res + x);
            const __m256i d = _mm256_loadu_si256(p);
            const __m256i scaled = _mm256_packus_epi16(_mm256_mulhrs_epi16(_mm256_unpacklo_epi8(d, zero), c),
                                                       _mm256_mulhrs_epi16(_mm256_unpackhi_epi8(d, zero), c));
            _mm256_storeu_si256(p, _mm256_or_si256(_mm256_and_si256(d, alpha),
                                                   _mm256_add_epi32(_mm256_and_si256(scaled, colour), sum)));
        }
    return end;
}

}  // namespace
#endif

namespace {

// A clipped blend's rows (see geneviz_blend_rect) through the scale row Q,
// which is the data file's rule row j when `rule` says so.
void blend_rows(uint32_t *frame, int32_t x0, int32_t y0, int32_t x1, int32_t y1, const uint8_t *Q, int32_t j,
                bool rule, uint32_t add)
{
    // The columns from `from` on, in every row, by the portable loop.
    int32_t from = x0;
#if defined(__x86_64__)
    const int32_t isa = gfx_isa();
    if (isa >= gfx_isa_avx512) {
        blend_rows_avx512(frame, x0, y0, x1, y1, Q, add);
        return;
    }
    if (isa >= gfx_isa_avx2)
        from = rule ? blend_rows_rule_avx2(frame, x0, y0, x1, y1, j, add)
                    : blend_rows_avx2(frame, x0, y0, x1, y1, Q, add);
#else
    (void)j, (void)rule;
#endif
    for (int32_t y = y0; y <= y1; y++) {
        uint32_t *p = frame + (size_t)y * x_res;
        for (int32_t x = from; x <= x1; x++) {
            const uint32_t d = p[x];
            p[x] = (d & 0xFF000000u) | (add + ((uint32_t)Q[d >> 16 & 255] << 16 | (uint32_t)Q[d >> 8 & 255] << 8 |
                                               Q[d & 255]));
        }
    }
}

}  // namespace

void geneviz_blend_rect(uint32_t *frame, int32_t x0, int32_t y0, int32_t x1, int32_t y1, const uint8_t rgb[3],
                        int32_t k)
{
    if (!coltab || !clip_rect(x0, y0, x1, y1))
        return;
    k = std::clamp(k, 0, 127);
    const uint8_t *T = coltab + k * 256, *Q = coltab + (127 - k) * 256;
    const uint32_t add = (uint32_t)T[rgb[0]] << 16 | (uint32_t)T[rgb[1]] << 8 | T[rgb[2]];
    const bool rule = memcmp(Q, gfx_coltab_rule_rows() + (size_t)(127 - k) * 256, 256) == 0;
    blend_rows(frame, x0, y0, x1, y1, Q, 127 - k, rule, add);
}

// The two halves of a full-opacity pixel pair: the covered pixel takes the
// colour at 65535/65536 (each channel one less, 0 stays 0) and its uncovered
// partner keeps itself at 65535/65536; alpha stays the frame's.
static inline uint32_t pair_take(uint32_t pixel, uint32_t fill)
{
    return (pixel & 0xFF000000u) | fill;
}

static inline uint32_t pair_keep(uint32_t pixel)
{
    const uint32_t q = pixel & 0xFFFFFFu;
    const uint32_t nonzero = ((((q & 0x7F7F7Fu) + 0x7F7F7Fu) | q) & 0x808080u) >> 7;
    return (pixel & 0xFF000000u) | (q - nonzero);
}

namespace {

// Where a disc's pixels are kept and which rows are drawn: pixels of the
// frame-sized target moved ox, oy on, on frame rows [first, end).
struct disc_place {
    int32_t ox, oy, first, end;
    bool row_in(int64_t row) const { return row >= std::max(first, 0) && row < std::min(end, y_res); }
};

}  // namespace

// One row span exactly as gfx_line_aa draws it at full opacity, without its
// per-pixel coverage arithmetic: clipped to the target, both pixels of every
// pair inside it (the last column and row move in by one), the span's row
// covered and the row below kept; a one-pixel span is a vertical pair, so its
// partner is the pixel to the right. Then moved to its place.
static void disc_span(uint32_t *target, const disc_place &at, int32_t row, int32_t xa, int32_t xb, uint32_t fill)
{
    xa = std::max(xa, 0);
    xb = std::min(xb, x_res - 1);
    if (xa > xb)
        return;
    xa = std::min(xa, x_res - 2);
    xb = std::min(xb, x_res - 2);
    row = std::min(row, y_res - 2);
    const int64_t r = (int64_t)at.oy + row, a = (int64_t)at.ox + xa;
    if (xa == xb) {
        if (!at.row_in(r))
            return;
        uint32_t *p = target + (size_t)r * x_res;
        if (a >= 0 && a < x_res)
            p[a] = pair_take(p[a], fill);
        if (a + 1 >= 0 && a + 1 < x_res)
            p[a + 1] = pair_keep(p[a + 1]);
        return;
    }
    const int64_t from = std::max<int64_t>(a, 0), to = std::min<int64_t>((int64_t)at.ox + xb, x_res - 1);
    if (from > to)
        return;
    if (at.row_in(r)) {
        uint32_t *p = target + (size_t)r * x_res;
        for (int64_t x = from; x <= to; x++)
            p[x] = pair_take(p[x], fill);
    }
    if (at.row_in(r + 1)) {
        uint32_t *below = target + (size_t)(r + 1) * x_res;
        for (int64_t x = from; x <= to; x++)
            below[x] = pair_keep(below[x]);
    }
}

static void fill_disc(uint32_t *target, const disc_place &at, int32_t cx, int32_t cy, int32_t radius, uint32_t colour)
{
    if (!target || radius < 0 || x_res < 2 || y_res < 2)
        return;
    // Rows the disc can reach inside the target, each drawn once: the first
    // step to reach a row sets its width.
    const int64_t top = std::max<int64_t>((int64_t)cy - radius, 0);
    const int64_t bottom = std::min<int64_t>((int64_t)cy + radius, y_res - 1);
    if (top > bottom)
        return;
    // A band the disc's spans (the last row moved in by one) and the rows
    // they keep below cannot reach.
    if ((int64_t)at.oy + std::min<int64_t>(top, y_res - 2) >= std::min(at.end, y_res) ||
        (int64_t)at.oy + std::min<int64_t>(bottom, y_res - 2) + 1 < std::max(at.first, 0))
        return;
    thread_local std::vector<uint8_t> drawn;
    drawn.assign((size_t)(bottom - top + 1), 0);
    const uint32_t fill = pair_keep(colour & 0xFFFFFFu);
    auto span = [&](int32_t row, int32_t half) {
        if (row < top || row > bottom || drawn[(size_t)(row - top)])
            return;
        drawn[(size_t)(row - top)] = 1;
        disc_span(target, at, row, cx - half, cx + half, fill);
    };
    int32_t x = 0, y = radius, d = 1 - radius;
    while (x <= y) {
        span(cy + x, y);
        span(cy - x, y);
        span(cy + y, x);
        span(cy - y, x);
        x++;
        if (d < 0) {
            d += 2 * x + 1;
        } else {
            y--;
            d += 2 * (x - y) + 1;
        }
    }
}

void geneviz_fill_disc(uint32_t *frame, int32_t cx, int32_t cy, int32_t radius, const uint8_t rgb[3])
{
    fill_disc(frame, {0, 0, 0, INT32_MAX}, cx, cy, radius, gfx_pack_rgb(rgb));
}

void geneviz_fill_disc_at(uint32_t *target, int32_t ox, int32_t oy, int32_t cx, int32_t cy, int32_t radius,
                          uint32_t colour, int32_t first, int32_t end)
{
    fill_disc(target, {ox, oy, first, end}, cx, cy, radius, colour);
}

void geneviz_shade_overlay(uint32_t *frame, int32_t x0, int32_t y0, int32_t x1, int32_t y1, const uint8_t rgb[3])
{
    if (!geneviz_shade_map)
        return;
    // A block row's square lies within 31 rows of its centre 16 by + 8:
    // the block rows wholly outside the thread's band are left out.
    const int32_t by0 = std::max(y0 / 16, (rect_rows.first - 40) / 16);
    const int32_t by1 = rect_rows.end == INT32_MAX ? y1 / 16 : std::min(y1 / 16, (rect_rows.end + 24) / 16);
    for (int32_t by = by0; by <= by1; by++)
        for (int32_t bx = x0 / 16; bx < x1 / 16; bx++) {
            // Frames past 1,920 x 1,072 have more blocks than the map has
            // cells: the edge cells serve them.
            const int32_t mx = std::clamp(bx, 0, geneviz_grid_w - 1), my = std::clamp(by, 0, geneviz_grid_h - 1);
            const int32_t s = geneviz_shade_map[my * geneviz_grid_w + mx];
            if (s <= 7)
                continue;
            const int32_t l = s / 8, cx = 16 * bx + 8, cy = 16 * by + 8;
            int32_t ax = std::max(cx - l, std::min(x0, x1)), ay = std::max(cy - l, std::min(y0, y1));
            int32_t bx1 = std::min(cx + l, std::max(x0, x1)), by1 = std::min(cy + l, std::max(y0, y1));
            if (ax <= bx1 && ay <= by1)
                geneviz_blend_rect(frame, ax, ay, bx1, by1, rgb, 127 - s / 2);
        }
}

void geneviz_scene_switch(uint32_t *frame, int32_t x, int32_t y, int32_t cell_w, int32_t cell_h, uint8_t mask)
{
    thread_local geneviz_steps steps;
    steps.clear();
    switch_steps(steps, x, y, cell_w, cell_h, mask, false);
    geneviz_steps_draw(steps, frame, geneviz_canvas, 0, INT32_MAX);
}

void geneviz_paint_scene(uint32_t *frame)
{
    const int32_t N = S.narativ, clock = engine_time;
    const scene_view v = view_now();
    uint8_t colours[4][3];
    for (int t = 0; t < 4; t++)
        type_colour(t, colours[t]);
    if (N >= 50 && S.paint_w > 1 && S.paint_h > 1 && S.rect_count > 0)
        rects_in_bands([&] { rectangles(frame, v, colours, clock); });
    if (N >= 65 && S.paint_w >= 2 && S.paint_h >= 2 && S.block_count > 0)
        full_blocks(frame, v, clock);
    if (N >= 5 && S.paint_h >= 1)
        links(frame, v);
    if (N >= 90 && S.runner_count > 0)
        runners(frame, v, clock);
    cursors(frame, v);
}
