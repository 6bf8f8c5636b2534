// Screen-look stages: CRT masks the frame into colour stripes, RGB SPLIT
// moves the three colour channels apart, COPPER smears one column or row
// out to the frame's edges like raster bars, GEOMETRIC hands the frame to
// the picture sources' geometric painter.
//
// Threads: the thread rendering the set; rows run in parallel over the
// OpenMP team, each row its own. Nothing is allocated per frame.
#include "posteffects/stages/posteffects_stages.h"

#include "core/core_state.h"
#include "core/frame_pool.h"
#include "core/rows.h"
#include "core/source.h"
#include "posteffects/posteffects.h"
#include "posteffects/posteffects_gen.h"
#include "posteffects/posteffects_look.h"
#include "posteffects/posteffects_rows.h"
#include "sources/picture/picture_sources.h"

#include <algorithm>
#include <cstring>

static posteffect_set *posteffects_look_set(source_ctx *ctx)
{
    return static_cast<posteffect_set *>(ctx->params);
}

// ---- CRT ----

static constexpr uint32_t posteffects_crt_masks[3] = {0xFF0000u, 0x00FF00u, 0x0000FFu};

void posteffects_stage_crt(source_ctx *ctx)
{
    const posteffect_set *set = posteffects_look_set(ctx);
    auto *frame = static_cast<uint32_t *>(*ctx->frame);
    if (!frame)
        return;
    const int64_t n = std::max<int32_t>(set->crt_size, 1);
    const int32_t h = y_res;
    switch (set->crt_type) {
    case 0:
        // One sequence in memory order: the stripes run on across row ends,
        // so each row starts where the pixel count puts it.
        posteffects_for_rows([=](int32_t, size_t begin, size_t end) {
            int64_t run = (int64_t)begin / n;
            int32_t m = (int32_t)(run % 3);
            int64_t left = n - (int64_t)begin % n;
            for (size_t i = begin; i < end;) {
                const size_t stop = (size_t)std::min<int64_t>((int64_t)end, (int64_t)i + left);
                const uint32_t mask = posteffects_crt_masks[m];
                for (size_t k = i; k < stop; k++)
                    frame[k] &= mask;
                i = stop;
                left = n;
                m = m == 2 ? 0 : m + 1;
            }
        });
        break;
    case 1:
        // Stripes n rows high counted from the bottom edge: the mask of row
        // y is the count of stripe starts at rows 1..y, that is rows r with
        // (h - r) a multiple of n.
        posteffects_for_rows([=](int32_t y, size_t begin, size_t end) {
            int64_t starts = 0;
            if (y >= 1) {
                // Multiples of n among h - y .. h - 1.
                const int64_t hi = (int64_t)(h - 1) / n, lo = (int64_t)(h - y - 1) / n;
                starts = hi - lo;
            }
            const uint32_t mask = posteffects_crt_masks[starts % 3];
            for (size_t i = begin; i < end; i++)
                frame[i] &= mask;
        });
        break;
    case 2:
        posteffects_for_rows([=](int32_t, size_t begin, size_t end) {
            uint32_t *row = frame + begin;
            const int32_t cols = (int32_t)(end - begin);
            int32_t m = 0;
            for (int32_t x = 0; x < cols; x += (int32_t)n) {
                const int32_t stop = (int32_t)std::min<int64_t>(cols, x + n);
                const uint32_t mask = posteffects_crt_masks[m];
                for (int32_t k = x; k < stop; k++)
                    row[k] &= mask;
                m = m == 2 ? 0 : m + 1;
            }
        });
        break;
    default:
        break;
    }
}

// ---- RGB SPLIT ----

// The level after its generator: only the set's generators 1..8 move it
// (the pad selectors name nothing here), clamped to 0..127.
static int32_t posteffects_split_level(const posteffect_set *set, int32_t slot)
{
    int32_t level = set->rgb_split_level;
    if (set->rgb_split_level_gen >= 1 && set->rgb_split_level_gen <= 8)
        return posteffects_gen_level(set, level, set->rgb_split_level_gen, 0, 127, slot);
    return std::clamp(level, 0, 127);
}

// The effective offsets of red, green and blue (x, y) this frame.
void posteffects_split_offsets(const posteffect_set *set, int32_t slot, int32_t out[3][2])
{
    const int32_t w = posteffects_split_level(set, slot);
    const int32_t base[3][2] = {{set->rgb_split_rx, set->rgb_split_ry},
                                {set->rgb_split_gx, set->rgb_split_gy},
                                {set->rgb_split_bx, set->rgb_split_by}};
    int32_t off[3][2];
    memcpy(off, base, sizeof off);
    const uint8_t type = set->rgb_split_level_type;
    if (type == 1 || type == 2) {
        const int32_t d = 3 * w, t = d % 128, k = d / 128;
        for (int c = 0; c < 3; c++)
            for (int a = 0; a < 2; a++) {
                const int32_t from = base[(c + k) % 3][a], to = base[(c + k + 1) % 3][a];
                off[c][a] = from + (int32_t)((int64_t)(to - from) * t / 127);
            }
    }
    const uint8_t gens[3] = {set->rgb_split_r_gen, set->rgb_split_g_gen, set->rgb_split_b_gen};
    const int32_t e = type == 1 ? 127 : w;
    for (int c = 0; c < 3; c++) {
        posteffects_pos_gen(gens[c], off[c][0], off[c][1], set, -352, 352, -352, 352, slot);
        out[c][0] = (int32_t)((int64_t)e * off[c][0] / 127);
        out[c][1] = (int32_t)((int64_t)e * off[c][1] / 127);
    }
}

