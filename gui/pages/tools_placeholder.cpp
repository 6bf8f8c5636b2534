// Stands in for the slotted tools until they are built: every handler
// answers a blank default block of its real size and does nothing else.
#include "gui/pages/tools.h"

#include "core/source.h"

void gifmaker_handler(uint8_t, source_ctx *ctx)
{
    source_answer_blank<80>(ctx);
}

void browser_handler(uint8_t, source_ctx *ctx)
{
    source_answer_blank<4160>(ctx);
}
