// The render source: the program's own output (or the mixer's result) as
// it was 0 to 7 frames ago, from the render history the mix keeps.
//
// Threads: the history's use_count and store_point are shared by every
// channel running render; they change only on the engine thread outside
// the render hand-over (reset, deactivate, input, parameter lines). A
// render reads the history frames, which the mix writes after all channels
// rendered.
#include "sources/picture/picture_sources.h"
#include "sources/picture/picture_panels.h"
#include "sources/picture/render.h"

#include "core/source.h"
#include "mixer/mixer.h"
#include "sources/picture/picture_source.h"

#include <algorithm>

render_params render_default_block;

static void render_reset()
{
    render_history.use_count++;
    render_history.store_point = 0;
    render_default_block = render_params{};
    render_default_block.skip_once = 1;
    render_default_block.render_pos = 7;
}

static void render_input(source_ctx *ctx)
{
    render_params &p = *static_cast<render_params *>(ctx->params);
    uint8_t key = picture_source_key(ctx);
    if (key >= '1' && key <= '8')
        p.render_pos = key - '1';
    else if (key == 'M')
        render_history.store_point = 0;
    else if (key == 'O')
        render_history.store_point = 1;
    if (int32_t step; picture_source_encoder(ctx, 0, step))
        p.render_pos = std::clamp(p.render_pos + step, 0, 7);
}

static void render_paint(source_ctx *ctx)
{
    render_params &p = *static_cast<render_params *>(ctx->params);
    uint32_t *frame = picture_source_frame(ctx);
    if (p.clear) {
        picture_source_clear(frame);
        p.clear = 0;
    }
    int32_t i = render_history.newest - std::clamp(p.render_pos, 0, 7);
    if (i < 0)
        i += 8;
    if (p.skip_once) {
        p.skip_once = 0;
        return;
    }
    picture_source_copy(frame, render_history.frames[i & 7]);
}

static void render_save(source_ctx *ctx)
{
    const render_params &p = *static_cast<const render_params *>(ctx->params);
    picture_source_write(ctx, "store_point,%s", render_history.store_point == 1 ? "output" : "mixer");
    picture_source_write(ctx, "render_pos,%d", p.render_pos);
}

static void render_load_line(source_ctx *ctx)
{
    render_params &p = *static_cast<render_params *>(ctx->params);
    picture_source_line line = picture_source_split(ctx);
    if (line.name == "store_point")
        render_history.store_point = line.value == "output" ? 1 : 0;
    else if (line.name == "render_pos")
        // The history holds eight frames: a position beyond them is kept
        // to the oldest or the newest.
        p.render_pos = picture_source_int(line.value, 0, 7);
    else if (line.name == "clear")
        p.clear = 1;
}

void render_handler(uint8_t code, source_ctx *ctx)
{
    // The panels edit the default block, so they need no channel.
    if (code == msg_build_panels) {
        source_panel_make_previews(render_previews);
        source_panel_answer(ctx, render_panels, render_panel);
    } else if (code == msg_free) {
        render_free_panels();
    }
    switch (ctx->params || code == msg_reset || code == msg_deactivate ? code : 0xFF) {
    case msg_reset: render_reset(); break;
    case msg_deactivate:
        // A deactivation without a reset before it must not wrap the count.
        if (render_history.use_count > 0)
            render_history.use_count--;
        break;
    case msg_input: render_input(ctx); break;
    case msg_render: render_paint(ctx); break;
    case msg_save: render_save(ctx); break;
    case msg_load_line: render_load_line(ctx); break;
    default: break;
    }
    source_answer(ctx, &render_default_block, sizeof render_default_block);
}
