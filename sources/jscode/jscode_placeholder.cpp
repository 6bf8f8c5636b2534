// Stands in for the scripted drawing source until it is built: no block,
// nothing drawn.
#include "sources/jscode/jscode.h"

#include "core/source.h"

void jscode_handler(uint8_t, source_ctx *ctx)
{
    source_answer(ctx, nullptr, 0);
}
