// Stands in for the picture sources until they are built: every handler
// answers a blank default block of its real size and draws nothing.
#include "sources/picture/picture_sources.h"

#include "core/source.h"

void aviplay_handler(uint8_t, source_ctx *ctx)
{
    source_answer_blank<480>(ctx);
}
