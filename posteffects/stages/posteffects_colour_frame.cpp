// Colour stages that read more than the pixel: MODULO (tables over the
// columns and rows), DIFFERENCE (the previous input in the slot's snapshot
// store) and HISTO DIST (rows shifted by the frame's histograms).
//
// Threads: the thread rendering the set. Every per-slot record here (the
// MODULO tables, the histograms, HISTO DIST's shifts) belongs to the thread
// rendering that slot; rows run in parallel.
#include "posteffects/stages/posteffects_stages.h"

#include "core/core_state.h"
#include "core/frame_pool.h"
#include "core/source.h"
#include "gfxlib/gfx_isa.h"
#include "posteffects/posteffects.h"
#include "posteffects/posteffects_colour.h"
#include "posteffects/posteffects_gen.h"
#include "posteffects/posteffects_rows.h"

#include <algorithm>
#include <vector>

namespace {

constexpr int posteffects_slots = 5;

// Per render slot: MODULO's column and row tables (sized from the frame,
// grown only when the frame grows), HISTO DIST's three histograms and row
// shifts.
struct posteffects_colour_slot {
    std::vector<uint8_t> columns, rows;
    int32_t histogram[3][256];
    std::vector<int32_t> shifts;
};
posteffects_colour_slot posteffects_colour_slots[posteffects_slots];

posteffect_set *set_of(source_ctx *ctx)
{
    return static_cast<posteffect_set *>(ctx->params);
}

// A tent from 0 at both ends to 255 in the middle over n entries; the
// middle entry of an odd n is the top.
void posteffects_tent(uint8_t *t, int32_t n)
{
    const int32_t half = n / 2;
    for (int32_t j = 0; j < half; j++)
        t[j] = t[n - 1 - j] = (uint8_t)(255 * j / (half - 1));
    if (n & 1)
        t[half] = 255;
}

// 255 at the first entry falling to 0 at the last.
void posteffects_ramp_down(uint8_t *t, int32_t n)
{
    for (int32_t j = 0; j < n; j++)
        t[j] = (uint8_t)(255 * (n - 1 - j) / (n - 1));
}

} // namespace

void posteffects_stage_modulo(source_ctx *ctx)
{
    const posteffect_set *set = set_of(ctx);
    const int32_t w = x_res, h = y_res, type = set->modulo_type;
    // The tents divide by half the size less one.
    if (ctx->slot > 4 || w < 4 || h < 4 || type > 2)
        return;
    posteffects_colour_slot &slot = posteffects_colour_slots[ctx->slot];
    if ((int32_t)slot.columns.size() < w)
        slot.columns.resize((size_t)w);
    if ((int32_t)slot.rows.size() < h)
        slot.rows.resize((size_t)h);
    uint8_t *k = slot.columns.data(), *r = slot.rows.data();
    if (type == 0)
        posteffects_tent(k, w);
    else
        posteffects_ramp_down(k, w);
    if (type == 2)
        posteffects_ramp_down(r, h);
    else
        posteffects_tent(r, h);
    uint32_t *frame = static_cast<uint32_t *>(*ctx->frame);
    posteffects_for_rows([=](int32_t y, size_t begin, size_t end) {
        const uint32_t ry = r[y];
        uint32_t *row = frame + begin;
        for (size_t x = 0; x < end - begin; x++) {
            const uint32_t p = row[x], kx = k[x];
            const uint32_t b = p & 255, g = p >> 8 & 255, rd = p >> 16 & 255;
            const uint32_t nb = b ? ry % b : 0, ng = g ? kx % g : 0, nr = rd ? (ry + kx) % rd : 0;
            row[x] = (p & 0xFF000000u) | nr << 16 | ng << 8 | nb;
        }
    });
}

namespace {

// DIFFERENCE over n bytes: d = max(cur - prev, 0) and the store takes the
// frame's byte; the frame gets d (type 0), cur + d up to 255 (1) or
// cur - d (2). Saturating byte arithmetic throughout, which each
// instruction set's build does a register of bytes at a time.
template <int type>
[[gnu::always_inline]] inline void difference_bytes(uint8_t *__restrict f, uint8_t *__restrict s, size_t n)
{
#pragma omp simd
    for (size_t i = 0; i < n; i++) {
        const uint8_t cur = f[i], prev = s[i];
        const uint8_t d = cur > prev ? (uint8_t)(cur - prev) : 0;
        const uint8_t up = (uint8_t)(cur + d);
        s[i] = cur;
        f[i] = type == 0 ? d : type == 1 ? (up < cur ? 255 : up) : (uint8_t)(cur - d);
    }
}

template <int type> void difference_portable(uint8_t *f, uint8_t *s, size_t n)
{
    difference_bytes<type>(f, s, n);
}

#if defined(__x86_64__)
template <int type> __attribute__((target("avx2"))) void difference_avx2(uint8_t *f, uint8_t *s, size_t n)
{
    difference_bytes<type>(f, s, n);
}

template <int type> GFX_AVX512 void difference_avx512(uint8_t *f, uint8_t *s, size_t n)
{
    difference_bytes<type>(f, s, n);
}
#endif

template <int type> void difference_frame(uint8_t *f, uint8_t *s)
{
#if defined(__x86_64__)
    const auto bytes = gfx_isa_pick(difference_portable<type>, difference_avx2<type>, difference_avx512<type>);
#else
    const auto bytes = difference_portable<type>;
#endif
    posteffects_for_rows([=](int32_t, size_t begin, size_t end) { bytes(f + begin * 4, s + begin * 4, (end - begin) * 4); });
}

} // namespace