// The non-negative remainder: keyword offsets reach far beyond the frame,
// so one step of wrapping is not enough.
static int32_t posteffects_split_mod(int32_t v, int32_t m)
{
    const int32_t r = v % m;
    return r < 0 ? r + m : r;
}

// Where one channel of an output row reads: output column X takes source
// column X - shift of `row` (wrapped into the row when `wrap`, else only
// where it lies inside).
struct posteffects_split_lane {
    const uint32_t *row;   // null: the channel is 0 in this row
    int32_t shift;
    bool wrap;
};

void posteffects_stage_rgb_split(source_ctx *ctx)
{
    const posteffect_set *set = posteffects_look_set(ctx);
    auto *frame = static_cast<const uint32_t *>(*ctx->frame);
    uint32_t *work = posteffects_work_frame(ctx);
    if (!frame || !work)
        return;
    int32_t off[3][2];
    posteffects_split_offsets(set, ctx->slot, off);
    // Lanes in byte order: blue, green, red.
    const bool wraps[3] = {set->rgb_split_b_wrap != 0, set->rgb_split_g_wrap != 0, set->rgb_split_r_wrap != 0};
    const int32_t ox[3] = {off[2][0], off[1][0], off[0][0]}, oy[3] = {off[2][1], off[1][1], off[0][1]};
    const bool all_wrap = wraps[0] && wraps[1] && wraps[2];
    const int32_t w = x_res, h = y_res;
    // Without every wrap the work frame starts cleared, its fourth byte
    // included; with all three it keeps its fourth byte.
    const uint32_t keep = all_wrap ? 0xFF000000u : 0;
    posteffects_for_rows([=](int32_t y, size_t begin, size_t) {
        posteffects_split_lane lane[3];
        for (int c = 0; c < 3; c++) {
            lane[c].wrap = wraps[c];
            if (wraps[c]) {
                // Moves right by ox and up by oy, wrapping around.
                lane[c].row = frame + (size_t)posteffects_split_mod(y + posteffects_split_mod(oy[c], h), h) * w;
                lane[c].shift = posteffects_split_mod(ox[c], w);
            } else {
                // Moves right by ox and down by oy; uncovered places stay 0.
                const int64_t sy = (int64_t)y - oy[c];
                lane[c].row = sy >= 0 && sy < h ? frame + (size_t)sy * w : nullptr;
                lane[c].shift = (int32_t)std::clamp<int64_t>(ox[c], -(int64_t)w - 1, (int64_t)w + 1);
            }
        }
        // Cut the row where any lane's source column jumps or leaves the
        // frame; inside a piece every lane reads a contiguous run.
        int32_t cuts[8] = {0, w};
        int n = 2;
        for (const auto &l : lane) {
            if (l.wrap) {
                cuts[n++] = l.shift;
            } else {
                cuts[n++] = std::clamp(l.shift, 0, w);
                cuts[n++] = std::clamp(l.shift + w, 0, w);
            }
        }
        std::sort(cuts, cuts + n);
        uint32_t *out = work + begin;
        for (int p = 0; p + 1 < n; p++) {
            const int32_t x0 = cuts[p], x1 = cuts[p + 1];
            if (x0 >= x1)
                continue;
            const uint32_t *src[3];
            uint32_t mask[3];
            for (int c = 0; c < 3; c++) {
                const auto &l = lane[c];
                int32_t col = x0 - l.shift;
                bool inside = l.row != nullptr;
                if (l.wrap)
                    col = col < 0 ? col + w : col;
                else
                    inside = inside && col >= 0 && col < w;
                // A lane with nothing to give reads its own output row under
                // a zero mask, so the loop below needs no branch.
                src[c] = inside ? l.row + col - x0 : out;
                mask[c] = inside ? 0xFFu << (8 * c) : 0;
            }
            const uint32_t *sb = src[0], *sg = src[1], *sr = src[2];
            const uint32_t mb = mask[0], mg = mask[1], mr = mask[2];
            // A lane may read `out` itself, at the place it writes.
            gfx_isa_run(
                [keep, mb, mg, mr](uint32_t *out, const uint32_t *sb, const uint32_t *sg, const uint32_t *sr,
                                   int32_t x0, int32_t x1) {
                    for (int32_t x = x0; x < x1; x++)
                        out[x] = (out[x] & keep) | (sb[x] & mb) | (sg[x] & mg) | (sr[x] & mr);
                },
                out, sb, sg, sr, x0, x1);
        }
    });
    posteffects_swap_work(ctx);
}

// ---- COPPER ----

