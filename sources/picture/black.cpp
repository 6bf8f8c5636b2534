// The black source: its channel filled with one colour, incoming MIDI
// notes as white squares and changed controllers as white lines for one
// frame. Everything lives in the channel's block; no globals but the
// default block, which only black_defaults writes.
#include "sources/picture/picture_sources.h"
#include "sources/picture/picture_panels.h"
#include "sources/picture/black.h"

#include "core/core_state.h"
#include "core/frame_pool.h"
#include "core/input_event.h"
#include "core/source.h"
#include "gfxlib/gfx_draw.h"
#include "sources/picture/picture_source.h"

#include <algorithm>
#include <cstring>

// Keys, encoders and MIDI events change the levels, note velocities and controller values in the
// channel's block, and each render draws the frame from them. Notes and controllers differ in how
// long they last: a velocity stays until another event for that note replaces it, while a
// controller value is cleared by the render that handles it. Input may push a level out of range,
// and the render brings it back.
black_params black_default_block;

static constexpr uint32_t black_white = 0xFFFFFF;

static void black_defaults()
{
    memset(&black_default_block, 0, sizeof black_default_block);
}

static void black_input(source_ctx *ctx)
{
    black_params &p = *static_cast<black_params *>(ctx->params);
    static const char keys[3][6] = {"QWERT", "ASDFG", "ZXCVB"};
    // One key row per colour, in the order of keys. The column times 64 is the level: Q 0, W 64, E
    // 128, R 192, and T would be 256 but is held at 255.
    int32_t *levels[3] = {&p.red_level, &p.green_level, &p.blue_level};
    if (uint8_t key = picture_source_key(ctx)) {
        for (int c = 0; c < 3; c++)
            if (const char *at = strchr(keys[c], key); at && key)
                *levels[c] = std::min(255, (int32_t)(at - keys[c]) * 64);
    }
    const input_event *ev = ctx->input;
    if (!ev)
        return;
    if (ev->type == 4) {
        // A step of 3 adds 24, or 48 with left ctrl. The sum may leave 0..255 until black_paint
        // clamps it.
        int32_t factor = ev->lctrl ? 16 : 8;
        for (int c = 0; c < 3; c++)
            if (int32_t step; picture_source_encoder(ctx, c, step))
                *levels[c] += step * factor;
        // Only changed controllers are copied, so values already drawn and cleared do not come
        // back.
        for (int k = 0; k < 128; k++)
            if (ev->controller_changed[k])
                p.controller_value[k] = ev->controller_value[k];
    } else if (ev->type == 5 && ev->midi_note < 128) {
        // Velocity 0 removes the note's square, since black_paint skips zeros.
        p.note_velocity[ev->midi_note] = ev->midi_velocity;
    }
}

// Both corners are inclusive, so a square given as x to x + 80 is 81 pixels wide.
static void black_fill_rect(uint32_t *frame, int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, x_res - 1);
    y1 = std::min(y1, y_res - 1);
    // A square that starts right of or below the frame clips to nothing.
    if (x0 > x1 || y0 > y1)
        return;
    for (int32_t y = y0; y <= y1; y++)
        std::fill(frame + (size_t)y * x_res + x0, frame + (size_t)y * x_res + x1 + 1, black_white);
}

static void black_paint(source_ctx *ctx)
{
    black_params &p = *static_cast<black_params *>(ctx->params);
    uint32_t *frame = picture_source_frame(ctx);
    // Clamped before the frame is tested, so the levels end up in range even when there is nothing
    // to draw on.
    p.red_level = std::clamp(p.red_level, 0, 255);
    p.green_level = std::clamp(p.green_level, 0, 255);
    p.blue_level = std::clamp(p.blue_level, 0, 255);
    if (!frame)
        return;
    // Packed as 0xRRGGBB: levels 255, 128 and 0 give 0xFF8000. Unclamped levels would spill into
    // the neighbouring colour.
    uint32_t colour = (uint32_t)p.red_level << 16 | (uint32_t)p.green_level << 8 | (uint32_t)p.blue_level;
    if (colour == 0)
        picture_source_clear(frame);
    else
        frame_fill(frame, colour);
    // The note sets the column and the velocity the height: note 60 at velocity 100 covers x
    // 480..560 and y 400..480.
    for (int32_t n = 0; n < 128; n++)
        if (int32_t v = p.note_velocity[n])
            black_fill_rect(frame, 8 * n, 4 * v, 8 * n + 80, 4 * v + 80);
    for (int32_t k = 0; k < 128; k++) {
        int32_t v = p.controller_value[k];
        if (v == 0)
            continue;
        // Cleared before clipping, so a line that falls outside the frame is used up as well.
        p.controller_value[k] = 0;
        int32_t x0 = 32 * k, x1 = 32 * k;
        // A vertical line three pixels long per unit, centred in the frame: with y_res 1080 a
        // value of 100 runs from 390 to 690.
        int32_t y0 = (y_res - 3 * v) / 2, y1 = y0 + 3 * v;
        if (gfx_clip_line(&x0, &y0, &x1, &y1) != 0)
            continue;
        // Takes the clipped ends in either order.
        for (int32_t y = std::min(y0, y1); y <= std::max(y0, y1); y++)
            frame[(size_t)y * x_res + x0] = black_white;
    }
}

// Accepts the long names that black_levels_save writes and also the short ones; a line with
// another name changes nothing.
void black_levels_load_line(source_ctx *ctx, int32_t &red, int32_t &green, int32_t &blue)
{
    picture_source_line line = picture_source_split(ctx);
    int32_t *field = nullptr;
    if (line.name == "red_level" || line.name == "red")
        field = &red;
    else if (line.name == "green_level" || line.name == "green")
        field = &green;
    else if (line.name == "blue_level" || line.name == "blue")
        field = &blue;
    if (field)
        *field = picture_source_int(line.value, 0, 255);
}

void black_levels_save(source_ctx *ctx, int32_t red, int32_t green, int32_t blue)
{
    picture_source_write(ctx, "red_level,%d", red);
    picture_source_write(ctx, "green_level,%d", green);
    picture_source_write(ctx, "blue_level,%d", blue);
}

void black_handler(uint8_t code, source_ctx *ctx)
{
    // The panels edit the default block, so they need no channel.
    if (code == msg_build_panels) {
        source_panel_answer(ctx, black_panels, black_panel);
    } else if (code == msg_free) {
        source_panel_release_both(black_panels);
    }
    black_params *p = static_cast<black_params *>(ctx->params);
    // A null block turns every code but msg_reset into 0xFF, so the cases that read p are reached
    // only when it is set.
    switch (p || code == msg_reset ? code : 0xFF) {
    case msg_reset: black_defaults(); break;
    case msg_input: black_input(ctx); break;
    case msg_render: black_paint(ctx); break;
    case msg_save: black_levels_save(ctx, p->red_level, p->green_level, p->blue_level); break;
    case msg_load_line: black_levels_load_line(ctx, p->red_level, p->green_level, p->blue_level); break;
    default: break;
    }
    source_answer(ctx, &black_default_block, sizeof black_default_block);
}
