// The source source: the frame another mixer channel finished on the
// previous turn; never its own channel.
//
// Threads: a render reads the finished frames, which the engine exchanges
// before the channels render, and marks its own row of mixer_input_used.
#include "sources/picture/picture_sources.h"
#include "sources/picture/picture_panels.h"
#include "sources/picture/srcslot.h"

#include "core/source.h"
#include "mixer/mixer.h"
#include "sources/picture/picture_source.h"

#include <algorithm>

srcslot_params srcslot_default_block;

// The pool slots of the finished frames of channels 0..3.
static constexpr int srcslot_finished_slot[4] = {11, 10, 8, 9};

static void srcslot_input(source_ctx *ctx)
{
    srcslot_params &p = *static_cast<srcslot_params *>(ctx->params);
    uint8_t key = picture_source_key(ctx);
    if (key >= '1' && key <= '4')
        p.source = key - '1';
    if (int32_t step; picture_source_encoder(ctx, 0, step))
        p.source = std::clamp(p.source + step, 0, 3);
}

static void srcslot_paint(source_ctx *ctx)
{
    srcslot_params &p = *static_cast<srcslot_params *>(ctx->params);
    uint32_t *frame = picture_source_frame(ctx);
    int32_t shown = std::clamp(p.source, 0, 3);
    if (shown == ctx->slot) {
        picture_source_clear(frame);
        return;
    }
    if (ctx->slot < 4)
        mixer_input_used[ctx->slot][shown] = 1;
    picture_source_copy(frame, frame_pool[srcslot_finished_slot[shown]]);
}

void srcslot_handler(uint8_t code, source_ctx *ctx)
{
    // The panels edit the default block, so they need no channel.
    if (code == msg_build_panels) {
        source_panel_make_previews(srcslot_previews);
        source_panel_answer(ctx, srcslot_panels, srcslot_panel);
    } else if (code == msg_free) {
        srcslot_free_panels();
    }
    switch (ctx->params || code == msg_reset ? code : 0xFF) {
    case msg_reset: srcslot_default_block.source = 0; break;
    case msg_input: srcslot_input(ctx); break;
    case msg_render: srcslot_paint(ctx); break;
    case msg_save:
        picture_source_write(ctx, "source,%d", static_cast<srcslot_params *>(ctx->params)->source);
        break;
    case msg_load_line:
        if (picture_source_line line = picture_source_split(ctx); line.name == "source")
            static_cast<srcslot_params *>(ctx->params)->source = picture_source_int(line.value, 0, 3);
        break;
    default: break;
    }
    source_answer(ctx, &srcslot_default_block, sizeof srcslot_default_block);
}
