// The mode "cross": the two inputs blended byte by byte at the fader value.
#include "mixer/faders/fader_modes.h"

#include "core/core_state.h"
#include "gfxlib/gfx_bytes.h"

#include <cstddef>

void fader_blend_bytes(uint32_t *left, const uint32_t *right, int64_t pixels, int32_t a)
{
    fader_four_parts(pixels, [&](int64_t begin, int64_t end) {
        // Every byte, the fourth included; a = 0 gives L.
        auto *l = reinterpret_cast<uint8_t *>(left + begin);
        gfx_blend_bytes(l, l, reinterpret_cast<const uint8_t *>(right + begin), (size_t)(end - begin) * 4, (uint16_t)a);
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
