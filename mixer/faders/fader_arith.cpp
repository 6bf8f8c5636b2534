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
// as the four-part parallel loop in both halves; the result is the one a
// single loop gives.
//
// Threads: engine thread; the loops run on the fader team.
#include "mixer/faders/fader_modes.h"

#include "core/core_state.h"
#include "mixer/mixer.h"

#include <algorithm>
#include <utility>

// `op(l, r)` on every byte of the frame, written into l.
template <class Op>
static void fader_bytes(uint32_t *left, const uint32_t *right, Op op)
{
    fader_four_parts((int64_t)x_res * y_res, [&](int64_t begin, int64_t end) {
        auto *l = reinterpret_cast<uint8_t *>(left);
        auto *r = reinterpret_cast<const uint8_t *>(right);
#pragma omp simd
        for (int64_t i = begin * 4; i < end * 4; i++)
            l[i] = op(l[i], r[i]);
    });
}

static bool fader_plain_render(uint8_t code, fader_ctx *ctx, uint32_t **left, const uint32_t **right)
{
    if (code == fader_msg_selected)
        ctx->param[0] = 0;
    return code == fader_msg_render && fader_fetch(ctx->value, left, right);
}

// The scaled sum of the two halves: L + (R * v >> 7) up to 126, the plain
// sum at 127, R + (L * (255 - v) >> 7) from 128.
template <class Fold>
static void fader_sum_mode(uint8_t code, fader_ctx *ctx, bool plain_sum_at_127, Fold fold)
{
    uint32_t *left;
    const uint32_t *right;
    if (!fader_plain_render(code, ctx, &left, &right))
        return;
    const uint16_t v = (uint16_t)ctx->value;
    if (v == 127 && plain_sum_at_127)
        fader_bytes(left, right, [=](uint8_t l, uint8_t r) { return fold((uint16_t)(l + r)); });
    else if (v <= 127)
        fader_bytes(left, right, [=](uint8_t l, uint8_t r) { return fold((uint16_t)(l + ((r * v) >> 7))); });
    else
        fader_bytes(left, right,
                    [=](uint8_t l, uint8_t r) { return fold((uint16_t)(r + ((l * (uint16_t)(255 - v)) >> 7))); });
}

void fader_add(uint8_t code, fader_ctx *ctx)
{
    // 256 shows 255, 300 shows 211, 506 shows 5.
    fader_sum_mode(code, ctx, true, [](uint16_t s) { return (uint8_t)(s > 255 ? 511 - s : s); });
}

void fader_addsatur(uint8_t code, fader_ctx *ctx)
{
    fader_sum_mode(code, ctx, false, [](uint16_t s) { return (uint8_t)std::min<uint16_t>(s, 255); });
}

// d >= 0 shows d, d < 0 shows -d - 1 (the bitwise complement of d).
static inline uint8_t fader_dif_byte(int16_t d)
{
    return (uint8_t)(d < 0 ? ~d : d);
}

void fader_dif(uint8_t code, fader_ctx *ctx)
{
    uint32_t *left;
    const uint32_t *right;
    if (!fader_plain_render(code, ctx, &left, &right))
        return;
    const int16_t v = (int16_t)ctx->value;
    if (v == 127)
        fader_bytes(left, right, [](uint8_t l, uint8_t r) { return fader_dif_byte((int16_t)(l - r)); });
    else if (v < 127)
        fader_bytes(left, right, [=](uint8_t l, uint8_t r) { return fader_dif_byte((int16_t)(l - ((r * v) >> 7))); });
    else
        fader_bytes(left, right,
                    [=](uint8_t l, uint8_t r) { return fader_dif_byte((int16_t)(((l * (255 - v)) >> 7) - r)); });
}

// The byte blend a + floor((b - a) * w / 256) in 16-bit lanes.
static inline uint8_t fader_lane_blend(uint8_t a, uint8_t b, uint16_t w)
{
    return (uint8_t)(a + ((uint16_t)((uint16_t)(b - a) * w) >> 8));
}

void fader_colorize(uint8_t code, fader_ctx *ctx)
{
    uint32_t *left;
    const uint32_t *right;
    if (!fader_plain_render(code, ctx, &left, &right))
        return;
    const int32_t v = ctx->value;
    if (v <= 127) {
        const uint16_t w = (uint16_t)(2 * v);
        fader_bytes(left, right, [=](uint8_t l, uint8_t r) {
            return fader_lane_blend(l, (uint8_t)((l * r) >> 8), w);
        });
    } else {
        const uint16_t w = (uint16_t)(2 * v - 256);
        fader_bytes(left, right, [=](uint8_t l, uint8_t r) {
            return fader_lane_blend((uint8_t)((l * r) >> 8), r, w);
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
        for (int64_t p = begin; p < end; p++) {
            const uint32_t r = right[p];
            const int32_t b = r & 255, g = r >> 8 & 255, red = r >> 16 & 255;
            const int64_t x = p % w + ((u * (b + g)) >> 9), y = p / w + ((u * (g + red)) >> 9);
            out[p] = left[std::min(y, h - 1) * w + std::min(x, w - 1)];
        }
    });
    if (v >= 128) {
        const uint16_t m = (uint16_t)(2 * v - 256);
        if (m < 128)
            fader_bytes(out, right, [=](uint8_t d, uint8_t r) {
                return (uint8_t)std::min<uint16_t>(255, (uint16_t)(d + ((r * m) >> 7)));
            });
        else
            fader_bytes(out, right, [=](uint8_t d, uint8_t r) {
                return (uint8_t)std::min<uint16_t>(255, (uint16_t)(r + ((d * (uint16_t)(255 - m)) >> 7)));
            });
    }
    std::swap(frame_pool[pool_scratch], *fader_result_frame(ctx->kind));
}

// Each colour byte of L becomes T[127 - k][L] + T[k][R] with k = (alpha of
// R * v) >> 9. No short cut at 255: only there does alpha 255 reach k = 127.
void fader_alfa(uint8_t code, fader_ctx *ctx)
{
    if (code == fader_msg_selected)
        ctx->param[0] = 0;
    if (code != fader_msg_render)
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
            const uint32_t k = ((r >> 24) * v) >> 9;
            const uint8_t *keep = t + (127 - k) * 256, *take = t + k * 256;
            uint32_t out = l & 0xFF000000u;
            for (int shift = 0; shift < 24; shift += 8)
                out |= (uint32_t)(uint8_t)(keep[l >> shift & 255] + take[r >> shift & 255]) << shift;
            left[p] = out;
        }
    });
}
