// The luma-cut modes: the right input cut into the left one at a hard
// threshold. lumacut takes the pixels of R brighter than a threshold that
// falls as the fader rises, lumacutinv those darker than one that rises.
// The luma pass compares the sum of a pixel's colour bytes and copies
// whole pixels, the rgb pass compares and copies each colour byte. Both
// may outline the cut in the fader's outline colour.
//
// The outline goes on every interior pixel with a neighbour (in memory
// order) that passes, and the cut on every pixel that passes itself, one
// pixel at a time (fader_cut_outlined; the rgb pass the same per byte).
//
// Threads: engine thread; the passes run in the four-part parallel loop.
#include "mixer/faders/fader_modes.h"

#include "core/core_state.h"
#include "mixer/mixer.h"

#include <cstring>

// The interior pixels: x_res + 1 .. x_res * (y_res - 1) - 2.
static inline bool fader_interior(int64_t p, int64_t w, int64_t last)
{
    return p >= w + 1 && p <= last;
}

static inline int32_t fader_sum(uint32_t px)
{
    return (int32_t)((px & 255) + (px >> 8 & 255) + (px >> 16 & 255));
}

template <bool inverse>
static inline bool fader_cut_passes(int32_t x, int32_t t)
{
    return inverse ? x < t : x > t;
}

template <bool inverse>
static void fader_cut_luma(uint32_t *left, const uint32_t *right, int32_t v)
{
    const int32_t t = inverse ? 3 * v : 765 - 3 * v;
    fader_cut_outlined(left, right, [&](int64_t p) { return fader_cut_passes<inverse>(fader_sum(right[p]), t); });
}

template <bool inverse>
static void fader_cut_rgb(uint32_t *left, const uint32_t *right, int32_t v)
{
    const bool outline = fader_outline_on();
    const int32_t t = inverse ? v : 255 - v;
    const int64_t w = x_res, last = w * (y_res - 1) - 2;
    const uint32_t word = fader_outline_word();
    fader_four_parts(w * y_res, [&](int64_t begin, int64_t end) {
        for (int64_t p = begin; p < end; p++) {
            uint32_t out = left[p];
            const bool edge = outline && fader_interior(p, w, last);
            for (int shift = 0; shift < 24; shift += 8) {
                const uint32_t mask = 255u << shift;
                auto at = [&](int64_t q) { return (int32_t)(right[q] >> shift & 255); };
                if (fader_cut_passes<inverse>(at(p), t))
                    out = (out & ~mask) | (right[p] & mask);
                else if (edge && (fader_cut_passes<inverse>(at(p - 1), t) || fader_cut_passes<inverse>(at(p + 1), t) ||
                                  fader_cut_passes<inverse>(at(p - w), t) || fader_cut_passes<inverse>(at(p + w), t)))
                    out = (out & ~mask) | (word & mask);
            }
            left[p] = out;
        }
    });
}

// One pass on its own: the short cuts, then both hooks.
template <bool inverse, bool rgb>
static void fader_cut_pass(const fader_ctx *ctx)
{
    uint32_t *left;
    const uint32_t *right;
    if (!fader_fetch(ctx->value, &left, &right))
        return;
    if constexpr (rgb)
        fader_cut_rgb<inverse>(left, right, ctx->value);
    else
        fader_cut_luma<inverse>(left, right, ctx->value);
}

// Off: luma, then rgb for "rgb". On: luma then rgb for "luma" or empty
// (lumacut also takes "lumacut"), else rgb alone.
template <bool inverse>
static void fader_cut_render(const fader_ctx *ctx)
{
    const char *p = ctx->param;
    const bool rgb_text = strcmp(p, "rgb") == 0;
    const bool luma_text = p[0] == 0 || strcmp(p, "luma") == 0 || (!inverse && strcmp(p, "lumacut") == 0);
    const bool mix = mixer_state.fader[0].mix != 0;
    if (!mix || luma_text)
        fader_cut_pass<inverse, false>(ctx);
    if (mix || rgb_text)
        fader_cut_pass<inverse, true>(ctx);
}

void fader_lumacut(uint8_t code, fader_ctx *ctx)
{
    if (code == fader_msg_render)
        fader_cut_render<false>(ctx);
    else
        fader_luma_message(code, ctx, false);
}

void fader_lumacutinv(uint8_t code, fader_ctx *ctx)
{
    if (code == fader_msg_render)
        fader_cut_render<true>(ctx);
    else
        fader_luma_message(code, ctx, false);
}
