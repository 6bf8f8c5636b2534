// Sending messages to the rows of the registry table (see source.h).
#include "core/source.h"

#include "core/engine_settings.h"

source_entry *source_registry;
int32_t source_block_max;

void source_send(int32_t row, uint8_t code, source_ctx &ctx)
{
    // The table's length is not known here, so the caller must keep row below its end; a negative
    // row is dropped.
    if (row < 0 || !source_registry[row].handler)
        return;
    source_registry[row].handler(code, &ctx);
}

void source_tick_overcontrol(uint8_t step)
{
    // Row 0 stands for none, so the registry's first row can never be the over-control row.
    if (engine_settings.overcontrol_row == 0)
        return;
    source_ctx ctx;
    ctx.step = step;
    source_send(engine_settings.overcontrol_row, msg_tick, ctx);
}

void source_input_overcontrol(input_event *current)
{
    if (engine_settings.overcontrol_row == 0)
        return;
    source_ctx ctx;
    ctx.input = current;
    source_send(engine_settings.overcontrol_row, msg_input, ctx);
}
