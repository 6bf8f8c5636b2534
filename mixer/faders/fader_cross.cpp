// The mode "cross": the two inputs blended byte by byte at the fader value.
#include "mixer/faders/fader_modes.h"

#include "core/core_state.h"

#include <cstddef>

// Every byte, the fourth included: the difference wraps in 16 bits, is
// multiplied keeping the low 16 bits and shifted without sign, so a = 0
// gives L and the result never leaves 0..255.
static void fader_blend_part(uint8_t *l, const uint8_t *r, size_t bytes, uint16_t a)
{
#pragma omp simd
    for (size_t i = 0; i < bytes; i++) {
        uint16_t d = (uint16_t)(r[i] - l[i]);
        uint16_t p = (uint16_t)(d * a);
        l[i] = (uint8_t)(l[i] + (p >> 8));
    }
}

void fader_blend_bytes(uint32_t *left, const uint32_t *right, int64_t pixels, int32_t a)
{
    if (pixels <= 0)
        return;
    // Four consecutive parts in memory order; the last takes any rest.
    int64_t part = pixels / 4;
#pragma omp parallel for schedule(static)
    for (int k = 0; k < 4; k++) {
        int64_t begin = part * k;
        int64_t end = k == 3 ? pixels : begin + part;
        fader_blend_part(reinterpret_cast<uint8_t *>(left + begin), reinterpret_cast<const uint8_t *>(right + begin),
                         (size_t)(end - begin) * 4, (uint16_t)a);
    }
}

void fader_cross(uint8_t code, fader_ctx *ctx)
{
    if (code == fader_msg_selected) {
        ctx->param[0] = 0;
        return;
    }
    if (code != fader_msg_render)
        return;
    if (ctx->value <= 0) {
        fader_left_input();
        return;
    }
    if (ctx->value >= 255) {
        fader_right_input();
        return;
    }
    auto *left = static_cast<uint32_t *>(fader_left_input());
    auto *right = static_cast<const uint32_t *>(fader_right_input());
    if (!left || !right || (const void *)left == (const void *)right)
        return;
    fader_blend_bytes(left, right, (int64_t)x_res * y_res, ctx->value);
}
