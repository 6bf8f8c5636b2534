// The genetron source: a grid of tiles whose places, sizes, colours and
// turns are read from a first picture's bytes, each tile trailed by small
// squares cut from a second picture (genetron_paint.h). The grid scrolls
// on every tick.
//
// Globals: genetron_pictures is written on the engine thread
// (msg_loaded); renders only read it. The particles live in each
// channel's block and take their places from the calling thread's random
// generator.
#include "sources/picture/picture_sources.h"
#include "sources/picture/picture_panels.h"
#include "sources/picture/genetron.h"

#include "core/core_state.h"
#include "core/crand.h"
#include "core/frame_pool.h"
#include "core/source.h"
#include "gfxlib/gfx_picture.h"
#include "sources/picture/genetron_paint.h"
#include "sources/picture/picture_source.h"
#include "sources/picture/picture_source_pair.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

// Turns engine messages into a scrolling tile effect whose state is one flat parameter block.
// genetron_handler dispatches: a tick moves the grid's position, a key changes the type or the
// pictures, and a render fills or keeps the frame, resolves the two pictures and hands them to the
// paint for the type. Saving and loading go through the same number tables, so both sides agree on
// names. msg_reset fills the default block and msg_loaded the picture table, which picture lines
// and renders then look into.
genetron_params genetron_default_block;
// The paints check the second picture's size but receive only the first one's bytes, so for a
// picture from this table the size filter is what keeps reads of the first inside its pixels.
collected_pictures genetron_pictures{{}, 1024, picture_source_frame_sized};

