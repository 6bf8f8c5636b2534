// Stands in for the fader modes whose blends are not built yet: each shows
// its left input unchanged. The luma modes write their default parameter
// text "luma" when selected, as the real ones do.
#include "mixer/faders/fader_modes.h"

#include <cstring>

// The fader value is not looked at, so the left input shows even at 255 and the right hook is not
// called. Messages 2 and 3 change nothing.
static void fader_pending(uint8_t code, fader_ctx *ctx)
{
    if (code == fader_msg_render)
        fader_left_input();
    else if (code == fader_msg_selected)
        ctx->param[0] = 0;
}

// The selected message must be caught here, because fader_pending would empty the text. "luma"
// takes 5 bytes with its terminator, well within the 30 of param.
static void fader_pending_luma(uint8_t code, fader_ctx *ctx)
{
    if (code == fader_msg_selected)
        strcpy(ctx->param, "luma");
    else
        fader_pending(code, ctx);
}

// The value plays no part here, so no random number is drawn.
void fader_strobo(uint8_t code, fader_ctx *ctx)
{
    fader_pending(code, ctx);
}

void fader_stripe(uint8_t code, fader_ctx *ctx)
{
    fader_pending(code, ctx);
}

void fader_fatstripe(uint8_t code, fader_ctx *ctx)
{
    fader_pending(code, ctx);
}

void fader_shift1(uint8_t code, fader_ctx *ctx)
{
    fader_pending(code, ctx);
}

void fader_shift2(uint8_t code, fader_ctx *ctx)
{
    fader_pending(code, ctx);
}

// The mode table lists this handler under the name "map".
void fader_map_do(uint8_t code, fader_ctx *ctx)
{
    fader_pending(code, ctx);
}

// Message 3 falls through to fader_pending, which ignores it, so Ctrl+X does not switch the text
// to "rgb".
void fader_lumakey(uint8_t code, fader_ctx *ctx)
{
    fader_pending_luma(code, ctx);
}

void fader_lumashade(uint8_t code, fader_ctx *ctx)
{
    fader_pending_luma(code, ctx);
}

void fader_1hstripe(uint8_t code, fader_ctx *ctx)
{
    fader_pending(code, ctx);
}

void fader_1vstripe(uint8_t code, fader_ctx *ctx)
{
    fader_pending(code, ctx);
}

void fader_map_alfa(uint8_t code, fader_ctx *ctx)
{
    fader_pending(code, ctx);
}

void fader_map_alfarot(uint8_t code, fader_ctx *ctx)
{
    fader_pending(code, ctx);
}

// Neither the mouse position nor the outline switch has an effect here.
void fader_movebox(uint8_t code, fader_ctx *ctx)
{
    fader_pending(code, ctx);
}

void fader_hstripes(uint8_t code, fader_ctx *ctx)
{
    fader_pending(code, ctx);
}

void fader_vstripes(uint8_t code, fader_ctx *ctx)
{
    fader_pending(code, ctx);
}

// Keeps no toggle between renders, so successive turns show the same input.
void fader_flash(uint8_t code, fader_ctx *ctx)
{
    fader_pending(code, ctx);
}

void fader_lumacut(uint8_t code, fader_ctx *ctx)
{
    fader_pending_luma(code, ctx);
}

void fader_lumacutinv(uint8_t code, fader_ctx *ctx)
{
    fader_pending_luma(code, ctx);
}

// As with the other luma modes, selecting it again puts "luma" back over whatever text the fader
// had.
void fader_keyindark(uint8_t code, fader_ctx *ctx)
{
    fader_pending_luma(code, ctx);
}

void fader_keyinlite(uint8_t code, fader_ctx *ctx)
{
    fader_pending_luma(code, ctx);
}

void fader_add(uint8_t code, fader_ctx *ctx)
{
    fader_pending(code, ctx);
}

void fader_addsatur(uint8_t code, fader_ctx *ctx)
{
    fader_pending(code, ctx);
}

void fader_dif(uint8_t code, fader_ctx *ctx)
{
    fader_pending(code, ctx);
}

void fader_offset(uint8_t code, fader_ctx *ctx)
{
    fader_pending(code, ctx);
}

void fader_colorize(uint8_t code, fader_ctx *ctx)
{
    fader_pending(code, ctx);
}

// Selecting it empties the parameter text, as for the modes that go straight to fader_pending.
void fader_alfa(uint8_t code, fader_ctx *ctx)
{
    fader_pending(code, ctx);
}
