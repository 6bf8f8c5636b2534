// Stands in for the tools until they are built: every handler answers a
// blank default block of its real size and does nothing else.
#include "gui/pages/tools.h"

#include "core/source.h"

void shaders_handler(uint8_t, source_ctx *ctx)
{
    source_answer_blank<1>(ctx);
}

void colors_handler(uint8_t, source_ctx *ctx)
{
    source_answer_blank<1>(ctx);
}

void launchpad_handler(uint8_t, source_ctx *ctx)
{
    source_answer_blank<52>(ctx);
}

void gifmaker_handler(uint8_t, source_ctx *ctx)
{
    source_answer_blank<80>(ctx);
}

void browser_handler(uint8_t, source_ctx *ctx)
{
    source_answer_blank<4160>(ctx);
}

void clipboard_handler(uint8_t, source_ctx *ctx)
{
    source_answer_blank<18>(ctx);
}

void generators_handler(uint8_t, source_ctx *ctx)
{
    source_answer_blank<1>(ctx);
}

clipboard_block_record clipboard_block;
clipboard_store_record clipboard_stores[clipboard_store_count];
void *clipboard_mixer_state;

int32_t panel_colours[5][3];
