// JPEG files go to libjpeg-turbo, never to stb_image: stb_image's JPEG
// reader stops the whole program with an assertion on some damaged files
// (a Huffman code that does not match its own table), where libjpeg-turbo
// reports an error that the caller logs before carrying on.
//
// Threads: any thread; each call has a decompressor of its own.
#pragma once

#include "gfxlib/gfx_picture.h"

#include <cstddef>
#include <cstdint>

// True when stb_image would read the bytes as a JPEG: 0xFF, any number of
// fill bytes 0xFF, then 0xD8. Such bytes must not reach stb_image.
bool gfx_jpeg_signature(const uint8_t *bytes, size_t size);

// Decodes a whole JPEG file in memory into the engine's layout, as
// stb_image left it: grey files 8-bit, the others blue, green, red, alpha
// 255 (alpha 2); CMYK and YCCK (Adobe) files are mixed to colour the way
// stb_image did. The accurate integer transform. False, with the picture
// untouched, for a file libjpeg-turbo refuses or warns about (cut short,
// damaged entropy data) and for sizes gfx_picture_size_ok refuses. The
// pixels are malloc'ed and not counted.
bool gfx_jpeg_decode(const uint8_t *bytes, size_t size, picture *p);
