// The frame buffers of the engine's start-up: frame_pool slots, out_frame,
// the per-slot work buffers and the render history.
//
// Threads: engine thread, before the workers start and after they ended.
#pragma once

#include <cstddef>

// Every buffer is zeroed and counted in alloc_mem_total; a failed one logs,
// sets alloc_mem_error and stays null while the rest go on.
void frame_pool_alloc();
// Releases what frame_pool_alloc and frame_pool_take made (end of the
// engine thread).
void frame_pool_release();
// A zeroed, counted buffer of `bytes` into *where, released with the frame
// pool whatever slot it ends up in: the mixer's own start-up buffers.
void frame_pool_take(void **where, size_t bytes);
// Releases the block *where points at when frame_pool_take made it, and
// nulls the pointer; anything else is left alone. A start-up that runs
// again gives back its old buffers this way.
void frame_pool_drop(void **where);
