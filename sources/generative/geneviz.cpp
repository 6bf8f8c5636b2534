// Geneviz's shell: the handler, the world's blocks and the palette loaded
// at msg_load, the channel block's lines and defaults, the keys, mouse,
// encoders and notes, and the overlay with its border, corner markers and
// status lines.
//
// Threads: see geneviz.h. The world's blocks are made by msg_load on the
// engine thread before any channel renders.
#include "sources/generative/geneviz.h"

#include "core/core_state.h"
#include "core/engine_clock.h"
#include "core/input_event.h"
#include "core/log.h"
#include "core/source.h"
#include "gfxlib/gfx_draw.h"
#include "gfxlib/gfx_load.h"
#include "gfxlib/gfx_picture.h"
#include "gfxlib/gfx_text.h"
#include "sources/picture/picture_source.h"
#include "sources/picture/source_panel.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

// Runs the source's messages around one shared world. msg_load allocates the lattice rows, field
// arrays and shade map and raises geneviz_ready only when it has them all; until then a tick does
// nothing and a render stops after its background. Input changes either the channel's block
// (levels, switches, pen and eraser requests) or the shared state (rings, markers, control
// values), and a later render or overlay picks the change up. Renders and overlays go through
// geneviz_locked, while the tick and the input take no lock and depend on running when no channel
// renders.
geneviz_state_record geneviz_state;
geneviz_block geneviz_default_block;
uint8_t *geneviz_shade_map;
std::mutex geneviz_render_lock;
bool geneviz_ready;
int32_t geneviz_fail_alloc_at;