// A pixel with each of its four bytes scaled by s / 256.
static inline uint32_t posteffects_copper_shade(uint32_t p, uint32_t s)
{
    const uint32_t rb = ((p & 0x00FF00FFu) * s >> 8) & 0x00FF00FFu;
    const uint32_t ag = (((p >> 8) & 0x00FF00FFu) * s >> 8) & 0x00FF00FFu;
    return rb | ag << 8;
}

// The shade of the k-th pixel of n: rising from the edge (k = 0 at the
// edge) or falling away from the sampled pixel (k = 0 next to it).
static inline uint32_t posteffects_copper_weight(int32_t k, int32_t n, bool from_edge)
{
    const int32_t q = 65280 / n;
    return (uint32_t)(from_edge ? (k * q) >> 8 : (65280 - k * q) >> 8);
}

// Columns: the pixel at `sample` smeared over n columns starting at
// `first`; from_edge tells which end the shade starts at.
static void posteffects_copper_columns(uint32_t *frame, int32_t sample, int32_t first, int32_t n, bool from_edge,
                                       bool shade)
{
    posteffects_for_rows([=](int32_t, size_t begin, size_t) {
        uint32_t *row = frame + begin;
        const uint32_t p = row[sample];
        if (!shade) {
            std::fill(row + first, row + first + n, p);
            return;
        }
        for (int32_t k = 0; k < n; k++)
            row[first + k] = posteffects_copper_shade(p, posteffects_copper_weight(k, n, from_edge));
    });
}

// Rows: row `sample` copied into n rows starting at `first`, each scaled by
// its own shade.
static void posteffects_copper_rows(uint32_t *frame, int32_t sample, int32_t first, int32_t n, bool from_edge,
                                    bool shade)
{
    const size_t w = (size_t)x_res;
    const uint32_t *src = frame + (size_t)sample * w;
    rows_for(0, n, [&](int64_t k) {
        uint32_t *dst = frame + (size_t)(first + k) * w;
        if (!shade) {
            memcpy(dst, src, w * 4);
            return;
        }
        const uint32_t s = posteffects_copper_weight((int32_t)k, n, from_edge);
        for (size_t i = 0; i < w; i++)
            dst[i] = posteffects_copper_shade(src[i], s);
    });
}

void posteffects_stage_copper(source_ctx *ctx)
{
    posteffect_set *set = posteffects_look_set(ctx);
    auto *frame = static_cast<uint32_t *>(*ctx->frame);
    if (!frame)
        return;
    const int32_t b = posteffects_gen_level(set, set->copper_level, set->copper_level_gen, 0, 255, ctx->slot);
    if (b <= 0)
        return;
    const bool shade = set->copper_shade != 0;
    const int32_t w = x_res, h = y_res;
    // On frames under 256 pixels a low level gives n = 0: nothing to smear
    // (and no divisor for the shade).
    auto left = [&](int32_t n) {
        if (n > 0)
            posteffects_copper_columns(frame, n, 0, n, true, shade);
    };
    auto right = [&](int32_t n) {
        if (n > 0)
            posteffects_copper_columns(frame, w - n - 1, w - n, n, false, shade);
    };
    auto top = [&](int32_t n) {
        if (n > 0)
            posteffects_copper_rows(frame, n, 0, n, true, shade);
    };
    auto bottom = [&](int32_t n) {
        if (n > 0)
            posteffects_copper_rows(frame, h - n - 1, h - n, n, false, shade);
    };
    const int32_t n_full = b * (w - 1) / 255, m_full = b * (h - 1) / 255;
    const int32_t n_half = b * (w / 2 - 1) / 255, m_half = b * (h / 2 - 1) / 255;
    switch (set->copper_type) {
    case 0: left(n_full); break;
    case 1: right(n_full); break;
    case 2: top(m_full); break;
    case 3: bottom(m_full); break;
    case 4:
    case 5:
        left(n_half);
        right(n_half);
        if (set->copper_type == 4) {
            top(m_half);
            bottom(m_half);
        }
        break;
    case 6:
        top(m_half);
        bottom(m_half);
        break;
    default: break;
    }
}

// ---- GEOMETRIC ----

void posteffects_stage_geometric(source_ctx *ctx)
{
    const posteffect_set *s = posteffects_look_set(ctx);
    auto *frame = static_cast<uint32_t *>(*ctx->frame);
    if (!frame)
        return;
    uint32_t *target = frame;
    uint32_t *work = nullptr;
    if (s->gpf_clear) {
        work = posteffects_work_frame(ctx);
        if (!work)
            return;
        frame_clear(work);
        target = work;
    }
    aviplay_draw_geometric(target, ctx->slot, frame, s->gpf_steps, s->gpf_walk_steps, s->gpf_shader, s->gpf_alfa,
                           s->gpf_fill, s->gpf_pixel_start_dist, s->gpf_pixel_dist, s->gpf_angle_start,
                           s->gpf_angle_start_rand, s->gpf_arc_length, s->gpf_pixel_similiar, s->gpf_dist_inv,
                           s->gpf_dist_fade, s->gpf_col_min, s->gpf_line_wid, s->gpf_seed, s->gpf_seed_mode,
                           nullptr);
    if (work)
        posteffects_swap_work(ctx);
}
