// The typer source: one prepared grey text picture on black, centred or at
// the one position the default block holds for every channel.
#include "sources/picture/typer.h"
#include "sources/picture/picture_sources.h"

#include "core/core_state.h"
#include "core/frame_pool.h"
#include "core/source.h"
#include "gfxlib/gfx_blit.h"
#include "sources/picture/rotozoom_typer_panels.h"
#include "sources/picture/picture_source.h"

picture typer_text_picture;
char typer_line1[typer_line_max + 1], typer_line2[typer_line_max + 1];

static typer_params typer_default_block;

typer_params &typer_default_params()
{
    return typer_default_block;
}

static void typer_load()
{
    // Until the panel renders a text again there are no pixels, and typer_paint leaves the frame
    // black. The font size is set here and not on msg_reset, so a reset keeps the chosen size.
    gfx_picture_release(&typer_text_picture);
    typer_line1[0] = 0;
    typer_line2[0] = 0;
    typer_default_block.font_size = 32;
}

static void typer_paint(source_ctx *ctx)
{
    const typer_params &p = *static_cast<const typer_params *>(ctx->params);
    uint32_t *frame = picture_source_frame(ctx);
    // Cleared before the checks below, so a missing or unusable text picture gives a black frame
    // and not old pixels.
    frame_clear(frame);
    const picture &text = typer_text_picture;
    if (!text.pixels || text.kind != gfx_kind_8bit || text.width <= 0 || text.height <= 0)
        return;
    int32_t x = typer_default_block.pos_x, y = typer_default_block.pos_y;
    if (p.centred) {
        // A 400 wide text on a 1920 wide frame starts at 760. A 2000 wide one starts at -40 and
        // loses the same width on both sides.
        x = (x_res - text.width) >> 1;
        y = (y_res - text.height) >> 1;
    }
    // gfx_blit8 at full level writes g x 0x010101 and clips to the frame.
    gfx_blit8(frame, x, y, -1, -1, &text, 0, 0, 255);
}

void typer_handler(uint8_t code, source_ctx *ctx)
{
    switch (code) {
    case msg_load: typer_load(); break;
    case msg_reset:
        typer_default_block.pos_x = 0;
        typer_default_block.pos_y = 0;
        break;
    case msg_render:
        // Without a parameter block nothing is painted, as typer_paint reads centred from it.
        if (ctx->params)
            typer_paint(ctx);
        break;
    case msg_free: source_panel_release(typer_panels[0]); break;
    case msg_build_panels:
        typer_panel();
        ctx->panel_a = &typer_panels[0];
        break;
    default: break;
    }
    // Reached for every code, also those the switch does not handle.
    source_answer(ctx, &typer_default_block, sizeof typer_default_block);
}