namespace {

constexpr size_t row_bytes = sizeof(geneviz_node) * geneviz_lattice_size;
constexpr size_t shade_bytes = (size_t)geneviz_grid_w * geneviz_grid_h;
constexpr int32_t palette_side = 1024;

geneviz_state_record &S = geneviz_state;
picture geneviz_palette;
std::atomic<bool> palette_warned;
// Advances only while geneviz_fail_alloc_at is above 0. The lattice rows take numbers 1 to 128,
// then come the field and the shade map.
int32_t alloc_number;

geneviz_block &block_of(source_ctx *ctx)
{
    return *static_cast<geneviz_block *>(ctx->params);
}

// The world's blocks of an earlier load go back first, so a start-up that
// runs again does not leak them.
void release_world()
{
    geneviz_ready = false;
    for (geneviz_node *&row : geneviz_lattice) {
        geneviz_release(row, row_bytes, true);
        row = nullptr;
    }
    geneviz_release(geneviz_shade_map, shade_bytes, true);
    geneviz_shade_map = nullptr;
    geneviz_free_grid(geneviz_grid);
    gfx_picture_release(&geneviz_palette);
}

// A block that cannot be had leaves the row unloaded: the render would use
// it on the first frame.
void geneviz_load(source_ctx *ctx)
{
    release_world();
    alloc_number = 0;
    // Each request is made even after one has failed, so every row and the shade map hold either a
    // new block or null when release_world runs.
    bool complete = true;
    for (geneviz_node *&row : geneviz_lattice)
        complete &= (row = static_cast<geneviz_node *>(geneviz_alloc(row_bytes, true))) != nullptr;
    complete &= geneviz_alloc_grid(geneviz_grid, geneviz_grid_w, geneviz_grid_h, 0.055, 0.062, 0.99, 0.51);
    complete &= (geneviz_shade_map = static_cast<uint8_t *>(geneviz_alloc(shade_bytes, true))) != nullptr;
    // The palette has no part in `complete`: without it the source still runs and
    // geneviz_palette_rgb answers black.
    gfx_picture_load_unscaled(geneviz_palette_name, &geneviz_palette);
    palette_warned = false;
    if (!complete) {
        ctx->load_error = 1;
        release_world();
        return;
    }
    geneviz_ready = true;
}

void geneviz_defaults()
{
    memset(&geneviz_default_block, 0, sizeof geneviz_default_block);
    geneviz_default_block.show_markers = 1;
    S = {};
    S.pen_x = S.pen_y = S.eraser_x = S.eraser_y = 64;
    S.top = S.right = S.bottom = 64;
    S.left = 63;
    S.walker1_x = S.walker2_x = 60;
    S.walker1_y = S.walker2_y = 33;
    S.spectrum = nullptr;
}

void geneviz_load_line(source_ctx *ctx)
{
    geneviz_block &p = block_of(ctx);
    const picture_source_line line = picture_source_split(ctx);
    // Both spellings are read, while geneviz_save writes the long one. A name that matches nothing
    // leaves field null and the block as it was.
    int32_t *field = nullptr;
    if (line.name == "red_level" || line.name == "red")
        field = &p.red_level;
    else if (line.name == "green_level" || line.name == "green")
        field = &p.green_level;
    else if (line.name == "blue_level" || line.name == "blue")
        field = &p.blue_level;
    if (field)
        *field = picture_source_int(line.value, 0, 255);
}

void geneviz_save(source_ctx *ctx)
{
    const geneviz_block &p = block_of(ctx);
    picture_source_write(ctx, "red_level,%d", p.red_level);
    picture_source_write(ctx, "green_level,%d", p.green_level);
    picture_source_write(ctx, "blue_level,%d", p.blue_level);
}

void geneviz_mouse(const input_event &ev)
{
    const int32_t x = ev.x, y = ev.y;
    // The position is taken as a field cell with no scaling, so one outside 120 x 67 is dropped.
    // The test of v covers input that comes while the field has no arrays.
    if (x < 0 || y < 0 || x >= geneviz_grid_w || y >= geneviz_grid_h || !geneviz_grid.v)
        return;
    if (ev.button1)
        geneviz_plus_stamp(geneviz_grid, x, y, 1.0, 1.0);
    if (ev.button2)
        geneviz_grid.v[(size_t)y * geneviz_grid_w + x] = -1.0;
}

// Which markers each note 0..9 of kind 11 stamps, as bits of the eight.
constexpr uint8_t marker_notes[10] = {0xF0, 0x0F, 0x10, 0x01, 0x20, 0x02, 0x40, 0x04, 0x80, 0x08};

// A note event's kind is its channel byte, which the MIDI layer keeps in
// the input record's value byte; velocity 0 is a release.
void geneviz_note(source_ctx *ctx, const input_event &ev)
{
    const uint8_t kind = ev.midi_value, note = ev.midi_note;
    const bool pressed = ev.midi_velocity != 0;
    switch (kind) {
    case 0:
    case 1:
        if (pressed) {
            int32_t *ring = kind == 0 ? S.ring_a : S.ring_b;
            int32_t &pos = kind == 0 ? S.ring_a_pos : S.ring_b_pos;
            // The mask keeps the index inside the 32 entries; after entry 31 the position returns
            // to 0 and the oldest note is overwritten.
            ring[pos & 31] = note;
            pos = (pos + 1) % 32;
        }
        break;
    // Velocity is not looked at, so a release stamps the time again and the marker's display time
    // restarts there. Note 0 has the mask 0xF0 and stamps markers 4 to 7.
    case 11:
        if (note < 10)
            for (int m = 0; m < 8; m++)
                if (marker_notes[note] & (1 << m))
                    S.markers[m] = engine_time;
        break;
    case 13:
        // The request is a flag, not a count: two presses before the next render still give one
        // pen step.
        if (pressed && note == 6)
            block_of(ctx).pen_request = 1;
        if (pressed && note == 7)
            block_of(ctx).eraser_request = 1;
        break;
    default: break;
    }
}

void geneviz_input(source_ctx *ctx)
{
    const input_event *ev = ctx->input;
    if (!ev)
        return;
    geneviz_block &p = block_of(ctx);
    if (const uint8_t key = picture_source_key(ctx)) {
        if (key == 'D')
            p.show_status = !p.show_status;
        else if (key == 'V')
            p.show_markers = !p.show_markers;
    }
    if (ev->type == input_mouse_event)
        geneviz_mouse(*ev);
    if (ev->type == input_midi_controller) {
        // There is no clamp here: a level of 250 turned one step up is stored as 258, and the next
        // render that has a frame brings it back to 255.
        int32_t *levels[3] = {&p.red_level, &p.green_level, &p.blue_level};
        for (int c = 0; c < 3; c++)
            if (int32_t step; picture_source_encoder(ctx, c, step))
                *levels[c] += step * (ev->lctrl ? 16 : 8);
        geneviz_controllers(ctx);
    }
    if (ev->type == input_midi_note)
        geneviz_note(ctx, *ev);
}

// P + (start - P) x time / 127 per channel, then desaturated by narativ.
void status_colour(uint8_t rgb[3])
{
    static constexpr int32_t start[3] = {127, 0, 0};
    uint8_t pal[3];
    geneviz_palette_rgb(512, 512, pal);
    // With time_ctl 0 the colour is the palette's, with 127 it is start. Over a black palette
    // pixel, time_ctl 127 gives 127, 0, 0; the grey is then 42, and narativ 64 makes it 84, 21,
    // 21.
    for (int c = 0; c < 3; c++)
        rgb[c] = (uint8_t)(pal[c] + (start[c] - pal[c]) * S.time_ctl / 127);
    const int32_t g = (rgb[0] + rgb[1] + rgb[2]) / 3;
    for (int c = 0; c < 3; c++)
        rgb[c] = (uint8_t)(g + S.narativ * (rgb[c] - g) / 127);
}

struct status_row {
    int32_t y;
    const char *format;
    // Points into the shared state, so a row prints the value as it stands when the overlay runs.
    const int32_t *value;
};
const status_row status_rows[] = {
    {10, "NARATIV:  %d", &S.narativ},   {20, "TIME:     %d", &S.time_ctl},  {30, "CHAOS:    %d", &S.chaos},
    {40, "SPEED:    %d", &S.speed},     {50, "SND1:     %d", &S.snd1},      {60, "SND1 MOD: %d", &S.snd1_mod},
    {70, "SND2:     %d", &S.snd2},      {80, "SND2 MOD: %d", &S.snd2_mod},  {90, "GLITCH:   %d", &S.glitch},
    {100, "GLITCHTYP %d", &S.glitch_type}, {120, "PAINT X:  %d", &S.paint_x}, {130, "PAINT Y:  %d", &S.paint_y},
    {150, "TOP:      %d", &S.top},      {160, "BOTTOM:   %d", &S.bottom},   {170, "LEFT:     %d", &S.left},
    {180, "RIGHT:    %d", &S.right},
};

void geneviz_status(source_ctx *ctx)
{
    uint32_t *frame = picture_source_frame(ctx);
    if (!frame)
        return;
    const geneviz_block &p = block_of(ctx);
    const int32_t W = x_res, H = y_res;
    uint8_t rgb[3];
    status_colour(rgb);
    gfx_rect(frame, 0, 0, W - 1, H - 1, rgb);
    gfx_rect(frame, 2, 2, W - 3, H - 3, rgb);
    if (p.show_markers) {
        const int32_t boxes[8][4] = {
            {2, 2, 32, 32},          {W - 3, 2, W - 33, 32},          {2, H - 3, 32, H - 33},
            {W - 3, H - 3, W - 33, H - 33}, {8, 8, 26, 26},            {W + 3, 8, W - 27, 26},
            {8, H + 3, 26, H - 27},  {W + 3, H + 3, W - 27, H - 27},
        };
        // Widened to 64 bits so that adding 500 cannot overflow. A marker stamped at 10000 is
        // drawn until engine_time reaches 10500.
        for (int m = 0; m < 8; m++)
            if ((int64_t)S.markers[m] + 500 > engine_time)
                gfx_rect(frame, boxes[m][0], boxes[m][1], boxes[m][2], boxes[m][3], rgb);
    }
    if (p.show_status) {
        gfx_text_colour = gfx_pack_rgb(rgb);
        for (const status_row &row : status_rows)
            gfx_text_printf(frame, 10, row.y, gfx_font_small, row.format, *row.value);
    }
}

// Channels that run geneviz take turns at the shared world.
void geneviz_locked(void (*draw)(source_ctx *), source_ctx *ctx)
{
    // Held until draw returns, so nothing that draw calls may come back through geneviz_locked:
    // the mutex is not recursive.
    std::lock_guard hold(geneviz_render_lock);
    draw(ctx);
}

}  // namespace