void posteffects_difference(uint32_t *store, int32_t type, uint32_t *frame)
{
    if (!store || !frame || type < 0 || type > 2)
        return;
    auto *f = reinterpret_cast<uint8_t *>(frame);
    auto *s = reinterpret_cast<uint8_t *>(store);
    if (type == 0)
        difference_frame<0>(f, s);
    else if (type == 1)
        difference_frame<1>(f, s);
    else
        difference_frame<2>(f, s);
}

// The grey path: the frame is taken to be grey, so only the blue bytes are
// compared; light and shadow lighten or darken through coltab rows.
static void posteffects_difference_grey(uint32_t *store, int32_t type, uint32_t *frame)
{
    const auto *t = static_cast<const uint8_t *>(frame_pool[pool_coltab]);
    if (!store || !frame || type < 0 || type > 2 || (type != 0 && !t))
        return;
    posteffects_for_rows([=](int32_t, size_t begin, size_t end) {
        for (size_t i = begin; i < end; i++) {
            const uint32_t p = frame[i];
            const int32_t cur = (int32_t)(p & 255), d = std::max(cur - (int32_t)(store[i] & 255), 0);
            store[i] = p;
            uint32_t v = (uint32_t)d;
            if (type == 1)
                v = t[(size_t)(128 + d / 2) * 256 + cur];
            else if (type == 2)
                v = t[(size_t)(127 - d / 2) * 256 + cur];
            frame[i] = v * 0x010101u;
        }
    });
}

void posteffects_stage_difference(source_ctx *ctx)
{
    const posteffect_set *set = set_of(ctx);
    if (ctx->slot > 4)
        return;
    auto *store = static_cast<uint32_t *>(frame_pool[pool_snapshot + ctx->slot]);
    const uint8_t mode = set->difference_xfade_mode;
    posteffects_fade_back_copy(ctx, mode);
    uint32_t *frame = static_cast<uint32_t *>(*ctx->frame);
    if (set->gray)
        posteffects_difference_grey(store, set->difference_type, frame);
    else
        posteffects_difference(store, set->difference_type, frame);
    posteffects_fade_back_blend(ctx, mode);
}

// Step 2 of HISTO DIST for one colour: entries scaled to 0..about L by the
// largest count of entries 1..254, each inner entry averaged with its
// unscaled right neighbour.
static void posteffects_histo_scale(int32_t *e, int32_t level)
{
    int64_t m = *std::max_element(e + 1, e + 255);
    if (m == 0)
        m = ((int64_t)e[0] + e[255]) / 2;
    if (m == 0)
        m = 1;
    e[0] = (int32_t)std::min<int64_t>(e[0], m);
    e[255] = (int32_t)std::min<int64_t>(e[255], m);
    for (int32_t i = 1; i < 255; i++)
        e[i] = (int32_t)(level * (((int64_t)e[i] + e[i + 1]) / 2) / m);
    e[0] = (int32_t)(level * (int64_t)e[0] / m);
    e[255] = (int32_t)(level * (int64_t)e[255] / m);
}

void posteffects_stage_histo_dist(source_ctx *ctx)
{
    posteffect_set *set = set_of(ctx);
    const int32_t level =
        posteffects_gen_level(set, set->histodistort_level, set->histodistort_level_gen, 0, 320, ctx->slot);
    uint32_t *work = posteffects_work_frame(ctx);
    const int32_t w = x_res, h = y_res;
    // The row index is scaled by y_res - 1.
    if (level == 0 || !work || w < 1 || h < 2)
        return;
    posteffects_colour_slot &slot = posteffects_colour_slots[ctx->slot];
    const uint32_t *frame = static_cast<const uint32_t *>(*ctx->frame);
    auto &hist = slot.histogram;
    std::fill(&hist[0][0], &hist[0][0] + 3 * 256, 0);
    const int32_t f = std::max(h / 120, 1), q = std::max(w / 160, 1);
    for (int32_t y = 2; y < h; y += f)
        for (int32_t x = 2; x < w; x += q) {
            const uint32_t p = frame[(size_t)y * w + x];
            for (int c = 0; c < 3; c++)
                hist[c][p >> (8 * c) & 255]++;
        }
    for (auto &e : hist)
        posteffects_histo_scale(e, level);
    // One running value through blue, green and red in turn.
    if ((int32_t)slot.shifts.size() < 3 * h)
        slot.shifts.resize((size_t)3 * h);
    int32_t *shift = slot.shifts.data();
    int64_t d = 0;
    for (int c = 0; c < 3; c++)
        for (int32_t r = 0; r < h; r++) {
            d = (d + hist[c][(int64_t)r * 255 / (h - 1)]) / 2;
            shift[c * h + r] = (int32_t)(d % w);
        }
    posteffects_for_rows([=](int32_t y, size_t begin, size_t) {
        const uint32_t *in = frame + begin;
        uint32_t *out = work + begin;
        for (int c = 0; c < 3; c++) {
            const uint32_t mask = 255u << (8 * c);
            const int32_t s = shift[c * h + y];
            for (int32_t j = 0; j < w; j++) {
                const int32_t from = j + s < w ? j + s : j + s - w;
                out[j] = (out[j] & ~mask) | (in[from] & mask);
            }
        }
    });
    posteffects_swap_work(ctx);
}
