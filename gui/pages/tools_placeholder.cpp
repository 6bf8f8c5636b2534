// Stands in for the slotted tools until they are built: every handler
// answers a blank default block of its real size and does nothing else.
#include "gui/pages/tools.h"

#include "core/source.h"

void launchpad_handler(uint8_t, source_ctx *ctx)
{
    source_answer_blank<52>(ctx);
}
