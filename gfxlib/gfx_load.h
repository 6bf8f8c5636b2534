// Pictures by name: the data pack first, then the folder "dat\". The
// decoder is chosen by the last three characters of the lower-cased name:
// "tga" goes to the engine's own reader; "jpg", "peg", "png", "gif", "psd",
// "pic", "hdr" and "bmp" go to stb_image (but a file that is a JPEG goes to
// libjpeg-turbo, gfx_jpeg.h); anything else fails.
//
// The picture record is taken as empty on entry. A load that fails logs
// "FILEREAD ERROR: %s" with the name as the caller passed it, clears
// alloc_mem_error and leaves the picture empty (result 1); a load judges
// only its own failures, never a flag raised elsewhere. A file whose data
// ends before its header's size is met is refused, not padded
// (gfx_truncated.h).
//
// Threads: any thread; no lock. Disk names go through pack_name_is_safe.
#pragma once

#include "gfxlib/gfx_picture.h"
#include "gfxlib/gfx_tables.h"

#include <cstdint>
#include <string>

// Loads and, unless height is -1 or the picture already has that size,
// scales to width x height. 0 loaded, 1 failed. When scaling runs out of
// memory the picture stays unscaled (and counted) and the result is 1.
int gfx_picture_load(const char *name, picture *p, int32_t width, int32_t height);
// The same without scaling.
int gfx_picture_load_unscaled(const char *name, picture *p);
// Kind, width, height and alpha only, no pixels; 0 or 1
// ("FILEREAD PIC HEADER ERROR: %s").
int gfx_picture_read_header(const char *name, picture *p);
// Size and channel count of a non-TGA file on disk through stb_image: 1
// channel gives kind 1, others kind 2 with alpha 2 only for 4 channels.
// 0 or -1.
int gfx_picture_header_file(const char *path, picture *p);

// Bilinear scaling of a loaded picture to width x height in 16.16 steps with
// the gfx_bilinear weights; the fourth byte of 32-bit output is 0. The old
// pixels are released and the new ones counted. False (picture unchanged)
// when the buffer cannot be allocated or the size is not positive.
bool gfx_picture_scale(picture *p, int32_t width, int32_t height);
// The same scaling with the given weights and nothing counted (the ahead
// decoding scales off the engine thread; the load counts what it takes).
bool gfx_picture_scale_uncounted(picture *p, int32_t width, int32_t height, const gfx_weight_table &weights);

// For the ahead decoding (gfx_load_ahead.h): whether a lower-case name is
// a pack member some decoder reads, and that member decoded as a load would
// decode it, uncounted and without a log line of the loader's own; false
// (picture empty) when it cannot be.
bool gfx_picture_decodable(const std::string &lower);
bool gfx_picture_decode_member(const std::string &lower, picture *p);
