/*
 * Fills the record a source or posteffect call carries; input_current is copied each time, so the
 * per-target event fields go into the copy.
 */
#include "mixer/mixer_ctx.h"

#include "mixer/mixer.h"
#include "posteffects/posteffects.h"
#include "show/records.h"

void mixer_call_prepare(mixer_call &call, int32_t target, int32_t slot, void *params)
{
    call.input = input_current;
    records_fill_input_event(call.input, target);
    call.ctx = source_ctx{};
    // The pointer leads into this same record, so a copied mixer_call would still point at the
    // input of the old one.
    call.ctx.input = &call.input;
    call.ctx.slot = (uint8_t)slot;
    call.ctx.params = params;
}

void mixer_call_for_row(mixer_call &call, int32_t row)
{
    mixer_call_prepare(call, row + 3, row, mixer_channels[row].params);
}

uint8_t mixer_posteffects_send(uint8_t code, int32_t slot, mixer_call &call)
{
    if (slot < 0 || slot > 3 || !posteffect_sets[slot])
        return 0;
    call.input = input_current;
    records_fill_input_event(call.input, slot + 3);
    call.ctx.input = &call.input;
    call.ctx.slot = (uint8_t)slot;
    call.ctx.params = posteffect_sets[slot];
    posteffects_handler(code, &call.ctx);
    return call.ctx.result;
}
