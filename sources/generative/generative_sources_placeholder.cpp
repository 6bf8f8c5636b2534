// Stands in for the generative, 3D and hosted sources until they are built:
// every handler answers a blank default block (of its real size where that
// is settled) and draws nothing.
#include "sources/generative/generative_sources.h"

#include "core/source.h"

void poemviz_handler(uint8_t, source_ctx *ctx)
{
    source_answer_blank<316>(ctx);
}

void mtadist_handler(uint8_t, source_ctx *ctx)
{
    source_answer_blank<52>(ctx);
}

void copper_handler(uint8_t, source_ctx *ctx)
{
    source_answer_blank<148>(ctx);
}

void curves_handler(uint8_t, source_ctx *ctx)
{
    source_answer_blank<16896>(ctx);
}

void izocube_handler(uint8_t, source_ctx *ctx)
{
    source_answer(ctx, nullptr, 0);
}

void db19_handler(uint8_t, source_ctx *ctx)
{
    source_answer_blank<4624>(ctx);
}

void geneviz_handler(uint8_t, source_ctx *ctx)
{
    source_answer(ctx, nullptr, 0);
}

void vecwrl_handler(uint8_t, source_ctx *ctx)
{
    source_answer(ctx, nullptr, 0);
}

void swfplay_handler(uint8_t, source_ctx *ctx)
{
    source_answer_blank<60>(ctx);
}

msdos_keyboard_record msdos_keyboard;

uint8_t quenda_on;
uint8_t quenda_state[124];
void quenda_tick(source_ctx *) {}
void quenda_paint(source_ctx *) {}
void quenda_reset() {}
