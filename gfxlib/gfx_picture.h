// Pictures and frames: the two containers every image of the engine lives in.
//
// A picture is a plain record copied by value into many tables; a copy shares
// the pixels of the record it was copied from and owns nothing. Only the
// record an allocator or a reader filled owns its pixels, and only that one
// is released with gfx_picture_release.
//
// A frame is x_res by y_res 32-bit pixels (0xXXRRGGBB, bytes blue, green,
// red and a fourth byte frames leave free), rows top-down, stride x_res.
// Frames are raw uint32_t buffers without a header.
//
// Threads: the functions touch only the record they are given and the
// shared counters of core/log.h.
#pragma once

#include <cstdint>

enum gfx_picture_kind : uint8_t {
    gfx_kind_none = 0,      // a record that holds no pixels
    gfx_kind_8bit = 1,      // one byte per pixel: grey, or colour-table indices
    gfx_kind_32bit = 2,     // blue, green, red, fourth byte
};

struct picture {
    uint8_t kind;
    int32_t width;
    int32_t height;
    uint8_t *pixels;            // owned; null when the picture has none
    uint8_t *palette_planes;    // colour-mapped TGA only: blue, green, red planes of 256
    uint8_t *palette_rgb;       // colour-mapped TGA only: 256 entries of red, green, blue
    uint8_t alpha;              // 2: blits honour the fourth byte; 0: it means nothing
};

// The bytes a picture's pixels take: width x height, times 4 for kind 2;
// 0 for a record without pixels. This is what its allocation added to
// alloc_mem_total and what its release subtracts.
int64_t gfx_picture_bytes(const picture &p);

// The largest picture a file may hold: at most 16,384 pixels a side and
// 33,554,432 pixels in all (128 MiB at 32 bits, four 4K pictures). Readers
// ask a file's header first and refuse a picture over either bound before
// they allocate or decode anything, so a few bytes of header can never make
// the engine allocate hundreds of megabytes or decode for seconds.
inline constexpr int64_t gfx_picture_max_side = 16384;
inline constexpr int64_t gfx_picture_max_pixels = 33554432;
// True when a width x height picture is within both bounds (and not
// negative); otherwise logs "> gfxlib < a %dx%d picture is over the size
// limit" and answers false.
bool gfx_picture_size_ok(int64_t width, int64_t height);

// Gives the picture a new cleared, counted buffer (its old pixels are
// released first) and sets kind, width and height. On failure the line
// "ALLOC_MEM ERROR [size:%d]" is logged, alloc_mem_error is set and the
// record is left empty (kind 0, size 0), so a later release subtracts
// nothing. Palettes and alpha are left alone.
void gfx_picture_alloc8(picture *p, int32_t width, int32_t height);
void gfx_picture_alloc32(picture *p, int32_t width, int32_t height);

// Turns a 32-bit picture into an 8-bit picture of its luma, (28 x blue +
// 151 x green + 76 x red) >> 8, so readers of one byte per pixel never run
// past a four-byte picture. Other pictures are left alone; when the new
// buffer cannot be had the picture is released.
void gfx_picture_to_grey(picture *p);

// Releases what the record owns (pixels, subtracting their bytes, and the
// palettes, which are not counted) and clears it.
void gfx_picture_release(picture *p);

// A pixel buffer for the readers, not counted (the loader counts the final
// picture once): cleared when asked, on a 64-byte line like every frame.
// On failure (or a negative size) logs "ALLOC_MEM ERROR [size:%d]", sets
// alloc_mem_error and returns null. Released with gfx_pixels_free, like
// every picture's pixels.
uint8_t *gfx_pixels_new(int64_t size, bool clear);
void gfx_pixels_free(uint8_t *pixels);
// A gfx_pixels_new copy of `size` bytes a decoding library allocated (the
// caller frees those its own way), the first and third byte of every four
// exchanged when `swap_red_blue`: the library's blocks start wherever its
// malloc put them. Null on failure, as gfx_pixels_new.
uint8_t *gfx_pixels_copy(const uint8_t *from, int64_t size, bool swap_red_blue);
