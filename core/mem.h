// The engine's memory blocks.
//
// Every block of ours starts on a 64-byte cache line, so a kernel's 64-byte
// loads from a row's start do not straddle two lines. There are two kinds,
// each with its own release; ASan in the test build reports a block given
// back the other kind's way.
// - Zeroed blocks: mem_alloc (counted; declared with the accounting in
//   core/log.h) and mem_zeroed_new (not counted) give them, mem_free and
//   mem_release take them back, nothing else. The frame pool's frames and
//   the posteffect stores are these. They come from calloc, whose fresh
//   pages stay untouched until used: a start-up does not write half a
//   gigabyte of frames and stores it may never read.
// - Pixel blocks: mem_block_new gives them (every picture's pixels, through
//   gfx_pixels_new, and the JPEG and PNG decoders' output), mem_block_free
//   takes them back. They are posix_memalign blocks, which free() takes
//   too, as some readers of pictures still do.
//
// Threads: any.
#pragma once

#include <cstddef>

// The line every block starts on.
inline constexpr size_t mem_line_bytes = 64;

// A zeroed block of `size` bytes on a line, neither counted nor logged;
// null on failure. Released with mem_release.
void *mem_zeroed_new(size_t size);

// A block of `size` bytes (one for 0) on a line, zeroed when `clear`:
// neither counted nor logged; null on failure.
void *mem_block_new(size_t size, bool clear);
// Gives back a mem_block_new block; nothing for null.
void mem_block_free(void *block);
