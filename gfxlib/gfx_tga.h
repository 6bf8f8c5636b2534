// The engine's own TGA reader: uncompressed types 1 (colour-mapped, a
// 256-entry map of 3 bytes), 2 (24 or 32 bits) and 3 (grey). Rows are always
// taken as stored bottom row first; the descriptor byte is not read, as the
// engine's own TGA writers always store bottom-up.
//
// Each reader checks the data's length before it converts anything: a short
// file, an unknown type or depth fails with -1 and leaves the picture empty.
// The picture record is taken as empty on entry; a reader never releases
// what it held.
#pragma once

#include "gfxlib/gfx_picture.h"

#include <cstdint>
#include <span>

inline constexpr int gfx_tga_header_size = 18;

// Decodes TGA bytes (header at the first byte). `keep_alpha` makes a 32-bit
// picture honour its fourth byte (alpha 2); the pack reader leaves it 0.
// The pixels are not counted. 0 or -1.
int gfx_tga_decode(std::span<const uint8_t> bytes, picture *p, bool keep_alpha);

// A TGA file on disk; `distance` is how far before the end of the file the
// TGA starts (0: the whole file). count 1 adds the pixel bytes to
// alloc_mem_total. 0 or -1.
int gfx_tga_read(const char *path, int64_t distance, picture *p, int count);
// A TGA that is a data-pack member; its pixels are not counted. 0 or -1.
int gfx_tga_read_pack(const char *pack_file, int64_t distance, uint32_t stored_size, picture *p);
// Size and kind only (kind 2 for type 2, else 1; alpha 0); no pixels.
int gfx_tga_read_header(const char *path, int64_t distance, picture *p);
