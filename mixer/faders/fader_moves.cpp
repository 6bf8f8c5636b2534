// The modes that move or switch whole inputs: movebox cuts a box around
// the mouse, shift1 and shift2 slide one input out and the other in,
// strobo and flash show one whole input or the other per turn.
//
// Threads: engine thread. flash's toggles are the only state a fader mode
// keeps between renders; faders 1 and 2 (kind 1) share one.
#include "mixer/faders/fader_modes.h"

#include "core/core_state.h"
#include "core/crand.h"
#include "core/input_event.h"
#include "gfxlib/gfx_draw.h"
#include "mixer/mixer.h"

#include <algorithm>
#include <cstring>
#include <utility>

// [kind]: set when the next intermediate render shows the right input.
static int32_t fader_flash_toggle[3];

void fader_movebox(uint8_t code, fader_ctx *ctx)
{
    uint32_t *left;
    const uint32_t *right;
    if (!fader_plain_render(code, ctx, &left, &right))
        return;
    const int32_t mx = std::clamp(input_current.x, 0, x_res - 1);
    const int32_t my = std::clamp(input_current.y, 0, y_res - 1);
    const int32_t hx = (int32_t)((int64_t)ctx->value * (x_res - 1) / 255);
    const int32_t hy = (int32_t)((int64_t)ctx->value * (y_res - 1) / 255);
    const int32_t x0 = std::max(0, mx - hx), x1 = std::min(x_res - 1, mx + hx);
    const int32_t y0 = std::max(0, my - hy), y1 = std::min(y_res - 1, my + hy);
    fader_copy_columns(left, right, x0, (int64_t)x1 + 1, y0, (int64_t)y1 + 1);
    if (mixer_state.fader[0].outline)
        gfx_rect(left, x0 - 1, y0 - 1, x1 + 1, y1 + 1, mixer_state.fader[0].outline_color);
}

// Both inputs always (no short cuts at the ends). The result is built in
// the scratch frame and exchanged into place; `rows` gives the number s of
// rows that have moved and which layout they take.
static void fader_shift_build(const fader_ctx *ctx, bool (*rows)(int32_t v, int32_t *s))
{
    auto *left = static_cast<const uint32_t *>(fader_left_input());
    auto *right = static_cast<const uint32_t *>(fader_right_input());
    auto *out = static_cast<uint32_t *>(frame_pool[pool_scratch]);
    if (!left || !right || !out)
        return;
    const int32_t v = std::clamp(ctx->value, 0, 255);
    int32_t s = 0;
    const bool left_first = rows(v, &s);
    const uint32_t *first = left_first ? left : right, *second = left_first ? right : left;
    const int64_t w = x_res, h = y_res;
    s = std::clamp(s, 0, y_res);
    if (left_first) {
        // First half of shift1: L moves up by s, R comes in from below.
        memcpy(out, first + s * w, (size_t)((h - s) * w) * 4);
        memcpy(out + (h - s) * w, second, (size_t)(s * w) * 4);
    } else {
        // R slides down from above: its last s rows on top, L below.
        memcpy(out, first + (h - s) * w, (size_t)(s * w) * 4);
        memcpy(out + s * w, second, (size_t)((h - s) * w) * 4);
    }
    std::swap(frame_pool[pool_scratch], *fader_result_frame(ctx->kind));
}

// shift1: up to 127 L moves up and out (s = v * y_res / 127 rows of R from
// below); from 128 R comes down from above pushing L down, which is the
// layout of shift2 with s = y_res - (255 - v) * y_res / 127 rows of R.
static bool fader_shift1_rows(int32_t v, int32_t *s)
{
    if (v <= 127) {
        *s = v * y_res / 127;
        return true;
    }
    *s = y_res - (255 - v) * y_res / 127;
    return false;
}

static bool fader_shift2_rows(int32_t v, int32_t *s)
{
    *s = y_res * v / 255;
    return false;
}

void fader_shift1(uint8_t code, fader_ctx *ctx)
{
    if (fader_plain_message(code, ctx))
        fader_shift_build(ctx, fader_shift1_rows);
}

void fader_shift2(uint8_t code, fader_ctx *ctx)
{
    if (fader_plain_message(code, ctx))
        fader_shift_build(ctx, fader_shift2_rows);
}

// The right input alone, copied into the frame the chain goes on from.
static void fader_show_right(uint8_t kind)
{
    void *right = fader_right_input();
    if (right)
        frame_copy(*fader_result_frame(kind), right);
}

void fader_strobo(uint8_t code, fader_ctx *ctx)
{
    if (!fader_plain_message(code, ctx))
        return;
    if (ctx->value <= 0) {
        fader_left_input();
        return;
    }
    if (ctx->value >= 255) {
        fader_right_input();
        return;
    }
    // The generator's running state: one input per turn, the right one
    // with probability (v + 1) / 256.
    if (ctx->value < (crand() & 255))
        fader_left_input();
    else
        fader_show_right(ctx->kind);
}

void fader_flash(uint8_t code, fader_ctx *ctx)
{
    if (!fader_plain_message(code, ctx))
        return;
    int32_t &toggle = fader_flash_toggle[ctx->kind == 2 ? 2 : 1];
    if (ctx->value <= 0) {
        fader_left_input();
        toggle = 0;
    } else if (ctx->value >= 255) {
        fader_right_input();
        toggle = 1;
    } else {
        if (toggle)
            fader_show_right(ctx->kind);
        else
            fader_left_input();
        toggle = !toggle;
    }
}
