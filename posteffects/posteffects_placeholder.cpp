// Stands in for the posteffect unit until it is built: no sets, and every
// message answered with a zero result.
#include "posteffects/posteffects.h"

#include "core/engine_link.h"

uint8_t *posteffect_sets[4];

void posteffects_handler(uint8_t, source_ctx *ctx)
{
    ctx->result = 0;
}

void posteffects_reset_slot(int32_t)
{
}