namespace {

// The field's own name becomes the entry's name, so renaming a field also renames its saved line.
// Its size goes in too, because keep_bg and clear_bg are one byte and the rest four.
#define GN(f, lo, hi) {#f, offsetof(genetron_params, f), (uint8_t)sizeof(genetron_params::f), lo, hi}
// The lines saved before the scroll position, then those after it.
const picture_source_number genetron_numbers_first[] = {
    GN(keep_bg, 0, 1), GN(clear_bg, 0, 1), GN(size_x, 1, 512), GN(size_y, 1, 512), GN(len_x, 1, 64),
    GN(len_y, 1, 32), GN(type, 0, 2), GN(alfa, 0, 255), GN(cross_x, -512, 512), GN(cross_y, -512, 512),
    GN(row_len, 1, 256), GN(row_wid, 1, 64), GN(cross2_x, -512, 512), GN(cross2_y, -512, 512),
    GN(cross3_x, -512, 512), GN(cross3_y, -512, 512), GN(pos_xspeed, -512, 512), GN(pos_yspeed, -512, 512),
    GN(scale, 0, 1024), {nullptr, 0, 0, 0, 0},
};
const picture_source_number genetron_numbers_last[] = {
    GN(rot_time1, 250, 40000), GN(rot_time2, 250, 40000), GN(rot_time3, 250, 40000), GN(rot_ang1, -256, 256),
    GN(rot_ang2, -256, 256), GN(rot_ang3, -256, 256), GN(rot_zrnd, 1, 512), GN(rot_zpos, 0, 256),
    GN(col_r, 0, 255), GN(col_g, 0, 255), GN(col_b, 0, 255), {nullptr, 0, 0, 0, 0},
};
#undef GN

genetron_params &block_of(source_ctx *ctx)
{
    return *static_cast<genetron_params *>(ctx->params);
}

void genetron_defaults()
{
    genetron_params &p = genetron_default_block;
    memset(&p, 0, sizeof p);
    p.rot_time1 = p.rot_time2 = p.rot_time3 = 10000;
    p.rot_zrnd = 256, p.rot_zpos = 128;
    const int32_t w = std::max(x_res, 1), h = std::max(y_res, 1);
    for (auto &particle : p.particle) {
        particle[0] = (float)(crand() % w);
        particle[1] = (float)(crand() % h);
    }
    p.len_x = 12, p.len_y = 6;
    p.size_x = p.size_y = 32;
    p.row_len = p.row_wid = 32;
    // A trail moves cross3 * size / 512 per square, so 512 puts a square of 20 pixels exactly 20
    // to the right of the last: an unbroken row.
    p.cross3_x = 512;
    p.pos_xspeed = p.pos_yspeed = 8;
    p.scale = 256;
    p.alfa = 128;
    p.clear_bg = p.keep_bg = 1;
}

// The grid scrolls by cross / 1024 pixels a step, wrapping once.
void genetron_tick(genetron_params &p, uint8_t steps)
{
    // Two steps at cross 512 move 1 pixel. Within the table's range 255 steps move at most 127.5,
    // so a single wrap is enough on a frame larger than that.
    auto scroll = [steps](float &pos, int32_t cross, int32_t size) {
        pos += (float)((int32_t)steps * cross) * 0.0009765625f;
        if (pos < 0)
            pos += (float)size;
        else if (pos > (float)(size - 1))
            pos -= (float)size;
    };
    // Types 0 and 1 add pos_x and pos_y to each cell's place. Type 2 ignores them and takes
    // cross_x and cross_y as the byte values at which a particle stands still.
    scroll(p.pos_x, p.cross_x, x_res);
    scroll(p.pos_y, p.cross_y, y_res);
}

void genetron_render(source_ctx *ctx)
{
    genetron_params &p = block_of(ctx);
    // A cleared frame needs nothing of the kept one.
    const bool clear = p.clear_bg != 0;
    picture_source_render_kept(ctx, p.keep_bg, [&](uint32_t *frame) {
        if (clear)
            frame_fill(frame, (uint32_t)(p.col_r & 255) << 16 | (uint32_t)(p.col_g & 255) << 8 | (uint32_t)(p.col_b & 255));
        picture first, second;
        // A cleared frame is already filled by now, so without a usable pair it shows the plain
        // background colour.
        if (!picture_source_resolve_frame_pair(ctx, genetron_pictures, p.pic1, p.pic2, first, second))
            return;
        // Only type 2 writes to the block: its particles advance once per render, not per tick, so
        // their speed follows the render rate. Any other type paints nothing.
        if (p.type == 0)
            genetron_paint_type0(frame, first.pixels, second, p);
        else if (p.type == 1)
            genetron_paint_type1(frame, first.pixels, second, p);
        else if (p.type == 2)
            genetron_paint_type2(frame, first.pixels, second, p);
    }, clear);
}

void genetron_input(source_ctx *ctx)
{
    genetron_params &p = block_of(ctx);
    const uint8_t key = picture_source_key(ctx);
    if (key >= '1' && key <= '3')
        p.type = key - '1';
    else
        picture_source_step_keys(ctx, genetron_pictures.count(), p.pic1, p.pic2);
}

void genetron_load_line(source_ctx *ctx)
{
    genetron_params &p = block_of(ctx);
    const picture_source_line line = picture_source_split(ctx);
    const char *name = line.name.c_str(), *value = line.value.c_str();
    if (picture_source_pick_pair(genetron_pictures, line.name, line.value, "genetron: image %s not found", p.pic1,
                                 p.pic2))
        return;
    if (line.name == "pos_x")
        p.pos_x = (float)picture_source_int(line.value, 0, std::max(x_res - 1, 0));
    else if (line.name == "pos_y")
        p.pos_y = (float)picture_source_int(line.value, 0, std::max(y_res - 1, 0));
    else if (!picture_source_read_number(genetron_numbers_first, &p, name, value))
        picture_source_read_number(genetron_numbers_last, &p, name, value);
}

void genetron_save(source_ctx *ctx)
{
    const genetron_params &p = block_of(ctx);
    picture_source_write_pair(ctx, genetron_pictures, p.pic1, p.pic2);
    picture_source_write_numbers(ctx, genetron_numbers_first, &p);
    // The cast drops the fraction, so a position of 12.75 is saved, and later loaded, as 12.
    picture_source_write(ctx, "pos_x,%d", (int32_t)p.pos_x);
    picture_source_write(ctx, "pos_y,%d", (int32_t)p.pos_y);
    picture_source_write_numbers(ctx, genetron_numbers_last, &p);
}

}  // namespace

void genetron_handler(uint8_t code, source_ctx *ctx)
{
    // Without parameters the channel messages are skipped, since block_of would follow a null
    // pointer; reset, loading and the panels need no channel block.
    const bool channel = ctx->params != nullptr;
    // The panels edit the default block, so they need no channel.
    if (code == msg_build_panels) {
        source_panel_answer(ctx, genetron_panels, genetron_panel);
    } else if (code == msg_free) {
        source_panel_release_both(genetron_panels);
    }
    switch (code) {
    case msg_reset: genetron_defaults(); break;
    case msg_tick: if (channel) genetron_tick(block_of(ctx), ctx->step); break;
    case msg_input: if (channel) genetron_input(ctx); break;
    case msg_render: if (channel) genetron_render(ctx); break;
    case msg_save: if (channel) genetron_save(ctx); break;
    case msg_load_line: if (channel) genetron_load_line(ctx); break;
    case msg_loaded:
        genetron_pictures.pictures.clear();
        picture_source_collect(genetron_pictures, "genetron");
        break;
    default: break;
    }
    source_answer(ctx, &genetron_default_block, sizeof genetron_default_block);
}
