// The stage fader blend (see posteffects_blend.h). Every mode runs its
// rows in parallel. The per-byte modes work the byte formula in 16-bit
// lanes the compiler vectorises; they, the luma key and the cuts are built
// for the widest vectors the processor has (gfx_isa_run), where the key
// gathers its weights.
#include "posteffects/posteffects_blend.h"

#include "core/core_state.h"
#include "core/frame_pool.h"
#include "core/rows.h"
#include "core/source.h"
#include "gfxlib/gfx_bytes.h"
#include "gfxlib/gfx_isa.h"
#include "mixer/faders/fader_ramps.h"
#include "posteffects/posteffects_gen.h"
#include "posteffects/posteffects_rows.h"

#include <algorithm>
#include <utility>

// Per render slot 0..4: the key weights, rebuilt at every use.
static uint8_t posteffects_k255[5][posteffects_key_entries];
static uint8_t posteffects_k127[5][posteffects_key_entries];

static size_t posteffects_row_bytes()
{
    return (size_t)x_res * 4;
}

void posteffects_lerp_bytes(uint8_t *v, const uint8_t *t, size_t n, int32_t w)
{
    // (v (256 - w) + t w) >> 8 in 16 bits is v + ((t - v) w >> 8) with the
    // difference and the product wrapped to 16 bits: the byte blend's rule.
    gfx_blend_bytes(v, v, t, n, (uint16_t)w);
}

// op(a, b) on every byte of every row, rows in parallel.
template <class Op> static void posteffects_bytes_rows(uint32_t *a, const uint32_t *b, Op op)
{
    const size_t row = posteffects_row_bytes();
    rows_for(0, y_res, [&](int64_t y) {
        // The length and the op in locals: a byte store may alias anything
        // read through the captures, which would keep the loop scalar.
        const size_t n = row;
        const Op f = op;
        uint8_t *pa = reinterpret_cast<uint8_t *>(a) + (size_t)y * n;
        const uint8_t *pb = reinterpret_cast<const uint8_t *>(b) + (size_t)y * n;
        gfx_isa_run(
            [f](uint8_t *pa, const uint8_t *pb, size_t n) {
                for (size_t i = 0; i < n; i++)
                    pa[i] = f(pa[i], pb[i]);
            },
            pa, pb, n);
    });
}

void posteffects_lerp_frame(uint32_t *v, const uint32_t *t, int32_t w)
{
    const size_t row = posteffects_row_bytes();
    rows_for(0, y_res, [&](int64_t y) {
        uint8_t *pv = reinterpret_cast<uint8_t *>(v) + (size_t)y * row;
        posteffects_lerp_bytes(pv, reinterpret_cast<const uint8_t *>(t) + (size_t)y * row, row, w);
    });
}

// The mixer's luma-key ramps, one entry per sum step of three bytes (the
// fader modes' fine ramps hold each entry three times).
void posteffects_key_ramps_build(int32_t key, uint8_t *k255, uint8_t *k127)
{
    const int32_t v = std::clamp(key, 0, 127);
    for (int32_t e = 0; e < posteffects_key_entries; e++) {
        k255[e] = fader_ramp_entry(e, v, 255);
        k127[e] = fader_ramp_entry(e, v, 127);
    }
}

static int32_t posteffects_sum(uint32_t p)
{
    return (int32_t)((p & 255) + (p >> 8 & 255) + (p >> 16 & 255));
}

// B's pixel replaces A's where `take` holds for B's sum; written as a
// select so the loop vectorises.
template <class Keep> static void posteffects_cut(uint32_t *a, const uint32_t *b, Keep take)
{
    posteffects_for_rows_wide([=](int32_t, size_t begin, size_t end) {
        for (size_t i = begin; i < end; i++)
            a[i] = take(posteffects_sum(b[i])) ? b[i] : a[i];
    });
}

