// The db19 source (see db19.h): fill, bars, controller lines and rings,
// and the keys, controllers and notes that set them.
#include "sources/generative/db19.h"
#include "sources/generative/generative_frame.h"
#include "sources/generative/generative_sources.h"

#include "core/core_state.h"
#include "core/crand.h"
#include "core/engine_clock.h"
#include "core/input_event.h"
#include "core/source.h"
#include "gfxlib/gfx_draw.h"
#include "sources/picture/black.h"
#include "sources/picture/picture_source.h"
#include "sources/picture/source_panel.h"

#include <algorithm>
#include <cstring>

// Fills the channel with one colour and draws over it what MIDI input has left in the channel's
// block. Input messages store colour levels, note velocities, controller values and ring starts; a
// render turns them into bars, lines and rings. Rings need no tick, because their size follows
// from the engine clock and the stored start.
db19_params db19_default_block;

namespace {

constexpr uint32_t white = 0xFFFFFF;

void db19_paint(source_ctx *ctx)
{
    db19_params &p = *static_cast<db19_params *>(ctx->params);
    // Encoder steps are added without a limit, so the levels are held to a byte before they are
    // packed. Storing the result lets a step back from the limit show at once.
    p.red = std::clamp(p.red, 0, 255);
    p.green = std::clamp(p.green, 0, 255);
    p.blue = std::clamp(p.blue, 0, 255);
    uint32_t *frame = picture_source_frame(ctx);
    if (!frame)
        return;
    const int32_t w = x_res, h = y_res, m = h / 2;
    generative_fill(frame, (uint32_t)p.red << 16 | (uint32_t)p.green << 8 | (uint32_t)p.blue);
    // i is the note number, and a value other than 0 draws its bar. In the first row the bars are
    // 1280 apart: on a frame 1920 wide, only notes 6 (x from 260) and 7 (from 1540) start inside
    // it.
    for (int32_t i = 0; i < 128; i++) {
        if (p.bars[0][i])
            generative_fill_rect(frame, 1280 * i - 7420, m - 60, 1280 * i - 7300, m + 60, white);
        // Bars 80 wide stand 15 apart, so neighbouring notes overlap into one wider bar.
        if (p.bars[1][i])
            generative_fill_rect(frame, 15 * i, m - 40, 15 * i + 80, m + 40, white);
        if (p.bars[2][i] && h >= 140)
            generative_fill_rect(frame, 15 * i, 140, 15 * i + 80, 220, white);
        if (p.bars[3][i] && h >= 860)
            generative_fill_rect(frame, 64 * i - 1984, 860, 64 * i - 1904, 940, white);
    }
    for (int32_t j = 0; j < 128; j++) {
        const int32_t u = p.controllers[j];
        if (u == 0)
            continue;
        // Controllers 0 to 12 are upright lines, the rest level ones, centred on the frame's
        // middle. With h = 1080, a value of 64 gives a length of 544 from y = 268, and 127 the
        // full height.
        if (j <= 12) {
            const int32_t len = (int32_t)((int64_t)u * h / 127), x = 320 * j - 2240, y = m - len / 2;
            generative_solid_line(frame, x, y, x, y + len, white);
        } else {
            const int32_t len = (int32_t)((int64_t)u * w / 127), y = 360 * j - 4500, x = w / 2 - len / 2;
            generative_solid_line(frame, x, y, x + len, y, white);
        }
    }
    static const uint8_t yellow[3] = {255, 255, 0}, red[3] = {255, 0, 0};
    for (const db19_ring &r : p.rings) {
        const int64_t age = (int64_t)engine_time - r.start;
        if (age >= db19_ring_ms)
            continue;
        // The radius shrinks evenly with age: 64 at the start, 32 after 1000 ms. A start later
        // than the clock would give more than 64, which the limit below then bounds.
        const int64_t radius = (128000 - 64 * age) / db19_ring_ms;
        if (radius <= gfx_ring_radius_max)
            gfx_ring(frame, r.x, r.y, (int32_t)radius, (r.kind & 255) ? yellow : red, 255);
    }
}

// A ring on a random place 64 pixels in from every edge; a frame of 128
// pixels or less on a side has no such place, and the ring goes to its
// centre on that side.
int32_t ring_place(int32_t extent)
{
    // An extent of 1920 gives 64 to 1855, so a ring at its first radius of 64 still fits.
    return extent > 128 ? crand() % (extent - 128) + 64 : extent / 2;
}

void db19_note(db19_params &p, const input_event &ev)
{
    const int32_t c = ev.midi_channel, n = ev.midi_note, v = ev.midi_velocity;
    if (n > 127)
        return;
    if (c == 11) {
        // On this channel the note only picks the ring's colour, and the velocity is not read.
        if (n > 1)
            return;
        // Takes the first ring that has run out; while all 128 are running, the note is dropped.
        for (db19_ring &r : p.rings)
            if ((int64_t)engine_time - r.start > db19_ring_ms) {
                r.kind = n;
                r.start = engine_time;
                r.x = ring_place(x_res);
                r.y = ring_place(y_res);
                return;
            }
        return;
    }
    // Channels share four rows: 0 goes to row 1, 2 to row 3, 3 to row 0, and 13 to row 0 instead
    // of 2. Velocity 0 removes the bar.
    p.bars[c == 13 ? 0 : (c + 1) % 4][n] = v;
}

void db19_input(source_ctx *ctx)
{
    db19_params &p = *static_cast<db19_params *>(ctx->params);
    struct key_level {
        char key;
        int32_t db19_params::*level;
        int32_t value;
    };
    // Each colour has five keys for 0, 64, 128, 192 and 255: Q W E R T for red, A S D F G for
    // green, Z X C V B for blue.
    static const key_level keys[] = {
        {'A', &db19_params::green, 0},   {'B', &db19_params::blue, 255}, {'C', &db19_params::blue, 128},
        {'D', &db19_params::green, 128}, {'E', &db19_params::red, 128},  {'F', &db19_params::green, 192},
        {'G', &db19_params::green, 255}, {'Q', &db19_params::red, 0},    {'R', &db19_params::red, 192},
        {'S', &db19_params::green, 64},  {'T', &db19_params::red, 255},  {'V', &db19_params::blue, 192},
        {'W', &db19_params::red, 64},    {'X', &db19_params::blue, 64},  {'Z', &db19_params::blue, 0},
    };
    if (const uint8_t key = picture_source_key(ctx))
        for (const key_level &k : keys)
            if (k.key == key)
                p.*k.level = k.value;
    const input_event *ev = ctx->input;
    if (!ev)
        return;
    if (ev->type == input_midi_controller) {
        int32_t db19_params::*levels[3] = {&db19_params::red, &db19_params::green, &db19_params::blue};
        for (int j = 0; j < 3; j++)
            if (int32_t step; picture_source_encoder(ctx, j, step))
                p.*levels[j] += step * (ev->lctrl ? 16 : 8);
        // Copies only the controllers this event changed; the others keep their value and their
        // line.
        for (int k = 0; k < 128; k++)
            if (ev->controller_changed[k])
                p.controllers[k] = ev->controller_value[k];
    } else if (ev->type == input_midi_note) {
        db19_note(p, *ev);
    }
}

}  // namespace

void db19_handler(uint8_t code, source_ctx *ctx)
{
    if (code == msg_build_panels)
        source_panel_answer(ctx, db19_panels, db19_panel);
    else if (code == msg_free)
        source_panel_release_both(db19_panels);
    db19_params *p = static_cast<db19_params *>(ctx->params);
    // Without a block only reset passes, so p is not followed when null.
    switch (p || code == msg_reset ? code : 0xFF) {
    case msg_reset: memset(&db19_default_block, 0, sizeof db19_default_block); break;
    case msg_input: db19_input(ctx); break;
    case msg_render: db19_paint(ctx); break;
    // Only the three colour levels are handed to save and load; bars, controllers and rings are
    // not.
    case msg_save: black_levels_save(ctx, p->red, p->green, p->blue); break;
    case msg_load_line: black_levels_load_line(ctx, p->red, p->green, p->blue); break;
    default: break;
    }
    source_answer(ctx, &db19_default_block, sizeof db19_default_block);
}
