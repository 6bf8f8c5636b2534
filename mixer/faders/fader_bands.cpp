// The band modes: random rows or columns of the right input cut over the
// left one. stripe, fatstripe, hstripes and vstripes draw many bands,
// 1hstripe and 1vstripe one. Every render reseeds the engine thread's
// generator from the clock, so one pattern holds for a whole seed period
// (the fader's rotate add, times 8 for the many-band modes) and the bands
// jump when the period turns over; one draw per band, in band order.
//
// Threads: engine thread; the copies are whole rows (block moves).
#include "mixer/faders/fader_modes.h"

#include "core/core_state.h"
#include "core/crand.h"
#include "core/engine_clock.h"
#include "core/text.h"
#include "gfxlib/gfx_draw.h"
#include "mixer/mixer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

void fader_copy_rows(uint32_t *left, const uint32_t *right, int64_t first, int64_t end)
{
    first = std::max<int64_t>(first, 0);
    end = std::min<int64_t>(end, y_res);
    if (end > first)
        memcpy(left + first * x_res, right + first * x_res, (size_t)((end - first) * x_res) * 4);
}

void fader_copy_columns(uint32_t *left, const uint32_t *right, int64_t first, int64_t end, int64_t top,
                        int64_t bottom)
{
    first = std::max<int64_t>(first, 0);
    end = std::min<int64_t>(end, x_res);
    top = std::max<int64_t>(top, 0);
    bottom = std::min<int64_t>(bottom, y_res);
    if (end <= first)
        return;
    for (int64_t y = top; y < bottom; y++)
        memcpy(left + y * x_res + first, right + y * x_res + first, (size_t)(end - first) * 4);
}

// One-pixel outline lines across the whole frame, clipped: a line on a
// row or column outside the frame draws nothing.
static void fader_outline_row(uint32_t *frame, int64_t row)
{
    if (row < 0 || row >= y_res)
        return;
    int32_t x0 = 0, y0 = (int32_t)row, x1 = x_res - 1, y1 = (int32_t)row;
    if (gfx_clip_line(&x0, &y0, &x1, &y1) != 0)
        return;
    std::fill(frame + (int64_t)y0 * x_res + x0, frame + (int64_t)y0 * x_res + x1 + 1, fader_outline_word());
}

static void fader_outline_column(uint32_t *frame, int64_t column)
{
    if (column < 0 || column >= x_res)
        return;
    int32_t x0 = (int32_t)column, y0 = 0, x1 = (int32_t)column, y1 = y_res - 1;
    if (gfx_clip_line(&x0, &y0, &x1, &y1) != 0)
        return;
    const uint32_t word = fader_outline_word();
    for (int64_t y = y0; y <= y1; y++)
        frame[y * x_res + x0] = word;
}

// Seeds the generator with clock / period, or the clock itself when the
// fader's rotate add is 0 (new bands every millisecond).
static void fader_band_seed(int32_t times)
{
    int32_t add = mixer_state.fader[0].rotate_add;
    int32_t period = add * times;
    csrand((uint32_t)(period > 0 ? engine_time / period : engine_time));
}

static int32_t fader_draw_byte()
{
    return crand() & 255;
}

// rand() mod n of a non-negative draw; a free size below 1 (a frame of
// one row or column) leaves no choice.
static int32_t fader_draw_below(int32_t n)
{
    int32_t r = crand();
    return n > 0 ? r % n : 0;
}

// The band height of stripe's text: the number at its start, read in the
// atoi style; empty, 0 and (as a recorded "fader_param" may carry)
// negative heights count as 1, so the walk always moves down.
static int32_t fader_stripe_height(const char *param)
{
    return std::max(text_atoi(param), 1);
}