static void posteffects_lumakey(uint32_t *a, const uint32_t *b, int32_t w, const uint8_t *k255)
{
    // The weights widened to 32 bits, so that the wider builds fetch
    // sixteen or eight of them at once.
    uint32_t k32[posteffects_key_entries];
    for (int32_t e = 0; e < posteffects_key_entries; e++)
        k32[e] = k255[e];
    const uint32_t *k_of = k32;
    posteffects_for_rows_wide([=](int32_t, size_t begin, size_t end) {
        // Each pixel reads and writes only its own place (a may be b).
#pragma omp simd
        for (size_t i = begin; i < end; i++) {
            // Two bytes at a time in the halves of a 32-bit word.
            const uint32_t k = k_of[posteffects_sum(b[i]) / 3 + 2 * w], kv = 256 - k;
            const uint32_t pa = a[i], pb = b[i];
            const uint32_t lo = ((pa & 0x00FF00FF) * kv + (pb & 0x00FF00FF) * k) >> 8 & 0x00FF00FF;
            const uint32_t hi = ((pa >> 8 & 0x00FF00FF) * kv + (pb >> 8 & 0x00FF00FF) * k) & 0xFF00FF00;
            a[i] = lo | hi;
        }
    });
}

static void posteffects_lumashade(uint32_t *a, const uint32_t *b, int32_t w, const uint8_t *k127)
{
    const uint8_t *t = static_cast<const uint8_t *>(frame_pool[pool_coltab]);
    if (!t)
        return;
    posteffects_for_rows([=](int32_t, size_t begin, size_t end) {
        for (size_t i = begin; i < end; i++) {
            const int32_t e = posteffects_sum(b[i]) / 3 + 2 * w;
            const uint8_t *row = t + (size_t)(127 - k127[e]) * 256;
            const uint32_t p = a[i];
            a[i] = (p & 0xFF000000u) | (uint32_t)row[p >> 16 & 255] << 16 | (uint32_t)row[p >> 8 & 255] << 8 |
                   row[p & 255];
        }
    });
}

// The displacement: each pixel of A moved by B's colours into `out`, then
// cross-faded toward B above the middle level.
static void posteffects_offset_mode(const uint32_t *a, const uint32_t *b, int32_t w, uint32_t *out)
{
    const int32_t f = w < 127 ? w : 255 - w;
    const int32_t xm = x_res - 1, ym = y_res - 1;
    const size_t w1 = (size_t)x_res;
    posteffects_for_rows([=](int32_t y, size_t begin, size_t) {
        for (int32_t x = 0; x <= xm; x++) {
            const uint32_t p = b[begin + x];
            const int32_t bl = p & 255, gr = p >> 8 & 255, rd = p >> 16 & 255;
            const int32_t xs = std::min(x + ((bl + gr) * f >> 9), xm);
            const int32_t ys = std::min(y + ((gr + rd) * f >> 9), ym);
            out[begin + x] = a[(size_t)ys * w1 + xs];
        }
    });
    if (w >= 128)
        posteffects_lerp_frame(out, b, 2 * w - 256);
}

