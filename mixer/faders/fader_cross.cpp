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
    fader_four_parts(pixels, [&](int64_t begin, int64_t end) {
        fader_blend_part(reinterpret_cast<uint8_t *>(left + begin), reinterpret_cast<const uint8_t *>(right + begin),
                         (size_t)(end - begin) * 4, (uint16_t)a);
    });
}

void fader_cross(uint8_t code, fader_ctx *ctx)
{
    if (code == fader_msg_selected) {
        ctx->param[0] = 0;
        return;
    }
    uint32_t *left;
    const uint32_t *right;
    if (code != fader_msg_render || !fader_fetch(ctx->value, &left, &right))
        return;
    fader_blend_bytes(left, right, (int64_t)x_res * y_res, ctx->value);
}
