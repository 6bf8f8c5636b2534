// The arithmetic modes: per-byte sums, differences and products instead of
// a blend. add folds sums above white back down, addsatur saturates, dif
// subtracts (a negative difference d shows -d - 1), colorize passes
// through the product of the inputs. Over the first half of the travel the
// right input is scaled in on top of the left, over the second half the
// left one is scaled out under the right. offset displaces the left input
// by the colours of the right one; alfa blends by the right input's
// fourth byte.
//
// Every byte of a frame is independent of the others, so each formula runs
// in 16-bit lanes in the four-part parallel loop in both halves; the
// result is the one a single loop gives.
//
// Threads: engine thread; the loops run on the fader team.
#include "mixer/faders/fader_modes.h"
#include "mixer/faders/fader_lanes.h"

#include "core/core_state.h"
#include "gfxlib/gfx_bytes.h"
#include "mixer/mixer.h"

#include <algorithm>
#include <utility>

// The lane vectors of fader_lanes.h never cross a call (everything that
// takes one is inlined); GCC still notes their ABI at each lambda.
#pragma GCC diagnostic ignored "-Wpsabi"

static int64_t fader_pixels()
{
    return (int64_t)x_res * y_res;
}

// The scaled sum of the two halves, L + (R * v >> 7) up to 126, the plain
// sum at 127 and R + (L * (255 - v) >> 7) from 128, folded by `fold`.
template <fader_u16x16 (*fold)(fader_u16x16)> static void fader_sum_mode(uint8_t code, fader_ctx *ctx)
{
    uint32_t *left;
    const uint32_t *right;
    if (!fader_plain_render(code, ctx, &left, &right))
        return;
    const uint16_t v = (uint16_t)ctx->value, rest = (uint16_t)(255 - v);
    if (v == 127)
        fader_lanes(
            left, right, fader_pixels(), [=](auto l, auto r) __attribute__((always_inline)) { return fold(l + r); });
    else if (v <= 127)
        fader_lanes(
            left, right,
            fader_pixels(), [=](auto l, auto r) __attribute__((always_inline)) { return fold(l + ((r * v) >> 7)); });
    else
        fader_lanes(
            left, right,
            fader_pixels(), [=](auto l, auto r) __attribute__((always_inline)) { return fold(r + ((l * rest) >> 7)); });
}

void fader_add(uint8_t code, fader_ctx *ctx)
{
    // 256 shows 255, 300 shows 211, 506 shows 5.
    fader_sum_mode<fader_lanes_fold>(code, ctx);
}

// addsatur's two halves are the scaled sum of the byte rules (k <= 127).
void fader_addsatur(uint8_t code, fader_ctx *ctx)
{
    uint32_t *left;
    const uint32_t *right;
    if (!fader_plain_render(code, ctx, &left, &right))
        return;
    const uint16_t v = (uint16_t)ctx->value;
    fader_four_parts(fader_pixels(), [=](int64_t begin, int64_t end) {
        auto *l = reinterpret_cast<uint8_t *>(left + begin);
        const auto *r = reinterpret_cast<const uint8_t *>(right + begin);
        const size_t bytes = (size_t)(end - begin) * 4;
        if (v <= 127)
            gfx_add_scaled_bytes(l, l, r, bytes, v);
        else
            gfx_add_scaled_bytes(l, r, l, bytes, (uint16_t)(255 - v));
    });
}

void fader_dif(uint8_t code, fader_ctx *ctx)
{
    uint32_t *left;
    const uint32_t *right;
    if (!fader_plain_render(code, ctx, &left, &right))
        return;
    const uint16_t v = (uint16_t)ctx->value, rest = (uint16_t)(255 - v);
    if (v == 127)
        fader_lanes(
            left, right, fader_pixels(),
            [](auto l, auto r) __attribute__((always_inline)) { return fader_lanes_dif(l - r); });
    else if (v < 127)
        fader_lanes(
            left, right, fader_pixels(), [=](auto l, auto r) __attribute__((always_inline)) {
                return fader_lanes_dif(l - ((r * v) >> 7));
            });
    else
        fader_lanes(
            left, right, fader_pixels(), [=](auto l, auto r) __attribute__((always_inline)) {
                return fader_lanes_dif(((l * rest) >> 7) - r);
            });
}

