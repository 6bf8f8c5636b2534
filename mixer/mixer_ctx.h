// The record every mixer call to a source or to the posteffect unit
// carries: a fresh source_ctx with the call's own copy of the input record.
// Shared by the mixer's own files only.
#pragma once

#include "core/input_event.h"
#include "core/source.h"

#include <cstdint>

struct mixer_call {
    input_event input;
    source_ctx ctx;
};

// Input copy filled for `target`, slot `slot`, params `params`.
void mixer_call_prepare(mixer_call &call, int32_t target, int32_t slot, void *params);
// A call for channel row `row` (input target row + 3, its block).
void mixer_call_for_row(mixer_call &call, int32_t row);
// `code` to the posteffect unit for render slot `slot` (0..3) with its set
// and input target slot + 3; the frame, if any, and step are the caller's.
// Answers the unit's result byte (0 when the slot has no set).
uint8_t mixer_posteffects_send(uint8_t code, int32_t slot, mixer_call &call);