void *geneviz_alloc(size_t bytes, bool counted)
{
    if (geneviz_fail_alloc_at > 0 && ++alloc_number == geneviz_fail_alloc_at) {
        alloc_mem_error = 1;
        engine_log("ALLOC_MEM ERROR [size:%d]", (int)bytes);
        return nullptr;
    }
    if (counted)
        return mem_alloc(bytes);
    // calloc may answer null for a size of 0, which would read as a failure, so at least one byte
    // is asked for.
    void *block = calloc(1, bytes ? bytes : 1);
    if (!block) {
        alloc_mem_error = 1;
        engine_log("ALLOC_MEM ERROR [size:%d]", (int)bytes);
    }
    return block;
}

void geneviz_release(void *block, size_t bytes, bool counted)
{
    // The flag must be the one given to geneviz_alloc, since it picks the heap functions the block
    // came from.
    if (counted)
        mem_free(block, bytes);
    else
        free(block);
}

void geneviz_palette_rgb(int32_t column, int32_t row, uint8_t rgb[3])
{
    const picture &P = geneviz_palette;
    if (!P.pixels || P.kind != 2 || P.width < palette_side || P.height < palette_side) {
        // exchange lets one thread log even if several get here together; msg_load lowers the
        // flag, so each new load can log once more.
        if (!palette_warned.exchange(true))
            engine_log("geneviz > the palette tesk\\colore.png is missing or not a 32-bit 1024x1024 picture: "
                       "its colours are black");
        rgb[0] = rgb[1] = rgb[2] = 0;
        return;
    }
    // The masks wrap both coordinates, 1024 to 0 and -1 to 1023, while the row stride stays the
    // picture's own width. The bytes lie blue, green, red and are turned round into rgb.
    const uint8_t *px = P.pixels + ((size_t)(row & (palette_side - 1)) * P.width + (column & (palette_side - 1))) * 4;
    rgb[0] = px[2];
    rgb[1] = px[1];
    rgb[2] = px[0];
}

void geneviz_handler(uint8_t code, source_ctx *ctx)
{
    if (code == msg_build_panels)
        source_panel_answer(ctx, geneviz_panels, geneviz_panel);
    else if (code == msg_free)
        geneviz_free_panels();
    const bool channel = ctx->params != nullptr;
    switch (code) {
    case msg_load: geneviz_load(ctx); break;
    case msg_reset: geneviz_defaults(); break;
    case msg_tick:
        if (geneviz_ready)
            geneviz_tick(geneviz_grid, 0.9);
        break;
    case msg_input:
        if (channel)
            geneviz_input(ctx);
        break;
    case msg_render:
        if (channel)
            geneviz_locked(geneviz_paint, ctx);
        break;
    case msg_save:
        if (channel)
            geneviz_save(ctx);
        break;
    case msg_load_line:
        if (channel)
            geneviz_load_line(ctx);
        break;
    case msg_overlay:
        if (channel)
            geneviz_locked(geneviz_status, ctx);
        break;
    default: break;
    }
    // Reached for every code, handled above or not, so a new case has to break rather than return.
    source_answer(ctx, &geneviz_default_block, sizeof geneviz_default_block);
}