// From L towards the product P = L * R >> 8 (weight 2v), then from P
// towards R (weight 2v - 256); at 128 P itself.
void fader_colorize(uint8_t code, fader_ctx *ctx)
{
    uint32_t *left;
    const uint32_t *right;
    if (!fader_plain_render(code, ctx, &left, &right))
        return;
    const int32_t v = ctx->value;
    if (v <= 127) {
        const uint16_t w = (uint16_t)(2 * v);
        fader_lanes(
            left, right, fader_pixels(), [=](auto l, auto r) __attribute__((always_inline)) {
                return fader_lanes_blend(l, (l * r) >> 8, w);
            });
    } else {
        const uint16_t w = (uint16_t)(2 * v - 256);
        fader_lanes(
            left, right, fader_pixels(), [=](auto l, auto r) __attribute__((always_inline)) {
                return fader_lanes_blend((l * r) >> 8, r, w);
            });
    }
}

// The left input displaced by the right one's colours (u the displacement
// weight, up to 126 pixels right and down), built in the scratch frame;
// in the second half the right input is added in with saturation.
void fader_offset(uint8_t code, fader_ctx *ctx)
{
    uint32_t *left;
    const uint32_t *right;
    if (!fader_plain_render(code, ctx, &left, &right))
        return;
    auto *out = static_cast<uint32_t *>(frame_pool[pool_scratch]);
    if (!out || out == left || out == right)
        return;
    const int32_t v = ctx->value;
    const int32_t u = v <= 127 ? v : 255 - v;
    const int64_t w = x_res, h = y_res;
    fader_four_parts(w * h, [&](int64_t begin, int64_t end) {
        int64_t x = begin % w, y = begin / w;
        for (int64_t p = begin; p < end; p++) {
            const uint32_t r = right[p];
            const int32_t b = r & 255, g = r >> 8 & 255, red = r >> 16 & 255;
            const int64_t sx = std::min(x + ((u * (b + g)) >> 9), w - 1);
            const int64_t sy = std::min(y + ((u * (g + red)) >> 9), h - 1);
            out[p] = left[sy * w + sx];
            if (++x == w) {
                x = 0;
                y++;
            }
        }
    });
    if (v >= 128) {
        const uint16_t m = (uint16_t)(2 * v - 256), rest = (uint16_t)(255 - m);
        if (m < 128)
            fader_lanes(
                out, right, w * h, [=](auto d, auto r) __attribute__((always_inline)) {
                    return fader_lanes_satur(d + ((r * m) >> 7));
                });
        else
            fader_lanes(
                out, right, w * h, [=](auto d, auto r) __attribute__((always_inline)) {
                    return fader_lanes_satur(r + ((d * rest) >> 7));
                });
    }
    std::swap(frame_pool[pool_scratch], *fader_result_frame(ctx->kind));
}

// Each colour byte of L becomes T[127 - k][L] + T[k][R] with k = (alpha of
// R * v) >> 9. No short cut at 255: only there does alpha 255 reach k = 127.
void fader_alfa(uint8_t code, fader_ctx *ctx)
{
    if (!fader_plain_message(code, ctx))
        return;
    if (ctx->value <= 0) {
        fader_left_input();
        return;
    }
    auto *left = static_cast<uint32_t *>(fader_left_input());
    auto *right = static_cast<const uint32_t *>(fader_right_input());
    const auto *t = static_cast<const uint8_t *>(frame_pool[pool_coltab]);
    if (!left || !right || !t || (const void *)left == (const void *)right)
        return;
    const uint32_t v = (uint32_t)std::min(ctx->value, 255);
    fader_four_parts((int64_t)x_res * y_res, [&](int64_t begin, int64_t end) {
        for (int64_t p = begin; p < end; p++) {
            const uint32_t l = left[p], r = right[p];
            left[p] = fader_table_blend(l, r, (int32_t)(((r >> 24) * v) >> 9), t);
        }
    });
}
