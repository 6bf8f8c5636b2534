// The engine's memory blocks.
//
// Every block of ours starts on a 64-byte cache line: the frame pool's
// frames, the posteffect stores (both through mem_alloc) and every
// picture's pixels (gfx_pixels_new) come from mem_block_new, so a kernel's
// 64-byte loads from a row's start do not straddle two lines. The counted
// calls and their accounting, mem_alloc, mem_free and mem_release, are
// declared in core/log.h and made here on these blocks.
//
// The blocks are posix_memalign blocks, so free() would take them too; the
// engine gives them back through mem_block_free (or mem_free / mem_release)
// all the same, so how they are made stays in one place.
//
// Threads: any.
#pragma once

#include <cstddef>

// The line every block starts on.
inline constexpr size_t mem_line_bytes = 64;

// A block of `size` bytes (one for 0) on a 64-byte line, zeroed when
// `clear`: neither counted nor logged; null on failure.
void *mem_block_new(size_t size, bool clear);
// Gives back a mem_block_new block; nothing for null.
void mem_block_free(void *block);
