// Stands in for the generative, 3D and hosted sources until they are built:
// every handler answers a blank default block (of its real size where that
// is settled) and draws nothing.
#include "sources/generative/generative_sources.h"

#include "core/source.h"

void msdos_handler(uint8_t, source_ctx *ctx)
{
    source_answer_blank<4>(ctx);
}

msdos_keyboard_record msdos_keyboard;

uint8_t quenda_on;
uint8_t quenda_state[124];
void quenda_tick(source_ctx *) {}
void quenda_paint(source_ctx *) {}
void quenda_reset() {}