void posteffects_blend_frames(uint8_t mode, uint32_t *a, const uint32_t *b, int32_t w, int32_t key,
                              int32_t slot, uint32_t *out)
{
    const uint16_t w16 = (uint16_t)w;
    // Each formula is chosen outside its loop, so the loops stay free of
    // branches and vectorise.
    switch (mode) {
    case 0: posteffects_lerp_frame(a, b, w); break;
    case 1:
    case 2:
        posteffects_key_ramps_build(key, posteffects_k255[slot], posteffects_k127[slot]);
        if (mode == 1)
            posteffects_lumakey(a, b, w, posteffects_k255[slot]);
        else
            posteffects_lumashade(a, b, w, posteffects_k127[slot]);
        break;
    case 3:
        // From A (w = 0) through the product of A and B (about 128) to B.
        if (w < 128) {
            const uint16_t k = (uint16_t)(2 * w), kv = (uint16_t)(256 - k);
            posteffects_bytes_rows(a, b, [=](uint16_t x, uint16_t y) {
                return (uint8_t)((uint16_t)(x * kv + ((uint16_t)(x * y) >> 8) * k) >> 8);
            });
        } else {
            const uint16_t k = (uint16_t)(2 * w - 256), kv = (uint16_t)(256 - k);
            posteffects_bytes_rows(a, b, [=](uint16_t x, uint16_t y) {
                return (uint8_t)((uint16_t)(((uint16_t)(x * y) >> 8) * kv + y * k) >> 8);
            });
        }
        break;
    case 4: {
        // The sum folds back above 255 instead of saturating.
        auto fold = [](uint16_t s) { return (uint8_t)(s <= 255 ? s : 511 - s); };
        if (w < 127)
            posteffects_bytes_rows(a, b, [=](uint16_t x, uint16_t y) { return fold((uint16_t)(x + ((y * w16) >> 7))); });
        else
            posteffects_bytes_rows(a, b, [=](uint16_t x, uint16_t y) {
                return fold((uint16_t)(((x * (uint16_t)(255 - w16)) >> 7) + y));
            });
        break;
    }
    case 5:
        if (w < 128)
            posteffects_bytes_rows(a, b, [=](uint16_t x, uint16_t y) {
                return (uint8_t)std::min<uint16_t>((uint16_t)(x + ((y * w16) >> 7)), 255);
            });
        else
            posteffects_bytes_rows(a, b, [=](uint16_t x, uint16_t y) {
                return (uint8_t)std::min<uint16_t>((uint16_t)(y + ((x * (uint16_t)(255 - w16)) >> 7)), 255);
            });
        break;
    case 6: {
        // A negative difference d is written as -d - 1, which is ~d.
        auto fold = [](int16_t d) { return (uint8_t)(d >= 0 ? d : ~d); };
        if (w < 127)
            posteffects_bytes_rows(a, b, [=](int16_t x, int16_t y) { return fold((int16_t)(x - ((y * w16) >> 7))); });
        else
            posteffects_bytes_rows(a, b, [=](int16_t x, int16_t y) {
                return fold((int16_t)(((x * (int16_t)(255 - w16)) >> 7) - y));
            });
        break;
    }
    case 7:
        if (out)
            posteffects_offset_mode(a, b, w, out);
        break;
    case 8: posteffects_cut(a, b, [=](int32_t s) { return s > 765 - 3 * w; }); break;
    case 9: posteffects_cut(a, b, [=](int32_t s) { return s < 3 * w; }); break;
    default: break;
    }
}

void posteffects_blend(source_ctx *ctx, void **place, int32_t &level, uint8_t gen, uint8_t dir,
                       int32_t key, uint8_t mode)
{
    const int32_t s = ctx->slot;
    if (mode >= posteffects_blend_mode_count || s > 4 || !place || !*place || !*ctx->frame)
        return;
    const int32_t l = posteffects_gen_level(static_cast<const posteffect_set *>(ctx->params), level, gen, 0, 255, s);
    if (l <= 0)
        return;
    const bool down = dir != 0;
    auto *c = static_cast<uint32_t *>(*ctx->frame);
    auto *st = static_cast<uint32_t *>(*place);
    uint32_t *a = down ? st : c;
    const uint32_t *b = down ? c : st;
    const int32_t w = std::min(down && mode != 2 ? 255 - l : l, 255);
    if (mode == 7) {
        auto *out = static_cast<uint32_t *>(stage_frames[s]);
        if (!out)
            return;
        posteffects_blend_frames(mode, a, b, w, key, s, out);
        std::swap(down ? *place : *ctx->frame, stage_frames[s]);
    } else {
        if (mode == 2 && !frame_pool[pool_coltab])
            return;
        posteffects_blend_frames(mode, a, b, w, key, s, nullptr);
    }
    if (down)
        std::swap(*place, *ctx->frame);
}
