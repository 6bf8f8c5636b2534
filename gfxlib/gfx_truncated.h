// Pictures whose data ends before their header's size is met. stb_image
// reads past the end of its bytes as zeros (or leaves the rest of its
// buffer as it was) and hands back a whole picture of the header's size, so
// a 17-byte file can become a 50 MB picture of nothing on every load. The
// uncompressed and run-length formats say how many bytes their pixels take
// at the least: TGA, BMP, PSD, PNM and HDR are measured against the bytes
// the file holds, the way stb_image would walk them. PNG and PIC check
// their own ends; JPEG never reaches stb_image (gfx_jpeg.h).
//
// Threads: any; no state but the log.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Empty when the bytes can hold the picture their header declares (or are
// none of the formats above); otherwise what is wrong, for the log: "a
// 1536x8256 TGA needs 38043666 bytes, the file holds 17".
std::string gfx_truncated_check(const uint8_t *data, size_t size);
// The check for a reader about to hand bytes to stb_image: true (with the
// line "> gfxlib < <what is wrong>: refused") when they must not go there.
bool gfx_truncated_refuse(const uint8_t *data, size_t size);
