// The posteffect unit as the engine core calls it. It answers the registry's
// messages with the same record: params is a posteffect set, slot the
// channel, result its answer.
#pragma once

#include <cstdint>

struct source_ctx;

inline constexpr int32_t posteffect_set_size = 2884;
// The four channels' sets (allocated by the engine's start-up).
extern uint8_t *posteffect_sets[4];
// The working set that the posteffect pages' widgets point at; null until
// the unit has started.
extern uint8_t *posteffect_work_set;

void posteffects_init();
void posteffects_handler(uint8_t code, source_ctx *ctx);
// Refills the default set; answers it as the default block.
void posteffects_reset(source_ctx *ctx);
void posteffects_free();
// Loads every combo file.
void combo_load_all();