void fader_stripe(uint8_t code, fader_ctx *ctx)
{
    if (code == fader_msg_selected) {
        ctx->param[0] = 0;
        return;
    }
    if (code == fader_msg_input) {
        static const char keys[] = "ZXCVBNM";
        static const char *heights[] = {"1", "2", "4", "8", "16", "32", "48"};
        uint8_t key = fader_ctrl_key(ctx);
        if (!key)
            return;
        if (const char *at = strchr(keys, key))
            snprintf(ctx->param, sizeof ctx->param, "%s", heights[at - keys]);
        else if (key == 'L')
            snprintf(ctx->param, sizeof ctx->param, "%d",
                     (int32_t)std::min<int64_t>((int64_t)std::max(text_atoi(ctx->param), 0) + 1, y_res - 1));
        return;
    }
    if (code != fader_msg_render)
        return;
    uint32_t *left;
    const uint32_t *right;
    if (!fader_fetch(ctx->value, &left, &right))
        return;
    fader_band_seed(8);
    const int64_t h = fader_stripe_height(ctx->param);
    const bool outline = fader_outline_on() && h > 1;
    bool previous_copied = false;
    for (int64_t u = 0;; u += h) {
        const int64_t w = u + h;
        if (fader_draw_byte() <= ctx->value) {
            fader_copy_rows(left, right, u, w);
            if (outline) {
                if (!previous_copied)
                    fader_outline_row(left, u - 1);
                fader_outline_row(left, w);
            }
            previous_copied = true;
        } else {
            previous_copied = false;
        }
        if (w >= y_res)
            break;
    }
}

void fader_fatstripe(uint8_t code, fader_ctx *ctx)
{
    uint32_t *left;
    const uint32_t *right;
    if (!fader_plain_render(code, ctx, &left, &right))
        return;
    fader_band_seed(8);
    // Rows from 8 * (y_res / 8) on are never copied.
    for (int64_t i = 0; i < y_res / 8; i++)
        if (fader_draw_byte() <= ctx->value)
            fader_copy_rows(left, right, 8 * i, 8 * i + 8);
}

// Rows (columns: vertical) t to t + b - 1 of R into L, with outline lines
// just outside them.
static void fader_band_at(uint32_t *left, const uint32_t *right, int32_t t, int32_t b, bool vertical)
{
    if (vertical)
        fader_copy_columns(left, right, t, (int64_t)t + b, 0, y_res);
    else
        fader_copy_rows(left, right, t, (int64_t)t + b);
    if (!fader_outline_on())
        return;
    auto line = vertical ? fader_outline_column : fader_outline_row;
    line(left, (int64_t)t - 1);
    line(left, (int64_t)t + b);
}

// One band of rows (columns: vertical) of (size - 1) * v / 255 at a random
// place, with lines just outside it.
static void fader_one_band(uint8_t code, fader_ctx *ctx, bool vertical)
{
    uint32_t *left;
    const uint32_t *right;
    if (!fader_plain_render(code, ctx, &left, &right))
        return;
    fader_band_seed(1);
    const int32_t size = vertical ? x_res : y_res;
    const int32_t b = (int32_t)((int64_t)(size - 1) * ctx->value / 255);
    fader_band_at(left, right, fader_draw_below(size - b - 1), b, vertical);
}

void fader_1hstripe(uint8_t code, fader_ctx *ctx)
{
    fader_one_band(code, ctx, false);
}

void fader_1vstripe(uint8_t code, fader_ctx *ctx)
{
    fader_one_band(code, ctx, true);
}

// Bands of random sizes at random places (they may overlap) until their
// sizes add up to the budget (size - 1) * v / 255.
static void fader_many_bands(uint8_t code, fader_ctx *ctx, bool vertical)
{
    uint32_t *left;
    const uint32_t *right;
    if (!fader_plain_render(code, ctx, &left, &right))
        return;
    fader_band_seed(8);
    const int32_t size = vertical ? x_res : y_res;
    int32_t n = (int32_t)((int64_t)(size - 1) * ctx->value / 255);
    while (n > 0) {
        const int32_t b = fader_draw_below(n) + 1;
        fader_band_at(left, right, fader_draw_below(size - b - 1), b, vertical);
        if (b == n)
            break;
        n -= b;
    }
}

void fader_hstripes(uint8_t code, fader_ctx *ctx)
{
    fader_many_bands(code, ctx, false);
}

void fader_vstripes(uint8_t code, fader_ctx *ctx)
{
    fader_many_bands(code, ctx, true);
}
