// The frame buffers of the engine's start-up: frame_pool slots, out_frame,
// the per-slot work buffers and the render history.
//
// Threads: engine thread, before the workers start and after they ended.
#pragma once

#include "core/frame_pool.h"

// Every buffer is zeroed and counted in alloc_mem_total; a failed one logs,
// sets alloc_mem_error and stays null while the rest go on.
void frame_pool_alloc();
// Releases what frame_pool_alloc and frame_pool_take made (end of the
// engine thread).
void frame_pool_release();
