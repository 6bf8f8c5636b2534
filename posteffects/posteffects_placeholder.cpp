// Stands in for the posteffect unit until it is built: an all-zero default
// set of the real size, no stages, no combos.
#include "posteffects/posteffects.h"

#include "core/source_registry.h"

uint8_t *posteffect_sets[4];
uint8_t *posteffect_work_set;

static uint8_t default_set[posteffect_set_size];

static void answer(source_ctx *ctx)
{
    ctx->default_block = default_set;
    ctx->default_size = posteffect_set_size;
}

void posteffects_init() {}

void posteffects_handler(uint8_t, source_ctx *ctx)
{
    answer(ctx);
}

void posteffects_reset(source_ctx *ctx)
{
    answer(ctx);
}

void posteffects_free() {}
void combo_load_all() {}
