// The source registry's rows and their life: loading every configured row
// at start-up and unloading them at the end. The rows name every source's
// handler, so they stand with the conductor; the protocol is core/source.h.
//
// Threads: engine thread, while no render worker renders.
#pragma once

#include "core/source.h"

source_entry *source_registry_builtin();

// Loads every configured row, then sends msg_loaded, then gives the seven
// channel rows zeroed parameter blocks of source_block_max bytes.
void source_load_all();
// msg_free to every loaded row, then the posteffect unit's release.
void source_unload_all();
// Releases the channel parameter blocks (end of the engine thread).
void source_free_channel_blocks();

// Resets a channel's posteffect set through the posteffect unit, then copies
// the unit's default set (recorded by the posteffect start-up) over it.
void posteffects_reset_slot(int32_t channel);
extern void *posteffect_default_block;
extern int32_t posteffect_default_size;
